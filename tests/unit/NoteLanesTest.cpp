/*
 * Checks the NoteLanes model through a prepared processor's sequencer: default values, the mapping
 * of fractions to stored integers, text pasted from a parameter lane, locking, and listener calls.
 * A recorder listener logs velocity step changes and velocity lock changes as strings, and the
 * full log is compared in order at the end.
 */
#include "SequencerTestSupport.h"

#include <gtest/gtest.h>

using namespace zelt::test;
using quarn::NoteLanes;

namespace
{
// Only velocity step changes and velocity lock changes are recorded; other events keep their
// default handling.
struct NoteRecorder : NoteLanes::Listener
{
    void velocityStepChanged (NoteLanes&, int step, int stored) override
    {
        events.push_back ("velocity " + std::to_string (step) + "=" + std::to_string (stored));
    }
    void velocityLaneLockedChanged (bool locked) override { events.push_back (locked ? "locked" : "unlocked"); }
    std::vector<std::string> events;
};
} // namespace

TEST (NoteLanes, DefaultsScalingAndText)
{
    auto p = makePreparedProcessor();
    auto& notes = p->getSequencer().getNoteLanes();

    for (int step = 0; step < 32; ++step)
    {
        EXPECT_EQ (notes.getPitch (step), 0);
        EXPECT_EQ (notes.getVelocity (step), 0);
        EXPECT_EQ (notes.getGate (step), 80);
    }
    // The default gate of 80 appears in the text as 80 / 101 = 0.792079.
    EXPECT_EQ (notes.gateToClipboardText().substr (0, 14), "lane 0.792079 ");
    EXPECT_EQ (notes.getEffectiveLength(), 32.0);

    notes.setGateValue (0, 0.5f);
    notes.setVelocityValue (0, 0.5f);
    notes.setPitchValue (0, 0.5f);
    // 0.5 becomes gate 50 (50.5 cut down), velocity 63 (63.5 cut down) and pitch 12.
    EXPECT_EQ (notes.getGate (0), 50);
    EXPECT_EQ (notes.getVelocity (0), 63);
    EXPECT_EQ (notes.getPitch (0), 12);

    notes.setVelocityValue (1, 1.0e30f); // bounded, never an overflow
    EXPECT_EQ (notes.getVelocity (1), 127);

    // A parameter lane's text sets the 32 values from its first 32 numbers.
    p->getSequencer().getLane (2).setStepValue (0, 1.0f);
    notes.pitchFromClipboardText (p->getSequencer().getLane (2).toClipboardText());
    EXPECT_EQ (notes.getPitch (0), 24);
    EXPECT_EQ (notes.getPitch (1), 0);
}

TEST (NoteLanes, LockedRowIgnoresEditsAndPastes)
{
    auto p = makePreparedProcessor();
    auto& notes = p->getSequencer().getNoteLanes();
    NoteRecorder rec;
    notes.addListener (&rec);

    notes.velocity.lastSelectedLanePreset = 3;
    notes.setVelocity (0, 0); // unchanged: nothing, preset kept
    EXPECT_EQ (notes.velocity.lastSelectedLanePreset, 3);
    // A real change of velocity clears the remembered preset to -1.
    notes.setVelocity (0, 10);
    EXPECT_EQ (notes.velocity.lastSelectedLanePreset, -1);

    notes.setVelocityLocked (true);
    notes.setVelocityLocked (true); // notifies again
    // While velocity is locked, both the set and the paste are ignored, so steps 0 and 1 keep 10
    // and 0.
    notes.setVelocity (0, 20);
    notes.velocityFromClipboardText ("lane 1 1 1");
    EXPECT_EQ (notes.getVelocity (0), 10);
    EXPECT_EQ (notes.getVelocity (1), 0);

    testing::internal::CaptureStderr();
    // Gate is not locked, so only the failed parse keeps it at 80 and writes the message to
    // stderr.
    notes.gateFromClipboardText ("gate 1");
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "could not parse lane clipboard text");
    EXPECT_EQ (notes.getGate (0), 80);

    notes.removeListener (&rec);
    // The set to 0 produced no event, the locked set and paste produced none either, and both lock
    // calls were reported.
    EXPECT_EQ (rec.events, (std::vector<std::string>{ "velocity 0=10", "locked", "locked" }));
}
