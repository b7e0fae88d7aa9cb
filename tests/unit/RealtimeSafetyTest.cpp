// Fails when processBlock allocates: every global operator new and delete on the
// processing thread is counted while a block runs (AllocationCounter.cpp).

#include "TestSupport.h"

#include <gtest/gtest.h>

#include "AllocationCounter.h"

namespace zelt::test
{
/** Runs blocks through a prepared processor and counts allocations in processBlock. */
int allocationsWhileProcessing (quarn::QuarnAudioProcessor& p, int blockSize, int numBlocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The fixed seed gives the same noise on every run.
    juce::Random random (7);
    int total = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        // The counter exists only around processBlock, so the buffer filling and the random draws
        // above are never counted.
        const ScopedAllocationCounter counter;
        p.processBlock (buffer, midi);
        total += (int)counter.count();
    }

    return total;
}
} // namespace zelt::test

TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    // Every sample rate is crossed with every block size, from a single sample up to 8192, and
    // each pair gets a freshly prepared processor.
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (int blockSize : { 1, 32, 512, 8192 })
        {
            auto p = zelt::test::makePreparedProcessor (rate, blockSize);
            EXPECT_EQ (zelt::test::allocationsWhileProcessing (*p, blockSize, 4), 0) << rate << " Hz, " << blockSize;
        }
}

TEST (RealtimeSafety, LongerBlocksThanPreparedDoNotAllocate)
{
    auto p = zelt::test::makePreparedProcessor (48000.0, 64);
    // Blocks of 1000 samples through a processor prepared for 64 must not allocate either.
    EXPECT_EQ (zelt::test::allocationsWhileProcessing (*p, 1000, 3), 0);
}

TEST (RealtimeSafety, EveryEffectTypeProcessesWithoutAllocating)
{
    auto p = zelt::test::makePreparedProcessor (48000.0, 256);
    for (int type = 0; type < quarn::numEffectTypes; ++type)
    {
        // Every slot is set to the same type before three blocks are processed, so each type is
        // checked in all slots at once.
        for (int slot = 0; slot < quarn::numEffectSlots; ++slot)
            p->getEffect (slot).setType (type);
        EXPECT_EQ (zelt::test::allocationsWhileProcessing (*p, 256, 3), 0) << quarn::effectNames()[type];
    }
}
