#pragma once

namespace quarn
{

/** A drive stage followed by one of seven waveshapers (0 EXPONENTIAL, 1 SOFT CLIP, 2 HARD CLIP,
    3 TRIANGLE CLIP, 4 TRIANGLE FOLD, 5 SINGLE FOLD, 6 MULTI FOLD). Stateless. */
class Distortion
{
public:
    static constexpr int numTypes = 7;

    /** The shaped value of one driven sample; any other type leaves it unshaped. */
    static float shape (int type, float y) noexcept;

    /** output[i] = shape (type, input[i] x (amount[i] + 1)); amount is per sample (0 to 12). Input and
        output may be the same buffer. */
    void process (const float* input, int type, const float* amount, float* output, int numSamples) const noexcept;
};

} // namespace quarn
