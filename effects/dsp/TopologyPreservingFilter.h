#pragma once

namespace dsp
{

/** A filter whose structure keeps the analogue topology (trapezoidal integrators). */
template <typename SampleType, typename CoefficientType>
class TopologyPreservingFilter
{
public:
    virtual ~TopologyPreservingFilter() = default;

    virtual void process (SampleType x) = 0;
    virtual void setResonance (float q) = 0;
    virtual void updateCoefficients (CoefficientType sampleRate, CoefficientType cutoff, CoefficientType q) = 0;
};

} // namespace dsp
