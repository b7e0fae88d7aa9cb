/*
 * Checks that the processor's state survives saving and restoring, that bad or oversized input is
 * rejected or bounded, how reset behaves, and how preset files are saved, loaded and named. Host
 * blocks use one layout throughout: a 4-byte magic, a 32-bit length, the document text, then a
 * zero byte. blockOf builds such blocks around any text. editedState saves the state, parses it,
 * changes one thing and writes it back. fill moves a processor away from its defaults in one of
 * two variants, so a restore into a filled instance shows whether every part is overwritten.
 */
#include "AllocationCounter.h"
#include "TestSupport.h"

#include "core/HostBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <unistd.h>

using namespace quarn;

namespace
{
// Gives exactly the bytes a host would store for p, so two instances can be compared byte for
// byte.
juce::MemoryBlock stateOf (QuarnAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** A block as text (the header as hex), so that a difference reads well. */
std::string show (const juce::MemoryBlock& block)
{
    // Takes at most 8 bytes, which are the magic and the length. For an empty block the min gives
    // 0, so the header is empty instead of a read past the end.
    const auto header = juce::String::toHexString (block.getData(), (int)std::min<size_t> (8, block.getSize()));
    // The block also follows as text, so EXPECT_EQ on two states compares strings and prints the
    // differing document.
    return (header + " | " + block.toString()).toStdString();
}

void restore (QuarnAudioProcessor& p, const juce::MemoryBlock& block)
{
    // The processor takes a raw pointer and an int size, as a host would pass them; a null data
    // pointer is exercised separately at the end of ABadBlockChangesNothing.
    p.setStateInformation (block.getData(), (int)block.getSize());
}

// Compares documents without the binary header, for cases where the header is not the point.
juce::String documentOf (QuarnAudioProcessor& p) { return p.createXml()->toString(); }

/** A block in our own layout around any bytes. */
juce::MemoryBlock blockOf (const std::string& text)
{
    // The length field counts only the text, so the block is 8 + length + 1 bytes; "<Zelt/>" gives
    // a 16-byte block with length 7, matching the size - 9 check in the first test.
    juce::MemoryBlock block;
    // false starts writing at the beginning of the block rather than appending.
    juce::MemoryOutputStream out (block, false);
    // writeInt writes little-endian, the order the first test reads the length back with.
    out.writeInt ((int)HostBlock::magic);
    out.writeInt ((int)text.size());
    out.write (text.data(), text.size());
    // The terminating zero is written but not counted in the length field.
    out.writeByte (0);
    return block;
}

// Forwards to the std::string version, so text from a juce::String and from a literal is framed
// the same way.
juce::MemoryBlock blockOf (const juce::String& text) { return blockOf (text.toStdString()); }
// A literal converts to both std::string and juce::String, so without this overload a call with a
// literal would be ambiguous.
juce::MemoryBlock blockOf (const char* text) { return blockOf (std::string (text)); }

/** The state of p with one change made to its document. */
template <typename Edit>
juce::MemoryBlock editedState (QuarnAudioProcessor& p, Edit&& edit)
{
    // The edit relies on HostBlock::read succeeding on the processor's own state; the document is
    // dereferenced unchecked.
    auto block = stateOf (p);
    auto document = HostBlock::read (block.getData(), (int)block.getSize());
    edit (*document);
    // Writes the edited document back into the same block, keeping the host layout.
    HostBlock::write (*document, block);
    return block;
}

juce::String umlautLabel()
{
    // Holds non-ASCII characters given as UTF-8 bytes plus &, <, > and a quote, so a round trip
    // tests both encoding and escaping. The literal is split because a hex escape would otherwise
    // also take the following e as a digit.
    return juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xb6\xc3\x9f"
                                                 "e & <Tiefe> \"q\""));
}

/** Moves every part of the state away from its defaults. */
void fill (QuarnAudioProcessor& p, int variant)
{
    // Variant 0 uses 0.2 and variant 1 uses 0.7, so gain-in becomes 0.3 or 1.05; the round-trip
    // test checks the 0.3.
    const float f = variant == 0 ? 0.2f : 0.7f;
    *p.gainIn = 1.5f * f;
    *p.gainOut = f;
    *p.masterMix = f;
    *p.knobs[2] = f;
    *p.syncToHost = variant == 0;
    *p.sequencerRate = 3 + variant;
    *p.sequencerSwing = variant == 0 ? -40.0f : 25.0f;
    *p.bpm = variant == 0 ? 87.5f : 140.0f;
    *p.sequencerVariation = 12.3f + (float)variant;
    *p.slotParameters[4].param2 = f;

    // Run state, bypass and sequencer visibility differ between the variants, so a restore has to
    // set each of them.
    p.setRunState (variant == 0 ? 1 : 2);
    p.setBypass (variant == 0);
    p.setSequencerVisible (variant != 0);

    // effect1-param1 in four macros: 1 to 4 in one variant, 3 to 6 in the other.
    for (int n = 1; n <= 4; ++n)
        p.getMacro ("knob" + juce::String (variant == 0 ? n : n + 2))->addDestination ("effect1-param1");
    // The same macro takes two more destinations; in variant 0, macro1 then lists effect1-param1,
    // gain-out and knob2 in that order.
    p.getMacro (variant == 0 ? "knob1" : "knob6")->addDestination ("gain-out");
    p.getMacro (variant == 0 ? "knob1" : "knob6")->addDestination ("knob2");

    // Slot n gets type (n*7 + variant*5) mod numEffectTypes. For example, slot 5 in variant 0 gets
    // 35 mod numEffectTypes, which is what the round trip expects back.
    for (int n = 0; n < numEffectSlots; ++n)
        p.getEffect (n).setType ((n * 7 + variant * 5) % numEffectTypes);

    p.setMacroLabel (0, variant == 0 ? umlautLabel() : juce::String ("Other"));
    // An empty label for macro 5, so an empty string also goes through save and load.
    p.setMacroLabel (4, {});
}

// Counts run-state notifications and records each preset selection as "bank/preset"; clearing the
// selection shows up as "/".
struct ProcessorEvents : ProcessorListener, PresetRegistry::Listener
{
    void runStateChanged (int) override { ++runStateCalls; }
    void presetSelected (const std::string& bank, const std::string& preset) override
    {
        selections.push_back (bank + "/" + preset);
    }

    int runStateCalls = 0;
    std::vector<std::string> selections;
};
} // namespace

//==============================================================================
TEST (State, HostBlockHasTheDocumentOnOneLineBetweenLengthAndZero)
{
    QuarnAudioProcessor p;
    fill (p, 0);
    // A state filled with variant 0: bypassed, sequencer hidden, macro1 holding three
    // destinations.
    const auto block = stateOf (p);
    auto* bytes = static_cast<const char*> (block.getData());

    // Four bytes of magic, four of length and the trailing zero make 9, so anything larger holds
    // some text.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length field is little-endian and equals the size minus the 8 header bytes and the
    // trailing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32)block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text lies between the header and the trailing zero.
    const auto text = juce::String::fromUTF8 (bytes + 8, (int)block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<Zelt version=\"1.0.10\" enabled=\"0\" label1="));
    // The whole document is written on one line, with no carriage return or line feed.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.endsWith ("</Zelt>"));

    auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);

    juce::StringArray attributes;
    for (int i = 0; i < document->getNumAttributes(); ++i)
        attributes.add (document->getAttributeName (i));
    // Attribute order is fixed, so a saved state is byte-identical from one save to the next.
    EXPECT_EQ (attributes, juce::StringArray ({ "version", "enabled", "label1", "label2", "label3", "label4", "label5",
                                                "label6", "bank-name", "preset-name", "bypass", "seq-visible" }));

    juce::StringArray children;
    for (auto* child : document->getChildIterator())
        children.add (child->getTagName());
    EXPECT_EQ (children,
               juce::StringArray ({ "parameters", "sequencer", "macro1", "macro2", "macro3", "macro4", "macro5",
                                    "macro6", "effect1", "effect2", "effect3", "effect4", "effect5", "effect6" }));

    EXPECT_EQ (document->getChildByName ("macro1")->getAllSubText(), "effect1-param1 gain-out knob2 ");
    // The parameters element has one child per stored parameter, 38 in all.
    EXPECT_EQ (document->getChildByName ("parameters")->getNumChildElements(), 38);
    // bypass="1" and seq-visible="0" come from fill variant 0.
    EXPECT_EQ (document->getStringAttribute ("bypass"), "1");
    EXPECT_EQ (document->getStringAttribute ("seq-visible"), "0");
}

TEST (State, RoundTripGivesTheSameStateInAFreshAndInAFilledInstance)
{
    QuarnAudioProcessor source;
    fill (source, 0);
    const auto block = stateOf (source);

    // An instance still at its defaults, so the restore has to add everything.
    QuarnAudioProcessor fresh;
    restore (fresh, block);
    // Saving again must reproduce the restored block exactly.
    EXPECT_EQ (show (stateOf (fresh)), show (block));

    // The filled instance holds effect1-param1 in macros 3 to 6; the stored
    // lists put it in 1 to 4, which only fits when all lists are emptied first.
    QuarnAudioProcessor filled;
    fill (filled, 1);
    restore (filled, block);
    EXPECT_EQ (show (stateOf (filled)), show (block));

    // 1.5 * 0.2 from fill variant 0.
    EXPECT_FLOAT_EQ (filled.gainIn->get(), 0.3f);
    EXPECT_EQ (filled.getRunState(), 1);
    EXPECT_TRUE (filled.isBypassed());
    EXPECT_FALSE (filled.isSequencerVisible());
    EXPECT_EQ (filled.getMacroLabel (0), umlautLabel());
    EXPECT_TRUE (filled.getMacro ("knob1")->hasDestination ("effect1-param1"));
    // The type fill gave slot 5 in variant 0, not the one variant 1 had set.
    EXPECT_EQ (filled.getEffect (5).getType(), 5 * 7 % numEffectTypes);
}

TEST (State, TheFrameworksOwnBlockWithADeclarationIsRead)
{
    QuarnAudioProcessor source;
    fill (source, 1);
    auto document = source.createXml();

    juce::MemoryBlock block;
    // JUCE's own binary layout puts an XML declaration at offset 8, which the assertion below
    // confirms; restore must accept it as well as the block written by getStateInformation.
    juce::AudioProcessor::copyXmlToBinary (*document, block);
    ASSERT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, 5) == "<?xml");

    QuarnAudioProcessor p;
    restore (p, block);
    EXPECT_EQ (documentOf (p), document->toString());
}

TEST (State, ABadBlockChangesNothing)
{
    QuarnAudioProcessor p;
    fill (p, 0);
    // before and good hold the same state; good only provides the text for the invalid UTF-8 case.
    const auto before = stateOf (p);
    const auto good = stateOf (p);
    auto* goodBytes = static_cast<const char*> (good.getData());
    const auto goodText = juce::String::fromUTF8 (goodBytes + 8, (int)good.getSize() - 9);
    // A default instance's block is the base for the corrupted cases, so accepting any of them
    // would visibly change the filled p.
    const auto otherState = []
    {
        QuarnAudioProcessor other;
        return stateOf (other);
    }();

    auto withLength = [&] (juce::uint32 length)
    {
        auto b = otherState;
        // Overwrites the second 32-bit word, the length field, in little-endian order whatever the
        // machine's byte order.
        static_cast<juce::uint32*> (b.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return b;
    };

    // 100000 unclosed elements, to test that nesting depth is bounded.
    const auto deep = juce::String::repeatedString ("<a>", 100000);

    // The correct length is size - 9, so size - 8 claims one byte more than the text holds and
    // size - 20 stops 11 bytes short of it.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases = {
        { "empty", juce::MemoryBlock() },
        { "header only", juce::MemoryBlock (otherState.getData(), 8) },
        { "wrong magic",
          [&]
          {
              auto b = otherState;
              // Changes the last magic byte so the block no longer starts with the expected magic.
              static_cast<char*> (b.getData())[3] = '?';
              return b;
          }() },
        { "length zero", withLength (0) },
        { "length past the end", withLength ((juce::uint32)otherState.getSize() - 8) },
        { "length beyond int", withLength (0xFFFFFFF0u) },
        { "length short of the text", withLength ((juce::uint32)otherState.getSize() - 20) },
        { "truncated", juce::MemoryBlock (otherState.getData(), otherState.getSize() / 2) },
        { "not XML", blockOf ("this is not a document") },
        { "unclosed", blockOf ("<Zelt label1=\"X\">") },
        { "mismatched end", blockOf ("<Zelt label1=\"X\"><macro1></macro2></Zelt>") },
        { "entity declaration", blockOf ("<!DOCTYPE Zelt [<!ENTITY e \"&e;&e;\">]><Zelt label1=\"&e;\"/>") },
        { "unknown entity", blockOf ("<Zelt label1=\"&bogus;\"/>") },
        { "deep nesting", blockOf ("<Zelt>" + deep) },
        { "invalid UTF-8",
          [&]
          {
              auto bad = goodText.toStdString();
              // Puts two bytes that never occur in valid UTF-8 right inside the label1 value.
              bad.insert (bad.find ("label1=\"") + 8, "\xff\xfe");
              return blockOf (bad);
          }() },
    };

    for (auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        // Each case must neither throw nor leave any partial change behind; the whole state is
        // compared.
        EXPECT_NO_THROW (restore (p, block));
        EXPECT_EQ (show (stateOf (p)), show (before));
    }

    // A null pointer with a nonzero size must be rejected before anything is read.
    EXPECT_NO_THROW (p.setStateInformation (nullptr, 100));
    EXPECT_EQ (show (stateOf (p)), show (before));
}

TEST (State, ForeignRootRestoresOnlyTheHostFlags)
{
    QuarnAudioProcessor p;
    const auto before = documentOf (p);
    // A root other than Zelt is still read for bypass and seq-visible, but its label and macro
    // list are ignored.
    restore (p, blockOf ("<Other bypass=\"1\" seq-visible=\"0\" label1=\"X\"><macro1>gain-in </macro1></Other>"));

    EXPECT_TRUE (p.isBypassed());
    EXPECT_FALSE (p.isSequencerVisible());
    // Apart from the host flags, the document is exactly as before the restore.
    EXPECT_EQ (documentOf (p), before);
}

TEST (State, MissingPartsTakeTheirDefaults)
{
    QuarnAudioProcessor p;
    fill (p, 1);
    const auto types = p.getEffect (2).getType();

    // No parameters, no macro or effect elements, no attributes at all.
    restore (p, blockOf ("<Zelt/>"));

    // Variant 1 left the run state at 2, so 1 comes from the missing attribute; label 1 was
    // "Other" and is now empty.
    EXPECT_EQ (p.getRunState(), 1);
    EXPECT_FALSE (p.isBypassed());
    EXPECT_TRUE (p.isSequencerVisible());
    for (int i = 0; i < numMacros; ++i)
        EXPECT_TRUE (p.getMacroLabel (i).isEmpty());

    // What the document does not hold stays as it was.
    EXPECT_FLOAT_EQ (p.gainOut->get(), 0.7f);
    // The document has no effect elements, so the slot's type stays as fill set it.
    EXPECT_EQ (p.getEffect (2).getType(), types);
    // knob3 received effect1-param1 in variant 1, and with no macro elements that list is kept.
    EXPECT_TRUE (p.getMacro ("knob3")->hasDestination ("effect1-param1"));
}

TEST (State, UntrustedNumbersAreBounded)
{
    // The text put into gain-in's value and effect1's type, with the value each should produce.
    struct Case
    {
        const char* gainIn;
        float expectedGain;
        const char* type;
        int expectedType;
    };

    // An unparseable or non-finite gain keeps the earlier 0.9, while finite values are clamped,
    // 1e30 to the top value and -5 to 0. A type is taken only as a plain decimal integer in range,
    // so " 12 " and "+30" pass, while 31, 3.5 and hex give 0.
    const Case cases[] = {
        { "0.5", 0.5f, "7", 7 },     { "nan", 0.9f, "-1", 0 },
        { "inf", 0.9f, "31", 0 },    { "-inf", 0.9f, "99999999999", 0 },
        { "1e999", 0.9f, "3.5", 0 }, { "abc", 0.9f, "seven", 0 },
        { "", 0.9f, "", 0 },         { "1e30", 1.9952623f, " 12 ", 12 },
        { "-5", 0.0f, "+30", 30 },   { "0x1p-1", 0.9f, "0x1E", 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.gainIn) + " / " + c.type);
        QuarnAudioProcessor p;
        *p.gainIn = 0.9f;
        // Type 3 beforehand shows that a rejected type becomes 0 rather than keeping 3.
        p.getEffect (0).setType (3);

        // Only gain-in's value and effect1's type differ from the current state.
        restore (p, editedState (p,
                                 [&] (juce::XmlElement& root)
                                 {
                                     for (auto* param : root.getChildByName ("parameters")->getChildIterator())
                                         if (param->getStringAttribute ("id") == "gain-in")
                                             param->setAttribute ("value", c.gainIn);
                                     root.getChildByName ("effect1")->setAttribute ("type", c.type);
                                 }));

        EXPECT_FLOAT_EQ (p.gainIn->get(), c.expectedGain);
        EXPECT_EQ (p.getEffect (0).getType(), c.expectedType);
        // Whatever the input, the modulated gain parameter stays finite.
        EXPECT_TRUE (std::isfinite (p.getModulationParameter ("gain-in").getParameter().get()));
    }
}

/** The values text of lane 2 (knob 1) in a state's document. */
juce::XmlElement& knobLaneOf (juce::XmlElement& root)
{
    // The sequencer's third child element holds the text that getLane (2) is restored from.
    return *root.getChildByName ("sequencer")->getChildElement (2);
}

TEST (State, LaneStepValuesAreRestoredAsStoredWithinABound)
{
    QuarnAudioProcessor p;
    restore (p, editedState (p,
                             [] (juce::XmlElement& root)
                             {
                                 auto& lane = knobLaneOf (root);
                                 lane.deleteAllTextElements();
                                 // Six words where 1e30, nan, -1e30 and inf fall outside the
                                 // lane's range.
                                 lane.addTextElement ("1e30 nan -1e30 1.5 -0.2 inf");
                             }));

    auto& lane = p.getSequencer().getLane (2);
    // Values are clamped to ±1000 and non-finite ones become 0, while 1.5 and -0.2 are kept as
    // stored. Step 6 has no word, so it reads 0.
    const float expected[] = { 1000.0f, 0.0f, -1000.0f, 1.5f, -0.2f, 0.0f, 0.0f };
    for (int step = 0; step < 7; ++step)
        EXPECT_EQ (lane.getStepValue (step), expected[step]) << step;

    // Saved again as they are.
    const auto saved = stateOf (p);
    auto document = HostBlock::read (saved.getData(), (int)saved.getSize());
    // The saved text repeats the bounded values in step order.
    EXPECT_TRUE (knobLaneOf (*document).getAllSubText().startsWith ("1000 0 -1000 1.5 -0.2 0 0 "));
}

TEST (State, AHugeLaneTextRestoresWithinBoundedMemory)
{
    // One lane with 32 values and then a million more words.
    QuarnAudioProcessor p;
    juce::String tail;
    {
        juce::MemoryOutputStream out;
        for (int i = 0; i < 1000000; ++i)
            out << "0.125 ";
        // A million copies of "0.125 ", about 6 MB of text after the lane's values.
        tail = out.toString();
    }
    const auto block =
        editedState (p,
                     [&] (juce::XmlElement& root)
                     {
                         auto& lane = knobLaneOf (root);
                         lane.deleteAllTextElements();
                         // Step 0 gets 0.75 and steps 1 to 31 get 0.5; the tail follows them.
                         lane.addTextElement ("0.75 " + juce::String::repeatedString ("0.5 ", 31) + tail);
                     });
    // The tail is released before restoring, and only allocations inside the counter's scope are
    // counted.
    tail = {};

    QuarnAudioProcessor restored;
    size_t bytes = 0;
    {
        zelt::test::ScopedAllocationCounter counter;
        restore (restored, block);
        bytes = counter.bytesAllocated();
    }
    // The document itself is read and held a few times over; the words after the 32 values are never split.
    EXPECT_LT (bytes, 4 * block.getSize());
    EXPECT_EQ (restored.getSequencer().getLane (2).getStepValue (0), 0.75f);
    EXPECT_EQ (restored.getSequencer().getLane (2).getStepValue (31), 0.5f);
}

TEST (State, LongTextsAreCut)
{
    // A 4 MB label keeps its first 64 characters; bank and preset names longer
    // than any file name name no preset, as before, without being kept whole.
    const auto label = umlautLabel() + juce::String::repeatedString ("x", 4 << 20);
    const auto longName = juce::String::repeatedString ("B", 4 << 20);
    QuarnAudioProcessor p;
    // A preset is selected first, so the restore is seen to clear the selection.
    p.getPresetRegistry().selectPreset ("Bank", "Preset");

    restore (p, editedState (p,
                             [&] (juce::XmlElement& root)
                             {
                                 root.setAttribute ("label3", label);
                                 root.setAttribute ("bank-name", longName);
                                 root.setAttribute ("preset-name", longName);
                             }));

    // The cut keeps the first maxMacroLabelLength characters, the UTF-8 ones included.
    EXPECT_EQ (p.getMacroLabel (2), label.substring (0, QuarnAudioProcessor::maxMacroLabelLength));
    EXPECT_EQ (p.getMacroLabel (2).length(), 64);
    // A bank name longer than any file name selects no bank at all.
    EXPECT_EQ (p.getPresetRegistry().getCurrentBankName(), "");

    // What the editor types goes through the same setter.
    p.setMacroLabel (0, juce::String::repeatedString ("y", 100));
    EXPECT_EQ (p.getMacroLabel (0).length(), 64);
}

TEST (State, EmptyPresetNamesClearTheSelectionWithoutAReset)
{
    QuarnAudioProcessor p;
    p.getPresetRegistry().selectPreset ("Bank", "Preset");
    *p.gainIn = 0.4f;

    ProcessorEvents events;
    p.getPresetRegistry().addListener (&events);

    // Empty bank and preset names alongside enabled="1"; the test checks that the selection is
    // cleared and gain-in left as it was.
    auto block = blockOf ("<Zelt bank-name=\"\" preset-name=\"\" enabled=\"1\"/>");
    restore (p, block);

    EXPECT_EQ (p.getPresetRegistry().getCurrentBankName(), "");
    EXPECT_EQ (p.getPresetRegistry().getCurrentPresetName(), "");
    // Exactly one selection event, for the empty pair.
    EXPECT_EQ (events.selections, std::vector<std::string> ({ "/" }));
    EXPECT_FLOAT_EQ (p.gainIn->get(), 0.4f); // a reset would have set 1.0
    // Removed before events goes out of scope, so the registry keeps no dangling listener.
    p.getPresetRegistry().removeListener (&events);
}

TEST (State, ALockedSequencerSurvivesRestoresAndResets)
{
    QuarnAudioProcessor p;
    // The sequencer's state is captured before locking, as the reference for both checks.
    const auto sequencerBefore = p.getSequencer().createXml()->toString();
    p.getSequencer().setSequencerLocked (true);

    // Changes the sequencer's offset, length and mutes as well as one label, so the lock has to
    // hold back only the sequencer part.
    restore (p, editedState (p,
                             [] (juce::XmlElement& root)
                             {
                                 auto* seq = root.getChildByName ("sequencer");
                                 seq->setAttribute ("offset", 4);
                                 seq->setAttribute ("length", 9);
                                 seq->setAttribute ("mutes", "1111");
                                 root.setAttribute ("label2", "RESTORED");
                             }));

    EXPECT_EQ (p.getMacroLabel (1), "RESTORED"); // the rest was restored
    EXPECT_EQ (p.getSequencer().createXml()->toString(), sequencerBefore);
    EXPECT_TRUE (p.getSequencer().isSequencerLocked());

    // Reset must also leave a locked sequencer and its lock alone.
    p.resetToDefault();
    EXPECT_TRUE (p.getSequencer().isSequencerLocked());
    EXPECT_EQ (p.getSequencer().createXml()->toString(), sequencerBefore);
}

TEST (State, ResetSetsTheDefaultsAndKeepsHostSyncAndVariation)
{
    QuarnAudioProcessor p;
    // Host sync off and variation 33 differ from the state after fill, so their survival shows
    // reset leaves them alone.
    fill (p, 0);
    *p.syncToHost = false;
    *p.sequencerVariation = 33.0f;

    ProcessorEvents events;
    p.getPresetRegistry().addListener (&events);
    p.resetToDefault();
    // Removed right after the reset, so only the reset's own selection events are counted.
    p.getPresetRegistry().removeListener (&events);

    EXPECT_FLOAT_EQ (p.gainIn->get(), 1.0f);
    EXPECT_FLOAT_EQ (p.gainOut->get(), 1.0f);
    EXPECT_FLOAT_EQ (p.masterMix->get(), 0.5f);
    for (int n = 0; n < numEffectSlots; ++n)
    {
        EXPECT_FLOAT_EQ (p.slotParameters[(size_t)n].param2->get(), 0.5f);
        EXPECT_FLOAT_EQ (p.slotParameters[(size_t)n].mix->get(), 1.0f);
        EXPECT_EQ (p.getEffect (n).getType(), 0);
    }
    for (int n = 1; n <= numMacros; ++n)
    {
        EXPECT_TRUE (p.getMacro ("knob" + juce::String (n))->getDestinations().empty());
        EXPECT_FLOAT_EQ (p.knobs[(size_t)n - 1]->get(), 0.5f);
        EXPECT_EQ (p.getMacroLabel (n - 1), "KNOB " + juce::String (n));
    }
    EXPECT_EQ (p.getRunState(), 2);
    // Rate index 6, 0 swing and 120 BPM are the sequencer's defaults after reset.
    EXPECT_EQ (p.sequencerRate->getIndex(), 6);
    EXPECT_FLOAT_EQ (p.sequencerSwing->get(), 0.0f);
    EXPECT_FLOAT_EQ (p.bpm->get(), 120.0f);
    EXPECT_FALSE (p.syncToHost->get());
    EXPECT_FLOAT_EQ (p.sequencerVariation->get(), 33.0f);
    // Reset clears the preset selection with one event.
    EXPECT_EQ (events.selections, std::vector<std::string> ({ "/" }));
}

//==============================================================================
class PresetFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a name that is not yet taken, so a folder left by another
        // run is never reused; false leaves numbers out of brackets.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zelt-presets", {}, false);
        // An assertion failing in SetUp stops the test before it touches a folder that does not
        // exist.
        ASSERT_TRUE (folder.createDirectory());
    }

    // Removes the folder with everything a test left in it.
    void TearDown() override { folder.deleteRecursively(); }

    /** Every entry, hidden ones too: a leftover temporary file would show here. */
    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        // A case-sensitive sort gives a fixed order to compare against.
        names.sort (false);
        return names;
    }

    juce::File folder;
};

TEST_F (PresetFiles, SavedPresetLoadsIntoAFreshInstanceWithoutTheHostFlags)
{
    QuarnAudioProcessor source;
    fill (source, 0);
    const auto file = folder.getChildFile ("Deep Space.xml");
    // fill variant 0 set bypass on and the sequencer hidden, which the preset must not carry.
    ASSERT_TRUE (source.savePreset (file));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Bank and preset names and the bypass flag are host-only and stay out of preset files.
    EXPECT_FALSE (text.contains ("bank-name"));
    EXPECT_FALSE (text.contains ("bypass="));
    // Nothing besides the preset, such as a temporary file, is left in the folder.
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "Deep Space.xml" }));

    QuarnAudioProcessor loaded;
    EXPECT_TRUE (loaded.loadPreset (file));
    EXPECT_EQ (documentOf (loaded), documentOf (source));
    EXPECT_FALSE (loaded.isBypassed()); // bypass and visibility are not part of a preset
    EXPECT_TRUE (loaded.isSequencerVisible());

    // Saving again replaces the file in place and leaves nothing else behind.
    fill (source, 1);
    // The second save overwrites the same path with variant 1's state.
    ASSERT_TRUE (source.savePreset (file));
    EXPECT_TRUE (loaded.loadPreset (file));
    EXPECT_EQ (documentOf (loaded), documentOf (source));
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "Deep Space.xml" }));
}

TEST_F (PresetFiles, ALongLabelInAPresetIsCut)
{
    QuarnAudioProcessor source;
    const auto file = folder.getChildFile ("Long.xml");
    ASSERT_TRUE (source.savePreset (file));
    // A preset saved by the processor, edited outside it.
    auto document = juce::parseXML (file);
    ASSERT_NE (document, nullptr);
    const auto label = juce::String::repeatedString ("L", 4 << 20);
    // A 4 MiB label written straight into the file, bypassing the setter's cut.
    document->setAttribute ("label6", label);
    ASSERT_TRUE (document->writeTo (file));

    QuarnAudioProcessor loaded;
    EXPECT_TRUE (loaded.loadPreset (file));
    // label6 maps to macro index 5 and is cut on load, as in a host restore.
    EXPECT_EQ (loaded.getMacroLabel (5), label.substring (0, QuarnAudioProcessor::maxMacroLabelLength));
}

TEST_F (PresetFiles, AFailedSaveLeavesTheFolderAsItWas)
{
    QuarnAudioProcessor p;

    // The parent folder does not exist; save must fail without creating it.
    const auto missingFolder = folder.getChildFile ("gone").getChildFile ("A.xml");
    EXPECT_FALSE (p.savePreset (missingFolder));
    EXPECT_FALSE (folder.getChildFile ("gone").exists());

    // A directory sits where the preset should go, so the save has to fail and leave its contents
    // alone.
    const auto directory = folder.getChildFile ("B.xml");
    ASSERT_TRUE (directory.createDirectory());
    ASSERT_TRUE (directory.getChildFile ("keep").replaceWithText ("x"));
    EXPECT_FALSE (p.savePreset (directory));
    EXPECT_TRUE (directory.getChildFile ("keep").existsAsFile());
    // The failed save left no temporary file behind.
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "B.xml" }));

    if (geteuid() != 0) // permissions do not bind the superuser
    {
        const auto existing = folder.getChildFile ("C.xml");
        ASSERT_TRUE (existing.replaceWithText ("old preset"));
        // In a read-only folder no file can be created, so a save must fail before it touches the
        // existing one.
        ASSERT_TRUE (folder.setReadOnly (true, false));
        EXPECT_FALSE (p.savePreset (existing));
        // Writeable again so TearDown can delete the folder.
        folder.setReadOnly (false, false);
        // The old preset survives the failed save unchanged.
        EXPECT_EQ (existing.loadFileAsString(), "old preset");
        EXPECT_EQ (filesInFolder(), juce::StringArray ({ "B.xml", "C.xml" }));
    }
}

TEST_F (PresetFiles, AnythingButAPresetChangesNothingAndSaysSo)
{
    // Text that is not XML, a foreign root, a DOCTYPE naming an external entity, and an empty
    // file.
    const std::vector<std::pair<const char*, juce::String>> cases = {
        { "not XML", "not a preset" },
        { "another root", "<Other label1=\"X\"/>" },
        { "entity declaration", "<!DOCTYPE Zelt SYSTEM \"/dev/zero\"><Zelt label1=\"&x;\"/>" },
        { "empty", "" },
    };

    QuarnAudioProcessor p;
    fill (p, 0);
    const auto before = stateOf (p);

    for (auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        // One file per case, named after it.
        const auto file = folder.getChildFile (juce::String (name) + ".xml");
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_FALSE (p.loadPreset (file));
    }

    // A missing path and a directory must also return false.
    EXPECT_FALSE (p.loadPreset (folder.getChildFile ("missing.xml")));
    EXPECT_FALSE (p.loadPreset (folder)); // a folder
    // No failed load changed any part of the state.
    EXPECT_EQ (show (stateOf (p)), show (before));
}

TEST (PresetName, IsTheFileNameWithoutItsLastExtensionTrimmed)
{
    QuarnAudioProcessor p;
    // The bank folder's own dot shows that only the file's extension is removed.
    const auto bank = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("my.bank");

    // A name that is only ".xml" stays whole, a trailing dot is dropped and surrounding spaces are
    // trimmed.
    const std::vector<std::pair<const char*, const char*>> cases = {
        { "Deep Space.xml", "Deep Space" }, { ".xml", ".xml" },   { "a.b.xml", "a.b" },
        { "  Padded  .xml", "Padded" },     { "noext", "noext" }, { "trailing.", "trailing" },
    };

    for (auto& [file, name] : cases)
        EXPECT_EQ (p.getPresetName (bank.getChildFile (file)), name) << file;
}
