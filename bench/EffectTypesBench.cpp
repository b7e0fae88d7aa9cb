// Cost of each effect type's slot processing at 48 and 192 kHz, of the whole processor with every slot
// off, and of processBlock with a chain of six slots and with a worst-case chain; ns_per_sample is per
// stereo sample.

#include "BenchProcessor.h"

namespace
{
using zelt::bench::BenchProcessor;
constexpr int blockSize = 512;

/** Slot 1 alone (its parameter buffers resting at 0.5), in place on a fresh copy of the noise. */
void effectType (benchmark::State& state)
{
    const int type = static_cast<int> (state.range (0));
    BenchProcessor bench (static_cast<double> (state.range (1)));
    auto& slot = bench.setSlotAlone (state, type);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        buffer.makeCopyOf (bench.input, true);
        slot.process (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["ns_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** processBlock with all six slots off. */
void allOffProcessor (benchmark::State& state)
{
    BenchProcessor bench (48000.0);
    bench.run (state);
}

/** processBlock with a chain of six slots at their default parameters: RAIN DROP, BALL DOWN, REV LARGE,
    CHORUS, PHASER 12 and BELL-PEAK. */
void sixSlotChain (benchmark::State& state)
{
    BenchProcessor bench (48000.0);
    const int chain[] = { quarn::rainDrop, quarn::ballDown, quarn::revLarge,
                          quarn::chorus,   quarn::phaser12, quarn::bellPeak };
    for (int s = 0; s < quarn::numEffectSlots; ++s)
        bench.processor->getEffect (s).setType (chain[s]);
    bench.run (state);
}

/** The slots of the worst-case chain: RAIN DROP, BALL DOWN with 16 bounces, REV LARGE, CHORUS with 6 voices,
    PHASER 12 and a BELL-PEAK whose parameters keep moving, with the sequencer running at 1/128. Only the slots
    in slotMask (bit s for slot s) are set; the others stay off. */
void setUpWorstCase (BenchProcessor& bench, int slotMask)
{
    struct Setting
    {
        int type;
        float p1, p2, p3;
    };
    const Setting chain[] = { { quarn::rainDrop, 1.0f, 0.9f, 0.0f }, { quarn::ballDown, 1.0f, 0.9f, 1.0f },
                              { quarn::revLarge, 0.5f, 0.9f, 0.5f }, { quarn::chorus, 1.0f, 0.5f, 0.5f },
                              { quarn::phaser12, 1.0f, 0.5f, 0.7f }, { quarn::bellPeak, 0.5f, 0.5f, 0.8f } };

    for (int s = 0; s < quarn::numEffectSlots; ++s)
        if ((slotMask & (1 << s)) != 0)
            bench.setSlot (s, chain[s].type, chain[s].p1, chain[s].p2, chain[s].p3);

    auto& p = *bench.processor;
    *p.sequencerRate = 0; // 1/128
    p.setRunState (2);
}

/** Blocks of the worst-case chain, with the bell's cutoff, Q and gain gliding between two settings and
    changing direction every 10 blocks (also while the bell's slot is off). */
void runWorstCase (benchmark::State& state, BenchProcessor& bench)
{
    auto& bell = bench.processor->slotParameters[5];
    int block = 0;
    for (auto _ : state)
    {
        if (block++ % 10 == 0)
        {
            const bool up = (block / 10) % 2 == 0;
            *bell.param1 = up ? 0.7f : 0.3f;
            *bell.param2 = up ? 0.6f : 0.4f;
            *bell.param3 = up ? 0.9f : 0.1f;
        }
        bench.processOneBlock();
    }
    BenchProcessor::setNsPerSample (state, blockSize);
}

void worstCaseChain (benchmark::State& state)
{
    BenchProcessor bench (48000.0);
    setUpWorstCase (bench, 0x3f);
    runWorstCase (state, bench);
}

/** The worst-case chain taken apart: slot 0 is the processor alone (every slot off, the sequencer and the
    bell's parameters moving as in the chain), slots 1 to 6 each one slot of the chain alone. Each slot's cost
    is its figure less the processor's. */
void worstCaseChainSlot (benchmark::State& state)
{
    const int slot = static_cast<int> (state.range (0));
    BenchProcessor bench (48000.0);
    setUpWorstCase (bench, slot > 0 ? 1 << (slot - 1) : 0);
    runWorstCase (state, bench);
}
} // namespace

BENCHMARK (effectType)
    ->ArgsProduct ({ benchmark::CreateDenseRange (1, quarn::numEffectTypes - 1, 1), { 48000, 192000 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (sixSlotChain)->Unit (benchmark::kMicrosecond);
BENCHMARK (allOffProcessor)->Unit (benchmark::kMicrosecond);
BENCHMARK (worstCaseChain)->Unit (benchmark::kMicrosecond);
BENCHMARK (worstCaseChainSlot)->ArgName ("slot")->DenseRange (0, quarn::numEffectSlots)->Unit (benchmark::kMicrosecond);
