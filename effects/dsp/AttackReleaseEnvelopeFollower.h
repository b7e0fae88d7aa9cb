#pragma once

namespace dsp
{

/** An envelope follower with separate attack and release times. */
template <typename T>
class AttackReleaseEnvelopeFollower
{
public:
    virtual ~AttackReleaseEnvelopeFollower() = default;

    virtual void setAttackTime (T seconds) = 0;
    virtual void setReleaseTime (T seconds) = 0;
    virtual void process (T x) = 0;
    virtual T getEnvelope() const = 0;
    virtual void reset (T value) = 0;
};

} // namespace dsp
