#include "effects/MasterEffect.h"

#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "effects/BallDelay.h"
#include "effects/BarberPole.h"
#include "effects/Chorus.h"
#include "effects/Compressor.h"
#include "effects/Decimator.h"
#include "effects/Distortion.h"
#include "effects/EffectParameters.h"
#include "effects/EffectWorker.h"
#include "effects/Flanger.h"
#include "effects/ModDelay.h"
#include "effects/Phaser.h"
#include "effects/PitchShifter.h"
#include "effects/RainDrop.h"
#include "effects/Reverb.h"
#include "effects/RingModulator.h"
#include "effects/StereoDelay.h"
#include "effects/StereoWidth.h"
#include "effects/dsp/ZeroedFloats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

// How a DSP kernel plugs into the slot. Each kernel class has a creation that fixes its constants,
// `prepare (float rate)` that sizes and clears its buffers (message thread) and `process` over per-sample
// parameter buffers (audio thread, allocates nothing). To add one, in this file only:
//   1. include its header below;
//   2. give it an owning pointer in DspObjects (its placeholder is there);
//   3. create it in createDsp, in its type's case;
//   4. prepare it in prepareDsp, in its type's case (set ok to false when it could not get its buffers);
//   5. call it in renderEffect, in its type's case (the parameter mappings are already there), and
//      return true once it has written wetL and wetR.
// A case that returns false leaves the block passing through unchanged, which is what every type does
// until its kernel exists, and what a type does when its kernel could not be built or prepared.
// setType and chooseType's worker run createDsp and prepareDsp outside the callback lock and swap the
// result in under it; prepare (from prepareToPlay) prepares the current objects in place, keeping their
// state (or builds a pending choice's at the new rate).
// The filter types and the decimator's slot-side work go in setTypeForSlotFilters (under the lock),
// prepareSlotFilters, processSlotFilters and processDecimator, at the end of this file.

namespace quarn
{

//==============================================================================
/** The DSP objects of the slot's current type: at most one is set, the one of the type. Built and
    prepared off the audio thread, swapped in whole under the callback lock. */
struct MasterEffect::DspObjects
{
    // STEREO DELAY, PING-PONG LR, PING-PONG RL (types 1-3): stereoDelay (StereoDelay)
    std::unique_ptr<StereoDelay> stereoDelay;

    // MOD DELAY (4): modDelay (ModDelay)
    std::unique_ptr<ModDelay> modDelay;

    // BALL DOWN, BALL UP (5, 6): ballDelay (BallDelay)
    std::unique_ptr<BallDelay> ballDelay;

    // RAIN DROP (7): rainDrop (RainDrop)
    std::unique_ptr<RainDrop> rainDrop;

    // STEREO WIDTH (8): stereoWidth (StereoWidth)
    std::unique_ptr<StereoWidth> stereoWidth;

    // REV SMALL, REV MEDIUM, REV LARGE (9-11): reverb (Reverb)
    std::unique_ptr<Reverb> reverb;

    // CHORUS (12): chorus (Chorus)
    std::unique_ptr<Chorus> chorus;

    // FLANGER (13): flanger (Flanger)
    std::unique_ptr<Flanger> flanger;

    // PHASER 4, 6, 8, 12 (14-17): phaser (Phaser)
    std::unique_ptr<Phaser> phaser;

    // BARBER-POLE (18): barberPole (BarberPole)
    std::unique_ptr<BarberPole> barberPole;

    // COMPRESSOR (19): compressor (Compressor)
    std::unique_ptr<Compressor> compressor;

    // DECIMATOR (20): decimator (Decimator)
    std::unique_ptr<Decimator> decimator;

    // DISTORTION (21): distortionL, distortionR (Distortion)
    std::unique_ptr<Distortion> distortionL, distortionR;

    // FREE DELAY (22): freeDelay (StereoDelay)
    std::unique_ptr<StereoDelay> freeDelay;

    // PITCH SHIFTER (29): pitchShifter (PitchShifter)
    std::unique_ptr<PitchShifter> pitchShifter;

    // RING-MOD (30): ringModulator (RingModulator)
    std::unique_ptr<RingModulator> ringModulator;

    /** Set once the objects are prepared at a positive sample rate. */
    bool prepared = false;
};

/** One block as the type cases see it. */
struct MasterEffect::Block
{
    float* left;
    float* right;
    int n;
    const float* p1; ///< the parameters' smoothed buffers, 0 to 1
    const float* p2;
    const float* p3;
    float* wetL;
    float* wetR;
};

namespace
{
/** The room size of REV SMALL, REV MEDIUM and REV LARGE. */
int reverbSize (int type) noexcept { return type == revSmall ? 3 : type == revMedium ? 5 : 7; }

/** Whether the n values of a buffer are all the same bit pattern. */
bool isConstant (const float* values, int n) noexcept
{
    std::uint32_t first, differ = 0;
    std::memcpy (&first, values, sizeof (first));
    for (int i = 1; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, values + i, sizeof (bits));
        differ |= bits ^ first;
    }
    return differ == 0;
}

/** work[i] = map (i) for the block, ready for the slot smoother. Each mapping is a plain function of one
    parameter buffer, `source`: while that buffer holds one value over the block the mapping runs once, and
    while the smoother also rests on the mapped value the block is that value throughout, which is what
    the smoother would give: then the smoother's state is settled on it and the result is true (the block
    needs no smoothing). A smoother that starts on its target counts as resting on it. */
template <typename Map>
bool mapParameter (std::vector<float>& work, OnePoleSmoother& smoother, int n, Map&& map, const float* source) noexcept
{
    float* w = work.data();
    if (n > 0 && isConstant (source, n))
    {
        const float value = map (0);
        std::fill (w, w + n, value);
        if ((value == smoother.state || smoother.startsOnTarget) && std::isfinite (value) &&
            smoother.coefficient > 0.0f)
        {
            smoother.state = value;
            smoother.startsOnTarget = false;
            return true;
        }
        return false;
    }

    for (int i = 0; i < n; ++i)
        w[i] = map (i);
    return false;
}

/** work[i] = map (i) for the block, then passed in place through the slot smoother. */
template <typename Map>
void fillSmoothed (std::vector<float>& work, OnePoleSmoother& smoother, int n, Map&& map, const float* source) noexcept
{
    if (!mapParameter (work, smoother, n, map, source))
        smoother.process (work.data(), work.data(), n);
}

/** The length of every long note division at one tempo, so that a block maps each sample by a lookup. */
struct LongDivisionTimes
{
    static constexpr int count = 18;

    explicit LongDivisionTimes (float bpm) noexcept
    {
        for (int k = 0; k < count; ++k)
            seconds[k] = longDivisionSeconds (k, bpm);
    }

    /** Seconds of the division int (17 x p) (1/16 for an index outside the table). */
    float operator() (float p) const noexcept
    {
        const int k = truncatedMapping (17.0f * p);
        return seconds[(k >= 0 && k < count) ? k : 6];
    }

    float seconds[count];
};

/** Replaces samples that are not finite by 0, so one faulty block cannot poison the chain. */
void clearNonFinite (float* samples, int n) noexcept
{
    // Written as a select, which the compiler turns into vector code; NaN fails the comparison.
    for (int i = 0; i < n; ++i)
        samples[i] = std::abs (samples[i]) <= std::numeric_limits<float>::max() ? samples[i] : 0.0f;
}
} // namespace

//==============================================================================
MasterEffect::MasterEffect (QuarnAudioProcessor& p, const juce::String& param1ID, const juce::String& param2ID,
                            const juce::String& param3ID, const juce::String& mixID, const juce::String& masterMixID)
    : processor (p), param1 (&p.getModulationParameter (param1ID)), param2 (&p.getModulationParameter (param2ID)),
      param3 (&p.getModulationParameter (param3ID)), mix (&p.getModulationParameter (mixID)),
      masterMix (&p.getModulationParameter (masterMixID))
{
}

MasterEffect::~MasterEffect() = default;

//==============================================================================
std::unique_ptr<MasterEffect::DspObjects> MasterEffect::createDsp (int t)
{
    auto objects = std::make_unique<DspObjects>();

    switch (t)
    {
        case stereoDelay:
        case pingPongLR:
        case pingPongRL:
            objects->stereoDelay = std::make_unique<StereoDelay>();
            break;

        case modDelay:
            objects->modDelay = std::make_unique<ModDelay>();
            break;

        case ballDown:
        case ballUp:
            objects->ballDelay = std::make_unique<BallDelay>();
            break;

        case rainDrop:
            objects->rainDrop = std::make_unique<RainDrop> (RainDrop::standardFactors());
            break;

        case stereoWidth:
            objects->stereoWidth = std::make_unique<StereoWidth>();
            break;

        case revSmall:
        case revMedium:
        case revLarge:
            objects->reverb = std::make_unique<Reverb> (reverbSize (t));
            break;

        case chorus:
            objects->chorus = std::make_unique<Chorus>();
            break;

        case flanger:
            objects->flanger = std::make_unique<Flanger>();
            break;

        case phaser4:
        case phaser6:
        case phaser8:
        case phaser12:
            objects->phaser = std::make_unique<Phaser>();
            break;

        case barberPole:
            objects->barberPole = std::make_unique<BarberPole>();
            break;

        case compressor:
            objects->compressor = std::make_unique<Compressor>();
            break;

        case decimator:
            objects->decimator = std::make_unique<Decimator>();
            break;

        case distortion:
            objects->distortionL = std::make_unique<Distortion>();
            objects->distortionR = std::make_unique<Distortion>();
            break;

        case freeDelay:
            objects->freeDelay = std::make_unique<StereoDelay> (freeDelaySeconds (1.0f)); // its longest time
            break;

        case pitchShifter:
            objects->pitchShifter = std::make_unique<PitchShifter>();
            break;

        case ringMod:
            objects->ringModulator = std::make_unique<RingModulator>();
            break;

        default: // OFF and the filter types, which work on the slot's own filters
            break;
    }

    return objects;
}

bool MasterEffect::prepareDsp (int t, DspObjects& objects, double rate)
{
    objects.prepared = false;

    if (!(rate > 0.0) || !std::isfinite (rate))
        return true; // deferred until the host gives a rate

    [[maybe_unused]] const auto fs = (float)rate;
    bool ok = true; // a case sets it false when its object could not get its buffers

    switch (t)
    {
        case stereoDelay:
        case pingPongLR:
        case pingPongRL:
            if (objects.stereoDelay != nullptr && !objects.stereoDelay->prepare (fs))
                return false;
            break;

        case modDelay:
            if (objects.modDelay != nullptr && !objects.modDelay->prepare (fs))
                return false;
            break;

        case ballDown:
        case ballUp:
            if (objects.ballDelay != nullptr && !objects.ballDelay->prepare (fs))
                return false;
            break;

        case rainDrop:
            if (objects.rainDrop != nullptr && !objects.rainDrop->prepare (fs))
                return false;
            break;

        case stereoWidth:
            ok = objects.stereoWidth != nullptr && objects.stereoWidth->prepare (fs);
            break;

        case revSmall:
        case revMedium:
        case revLarge:
            ok = objects.reverb != nullptr && objects.reverb->prepare (fs);
            break;

        case chorus:
            if (objects.chorus != nullptr && !objects.chorus->prepare (fs))
                return false;
            break;

        case flanger:
            if (objects.flanger != nullptr && !objects.flanger->prepare (fs))
                return false;
            break;

        case phaser4:
        case phaser6:
        case phaser8:
        case phaser12:
            if (objects.phaser != nullptr && !objects.phaser->prepare (fs))
                return false;
            break;

        case barberPole:
            if (objects.barberPole != nullptr && !objects.barberPole->prepare (fs))
                return false;
            break;

        case compressor:
            ok = objects.compressor != nullptr;
            if (ok)
                objects.compressor->prepare (fs);
            break;

        case decimator:
            ok = objects.decimator != nullptr;
            if (ok)
                objects.decimator->prepare (fs);
            break;

        case distortion: // stateless
            ok = objects.distortionL != nullptr && objects.distortionR != nullptr;
            break;

        case freeDelay:
            if (objects.freeDelay != nullptr && !objects.freeDelay->prepare (fs))
                return false;
            break;

        case pitchShifter:
            ok = objects.pitchShifter != nullptr && objects.pitchShifter->prepare (fs);
            break;

        case ringMod:
            ok = objects.ringModulator != nullptr;
            if (ok)
                objects.ringModulator->prepare (fs);
            break;

        default:
            break;
    }

    objects.prepared = ok;
    return ok;
}

//==============================================================================
/** The worker's part of chooseType: builds the chosen object and swaps it in. Cancelled, it does nothing. */
class MasterEffect::ChoiceJob : public EffectWorker::Job
{
public:
    ChoiceJob (MasterEffect& s, int t, std::uint64_t n) : slot (s), chosenType (t), number (n) {}

    void run() override { slot.buildAndSwapIn (chosenType, number); } // what is left goes here, on the worker

private:
    MasterEffect& slot;
    const int chosenType;
    const std::uint64_t number;
};

/** An object the slot has left, freed when the job runs or is cancelled. */
class MasterEffect::ReleaseJob : public EffectWorker::Job
{
public:
    explicit ReleaseJob (std::unique_ptr<DspObjects> o) : objects (std::move (o)) {}

    void run() override { objects.reset(); }

private:
    std::unique_ptr<DspObjects> objects;
};

std::unique_ptr<MasterEffect::DspObjects> MasterEffect::buildDsp (int t, double rate)
{
    try
    {
        const ZeroedFloats::Batch lines; // every line resident as it comes, then all settled once more
        auto fresh = createDsp (t);
        if (prepareDsp (t, *fresh, rate))
        {
            lines.settle();
            return fresh;
        }
    }
    catch (...) // std::bad_alloc above all: the slot passes audio through
    {
    }
    return nullptr;
}

std::uint64_t MasterEffect::storeChoice (int t)
{
    const juce::ScopedLock lock (processor.getCallbackLock());

    const auto number = choice.load (std::memory_order_relaxed) + 1;
    choice.store (number, std::memory_order_relaxed);
    type.store (t, std::memory_order_relaxed);
    updateReadiness();
    return number;
}

bool MasterEffect::isSettled (std::uint64_t number) const noexcept
{
    return choice.load (std::memory_order_relaxed) != number || activeChoice == number;
}

std::unique_ptr<MasterEffect::DspObjects> MasterEffect::buildAndSwapIn (int t, std::uint64_t number)
{
    std::unique_ptr<DspObjects> left; // freed by the caller, outside the lock
    for (;;)
    {
        double rate = 0.0;
        std::uint64_t preparedAs = 0;
        {
            const juce::ScopedLock lock (processor.getCallbackLock());
            if (isSettled (number))
                return left;
            rate = sampleRate;
            preparedAs = preparation;
        }

        left.reset(); // an object built at a rate that has changed since
        auto fresh = buildDsp (t, rate);

        const juce::ScopedLock lock (processor.getCallbackLock());
        if (isSettled (number))
            return fresh;
        left = std::move (fresh);
        if (preparedAs != preparation)
            continue; // prepared at another rate meanwhile: again, at that rate
        return swapIn (std::move (left), t, number);
    }
}

std::unique_ptr<MasterEffect::DspObjects> MasterEffect::swapIn (std::unique_ptr<DspObjects> fresh, int t,
                                                                std::uint64_t number)
{
    std::swap (dsp, fresh);
    activeType = t;
    activeChoice = number;

    // The smoothers restart from the raw parameter values and glide to the new type's mapping, unless
    // the processor's first block after a (re)start is still to come: then that block starts them on it.
    smoother1.state = param1->getParameter().get();
    smoother2.state = param2->getParameter().get();
    smoother3.state = param3->getParameter().get();
    for (auto* s : { &smoother1, &smoother2, &smoother3 })
    {
        s->prepare ((float)sampleRate);
        s->startsOnTarget = false;
    }

    setTypeForSlotFilters (t);
    updateReadiness();
    return fresh;
}

void MasterEffect::updateReadiness() noexcept
{
    chosenReady.store (activeChoice == choice.load (std::memory_order_relaxed) && dsp != nullptr && dsp->prepared,
                       std::memory_order_release);
}

void MasterEffect::release (std::unique_ptr<DspObjects> old)
{
    if (old != nullptr)
        processor.getEffectWorker().post (std::make_unique<ReleaseJob> (std::move (old)));
}

void MasterEffect::setType (int newType)
{
    const int t = toEffectType (newType);
    release (buildAndSwapIn (t, storeChoice (t)));

    listeners.call ([t] (Listener& l) { l.effectTypeChanged (t); });
}

void MasterEffect::chooseType (int newType)
{
    const int t = toEffectType (newType);
    processor.getEffectWorker().post (std::make_unique<ChoiceJob> (*this, t, storeChoice (t)));

    listeners.call ([t] (Listener& l) { l.effectTypeChanged (t); });
}

void MasterEffect::setBlockSize (int numSamples)
{
    const auto size = (size_t)std::clamp (numSamples, 0, maxBlockSize);

    const juce::ScopedLock lock (processor.getCallbackLock());

    for (auto* buffer :
         { &inputCopyL, &inputCopyR, &wetL, &wetR, &work1, &work2, &work3, &dryGain, &wetGain, &monoRight })
        buffer->resize (size, 0.0f);
    ones.resize (size, 1.0f);

    blockSize = (int)size;
}

void MasterEffect::prepare (double newSampleRate)
{
    std::uint64_t pending = 0;
    int pendingType = 0;
    {
        const juce::ScopedLock lock (processor.getCallbackLock());

        sampleRate = newSampleRate;
        ++preparation;

        if (activeChoice != choice.load (std::memory_order_relaxed))
        {
            // A choice is waiting for the worker: it is built below at this rate, and the object it
            // replaces passes audio through until then rather than being made ready for nothing.
            pending = choice.load (std::memory_order_relaxed);
            pendingType = getType();
            if (dsp != nullptr)
                dsp->prepared = false;
        }
        else if (dsp != nullptr)
        {
            try
            {
                const ZeroedFloats::Batch lines;
                prepareDsp (activeType, *dsp, sampleRate); // on failure the object stays unprepared
                lines.settle();
            }
            catch (...)
            {
                dsp->prepared = false; // passes audio through
            }
        }

        prepareSlotFilters (activeType);

        for (auto* s : { &smoother1, &smoother2, &smoother3 })
            s->prepare ((float)sampleRate);

        updateReadiness();
    }

    if (pending != 0)
        release (buildAndSwapIn (pendingType, pending));
}

void MasterEffect::startOnTarget() noexcept
{
    for (auto* s : { &smoother1, &smoother2, &smoother3 })
        s->startsOnTarget = true;
}

const float* MasterEffect::getMappedParameter (int parameter) const noexcept
{
    switch (parameter)
    {
        case 1:
            return work1.data();
        case 2:
            return work2.data();
        case 3:
            return work3.data();
        default:
            return nullptr;
    }
}

float MasterEffect::currentTempo() const noexcept
{
    // The tempo the sequencer clock runs at: the host's while it drives it, else the "bpm" parameter.
    return safeTempo (static_cast<float> (processor.getSequencer().getBpm()));
}

//==============================================================================
void MasterEffect::process (float* left, float* right, int numSamples) noexcept
{
    const int t = activeType; // the type of the object in place, which a pending choice has yet to replace

    if (!ready || t < 1 || t >= numEffectTypes || left == nullptr)
        return;

    if (dsp == nullptr || !dsp->prepared)
        return; // not built, or waiting for a sample rate

    const int n = std::min ({ numSamples, blockSize, maxBlockSize });
    if (n <= 0)
        return;

    if (right == nullptr)
    {
        std::copy (left, left + n, monoRight.begin());
        right = monoRight.data();
    }

    const Block block{ left,
                       right,
                       n,
                       std::as_const (*param1).getSmoothedBuffer(),
                       std::as_const (*param2).getSmoothedBuffer(),
                       std::as_const (*param3).getSmoothedBuffer(),
                       wetL.data(),
                       wetR.data() };

    if (!renderEffect (t, block))
        return; // no effect output: the block passes through unchanged

    clearNonFinite (block.wetL, n);
    clearNonFinite (block.wetR, n);

    mixInto (left, right, block.wetL, block.wetR, std::as_const (*mix).getSmoothedBuffer(),
             std::as_const (*masterMix).getSmoothedBuffer(), ones.data(), dryGain.data(), wetGain.data(), n);
}

void MasterEffect::mixInto (float* left, float* right, float* wetLeft, float* wetRight, const float* mixGain,
                            const float* masterGain, const float* one, float* dry, float* wet, int n) noexcept
{
    using V = juce::FloatVectorOperations;

    V::multiply (wet, mixGain, masterGain, n);
    V::subtract (dry, one, wet, n);

    V::multiply (left, dry, n);
    V::multiply (wetLeft, wet, n);
    V::add (left, wetLeft, n);

    if (right != nullptr && wetRight != nullptr)
    {
        V::multiply (right, dry, n);
        V::multiply (wetRight, wet, n);
        V::add (right, wetRight, n);
    }
}

bool MasterEffect::renderEffect (int t, const Block& b) noexcept
{
    const int n = b.n;
    const float* p1 = b.p1;
    const float* p2 = b.p2;
    const float* p3 = b.p3;
    const float bpm = currentTempo();

    const auto copyInputs = [&]
    {
        std::copy (b.left, b.left + n, inputCopyL.begin());
        std::copy (b.right, b.right + n, inputCopyR.begin());
    };

    switch (t)
    {
        case stereoDelay:
        case pingPongLR:
        case pingPongRL:
        {
            const LongDivisionTimes noteLength (bpm);
            const int mode = t - stereoDelay; // 0 stereo, 1 LR, 2 RL
            fillSmoothed (
                work1, smoother1, n, [&] (int i) { return noteLength (p1[i]); }, p1);
            fillSmoothed (
                work2, smoother2, n, [&] (int i) { return noteLength (p2[i]); }, p2);
            fillSmoothed (
                work3, smoother3, n, [&] (int i) { return p3[i]; }, p3);
            copyInputs();
            if (dsp->stereoDelay == nullptr)
                return false;
            dsp->stereoDelay->process (inputCopyL.data(), inputCopyR.data(), mode, work1.data(), work2.data(),
                                       work3.data(), b.wetL, b.wetR, n);
            return true;
        }

        case modDelay:
        {
            const LongDivisionTimes noteLength (bpm);
            fillSmoothed (
                work1, smoother1, n, [&] (int i) { return noteLength (p1[i]); }, p1);
            fillSmoothed (
                work2, smoother2, n, [&] (int i) { return p2[i]; }, p2);
            fillSmoothed (
                work3, smoother3, n, [&] (int i) { return p3[i]; }, p3);
            copyInputs();
            if (dsp->modDelay == nullptr)
                return false;
            dsp->modDelay->process (inputCopyL.data(), inputCopyR.data(), work1.data(), work2.data(), work3.data(),
                                    b.wetL, b.wetR, n);
            return true;
        }

        case ballDown:
        case ballUp:
        {
            const float delaySeconds = shortDivisionSeconds (truncatedMapping (11.0f * p1[0]), bpm);
            fillSmoothed (
                work2, smoother2, n, [&] (int i) { return p2[i]; }, p2);
            const int bounces = std::clamp (truncatedMapping (15.0f * p3[0] + 1.0f), 1, 16);
            const int direction = t == ballUp ? 1 : 0;
            if (dsp->ballDelay == nullptr)
                return false;
            dsp->ballDelay->process (b.left, b.right, delaySeconds, work2.data(), bounces, direction, b.wetL, b.wetR,
                                     n);
            return true;
        }

        case rainDrop:
        {
            const float delaySeconds = rainDropSeconds (p1[0]);
            fillSmoothed (
                work2, smoother2, n, [&] (int i) { return p2[i]; }, p2);
            if (dsp->rainDrop == nullptr)
                return false;
            dsp->rainDrop->process (b.left, b.right, delaySeconds, work2.data(), b.wetL, b.wetR, n);
            return true;
        }

        case stereoWidth:
        {
            fillSmoothed (
                work1, smoother1, n, [&] (int i) { return p1[i]; }, p1);
            dsp->stereoWidth->process (b.left, b.right, work1.data(), b.wetL, b.wetR, n);
            return true;
        }

        case revSmall:
        case revMedium:
        case revLarge:
        {
            const float preDelaySeconds = reverbPreDelaySeconds (p1[0]);
            const int size = reverbSize (t);
            fillSmoothed (
                work2, smoother2, n, [&] (int i) { return p2[i]; }, p2);
            const float damping = 2.0f * p3[0] - 1.0f;
            dsp->reverb->process (b.left, b.right, preDelaySeconds, size, work2.data(), damping, b.wetL, b.wetR, n);
            return true;
        }

        case chorus:
        {
            // The chorus runs from 0.005 Hz, though its text starts at 0.05 Hz.
            fillSmoothed (
                work2, smoother2, n, [&] (int i) { return 4.95f * p2[i] + 0.005f; }, p2);
            fillSmoothed (
                work3, smoother3, n, [&] (int i) { return p3[i]; }, p3);
            const int voices = std::clamp (truncatedMapping (5.0f * p1[0] + 1.0f), 1, 6);
            if (dsp->chorus == nullptr)
                return false;
            dsp->chorus->process (b.left, b.right, work2.data(), work3.data(), voices, b.wetL, b.wetR, n);
            return true;
        }

        case flanger:
        {
            fillSmoothed (
                work1, smoother1, n, [&] (int i) { return p1[i]; }, p1);
            fillSmoothed (
                work2, smoother2, n, [&] (int i) { return lfoRateHz (p2[i]); }, p2);
            fillSmoothed (
                work3, smoother3, n, [&] (int i) { return 2.0f * p3[i] - 1.0f; }, p3);
            if (dsp->flanger == nullptr)
                return false;
            dsp->flanger->process (b.left, b.right, work1.data(), work2.data(), work3.data(), b.wetL, b.wetR, n);
            return true;
        }

        case phaser4:
        case phaser6:
        case phaser8:
        case phaser12:
        {
            const int stages = t == phaser4 ? 4 : t == phaser6 ? 6 : t == phaser8 ? 8 : 12;
            fillSmoothed (
                work2, smoother2, n, [&] (int i) { return lfoRateHz (p2[i]); }, p2);
            if (dsp->phaser == nullptr)
                return false;
            // The rate drives the phaser's LFO; each LFO value becomes a section frequency of
            // 800 + 600 x lfo x depth Hz, the depth straight from its buffer.
            auto& phaser = *dsp->phaser;
            float* frequency = phaser.frequency.data();
            phaser.lfo.process (work2.data(), frequency, n);
            for (int i = 0; i < n; ++i)
                frequency[i] = 800.0f + 600.0f * frequency[i] * p1[i];
            phaser.process (b.left, b.right, frequency, p3, stages, b.wetL, b.wetR, n);
            return true;
        }

        case barberPole:
        {
            fillSmoothed (
                work1, smoother1, n, [&] (int i) { return barberPoleShiftHz (p1[i]); }, p1);
            fillSmoothed (
                work2, smoother2, n, [&] (int i) { return p2[i]; }, p2);
            if (dsp->barberPole == nullptr)
                return false;
            dsp->barberPole->process (b.left, b.right, work1.data(), work2.data(), b.wetL, b.wetR, n);
            return true;
        }

        case compressor:
        {
            const float attackSeconds = compressorAttackSeconds (p1[0]);
            const float thresholdDb = compressorThresholdDb (p2[0]);
            const float makeupDb = compressorMakeupDb (p3[0]);
            dsp->compressor->process (b.left, b.right, attackSeconds, thresholdDb, makeupDb, b.wetL, b.wetR, n);
            return true;
        }

        case decimator:
            return processDecimator (b);

        case distortion:
        {
            fillSmoothed (
                work1, smoother1, n, [&] (int i) { return 12.0f * p1[i]; }, p1);
            const int shape = std::clamp (truncatedMapping (6.0f * p2[0]), 0, 6);
            dsp->distortionL->process (b.left, shape, work1.data(), b.wetL, n);
            dsp->distortionR->process (b.right, shape, work1.data(), b.wetR, n);
            return true;
        }

        case freeDelay:
        {
            fillSmoothed (
                work1, smoother1, n, [&] (int i) { return freeDelaySeconds (p1[i]); }, p1);
            fillSmoothed (
                work2, smoother2, n, [&] (int i) { return freeDelaySeconds (p2[i]); }, p2);
            fillSmoothed (
                work3, smoother3, n, [&] (int i) { return p3[i]; }, p3);
            copyInputs();
            if (dsp->freeDelay == nullptr)
                return false;
            dsp->freeDelay->process (inputCopyL.data(), inputCopyR.data(), StereoDelay::stereo, work1.data(),
                                     work2.data(), work3.data(), b.wetL, b.wetR, n);
            juce::FloatVectorOperations::clip (b.wetL, b.wetL, -6.0f, 6.0f, n);
            juce::FloatVectorOperations::clip (b.wetR, b.wetR, -6.0f, 6.0f, n);
            return true;
        }

        case lowPass:
        case bandPass:
        case highPass:
        case lowShelf:
        case bellPeak:
        case highShelf:
            return processSlotFilters (t, b);

        case pitchShifter:
        {
            fillSmoothed (
                work1, smoother1, n, [&] (int i) { return 4.0f * p1[i] - 2.0f; }, p1);
            fillSmoothed (
                work2, smoother2, n, [&] (int i) { return p2[i]; }, p2);
            dsp->pitchShifter->process (b.left, b.right, work1.data(), work2.data(), b.wetL, b.wetR, n);
            return true;
        }

        case ringMod:
        {
            fillSmoothed (
                work1, smoother1, n, [&] (int i) { return ringModHz (p1[i]); }, p1);
            dsp->ringModulator->process (b.left, b.right, work1.data(), b.wetL, b.wetR, n);
            return true;
        }

        default:
            return false;
    }
}

//==============================================================================
// LOW-PASS to HIGH-SHELF and DECIMATOR do their work in the slot.

namespace
{
using Svf = dsp::StateVariableFilter<double, double>;

const double qExponent = filterQExponent();

/** A parameter mapping that runs its pow only when the parameter moves. */
struct CachedMapping
{
    double (*map) (float);
    float lastInput = std::numeric_limits<float>::quiet_NaN();
    float lastOutput = 0.0f;

    float operator() (float p) noexcept
    {
        if (!(p == lastInput))
        {
            lastInput = p;
            lastOutput = (float)map (p);
        }
        return lastOutput;
    }
};

double qFor (float p) { return 0.1 + 9.9 * std::pow ((double)p, qExponent); }

BiquadDesigner::Shape shapeFor (int t) noexcept
{
    return t == lowShelf   ? BiquadDesigner::lowShelf
           : t == bellPeak ? BiquadDesigner::peaking
                           : BiquadDesigner::highShelf;
}

/** Designs the left biquad and gives the right one the same coefficients; the states stay. */
void designBoth (BiquadDesigner& designer, BiquadDesigner::Shape shape, Biquad& left, Biquad& right, double rate,
                 double cutoff, double q, double gainDb) noexcept
{
    designer.design (shape, left, rate, cutoff, q, gainDb);
    right.b0 = left.b0;
    right.b1 = left.b1;
    right.b2 = left.b2;
    right.a1 = left.a1;
    right.a2 = left.a2;
}
} // namespace

void MasterEffect::setTypeForSlotFilters (int t)
{
    if (t >= lowShelf && t <= highShelf)
    {
        biquadL.reset();
        biquadR.reset();
    }

    prepareSlotFilters (t);
}

void MasterEffect::prepareSlotFilters (int t)
{
    if (!(sampleRate > 0.0) || !std::isfinite (sampleRate))
        return;

    // The rate goes to every filter, so a filter type chosen later starts at the right rate.
    for (auto* f : { &filterL1, &filterL2, &filterL3, &filterL4, &filterR1, &filterR2, &filterR3, &filterR4 })
        f->setSampleRate (sampleRate);

    if (t >= lowShelf && t <= highShelf)
        designBoth (shelfDesigner, shapeFor (t), biquadL, biquadR, sampleRate, shelfCutoff, shelfQ, shelfGain);
}

bool MasterEffect::processSlotFilters (int t, const Block& b) noexcept
{
    const int n = b.n;
    const float* p1 = b.p1;
    const float* p2 = b.p2;
    const float* p3 = b.p3;

    // The glides of the filter settings run side by side (each glide's steps depend on one another).
    CachedMapping cutoff{ filterCutoffHz }, q{ qFor };
    const bool cutoffRests = mapParameter (
        work1, smoother1, n, [&] (int i) { return cutoff (p1[i]); }, p1);
    const bool qRests = mapParameter (
        work2, smoother2, n, [&] (int i) { return q (p2[i]); }, p2);

    if (t >= lowShelf)
    {
        const bool gainRests = mapParameter (
            work3, smoother3, n, [&] (int i) { return filterGainDb (p3[i]); }, p3);
        if (!(cutoffRests && qRests && gainRests))
            OnePoleSmoother::processTogether<3> ({ &smoother1, &smoother2, &smoother3 },
                                                 { work1.data(), work2.data(), work3.data() }, n);

        const auto shape = shapeFor (t);
        for (int i = 0; i < n; ++i)
        {
            // A NaN compares unequal, so it counts as a change.
            if (work1[(size_t)i] != shelfCutoff || work2[(size_t)i] != shelfQ || work3[(size_t)i] != shelfGain)
            {
                shelfCutoff = work1[(size_t)i];
                shelfQ = work2[(size_t)i];
                shelfGain = work3[(size_t)i];
                designBoth (shelfDesigner, shape, biquadL, biquadR, sampleRate, shelfCutoff, shelfQ, shelfGain);
            }

            b.wetL[i] = (float)biquadL.process (b.left[i]);
            b.wetR[i] = (float)biquadR.process (b.right[i]);
        }

        biquadL.flushTinyState();
        biquadR.flushTinyState();
        return true;
    }

    if (!(cutoffRests && qRests))
        OnePoleSmoother::processTogether<2> ({ &smoother1, &smoother2 }, { work1.data(), work2.data() }, n);

    for (int i = 0; i < n; ++i)
        work3[(size_t)i] = 2.0f * p3[i];

    // The output each stage passes on: low-pass, band-pass or high-pass.
    const auto output = t == lowPass ? &Svf::lp : t == bandPass ? &Svf::bp : &Svf::hp;
    Svf* const left[] = { &filterL1, &filterL2, &filterL3, &filterL4 };
    Svf* const right[] = { &filterR1, &filterR2, &filterR3, &filterR4 };

    float lastQ = std::numeric_limits<float>::quiet_NaN();
    int lastSlope = -1;
    double stageQ = 0.5;

    for (int i = 0; i < n; ++i)
    {
        const int s = std::clamp (truncatedMapping (work3[(size_t)i]), 0, 2);
        if (s != slope)
        {
            // The stages that join start from silence; the first stage of each chain keeps its state.
            for (int k = 1; k < 4; ++k)
            {
                left[k]->clear();
                right[k]->clear();
            }
            slope = s;
        }

        // Each of the 1, 2 or 4 stages takes the Q's 1st, 2nd or 4th root, so the cascade's gain at the
        // cutoff is Q whatever the slope.
        const float qi = work2[(size_t)i];
        if (!(qi == lastQ) || s != lastSlope)
        {
            lastQ = qi;
            lastSlope = s;
            stageQ = s == 0 ? (double)qi : s == 1 ? std::sqrt ((double)qi) : std::sqrt (std::sqrt ((double)qi));
        }

        filterL1.setCutoffAndResonance ((double)work1[(size_t)i], stageQ);

        const int stages = s == 0 ? 1 : s == 1 ? 2 : 4;
        filterR1.copyCoefficientsFrom (filterL1);
        for (int k = 1; k < stages; ++k)
        {
            left[k]->copyCoefficientsFrom (filterL1);
            right[k]->copyCoefficientsFrom (filterL1);
        }

        double l = b.left[i], r = b.right[i];
        for (int k = 0; k < stages; ++k)
        {
            left[k]->process (l);
            l = left[k]->*output;
            right[k]->process (r);
            r = right[k]->*output;
        }
        b.wetL[i] = (float)l;
        b.wetR[i] = (float)r;
    }

    // A decaying state must not stay in the double denormal range when the caller has not set flush-to-zero.
    for (auto* f : { &filterL1, &filterL2, &filterL3, &filterL4, &filterR1, &filterR2, &filterR3, &filterR4 })
        f->flushTinyState();

    return true;
}

bool MasterEffect::processDecimator (const Block& b) noexcept
{
    if (dsp->decimator == nullptr)
        return false;

    const float* p1 = b.p1;
    const float* p2 = b.p2;
    fillSmoothed (
        work1, smoother1, b.n, [&] (int i) { return decimatorRateHz (p1[i]); }, p1);
    // The bits are not rounded: the quantiser uses the real power 2^bits.
    fillSmoothed (
        work2, smoother2, b.n, [&] (int i) { return decimatorBits (p2[i]); }, p2);
    dsp->decimator->process (b.left, b.right, work1.data(), work2.data(), b.wetL, b.wetR, b.n);
    return true;
}

//==============================================================================
juce::NormalisableRange<float> MasterEffect::getParam1Range() const { return effectParameterRange (getType(), 1); }
juce::NormalisableRange<float> MasterEffect::getParam2Range() const { return effectParameterRange (getType(), 2); }
juce::NormalisableRange<float> MasterEffect::getParam3Range() const { return effectParameterRange (getType(), 3); }

std::string MasterEffect::getParam1Name() const { return effectParameterName (getType(), 1); }
std::string MasterEffect::getParam2Name() const { return effectParameterName (getType(), 2); }
std::string MasterEffect::getParam3Name() const { return effectParameterName (getType(), 3); }

juce::String MasterEffect::getParam1Text (float value) const { return effectParameterText (getType(), 1, value); }
juce::String MasterEffect::getParam2Text (float value) const { return effectParameterText (getType(), 2, value); }
juce::String MasterEffect::getParam3Text (float value) const { return effectParameterText (getType(), 3, value); }

} // namespace quarn
