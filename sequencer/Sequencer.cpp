#include "sequencer/Sequencer.h"

#include "core/Constants.h"
#include "core/ModulationParameter.h"
#include "core/QuarnAudioProcessor.h"
#include "core/XmlInput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>

namespace quarn
{
namespace
{
/** x wrapped into 0 <= x < span (span > 0). */
double wrapPosition (double x, double span) noexcept
{
    if (x >= 0.0 && x < span)
        return x; // already inside: what fmod would give

    if (!std::isfinite (x))
        return 0.0;

    // The remainder is exactly representable, so a quotient off by one, corrected, gives fmod's result
    // exactly; while x / span stays far below 2^53, n x span and the subtraction are exact too.
    if (x > 0.0 && x < 0x1p40 && span >= 1.0)
    {
        const double n = std::floor (x / span);
        double r = x - n * span;
        if (r < 0.0)
            r += span;
        else if (r >= span)
            r -= span;
        return r;
    }

    double wrapped = std::fmod (x, span);
    if (wrapped < 0.0)
        wrapped += span;
    return wrapped < span ? wrapped : 0.0;
}

/** wrapPosition (x, span), first trying passes (a whole number) as the quotient and keeping the one that fits
    for the next call. Where x - passes x span falls inside the span it is the exact remainder (for
    passes >= 1 the subtraction is exact, as x lies within a factor two of passes x span), which is
    what wrapPosition gives. */
#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline double
wrapPositionFrom (double x, double span, double& passes) noexcept
{
    if (x > 0.0 && x < 0x1p40 && span >= 1.0)
    {
        if (const double r = x - passes * span; r >= 0.0 && r < span)
            return r;

        const double r = wrapPosition (x, span);
        passes = std::round ((x - r) / span);
        return r;
    }

    return wrapPosition (x, span);
}

/** p after count additions of inc (inc > 0, p >= 0), rounded exactly as adding inc one sample at a
    time rounds it. While p stays within one binade (one power-of-two interval) every addition moves
    it by the same multiple of its last place, so a whole run of additions is one multiplication;
    only the additions that cross into the next binade, and the rare exact ties of rounding, are
    made one by one. */
double addRepeatedly (double p, double inc, int count) noexcept
{
    while (count > 0)
    {
        const double next = p + inc;
        --count;

        if (count == 0 || next == p)
            return next; // done, or too far from zero to move at all

        // The power of two at or below next (its exponent bits alone), and the top of its binade.
        std::uint64_t bits = 0;
        std::memcpy (&bits, &next, sizeof bits);
        bits &= 0x7ff0000000000000ull;
        double bottom = 0.0;
        std::memcpy (&bottom, &bits, sizeof bits);
        const double top = 2.0 * bottom;
        const double delta = (next + inc) - next; // exact while next + inc stays below top

        if (delta == 0.0)
            return next;

        const double halfUlp = bottom * 0x1p-53;
        const bool tie = std::abs (inc - delta) == halfUlp; // rounding then alternates with p's last bit

        if (next + delta >= top || tie)
        {
            p = next;
            continue;
        }

        // Additions from next + j * delta stay in the binade while their exact sum is below top;
        // one addition is kept in reserve against the rounding of this estimate.
        const double room = std::floor ((top - next - inc) / delta) - 1.0;
        const int run = room > 0.0 ? (int)std::min (room, (double)count) : 0;
        p = next + run * delta;
        count -= run;
    }

    return p;
}

/** The binade of x (x > 0, normal) starts at bottom; adding inc anywhere in the binade adds delta, as long as
    the sum stays below top. False when no such delta exists: inc is not smaller than the binade's bottom, or
    it lies exactly halfway between two multiples of the binade's last place, so that the rounding alternates. */
bool stepWithinBinade (double x, double inc, double& bottom, double& delta) noexcept
{
    if (!(x >= std::numeric_limits<double>::min()) || !std::isfinite (x))
        return false;

    std::uint64_t bits = 0;
    std::memcpy (&bits, &x, sizeof bits);
    bits &= 0x7ff0000000000000ull;
    std::memcpy (&bottom, &bits, sizeof bits);

    if (!(inc < bottom))
        return false;

    delta = (bottom + inc) - bottom; // inc rounded to a multiple of the last place, exactly
    return delta > 0.0 && std::abs (inc - delta) != bottom * 0x1p-53;
}

/** The first m in [0, cap) for which reached (m) holds (reached is monotonic: once true, true for
    every larger m), or cap when there is none; guess is where to start looking. */
template <typename Predicate>
int firstReached (int guess, int cap, Predicate&& reached) noexcept
{
    guess = juce::jlimit (0, cap, guess);
    int below, above; // !reached (below) or below == -1; reached (above) or above == cap

    if (guess == cap || reached (guess))
    {
        above = guess;
        int stride = 1;
        for (below = above - 1; below >= 0 && reached (below); below = above - stride)
        {
            above = below;
            stride *= 2;
        }
        below = std::max (below, -1);
    }
    else
    {
        below = guess;
        int stride = 1;
        for (above = below + 1; above < cap && !reached (above); above = below + stride)
        {
            below = above;
            stride *= 2;
        }
        above = std::min (above, cap);
    }

    while (above - below > 1)
    {
        const int middle = below + (above - below) / 2;
        (reached (middle) ? above : below) = middle;
    }

    return above;
}

/** The clock searches for the next step start only when it is more samples ahead than this. */
constexpr int searchAbove = 16;

} // namespace

Sequencer::Sequencer (QuarnAudioProcessor& owner) : processor (owner), noteLanes (*this)
{
    for (auto& m : stepMutes)
        m.store (false);

    // The common folder may not be writable: failing to create it is no error.
    sequencerPresetsFolder().createDirectory();

    for (int i = 0; i < numDefaultLanes; ++i)
        addLane();

    scanSequencerPresets();
}

Sequencer::~Sequencer() { removeAllLanes(); }

Sequencer::StructuralChange::StructuralChange (Sequencer& s) : sequencer (s), lock (s.structureLock)
{
    ++sequencer.structureDepth;
}

Sequencer::StructuralChange::~StructuralChange()
{
    const bool tell = --sequencer.structureDepth == 0 && std::exchange (sequencer.laneListChanged, false);
    lock.unlock();

    if (tell)
    {
        try
        {
            sequencer.notify ([] (Listener& l) { l.lanesChanged(); });
        }
        catch (...) // out of memory handing it over: the views keep what they show until the next change
        {
        }
    }
}

//==============================================================================
int Sequencer::getNumLanes() const noexcept
{
    const std::lock_guard<std::recursive_mutex> guard (lanesLock);
    return (int)lanes.size();
}

std::vector<std::shared_ptr<ParameterLane>> Sequencer::getLaneList() const
{
    const std::lock_guard<std::recursive_mutex> guard (lanesLock);
    return lanes;
}

bool Sequencer::containsLane (const ParameterLane* lane) const
{
    const std::lock_guard<std::recursive_mutex> guard (lanesLock);
    return std::any_of (lanes.begin(), lanes.end(), [lane] (auto& l) { return l.get() == lane; });
}

ParameterLane& Sequencer::getLane (int index) const
{
    const std::lock_guard<std::recursive_mutex> guard (lanesLock);
    if (index < 0 || index >= getNumLanes())
        throw std::out_of_range ("no sequencer lane " + std::to_string (index));

    return *lanes[(size_t)index];
}

ParameterLane* Sequencer::getParameterLane (int index) const noexcept
{
    const std::lock_guard<std::recursive_mutex> guard (lanesLock);
    return index >= 0 && index < getNumLanes() ? lanes[(size_t)index].get() : nullptr;
}

ParameterLane* Sequencer::addLane()
{
    const StructuralChange change (*this);

    auto lane = std::make_shared<ParameterLane> (*this);
    auto* raw = lane.get();
    raw->addListener (static_cast<ParameterLane::Listener*> (this), ToldOn::changingThread);

    {
        const juce::ScopedLock lock (processor.getCallbackLock());
        const std::lock_guard<std::recursive_mutex> guard (lanesLock);
        raw->inSequence.store (true);
        lanes.push_back (std::move (lane));
    }

    laneListChanged = true;
    return raw;
}

void Sequencer::removeLane (ParameterLane& lane)
{
    const StructuralChange change (*this);

    std::shared_ptr<ParameterLane> removed;
    auto* destination = lane.getDestination();
    bool stillModulated = false;

    {
        const juce::ScopedLock lock (processor.getCallbackLock());
        const std::lock_guard<std::recursive_mutex> guard (lanesLock);
        const auto it = std::find_if (lanes.begin(), lanes.end(), [&lane] (auto& l) { return l.get() == &lane; });

        if (it == lanes.end())
            return; // not one of ours (any more)

        removed = std::move (*it);
        lanes.erase (it);
        removed->inSequence.store (false);

        // Never leave a parameter following a lane that is out of the sequence.
        if (destination != nullptr)
        {
            auto* other = findLaneWithDestination (destination);

            if (destination->getModulator() == &lane)
            {
                if (other != nullptr)
                    destination->setModulator (other, other->isEnabled());
                else
                    destination->clearModulator();
            }

            stillModulated = other != nullptr;
        }
    }

    laneListChanged = true;

    // Outside the callback lock: a lane may be telling the sequencer on another thread. The lane itself
    // is freed here, or later by a view or a thread that still holds it.
    removed->removeListener (static_cast<ParameterLane::Listener*> (this));
    removed.reset();

    if (destination != nullptr && !stillModulated)
        notify ([destination] (Listener& l) { l.parameterUnmodulated (destination); });
}

void Sequencer::removeAllLanes()
{
    const StructuralChange change (*this);

    while (auto* first = getParameterLane (0))
        removeLane (*first);
}

int Sequencer::countLanesWithDestination (const ModulationParameter* parameter) const noexcept
{
    const std::lock_guard<std::recursive_mutex> guard (lanesLock);
    return (int)std::count_if (lanes.begin(), lanes.end(),
                               [parameter] (auto& l) { return l->getDestination() == parameter; });
}

bool Sequencer::isDestinationAssigned (const ModulationParameter* parameter) const noexcept
{
    return parameter != nullptr && countLanesWithDestination (parameter) > 0;
}

ParameterLane* Sequencer::findLaneWithDestination (const ModulationParameter* parameter,
                                                   const ParameterLane* except) const noexcept
{
    if (parameter == nullptr)
        return nullptr;

    const std::lock_guard<std::recursive_mutex> guard (lanesLock);
    for (auto& l : lanes)
        if (l.get() != except && l->getDestination() == parameter)
            return l.get();

    return nullptr;
}

void Sequencer::laneDestinationAssigned (ParameterLane&, ModulationParameter* parameter)
{
    if (countLanesWithDestination (parameter) == 1)
        notify ([parameter] (Listener& l) { l.parameterModulated (parameter); });
}

void Sequencer::laneDestinationRemoved (ParameterLane&, ModulationParameter* parameter)
{
    if (countLanesWithDestination (parameter) == 0)
        notify ([parameter] (Listener& l) { l.parameterUnmodulated (parameter); });
}

//==============================================================================
void Sequencer::setOffset (int newOffset)
{
    if (newOffset == getOffset())
        return;

    offset.store (newOffset, std::memory_order_relaxed);

    for (auto& l : getLaneList())
        l->updateEffectiveLength();

    notify ([newOffset] (Listener& l) { l.sequenceOffsetChanged ((juce::uint16)newOffset); });
}

void Sequencer::setLength (int newLength)
{
    if (newLength == getLength())
        return;

    length.store (newLength, std::memory_order_relaxed);

    for (auto& l : getLaneList())
        l->updateEffectiveLength();

    notify ([newLength] (Listener& l) { l.sequenceLengthChanged ((juce::uint16)newLength); });
}

bool Sequencer::isStepMuted (int step) const noexcept
{
    return step >= 0 && step < numSteps && stepMutes[(size_t)step].load (std::memory_order_relaxed);
}

void Sequencer::setStepMute (int step, bool muted)
{
    if (step < 0 || step >= numSteps || isStepMuted (step) == muted)
        return;

    stepMutes[(size_t)step].store (muted, std::memory_order_relaxed);
    notify ((std::uint64_t)step, [step, muted] (Listener& l) { l.stepMuteChanged (step, muted); });
}

void Sequencer::clearMutes()
{
    for (int step = 0; step < numSteps; ++step)
        setStepMute (step, false);
}

void Sequencer::randomizeMutes()
{
    std::uniform_int_distribution<int> distribution (0, 1);
    auto& engine = processor.getRandomGenerator();

    for (int step = 0; step < numSteps; ++step)
        setStepMute (step, distribution (engine) != 0);
}

//==============================================================================
void Sequencer::setSequencerLocked (bool shouldLock)
{
    if (shouldLock == locked)
        return;

    locked = shouldLock;
    notify ([shouldLock] (Listener& l) { l.sequencerLockChanged (shouldLock); });
}

void Sequencer::randomizeAllLanes()
{
    setSequencerLocked (false);

    for (auto& l : getLaneList())
        l->randomize();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Sequencer::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("sequencer");
    element->setAttribute ("offset", getOffset());
    element->setAttribute ("length", getLength());

    juce::String mutes;
    for (int step = 0; step < numSteps; ++step)
        mutes << (isStepMuted (step) ? "1" : "0");
    element->setAttribute ("mutes", mutes);

    for (auto& l : getLaneList())
        element->addChildElement (l->createXml().release());

    return element;
}

void Sequencer::loadFromXml (const juce::XmlElement& element)
{
    // From the first lane removed to the last one loaded, no other thread changes the list.
    const StructuralChange change (*this);
    removeAllLanes();

    // Every element from the first "parameter" on is a lane.
    if (auto* first = element.getChildByName ("parameter"))
        for (auto* child = first; child != nullptr && getNumLanes() < maxLanes; child = child->getNextElement())
            if (!child->isTextElement())
                addLane()->loadFromXml (*child);

    const int newOffset = juce::jlimit (0, numSteps - 1, XmlInput::getInt (element, "offset", 0));
    setOffset (newOffset);
    setLength (juce::jlimit (1, numSteps - newOffset, XmlInput::getInt (element, "length", numSteps)));

    bool mutes[numSteps];
    XmlInput::getFlags (element, "mutes", mutes, numSteps);
    for (int step = 0; step < numSteps; ++step)
        setStepMute (step, mutes[step]);
}

//==============================================================================
double Sequencer::stepsPerBeat (int rateIndex) noexcept
{
    static constexpr double table[] = { 32.0,       24.0,      16.0, 12.0,       8.0,        6.0,       4.0,
                                        3.0,        2.0,       1.5,  4.0 / 3.0,  1.0,        0.75,      2.0 / 3.0,
                                        0.5,        1.0 / 3.0, 0.25, 0.2,        1.0 / 6.0,  1.0 / 7.0, 0.125,
                                        1.0 / 12.0, 0.0625,    0.05, 1.0 / 24.0, 1.0 / 28.0, 1.0 / 32.0 };
    return rateIndex >= 0 && rateIndex < (int)std::size (table) ? table[rateIndex] : 1.0;
}

void Sequencer::prepareToPlay (double newSampleRate)
{
    const juce::ScopedLock lock (processor.getCallbackLock());
    setSampleRate (newSampleRate);
}

void Sequencer::setSampleRate (double newSampleRate)
{
    if (newSampleRate == sampleRate)
        return;

    sampleRate = newSampleRate;
    updateStepRate();
}

void Sequencer::updateStepRate() noexcept
{
    // Tempo and position are in quarter notes whatever the time signature is.
    const double rate = stepsPerBeat (lastRateIndex) * (getBpm() / 60.0) / sampleRate;
    stepsPerSample = std::isfinite (rate) && rate > 0.0 ? rate : 0.0; // 0 stops the lanes
    samplesPerStep = stepsPerSample > 0.0 ? 1.0 / stepsPerSample : 0.0;
}

void Sequencer::setBpm (double newBpm) noexcept
{
    if (!std::isfinite (newBpm) || newBpm <= 0.0 || newBpm == lastBpm)
        return;

    lastBpm = newBpm;
    bpm.store (newBpm, std::memory_order_relaxed);
    updateStepRate();
    processor.postBpmChanged (newBpm);
}

double Sequencer::getStepStart (int step) const noexcept
{
    return step + ((step & 1) != 0 ? swingShift.load (std::memory_order_relaxed) : 0.0);
}

void Sequencer::advanceBlock (const HostTransport& transport, int startSample, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (const int rate = processor.sequencerRate != nullptr ? processor.sequencerRate->getIndex() : 6;
        rate != lastRateIndex)
    {
        lastRateIndex = rate;
        updateStepRate();
    }

    if (processor.sequencerSwing != nullptr)
    {
        const float s = processor.sequencerSwing->get();
        const int swing = std::isfinite (s) ? juce::jlimit (-100, 100, (int)std::trunc (s)) : 0;

        if (swing != lastSwing)
        {
            lastSwing = swing;
            swingShift.store ((double)(float)(swing * 0.005), std::memory_order_relaxed);
        }
    }

    const bool synced = processor.syncToHost != nullptr && processor.syncToHost->get();

    if ((int)synced != lastHostSync)
    {
        lastHostSync = (int)synced;
        processor.postBpmSyncChanged (synced);
    }

    setBpm (synced && transport.hasTempo ? transport.bpm
                                         : (processor.bpm != nullptr ? (double)processor.bpm->get() : 120.0));

    // While the host plays, every lane is placed where the host's position puts it.
    const bool align = synced && transport.isPlaying && transport.hasPosition && sampleRate > 0.0;
    const bool hostStarted = align && !hostWasPlaying;
    hostWasPlaying = align;

    if (align)
    {
        const double ppq = transport.ppqPosition + startSample * (getBpm() / 60.0) / sampleRate;
        stepPosition = stepsPerBeat (lastRateIndex) * ppq;
    }

    // What every lane's quiet check compares, read once for the block.
    const int sequenceOffset = getOffset();
    const double swing = swingShift.load (std::memory_order_relaxed);

    for (auto& lane : lanes)
        if (hostStarted || !advanceQuietLane (*lane, numSamples, align, stepPosition, sequenceOffset, swing))
            advanceLane (*lane, numSamples, align, stepPosition, hostStarted);

    sampleIndex = 0;
    stepPosition += numSamples * stepsPerSample;
}

bool Sequencer::advanceQuietLane (Lane& lane, int numSamples, bool align, double alignedStepPosition,
                                  int sequenceOffset, double swing) noexcept
{
    // A block after a quiet one, with the same settings: while the lane stays in the same step of the
    // same binade and no step can fire, each sample adds the same delta (see Lane::QuietRun).
    auto& run = lane.quietRun;

    if (!run.valid)
        return false;

    const double stored = lane.position.load (std::memory_order_relaxed);
    const double increment = lane.getRateFactor() * stepsPerSample;
    const int playStart = std::max (lane.getOffset(), sequenceOffset);

    if (!(increment == run.increment && playStart == run.playStart &&
          std::min (lane.effectiveLength.load (std::memory_order_relaxed), numSteps - playStart) == run.span &&
          swing == run.swing))
        return false;

    double p = stored, nudge = 0.0;

    if (align)
    {
        // As advanceLane places the lane, in the cases that leave no new pass: a small nudge forward
        // or back within the pass.
        const double len = run.span;
        const double target = wrapPositionFrom (lane.getRateFactor() * alignedStepPosition, len, lane.hostPasses);
        const double shift = target - wrapPosition (stored, len);

        if (!(std::abs (shift) <= len * 0.5) || std::abs (shift) > std::max (4.0 * increment, 1.0e-9))
            return false;

        p = target;
        nudge = std::max (shift, 0.0);
    }
    else if (!(stored == run.position))
    {
        return false;
    }

    const int k = run.k;
    const double after = p + numSamples * run.delta; // exact: a multiple of the last place

    if (!(p >= run.bottom && after < run.top && after + run.tolerance < run.nextEvent) ||
        (k >= 0 && !(run.kStart <= p + run.tolerance)) ||
        (k >= 0 && p - run.kStart < increment + nudge + run.tolerance &&
         (k != lane.lastFiredStep || lane.newPass.load (std::memory_order_relaxed))))
        return false;

    run.position = after;
    lane.position.store (after, std::memory_order_relaxed);
    return true;
}

void Sequencer::advanceLane (Lane& lane, int numSamples, bool align, double alignedStepPosition,
                             bool hostStarted) noexcept
{
    // Everything the message thread may change is read once.
    const int playStart = std::max (lane.getOffset(), getOffset());
    const int span = std::min (lane.effectiveLength.load (std::memory_order_relaxed), numSteps - playStart);

    auto& run = lane.quietRun;
    run.valid = false;

    if (span <= 0 || playStart < 0)
        return;

    const double factor = lane.getRateFactor();
    const double increment = factor * stepsPerSample;

    if (!std::isfinite (increment) || increment <= 0.0)
        return; // a lane that cannot move stays where it is

    const double len = span;
    const double swing = swingShift.load (std::memory_order_relaxed);
    const double stored = lane.position.load (std::memory_order_relaxed);

    // Positions within a thousandth of a sample of a step's start count as on it.
    const double tolerance = increment * 1.0e-3;

    // Where a step of the range starts, relative to the range; the swing (at most half a step)
    // never moves a step out of the range.
    auto startOf = [playStart, swing] (int j) noexcept
    { return std::max (0.0, j + (((playStart + j) & 1) != 0 ? swing : 0.0)); };

    double p = wrapPosition (stored, len);
    double nudge = 0.0;
    bool playCurrentStep = false; // the step under the first sample fires wherever in it the lane is

    if (align)
    {
        const double target = wrapPositionFrom (factor * alignedStepPosition, len, lane.hostPasses);
        double shift = target - p;
        if (shift > len * 0.5)
            shift -= len;
        else if (shift < -len * 0.5)
            shift += len;

        if (hostStarted || std::abs (shift) > std::max (4.0 * increment, 1.0e-9))
        {
            // The host started, moved or looped: the step it lands in plays from the first sample, not
            // from the next step's start.
            p = target;
            lane.newPass = true;
            playCurrentStep = true;
        }
        else if (shift >= 0.0)
        {
            if (target < p)
                lane.newPass = true; // nudged forward into the next pass
            p = target;
            nudge = shift; // a step start passed over by the nudge still fires
        }
        else if (target < p)
        {
            p = target; // nudged back within the pass; the step fired last stays fired
        }
    }

    // The last step that has started at x; no step starts more than half a step early.
    auto stepAt = [&startOf, span] (double x) noexcept
    {
        int k = (int)std::min ((double)span - 1.0, std::floor (x + 0.5) + 1.0);
        while (k >= 0 && startOf (k) > x)
            --k;
        return k;
    };

    // The current step k, where it starts, and where the next one starts (infinity after the last).
    int k = 0;
    double kStart = 0.0, nextStart = 0.0;
    auto enterStep = [&] (int step) noexcept
    {
        k = step;
        kStart = k >= 0 ? startOf (k) : 0.0;
        nextStart = k + 1 < span ? startOf (k + 1) : std::numeric_limits<double>::infinity();
    };

    enterStep (stepAt (p + tolerance));

    // A lane placed within a sample of the next step (or of the pass's end) lets that one fire on the next
    // sample rather than play the step it leaves for a fraction of a sample.
    if (playCurrentStep && (k + 1 < span ? nextStart : len) <= p + increment + tolerance)
        playCurrentStep = false;

    // Most blocks hold no step start, no fire and no end of the pass: the lane only moves on, which is
    // what the loop below would do sample by sample.
    if (!(nextStart <= p + tolerance) && !(k >= 0 && (playCurrentStep || p - kStart < increment + nudge + tolerance) &&
                                           (k != lane.lastFiredStep || lane.newPass.load (std::memory_order_relaxed))))
    {
        const double after = addRepeatedly (p, increment, numSamples);
        const double nextEvent = k + 1 < span ? nextStart : len;
        if (after + tolerance < nextEvent)
        {
            lane.currentStep.store (playStart + (k >= 0 ? k : span - 1), std::memory_order_relaxed);
            lane.position.store (after, std::memory_order_relaxed);

            run.valid = stepWithinBinade (after, increment, run.bottom, run.delta);
            run.top = 2.0 * run.bottom;
            run.playStart = playStart;
            run.span = span;
            run.k = k;
            run.position = after;
            run.increment = increment;
            run.swing = swing;
            run.tolerance = tolerance;
            run.kStart = kStart;
            run.nextEvent = nextEvent;
            return;
        }
    }

    // The first sample m (from now) at which the play position, advanced sample by sample,
    // comes within the tolerance of x; limit when it does not before then.
    auto samplesUntil = [&p, increment, tolerance] (double x, int limit) noexcept
    {
        const double guess = std::ceil ((x - tolerance - p) / increment);
        return firstReached (guess < (double)limit ? (int)std::max (0.0, guess) : limit, limit,
                             [&] (int m) { return addRepeatedly (p, increment, m) + tolerance >= x; });
    };

    for (int i = 0; i < numSamples;)
    {
        sampleIndex = i;

        if (nextStart <= p + tolerance)
        {
            int step = k + 1;
            while (step + 1 < span && startOf (step + 1) <= p + tolerance)
                ++step;
            enterStep (step);
        }

        // A step fires on the first sample at or past its start, once per pass.
        if (k >= 0 && (playCurrentStep || p - kStart < increment + nudge + tolerance) &&
            (k != lane.lastFiredStep || lane.newPass.load (std::memory_order_relaxed)))
        {
            lane.lastFiredStep = k;
            lane.newPass.store (false, std::memory_order_relaxed);
            lane.fireStep (playStart + k);
        }

        lane.currentStep.store (playStart + (k >= 0 ? k : span - 1), std::memory_order_relaxed);

        p += increment;
        nudge = 0.0;
        playCurrentStep = false;
        ++i;

        if (p + tolerance >= len)
        {
            p = std::max (0.0, std::fmod (p + tolerance, len) - tolerance);
            lane.newPass.store (true, std::memory_order_relaxed);
            enterStep (stepAt (p + tolerance));
            continue; // the first sample of a pass may fire
        }

        // Until the next step starts (or the pass ends) the current step stays and nothing fires:
        // step k could fire only on the sample it was entered (or the first of a pass), which is
        // behind us now. The samples in between only move the position on.
        const int limit = numSamples - i;
        const double nextEvent = k + 1 < span ? nextStart : len;

        // A few samples are quicker to visit one by one than to search through.
        if (limit <= searchAbove || nextEvent - tolerance - p < searchAbove * increment)
            continue;

        int quiet = k + 1 < span ? samplesUntil (nextEvent, limit) : limit;
        double after = addRepeatedly (p, increment, quiet);

        // The sample before the one that reaches the pass's end runs in full: it wraps.
        if (quiet > 0 && after + tolerance >= len)
        {
            quiet = std::min (quiet, samplesUntil (len, limit + 1) - 1);
            after = addRepeatedly (p, increment, quiet);
        }

        p = after;
        i += quiet;
    }

    lane.position.store (p, std::memory_order_relaxed);
}

} // namespace quarn
