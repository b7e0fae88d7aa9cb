#include "AllocationCounter.h"
#include "TestSupport.h"

#include "effects/EffectParameters.h"
#include "effects/MasterEffect.h"
#include "effects/dsp/ZeroedFloats.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <unistd.h>
#endif

#include <atomic>
#include <cmath>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

using namespace quarn;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (int n, int seed = 1) : left ((size_t)n), right ((size_t)n)
    {
        juce::Random random (seed);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t)i] = random.nextFloat() * 2.0f - 1.0f;
            right[(size_t)i] = random.nextFloat() * 2.0f - 1.0f;
        }
    }
};

class SlotTest : public ::testing::Test
{
protected:
    std::unique_ptr<QuarnAudioProcessor> processor = zelt::test::makePreparedProcessor (rate, blockSize);
    MasterEffect& slot = processor->getEffect (0);
    QuarnAudioProcessor::SlotParameters& params = processor->slotParameters[0];

    /** Runs the processor on silence (every slot OFF) so each modulation buffer settles on its
        parameter; a slot processed afterwards reads those settled buffers. */
    void settleParameters()
    {
        std::vector<int> types;
        for (int i = 0; i < numEffectSlots; ++i)
        {
            types.push_back (processor->getEffect (i).getType());
            processor->getEffect (i).setType (0);
        }

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < 40; ++b)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
        }

        for (int i = 0; i < numEffectSlots; ++i)
            if (types[(size_t)i] != 0)
                processor->getEffect (i).setType (types[(size_t)i]);
    }

    void setParameters (float p1, float p2, float p3, float mix = 1.0f, float masterMix = 1.0f)
    {
        *params.param1 = p1;
        *params.param2 = p2;
        *params.param3 = p3;
        *params.mix = mix;
        *processor->masterMix = masterMix;
        settleParameters();
    }
};

struct TypeListener : MasterEffect::Listener
{
    std::vector<int> types;
    bool lockWasFree = true;
    juce::CriticalSection* lock = nullptr;

    void effectTypeChanged (int type) override
    {
        types.push_back (type);
        // Another thread must be able to take the callback lock while listeners run.
        lockWasFree = std::async (std::launch::async,
                                  [this]
                                  {
                                      const bool free = lock->tryEnter();
                                      if (free)
                                          lock->exit();
                                      return free;
                                  })
                          .get();
    }
};
} // namespace

TEST_F (SlotTest, OffAndUnknownTypesPassThroughBitExact)
{
    setParameters (0.3f, 0.7f, 0.9f);

    for (int type : { 0, 31, -4, 1000 })
    {
        slot.setType (type);
        EXPECT_EQ (slot.getType(), 0) << type;
        EXPECT_EQ (slot.getParam1Name(), "param1");
        EXPECT_EQ (slot.getParam2Text (0.5f), "-");
        EXPECT_EQ (slot.getParam3Range().end, 1.0f);

        const Stereo in (blockSize, type + 7);
        Stereo out = in;
        slot.process (out.left.data(), out.right.data(), blockSize);
        EXPECT_EQ (out.left, in.left);
        EXPECT_EQ (out.right, in.right);
    }
}

TEST_F (SlotTest, ZeroMixPassesEveryTypeThroughBitExact)
{
    struct Mix
    {
        float slotMix, masterMix;
    };
    for (auto m : { Mix{ 0.0f, 1.0f }, Mix{ 1.0f, 0.0f } })
    {
        setParameters (0.8f, 0.8f, 0.8f, m.slotMix, m.masterMix);

        for (int type = 0; type < numEffectTypes; ++type)
        {
            slot.setType (type);
            for (int block = 0; block < 4; ++block)
            {
                const Stereo in (blockSize, block + 1);
                Stereo out = in;
                slot.process (out.left.data(), out.right.data(), blockSize);
                ASSERT_EQ (out.left, in.left) << "type " << type << ", mix " << m.slotMix << " x " << m.masterMix;
                ASSERT_EQ (out.right, in.right) << "type " << type;
            }
        }
    }
}

TEST (SlotMix, WetAmountIsSlotMixTimesMasterMix)
{
    struct Case
    {
        float mix, master, expected;
    };
    // dry 1, wet 3: output = 1 x (1 - w) + 3 x w with w = mix x master.
    for (auto c :
         { Case{ 1.0f, 1.0f, 3.0f }, Case{ 0.5f, 0.5f, 1.5f }, Case{ 0.0f, 0.7f, 1.0f }, Case{ 0.25f, 1.0f, 1.5f } })
    {
        const int n = 5;
        std::vector<float> left (n, 1.0f), right (n, -1.0f), wetL (n, 3.0f), wetR (n, -3.0f);
        const std::vector<float> mix (n, c.mix), master (n, c.master), ones (n, 1.0f);
        std::vector<float> dry (n), wet (n);

        MasterEffect::mixInto (left.data(), right.data(), wetL.data(), wetR.data(), mix.data(), master.data(),
                               ones.data(), dry.data(), wet.data(), n);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_FLOAT_EQ (left[(size_t)i], c.expected);
            EXPECT_FLOAT_EQ (right[(size_t)i], -c.expected);
        }
    }
}

TEST_F (SlotTest, LongDivisionDelayTimesAt120Bpm)
{
    struct Case
    {
        int type;
        float p, seconds;
    };
    // p 0: 1/128; p 1: index 17, a note value of 2; int (17 p) = 6: 1/16.
    const Case cases[] = {
        { 1, 0.0f, 0.015625f }, { 1, 1.0f, 4.0f }, { 2, 0.4f, 0.125f }, { 3, 0.5f, 0.25f }, { 4, 0.4f, 0.125f }
    };

    for (const auto& c : cases)
    {
        setParameters (c.p, c.p, 0.5f);
        slot.setType (c.type);
        Stereo audio (blockSize);
        for (int b = 0; b < 100; ++b) // about 1 s: the 40 ms glide has settled
            slot.process (audio.left.data(), audio.right.data(), blockSize);

        // The glide lands on its target; the note index itself must be exact.
        EXPECT_NEAR (slot.getMappedParameter (1)[blockSize - 1], c.seconds, 1.0e-6f * c.seconds)
            << "type " << c.type << ", p " << c.p;
        if (c.type != 4) // MOD DELAY's second parameter is its feedback
        {
            EXPECT_NEAR (slot.getMappedParameter (2)[blockSize - 1], c.seconds, 1.0e-6f * c.seconds);
        }
    }

    // Half the tempo, twice the time.
    *processor->bpm = 60.0f;
    setParameters (0.4f, 0.4f, 0.5f);
    slot.setType (1);
    Stereo audio (blockSize);
    for (int b = 0; b < 100; ++b)
        slot.process (audio.left.data(), audio.right.data(), blockSize);
    EXPECT_NEAR (slot.getMappedParameter (1)[blockSize - 1], 0.25f, 2.0e-4f * 0.25f);
}

TEST_F (SlotTest, SettledParameterBufferReachesItsValueExactly)
{
    // int() mappings reach their last entry only when a buffer settles exactly on 1 (or 0).
    for (float value : { 1.0f, 0.0f, 1.0f, 0.37f })
    {
        setParameters (value, value, value);
        const float* p1 = processor->getModulationParameter ("effect1-param1").getSmoothedBuffer();
        EXPECT_EQ (p1[0], value);
        EXPECT_EQ (p1[blockSize - 1], value);
    }
}

TEST_F (SlotTest, MappedParameterGlidesFromItsRawValueAfterATypeChange)
{
    // CHORUS rate with p2 0.5: from 0.5 (the raw value) to 4.95 x 0.5 + 0.005 = 2.48 Hz, time constant 1 / (8 pi) s.
    setParameters (0.5f, 0.5f, 0.5f);
    const float start = 0.5f, target = 2.48f;
    const double c = 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi / (0.25 * rate));

    for (int round = 0; round < 2; ++round) // choosing the type again restarts the glide
    {
        slot.setType (chorus);
        Stereo audio (blockSize);
        for (int b = 0; b < 4; ++b)
        {
            slot.process (audio.left.data(), audio.right.data(), blockSize);
            const float* rate2 = slot.getMappedParameter (2);
            for (int i : { 0, blockSize - 1 })
            {
                const int k = b * blockSize + i + 1; // steps taken
                const double expected = target + (start - target) * std::pow (1.0 - c, k);
                ASSERT_NEAR (rate2[i], expected, 1.0e-4) << "sample " << k - 1;
            }
        }
        // After 2048 samples (about 1.07 time constants) the glide has covered about 66 %.
        EXPECT_NEAR ((slot.getMappedParameter (2)[blockSize - 1] - start) / (target - start), 0.66f, 0.01f);
    }
}

TEST (SlotGlides, FirstBlockAfterAStartBeginsOnTheMappedValueAndLaterChangesGlide)
{
    // CHORUS rate: p2 0.2 maps to 0.995 Hz, p2 0.5 to 2.48 Hz; a type change glides from the raw 0.5.
    enum Start
    {
        fresh,
        prepared,
        reset,
        running
    };
    const struct
    {
        Start start;
        bool chooseType, onTarget;
    } cases[] = { { fresh, true, true },  { prepared, true, true }, { reset, true, true },
                  { reset, false, true }, { running, true, false }, { running, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "start " << c.start << ", type chosen " << c.chooseType);
        auto processor = zelt::test::makePreparedProcessor (rate, blockSize);
        auto& chorusSlot = processor->getEffect (0);
        auto& rate2 = *processor->slotParameters[0].param2;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        if (c.start != fresh)
        {
            chorusSlot.setType (chorus);
            rate2 = 0.2f;
            for (int b = 0; b < 100; ++b)
                processor->processBlock (buffer, midi);
            ASSERT_EQ (chorusSlot.getMappedParameter (2)[blockSize - 1], 4.95f * 0.2f + 0.005f);
        }

        rate2 = 0.5f;
        if (c.start == prepared)
            processor->prepareToPlay (rate, blockSize);
        if (c.start == reset)
            processor->reset();
        if (c.chooseType)
            chorusSlot.setType (chorus);
        processor->processBlock (buffer, midi);

        const float first = chorusSlot.getMappedParameter (2)[0];
        if (c.onTarget)
            EXPECT_FLOAT_EQ (first, 2.48f);
        else
            EXPECT_LT (first, 1.0f);
    }
}

// Its listener tries the lock from another thread.
using SlotTypeThreads = SlotTest;

TEST_F (SlotTypeThreads, TypeChangeSetsRangesTextsAndTellsListenersOutsideTheLock)
{
    TypeListener listener;
    listener.lock = const_cast<juce::CriticalSection*> (&processor->getCallbackLock());
    slot.addListener (&listener);

    slot.setType (rainDrop);
    EXPECT_EQ (slot.getParam1Name(), "Delay Time");
    EXPECT_EQ (slot.getParam1Text (0.5f), "0.063s");
    EXPECT_EQ (slot.getParam1Range().start, 0.025f);

    slot.setType (ballDown);
    EXPECT_EQ (slot.getParam3Range().start, 1.0f);
    EXPECT_EQ (slot.getParam3Range().end, 16.0f);

    slot.setType (77); // read from a damaged file: OFF everywhere
    slot.removeListener (&listener);
    slot.setType (chorus);

    EXPECT_EQ (listener.types, (std::vector<int>{ rainDrop, ballDown, 0 }));
    EXPECT_TRUE (listener.lockWasFree);
}

TEST (SlotPreparation, ChosenBeforeTheHostGivesARateWaitsForPrepare)
{
    auto processor = std::make_unique<QuarnAudioProcessor>();
    auto& slot = processor->getEffect (2);

    slot.setType (chorus);
    EXPECT_EQ (slot.getSampleRate(), 0.0);
    EXPECT_FALSE (slot.isEffectReady());

    // Not prepared: the block passes through (and nothing is read past the empty buffers).
    Stereo in (64);
    Stereo out = in;
    slot.process (out.left.data(), out.right.data(), 64);
    EXPECT_EQ (out.left, in.left);

    processor->setPlayConfigDetails (2, 2, 44100.0, 256);
    processor->prepareToPlay (44100.0, 256);
    EXPECT_TRUE (slot.isEffectReady());
    EXPECT_EQ (slot.getSampleRate(), 44100.0);

    // A block longer than the prepared size is processed only up to that size, never past the buffers.
    Stereo longer (1024);
    slot.process (longer.left.data(), longer.right.data(), 1024);
    slot.process (longer.left.data(), nullptr, 100);
}

TEST (SlotThreads, SwitchingTypesWhileBlocksRunIsSafeAndAllocationFree)
{
    auto processor = zelt::test::makePreparedProcessor (rate, 256);
    *processor->slotParameters[0].mix = 1.0f;
    *processor->masterMix = 1.0f;

    std::atomic<bool> stop{ false };
    std::atomic<size_t> audioAllocations{ 0 };
    std::atomic<int> blocks{ 0 };
    std::atomic<bool> finite{ true };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (3);

            while (!stop.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

                {
                    zelt::test::ScopedAllocationCounter counter;
                    const juce::ScopedLock lock (processor->getCallbackLock()); // as the host wrapper does
                    processor->processBlock (buffer, midi);
                    audioAllocations += counter.count();
                }

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        if (!std::isfinite (buffer.getSample (ch, i)))
                            finite = false;
                ++blocks;
            }
        });

    // Every type in every slot, in an order that also repeats types, for as long as it takes to overlap
    // a good number of blocks.
    for (int round = 0; round < 3 || blocks.load() < 200; ++round)
        for (int type = 0; type < numEffectTypes + 2; ++type)
            for (int s = 0; s < numEffectSlots; ++s)
                processor->getEffect (s).setType ((type * (s + 1) + round) % (numEffectTypes + 2));

    stop = true;
    audio.join();

    EXPECT_EQ (audioAllocations.load(), 0u);
    EXPECT_TRUE (finite.load());
}

#if defined(__linux__)
namespace
{
/** The bytes of the process's memory that are resident, from /proc/self/statm. */
double residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    double pages = 0.0, resident = 0.0;
    statm >> pages >> resident;
    return resident * (double)sysconf (_SC_PAGESIZE);
}
} // namespace

// A type is in effect with every page of its lines resident (up to 200 MB at 192 kHz): the audio thread
// never faults them in. The old lines are freed on the processor's worker.
TEST (SlotTypeChange, ATypeIsInEffectWithItsLinesResident)
{
    auto processor = zelt::test::makePreparedProcessor (192000.0, blockSize);
    auto& slot = processor->getEffect (0);
    for (int type = 1; type < numEffectTypes; ++type)
    {
        slot.setType (off);
        processor->getEffectWorker().waitUntilIdle();
        const double before = residentBytes();
        const auto mappedBefore = ZeroedFloats::mappedBytes();
        slot.setType (type);
        const auto lines = (double)(ZeroedFloats::mappedBytes() - mappedBefore);
        EXPECT_GE (residentBytes() - before, 0.98 * lines) << effectNames()[type];
    }
}
#endif
