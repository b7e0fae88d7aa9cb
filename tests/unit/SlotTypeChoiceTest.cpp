// A type chosen in the editor is built on the processor's worker and swapped in when its memory is ready;
// a type set by a state restore is in effect when setType returns. Either way the audio thread finds
// every page of the new lines resident.

#include "TestSupport.h"

#include "effects/EffectParameters.h"
#include "effects/EffectWorker.h"
#include "effects/MasterEffect.h"
#include "effects/dsp/ZeroedFloats.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace quarn;

namespace
{
constexpr int blockSize = 512;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

/** A prepared processor whose slot 1 has its three parameters at p and mixes its effect in fully. Blocks
    are processed as a host does, under the callback lock. */
struct Instance
{
    explicit Instance (double rate, float p = 0.3f) : processor (zelt::test::makePreparedProcessor (rate, blockSize))
    {
        auto& ids = processor->slotParameters[0];
        *ids.param1 = p;
        *ids.param2 = p;
        *ids.param3 = p;
        *ids.mix = 1.0f;
        *processor->masterMix = 1.0f;
    }

    MasterEffect& slot() { return processor->getEffect (0); }
    void waitForWorker() { processor->getEffectWorker().waitUntilIdle(); }

    /** Processes blocks of noise; returns both channels of every block, one after the other, when kept. */
    std::vector<float> render (int blocks, int seed = 1, bool keep = true)
    {
        juce::Random random (seed);
        std::vector<float> out;
        if (keep)
            out.reserve ((size_t)(2 * blocks * blockSize));
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
            {
                const juce::ScopedLock lock (processor->getCallbackLock());
                processor->processBlock (buffer, midi);
            }
            for (int ch = 0; keep && ch < 2; ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
        }
        return out;
    }

    std::unique_ptr<QuarnAudioProcessor> processor;
    juce::AudioBuffer<float> buffer{ 2, blockSize };
    juce::MidiBuffer midi;
};

struct TypeRecorder : MasterEffect::Listener
{
    std::vector<int> types;
    void effectTypeChanged (int type) override { types.push_back (type); }
};

std::string nameOf (int type) { return effectNames()[type].toStdString(); }
} // namespace

TEST (SlotChoiceThreads, ABackgroundChoiceSoundsAsTheSameTypeSetAtOnce)
{
    for (int type : { stereoDelay, pingPongRL, modDelay, ballDown, rainDrop, chorus, revLarge, phaser12, decimator,
                      freeDelay, lowShelf, bandPass, pitchShifter, ringMod, off })
    {
        Instance set (48000.0), chosen (48000.0);
        set.slot().setType (type);
        chosen.slot().chooseType (type);
        EXPECT_EQ (chosen.slot().getType(), type);

        chosen.waitForWorker();
        EXPECT_TRUE (chosen.slot().isEffectReady()) << nameOf (type);
        EXPECT_TRUE (chosen.render (40) == set.render (40)) << nameOf (type);
    }
}

TEST (SlotChoiceThreads, TheOldEffectSoundsUntilTheNewOneIsReadyThenTheNewOneStartsAfresh)
{
    Instance changing (48000.0), kept (48000.0);
    changing.slot().setType (stereoDelay);
    kept.slot().setType (stereoDelay);
    ASSERT_TRUE (changing.render (20) == kept.render (20));

    TypeRecorder recorder;
    changing.slot().addListener (&recorder);
    {
        // Holding the callback lock keeps the worker from swapping the new effect in.
        const juce::ScopedLock lock (changing.processor->getCallbackLock());
        changing.slot().chooseType (chorus);

        // The strip shows the new type at once, with its parameters' names and ranges.
        EXPECT_EQ (recorder.types, std::vector<int>{ chorus });
        EXPECT_EQ (changing.slot().getType(), chorus);
        EXPECT_EQ (changing.slot().getParam1Name(), effectParameterName (chorus, 1));
        EXPECT_FALSE (changing.slot().isEffectReady());

        EXPECT_TRUE (changing.render (20, 2) == kept.render (20, 2)) << "the stereo delay stopped early";
    }
    changing.waitForWorker();
    EXPECT_TRUE (changing.slot().isEffectReady());
    changing.slot().removeListener (&recorder);

    // From the swap on, as if the chorus had been set then: an empty chorus, its glides from the raw values.
    kept.slot().setType (chorus);
    EXPECT_TRUE (changing.render (20, 3) == kept.render (20, 3));
}

TEST (SlotChoiceThreads, TheNewestChoiceWinsOverThosePendingBeforeIt)
{
    Instance changing (48000.0), latest (48000.0);
    const auto mappedAtFirst = ZeroedFloats::mappedBytes();
    latest.slot().setType (freeDelay);
    const auto freeDelayBytes = ZeroedFloats::mappedBytes() - mappedAtFirst;

    TypeRecorder recorder;
    changing.slot().addListener (&recorder);
    {
        const juce::ScopedLock lock (changing.processor->getCallbackLock());
        for (int type : { ballDown, rainDrop, modDelay, freeDelay })
            changing.slot().chooseType (type);
    }
    changing.waitForWorker();
    changing.slot().removeListener (&recorder);

    EXPECT_EQ (recorder.types, (std::vector<int>{ ballDown, rainDrop, modDelay, freeDelay }));
    EXPECT_EQ (changing.slot().getType(), freeDelay);
    EXPECT_TRUE (changing.slot().isEffectReady());
    EXPECT_EQ (ZeroedFloats::mappedBytes() - mappedAtFirst, 2 * freeDelayBytes) << "an object built in vain lives on";
    EXPECT_TRUE (changing.render (60) == latest.render (60));

    // A type set at once wins over a choice still pending.
    {
        const juce::ScopedLock lock (changing.processor->getCallbackLock());
        changing.slot().chooseType (ballDown);
        changing.slot().setType (chorus);
    }
    changing.waitForWorker();
    latest.slot().setType (chorus);
    EXPECT_EQ (changing.slot().getType(), chorus);
    EXPECT_TRUE (changing.render (40, 2) == latest.render (40, 2));
}

TEST (SlotChoiceThreads, PreparingAtANewRateFinishesAPendingChoiceAtThatRate)
{
    for (int type : { ballDown, stereoDelay, chorus })
    {
        Instance changing (48000.0), reference (96000.0);
        reference.slot().setType (type);
        {
            // The worker may build the choice at 48 kHz meanwhile; it must never be swapped in.
            const juce::ScopedLock lock (changing.processor->getCallbackLock());
            changing.slot().chooseType (type);
            changing.processor->setPlayConfigDetails (2, 2, 96000.0, blockSize);
            changing.processor->prepareToPlay (96000.0, blockSize);
            EXPECT_TRUE (changing.slot().isEffectReady()) << nameOf (type);
        }
        changing.waitForWorker();
        EXPECT_EQ (changing.slot().getSampleRate(), 96000.0);
        EXPECT_TRUE (changing.render (60) == reference.render (60)) << nameOf (type);
    }
}

TEST (SlotChoiceThreads, DestroyingTheProcessorCancelsWhatIsPendingAndFreesEverything)
{
    const auto mappedAtFirst = ZeroedFloats::mappedBytes();
    for (int round = 0; round < 3; ++round)
    {
        auto processor = zelt::test::makePreparedProcessor (192000.0, blockSize);
        processor->getEffect (0).setType (ballDown);
        processor->getEffect (0).setType (stereoDelay); // BALL DOWN's lines go to the worker to be freed
        for (int s = 1; s < numEffectSlots; ++s)
            processor->getEffect (s).chooseType (s % 2 == 0 ? ballUp : modDelay);
        if (round == 1)
            processor->getEffect (1).chooseType (rainDrop);
        processor.reset();
        EXPECT_EQ (ZeroedFloats::mappedBytes(), mappedAtFirst) << "round " << round;
    }
}

#if defined(__linux__)
namespace
{
long threadPageFaults()
{
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

enum class Way
{
    set,
    chosen
};

void changeType (Instance& instance, int type, Way way)
{
    if (way == Way::set)
    {
        instance.slot().setType (type);
        return;
    }
    instance.slot().chooseType (type);
    instance.waitForWorker();
}

/** Lowers the process's address space limit to what it uses now and a little more, for as long as it lives. */
class ScopedAddressSpaceLimit
{
public:
    explicit ScopedAddressSpaceLimit (double moreBytes)
    {
        std::ifstream statm ("/proc/self/statm");
        double pages = 0.0;
        statm >> pages;
        getrlimit (RLIMIT_AS, &previous);
        rlimit lowered = previous;
        lowered.rlim_cur = (rlim_t)(pages * (double)sysconf (_SC_PAGESIZE) + moreBytes);
        applied = setrlimit (RLIMIT_AS, &lowered) == 0;
    }

    ~ScopedAddressSpaceLimit() { setrlimit (RLIMIT_AS, &previous); }

    bool applied = false;

private:
    rlimit previous{};
};
} // namespace

// The lines of the longest delays at 192 kHz: BALL DOWN's 200 MB, STEREO DELAY's and FREE DELAY's 8 s and
// 2 s. Faulted in by the audio thread, their pages would come one or more per block for seconds.
TEST (SlotPageFaultsThreads, BlocksAfterATypeChangeTakeNoPageFaultsInTheLines)
{
    if (sanitized)
        GTEST_SKIP() << "a sanitizer's shadow memory faults in as the lines are first used";

    Instance instance (192000.0, 1.0f);
    for (int type : { ballDown, stereoDelay, freeDelay })
        for (Way way : { Way::set, Way::chosen })
        {
            // Once through first, so that the type's code and the slot's work buffers are in memory.
            instance.slot().setType (type);
            instance.render (20, 1, false);
            instance.slot().setType (off);
            instance.waitForWorker();

            changeType (instance, type, way);
            const long before = threadPageFaults();
            instance.render (750, 2, false); // 2 s
            EXPECT_LT (threadPageFaults() - before, 40)
                << nameOf (type) << (way == Way::set ? ", set" : ", chosen") << ": the blocks faulted in the lines";
        }
}

TEST (SlotChoiceThreads, AnEffectWhoseMemoryCannotBeHadPassesAudioThrough)
{
    if (sanitized)
        GTEST_SKIP() << "a sanitizer needs address space of its own";

    Instance instance (192000.0, 1.0f);
    for (Way way : { Way::set, Way::chosen })
    {
        instance.slot().setType (off);
        instance.waitForWorker();
        {
            const ScopedAddressSpaceLimit limit (64.0e6); // BALL DOWN needs 200 MB at 192 kHz
            ASSERT_TRUE (limit.applied);
            changeType (instance, ballDown, way);
        }
        EXPECT_EQ (instance.slot().getType(), ballDown);
        EXPECT_FALSE (instance.slot().isEffectReady());

        juce::Random random (5);
        std::vector<float> in ((size_t)blockSize), left ((size_t)blockSize), right ((size_t)blockSize);
        for (auto& x : in)
            x = random.nextFloat() * 2.0f - 1.0f;
        left = right = in;
        {
            const juce::ScopedLock lock (instance.processor->getCallbackLock());
            instance.slot().process (left.data(), right.data(), blockSize);
        }
        EXPECT_EQ (left, in);
        EXPECT_EQ (right, in);

        // Memory to be had again: the same type sounds.
        changeType (instance, ballDown, way);
        EXPECT_TRUE (instance.slot().isEffectReady());
    }
}
#endif

TEST (EffectWorkerThreads, RunsJobsInTurnAndCancelsThoseNotRunWhenStopped)
{
    struct Record : EffectWorker::Job
    {
        Record (int n, std::vector<int>& r, std::atomic<int>& f) : number (n), ran (r), freed (f) {}
        ~Record() override { ++freed; }
        void run() override { ran.push_back (number); } // one job at a time: no lock needed
        int number;
        std::vector<int>& ran;
        std::atomic<int>& freed;
    };
    struct Gate : EffectWorker::Job
    {
        std::promise<void> started;
        std::shared_future<void> open;
        void run() override
        {
            started.set_value();
            open.wait();
        }
    };

    std::vector<int> ran;
    std::atomic<int> freed{ 0 };
    EffectWorker worker;

    std::promise<void> opening;
    auto gate = std::make_unique<Gate>();
    gate->open = opening.get_future().share();
    auto started = gate->started.get_future();
    worker.post (std::move (gate));
    for (int n = 1; n <= 3; ++n)
        worker.post (std::make_unique<Record> (n, ran, freed));
    started.wait();
    opening.set_value();
    worker.waitUntilIdle();
    EXPECT_EQ (ran, (std::vector<int>{ 1, 2, 3 }));
    EXPECT_EQ (freed.load(), 3);

    // Stopped while a job runs: it finishes, the one behind it never runs but is freed.
    std::promise<void> secondOpening;
    gate = std::make_unique<Gate>();
    gate->open = secondOpening.get_future().share();
    started = gate->started.get_future();
    worker.post (std::move (gate));
    worker.post (std::make_unique<Record> (4, ran, freed));
    started.wait();
    std::thread opener (
        [&]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            secondOpening.set_value();
        });
    worker.stop();
    opener.join();
    EXPECT_EQ (ran, (std::vector<int>{ 1, 2, 3 }));
    EXPECT_EQ (freed.load(), 4);

    // Stopped, it runs a job at once on the poster's thread.
    worker.post (std::make_unique<Record> (5, ran, freed));
    EXPECT_EQ (ran, (std::vector<int>{ 1, 2, 3, 5 }));
    EXPECT_EQ (freed.load(), 5);
}
