#pragma once

namespace quarn
{

/** The largest magnitude any effect writes back into one of its feedback loops. A loop at full
    feedback may ring for ever, but it never grows beyond this. */
constexpr float feedbackLimit = 6.0f;

/** A feedback value limited to -feedbackLimit .. feedbackLimit; a NaN becomes 0. */
inline float limitFeedback (float x) noexcept
{
    if (x >= -feedbackLimit)
        return x > feedbackLimit ? feedbackLimit : x;
    return x < -feedbackLimit ? -feedbackLimit : 0.0f;
}

/** The longest block the effect kernels' work buffers hold; longer calls are processed in pieces. */
constexpr int kernelBlockSize = 8192;

} // namespace quarn
