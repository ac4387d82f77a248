/*
 * Saves, builds and restores state blobs and checks what the processor then holds, plays and tells
 * its host. The helpers form a chain: param() and stateXml() make the text, blobOf() wraps it in
 * the binary layout, restore() hands it over, and snapshot() or plain() reads the result. xmlOf()
 * goes the other way, from a saved blob back to text. Later tests also run audio or the message
 * loop, because part of a restore's effect shows only there.
 */
#include "PresetsTestSupport.h"
#include "support/EngineInternals.h"
#include "support/ProcessorInternals.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

using tesk::Param;
using namespace presets_test;

namespace
{
/** A blob around any text: magic, the given length field, the text, a zero byte. */
juce::MemoryBlock blobOf (const juce::String& xml, juce::int64 lengthField = -1)
{
    // The text and its closing zero byte are written in full whatever the length field says, so a
    // test can make the two disagree.
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.write ("VC2!", 4);
    // The default of -1 stands for the true UTF-8 byte count and so cannot itself be written as a
    // length. Other negative values pass through: -5 is stored as 0xfffffffb.
    const auto length =
        lengthField >= -0x80000000LL && lengthField != -1 ? lengthField : (juce::int64) xml.getNumBytesAsUTF8();
    out.writeInt ((int) (juce::uint32) length);
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    // The stream may grow the block beyond what has been written. Flushing trims it to the written
    // bytes before it is returned, which matters as the tests pass on the block's size.
    out.flush();
    return blob;
}

// Attributes and children are pasted in unescaped, so callers must pass text that is already valid
// XML, unless broken XML is what they want.
juce::String stateXml (const juce::String& rootTag, const juce::String& rootAttributes, const juce::String& params)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + rootTag + " " + rootAttributes + ">" + params + "</"
           + rootTag + ">";
}

// The value is text rather than a number so that tests can write things like "nan" or "1e999".
juce::String param (const char* id, const juce::String& value)
{
    return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
}

/** The XML text of a blob written by the processor. */
juce::String xmlOf (const juce::MemoryBlock& blob)
{
    // The text starts after the four magic bytes and the four length bytes and is read up to the
    // zero byte, so the blob must be terminated.
    return blob.getSize() > 8 ? juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (blob.getData()) + 8))
                              : juce::String();
}

void restore (TeskReverbProcessor& proc, const juce::MemoryBlock& blob)
{
    proc.setStateInformation (blob.getData(), (int) blob.getSize());
}

// The values are compared with == by the callers, so a parameter that moves by the smallest step
// counts as changed.
std::array<float, tesk::numParams> snapshot (TeskReverbProcessor& proc)
{
    std::array<float, tesk::numParams> values {};
    for (int i = 0; i < tesk::numParams; ++i)
        values[(size_t) i] = plain (proc, (Param) i);
    return values;
}

/** Plain values well away from every default and from Kestrin Signature. */
const float roundTripValues[tesk::numParams] = { 9,  12.5f, 7.5f, 33,  44,  55,   66, 250, 0.3f,  2.5f, 4, 150, 9000,
                                                 45, 77,    88,   123, 300, 7000, 2,  1,   -6.5f, -18,  0, 0 };
} // namespace

// The second processor first loads another preset, so values that match afterwards must have come
// from the blob and not from a common starting point.
TEST (PluginState, RoundTripOfAllValuesAndTheName)
{
    TeskReverbProcessor saved;
    for (int i = 0; i < tesk::numParams; ++i)
        setPlain (saved, (Param) i, roundTripValues[i]);
    // The name mixes a two-byte UTF-8 character with the characters XML has to escape, so a slip
    // in either encoding or escaping would alter it.
    saved.changeProgramName (0, juce::CharPointer_UTF8 ("Caf\xc3\xa9 & <Hall> \"2\""));

    juce::MemoryBlock blob;
    saved.getStateInformation (blob);

    TeskReverbProcessor restored;
    ASSERT_TRUE (restored.presets.load (3));
    restore (restored, blob);
    EXPECT_EQ (restored.presets.currentName(), saved.presets.currentName());
    // The name was replaced but the index stays at the preset loaded above: restoring this name
    // does not select another program.
    EXPECT_EQ (restored.presets.currentIndex(), 3);
    const auto before = snapshot (saved);
    const auto after = snapshot (restored);
    for (int i = 0; i < tesk::numParams; ++i)
        EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << tesk::paramInfo ((Param) i).id;

    // Saving again must give the same bytes, so the values written as text do not drift over
    // repeated saves and restores.
    juce::MemoryBlock again;
    restored.getStateInformation (again);
    EXPECT_EQ (again, blob);
}

// Pins the byte layout: four magic bytes, a little-endian length, the text on a single line, then
// a zero byte. The length leaves out the eight header bytes and the terminator, hence the size
// less 9.
TEST (PluginState, BlobLayout)
{
    TeskReverbProcessor proc;
    juce::MemoryBlock blob;
    proc.getStateInformation (blob);

    // This has to stop the test, as the lines below read at fixed offsets and subtract 9 from an
    // unsigned size.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (blob.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const juce::String xml (juce::CharPointer_UTF8 (bytes + 8));
    EXPECT_FALSE (xml.containsAnyOf ("\r\n"));
    EXPECT_TRUE (
        xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TeskReverb presetName=\"Kestrin Signature\">"
                        "<PARAM id=\"attack\" value=\"100.0\"/>"));
    EXPECT_EQ (xml.indexOf ("<PARAM"), xml.indexOf ("<PARAM id=\"attack\""));
    EXPECT_TRUE (xml.endsWith ("<PARAM id=\"xover_lo\" value=\"500.0\"/></TeskReverb>"));
}

TEST (PluginState, RootTagCaseIsIgnored)
{
    TeskReverbProcessor proc;
    restore (proc, blobOf (stateXml ("teskreverb", "presetName=\"Lower\"", param ("decay", "3.5"))));
    EXPECT_EQ (proc.presets.currentName(), "Lower");
    EXPECT_NEAR (plain (proc, Param::decay), 3.5f, 1e-5f);

    // The tree keeps its own type, so the next blob is written as usual.
    EXPECT_EQ (tesk::ProcessorInternals::stateType (proc), "TeskReverb");
    juce::MemoryBlock blob;
    proc.getStateInformation (blob);
    EXPECT_TRUE (xmlOf (blob).contains ("<TeskReverb presetName=\"Lower\">"));
}

// Tells two cases apart: a child without a value resets its parameter, while a parameter with no
// child at all keeps what it had.
TEST (PluginState, MissingValueResetsMissingParamKeeps)
{
    TeskReverbProcessor proc;
    setPlain (proc, Param::size, 20);
    restore (proc, blobOf (stateXml ("TeskReverb", "presetName=\"P\"", "<PARAM id=\"decay\"/>")));
    // 1.8 is the parameter's own default, not the 5.0 a new processor starts with, so this shows a
    // reset and not an untouched value.
    EXPECT_NEAR (plain (proc, Param::decay), 1.8f, 1e-5f);
    EXPECT_NEAR (plain (proc, Param::size), 20, 1e-4f);
    EXPECT_NEAR (plain (proc, Param::attack), 100, 1e-4f);
}

TEST (PluginState, MissingPresetNameGivesDefault)
{
    TeskReverbProcessor proc;
    restore (proc, blobOf (stateXml ("TeskReverb", "", param ("decay", "2.5"))));
    // The name falls back to "Default" and does not stay at the "Kestrin Signature" of a new
    // processor.
    EXPECT_EQ (proc.presets.currentName(), "Default");
    EXPECT_NEAR (plain (proc, Param::decay), 2.5f, 1e-5f);
}

// Values that are not finite, or too large to be read as finite, leave the parameter as it was.
// Finite ones outside the range are limited instead: 1e30 for hicut ends at 20000 and -7 for type
// at 0.
TEST (PluginState, NonFiniteValueKeepsTheParameter)
{
    TeskReverbProcessor proc;
    restore (proc,
             blobOf (stateXml ("TeskReverb", "presetName=\"N\"",
                               param ("decay", "nan") + param ("size", "inf") + param ("width", "-inf")
                                   + param ("predelay", "1e999") + param ("wet_db", "NaN") + param ("hicut", "1e30")
                                   + param ("type", "-7") + param ("attack", "1e99999999999"))));
    EXPECT_EQ (proc.presets.currentName(), "N");
    EXPECT_NEAR (plain (proc, Param::decay), 5.0f, 1e-5f);
    EXPECT_NEAR (plain (proc, Param::size), 55, 1e-4f);
    EXPECT_NEAR (plain (proc, Param::width), 180, 1e-4f);
    EXPECT_NEAR (plain (proc, Param::predelay), 0, 1e-4f);
    EXPECT_NEAR (plain (proc, Param::wetDb), 0, 1e-4f);
    EXPECT_NEAR (plain (proc, Param::hiCut), 20000, 1e-2f);
    EXPECT_EQ (plain (proc, Param::type), 0);
    EXPECT_NEAR (plain (proc, Param::attack), 100, 1e-4f);

    // Nothing non-finite stays in the tree to be written out again.
    juce::MemoryBlock blob;
    proc.getStateInformation (blob);
    // The search covers the whole text, so the preset name and the parameter ids must not contain
    // these letters either.
    EXPECT_FALSE (xmlOf (blob).containsIgnoreCase ("nan"));
    EXPECT_FALSE (xmlOf (blob).containsIgnoreCase ("inf"));
}

// The field holds the largest positive signed value, far more than the blob has. The restore uses
// the text that is there and does not reject the blob.
TEST (PluginState, LengthBeyondTheDataIsCutToIt)
{
    TeskReverbProcessor proc;
    restore (proc, blobOf (stateXml ("TeskReverb", "presetName=\"Cut\"", param ("decay", "2.25")), 0x7fffffff));
    EXPECT_EQ (proc.presets.currentName(), "Cut");
    EXPECT_NEAR (plain (proc, Param::decay), 2.25f, 1e-5f);
}

// The text is decoded as UTF-8 and never read beyond the blob.
TEST (PluginState, TextThatIsNotUtf8)
{
    // Exactly the bytes given: magic, length, text; nothing after them.
    auto rawBlob = [] (const std::string& text, juce::uint32 length) {
        std::vector<char> blob { 'V', 'C', '2', '!' };
        for (int i = 0; i < 4; ++i)
            blob.push_back (static_cast<char> ((length >> (8 * i)) & 0xff));
        blob.insert (blob.end(), text.begin(), text.end());
        return blob;
    };

    TeskReverbProcessor proc;
    // The byte e9 opens a three-byte sequence in UTF-8, but a quotation mark follows it. The whole
    // blob is refused, so the valid decay next to the name is not applied either.
    const std::string latin = "<TeskReverb presetName=\"Caf\xe9\"><PARAM id=\"decay\" value=\"2.5\"/></TeskReverb>";
    auto blob = rawBlob (latin, (juce::uint32) latin.size());
    proc.setStateInformation (blob.data(), (int) blob.size());
    EXPECT_EQ (proc.presets.currentName(), "Kestrin Signature");
    EXPECT_NEAR (plain (proc, Param::decay), 5.0f, 1e-5f);

    // A blob that ends in the lead byte of a four-byte character, in a heap
    // block of exactly its size, so a sanitizer build sees any read beyond it.
    blob = rawBlob ("<TeskReverb presetName=\"x\"/>\xf0", 1000);
    // A vector may have spare capacity behind its last element, where a read too far would go
    // unnoticed. This allocation ends exactly with the blob.
    const auto exact = std::make_unique<char[]> (blob.size());
    std::memcpy (exact.get(), blob.data(), blob.size());
    proc.setStateInformation (exact.get(), (int) blob.size());
    // The incomplete character comes after the closed root element, so the state before it still
    // restores.
    EXPECT_EQ (proc.presets.currentName(), "x");
}

TEST (PluginState, BadBlobsChangeNothing)
{
    // The text would restore if it were let through, and it differs from a new processor in name,
    // decay and quality, so a blob wrongly accepted shows up in the checks below.
    const auto good = stateXml ("TeskReverb", "presetName=\"Bad\"", param ("decay", "2.25") + param ("quality", "2"));
    auto wrongMagic = blobOf (good);
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    auto eightBytes = blobOf (good);
    eightBytes.setSize (8);

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    // Length 60 ends inside the root tag: the declaration and its space take 39 bytes, which
    // leaves 21 for a tag of 29. The document type case supplies its value through an entity, and
    // the nesting case opens 200000 elements without closing them, which would strain a parser
    // that recurses.
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", eightBytes },
        { "wrong magic", wrongMagic },
        { "zero length", blobOf (good, 0) },
        { "negative length", blobOf (good, -5) },
        { "most negative length", blobOf (good, -0x80000000LL) },
        { "length cutting the root short", blobOf (good, 60) },
        { "not xml", blobOf ("decay=2.25") },
        { "other root", blobOf (stateXml ("TeskReverbX", "presetName=\"Bad\"", param ("decay", "2.25"))) },
        { "document type", blobOf ("<!DOCTYPE TeskReverb [<!ENTITY a \"2.25\">]>"
                                   "<TeskReverb presetName=\"Bad\"><PARAM id=\"decay\" value=\"&a;\"/></TeskReverb>") },
        { "deep nesting", blobOf ("<TeskReverb presetName=\"Bad\">" + juce::String::repeatedString ("<a>", 200000)) },
    };

    TeskReverbProcessor proc;
    proc.prepareToPlay (48000, 256);
    const auto before = snapshot (proc);
    const double rate = tesk::ProcessorInternals::engine (proc).active().networkRate();
    for (const auto& c : cases)
    {
        restore (proc, c.blob);
        // Gives work that a restore may have posted to the message thread time to run, so that a
        // late change is caught too.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_EQ (proc.presets.currentName(), "Kestrin Signature") << c.what;
        EXPECT_EQ (snapshot (proc), before) << c.what;
        EXPECT_EQ (tesk::ProcessorInternals::engine (proc).active().networkRate(), rate) << c.what;
    }
    // A null pointer must be ignored even when the size beside it claims there is data.
    proc.setStateInformation (nullptr, 100);
    EXPECT_EQ (snapshot (proc), before);
}

// The parameter changes as soon as the state is restored, but the engine's network keeps its old
// rate until audio is processed. No message loop runs in between, so the processBlock calls alone
// must bring the switch about.
TEST (PluginState, QualityFromAStatePlaysAfterTheSwitchOnTheAudioThread)
{
    TeskReverbProcessor proc;
    proc.prepareToPlay (48000, 256);
    const double rate = tesk::ProcessorInternals::engine (proc).active().networkRate();
    ASSERT_EQ (plain (proc, Param::quality), 1);

    restore (proc, blobOf (stateXml ("TeskReverb", "presetName=\"Q\"", param ("quality", "2"))));
    EXPECT_EQ (plain (proc, Param::quality), 2);
    EXPECT_EQ (tesk::ProcessorInternals::engine (proc).active().networkRate(), rate);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Ten blocks of 256 samples, about 53 ms at 48 kHz, are the time allowed for the switch.
    for (int b = 0; b < 10; ++b)
    {
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        proc.processBlock (buffer, midi);
    }
    EXPECT_EQ (tesk::ProcessorInternals::engine (proc).parameter (Param::quality), 2);
    EXPECT_EQ (tesk::ProcessorInternals::engine (proc).active().networkRate(), tesk::Engine::internalRateFor (2));
}

// Regression: a blob naming a parameter twice kept both children; the parameter
// played the last one while the first, stale, was saved again in every state.
TEST (PluginState, DuplicateParameterChildrenLeaveOneChildPlayingTheLastValue)
{
    struct Case
    {
        const char* damage;
        juce::String params;
        Param param;
        float plays;
    };
    // The second case puts other parameters between the three widths, so duplicates must be found
    // even when they are not neighbours.
    const Case cases[] = {
        { "the first of two decays was saved again, stale", param ("decay", "3") + param ("decay", "7"), Param::decay,
          7 },
        { "a third width far from the first two was not the one saved",
          param ("width", "50") + param ("size", "10") + param ("width", "60") + param ("decay", "2")
              + param ("width", "70"),
          Param::width, 70 },
    };

    for (const auto& c : cases)
    {
        TeskReverbProcessor proc;
        restore (proc, blobOf (stateXml ("TeskReverb", "presetName=\"Twice\"", c.params)));
        EXPECT_EQ (plain (proc, c.param), c.plays) << c.damage;

        const auto id = juce::String (tesk::paramInfo (c.param).id);
        // One more than the last value gives 8 and 71, which occur nowhere in the blob, so a stale
        // child cannot pass for the saved one.
        setPlain (proc, c.param, c.plays + 1); // what plays now must be what is saved
        juce::MemoryBlock saved;
        proc.getStateInformation (saved);
        const auto xml = juce::parseXML (xmlOf (saved));
        ASSERT_NE (xml, nullptr) << c.damage;
        std::map<juce::String, int> children;
        for (auto* child : xml->getChildIterator())
            ++children[child->getStringAttribute ("id")];
        // Parameters the blob did not name must be saved as well: one child for each parameter,
        // and none twice.
        EXPECT_EQ ((int) children.size(), tesk::numParams) << c.damage;
        for (const auto& [childId, count] : children)
            EXPECT_EQ (count, 1) << c.damage << ": " << childId;
        // The lookup returns the first child with this id, which is where a stale duplicate would
        // sit.
        EXPECT_EQ (xml->getChildByAttribute ("id", id)->getDoubleAttribute ("value"), c.plays + 1) << c.damage;

        TeskReverbProcessor fresh;
        restore (fresh, saved);
        EXPECT_EQ (snapshot (fresh), snapshot (proc)) << c.damage;
    }
}

namespace
{
constexpr double runningRate = 48000;
constexpr int runningBlock = 256;
// Integer division makes this 187 and not 187.5, so a "second" here is 47872 samples, slightly
// short of a real one.
constexpr int blocksPerSecond = static_cast<int> (runningRate) / runningBlock;

/** Plays n blocks into proc, a burst of noise in the first `burst` of them and silence after; returns the
    output of each channel. */
std::array<std::vector<float>, 2> play (TeskReverbProcessor& proc, int n, int burst)
{
    // The generator is seeded anew in each call, so two processors given the same arguments hear
    // identical noise and their outputs can be compared.
    std::mt19937 gen (11);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (2, runningBlock);
    juce::MidiBuffer midi;
    std::array<std::vector<float>, 2> out;
    for (int b = 0; b < n; ++b)
    {
        buffer.clear();
        // The burst test is part of the loop condition, so later blocks stay cleared. The
        // processor's own state carries over between calls, and a tail runs on into the next one.
        for (int ch = 0; ch < 2 && b < burst; ++ch)
            for (int i = 0; i < runningBlock; ++i)
                buffer.setSample (ch, i, noise (gen));
        proc.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch),
                                     buffer.getReadPointer (ch) + runningBlock);
    }
    return out;
}

/** Level in dB of each 100 ms of a channel. */
std::vector<double> levels (const std::vector<float>& channel)
{
    constexpr size_t window = static_cast<size_t> (runningRate / 10);
    std::vector<double> dB;
    // A remainder shorter than a window is dropped: 143616 samples give 29 windows of 4800.
    for (size_t start = 0; start + window <= channel.size(); start += window)
    {
        // The tiny starting energy keeps the logarithm finite for silence, which comes out near
        // -337 dB.
        double energy = 1e-30;
        for (size_t i = start; i < start + window; ++i)
            energy += (double) channel[i] * channel[i];
        dB.push_back (10 * std::log10 (energy / window));
    }
    return dB;
}

std::array<double, tesk::numParams> plainValues (const TeskReverbProcessor& proc)
{
    std::array<double, tesk::numParams> values {};
    for (int i = 0; i < tesk::numParams; ++i)
        values[(size_t) i] = proc.hostParameters.plain ((Param) i);
    return values;
}
} // namespace

// A host reopening a session, or the standalone app loading a state file, restores into an instance that
// has played already: once the tail of before has gone, it must be the instance a fresh start gives. The
// sound is compared by its level over time, as the modulation's phase is free to differ.
TEST (PluginState, RestoredIntoARunningInstanceItPlaysAsAFreshOne)
{
    TeskReverbProcessor saved;
    for (int i = 0; i < tesk::numParams; ++i)
        saved.hostParameters.setPlain ((Param) i, roundTripValues[i]);
    // The short decay lets the sound die away within the silence played below, and dry and wet are
    // both switched on so that both are part of the comparison.
    saved.hostParameters.setPlain (Param::decay, 1.5);
    saved.hostParameters.setPlain (Param::dryOn, 1);
    saved.hostParameters.setPlain (Param::wetOn, 1);
    saved.changeProgramName (0, "Saved Room");
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);

    TeskReverbProcessor fresh;
    fresh.prepareToPlay (runningRate, runningBlock);
    restore (fresh, blob);

    TeskReverbProcessor running;
    running.prepareToPlay (runningRate, runningBlock);
    // Another preset, a long decay and a second of noise leave this instance with different
    // settings and a sounding tail when the state arrives.
    ASSERT_TRUE (running.presets.load (5));
    running.hostParameters.setPlain (Param::decay, 9.0);
    play (running, blocksPerSecond, blocksPerSecond);
    restore (running, blob);

    EXPECT_EQ (plainValues (running), plainValues (fresh));
    EXPECT_EQ (running.presets.currentName(), fresh.presets.currentName());
    EXPECT_EQ (running.presets.currentName(), "Saved Room");

    // The fresh instance plays the same silence, so both have processed equally many blocks since
    // their restore when the probe starts.
    play (fresh, 2 * blocksPerSecond, 0);
    const auto tailOfBefore = play (running, 2 * blocksPerSecond, 0);
    // The last sample must be exactly zero, so the old tail has to end and not merely become very
    // quiet.
    EXPECT_EQ (tailOfBefore[0].back(), 0.0f) << "the tail of before still sounds";

    // The probe is 46 blocks of noise, about a quarter of a second, followed by silence up to
    // three seconds, so the levels cover both the build-up and the decay.
    const auto ofRunning = play (running, 3 * blocksPerSecond, blocksPerSecond / 4);
    const auto ofFresh = play (fresh, 3 * blocksPerSecond, blocksPerSecond / 4);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto heard = levels (ofRunning[ch]), expected = levels (ofFresh[ch]);
        // Without this, two silent outputs would agree in the last windows and prove nothing about
        // the tail.
        ASSERT_GT (expected.back(), -100.0) << "the probe's tail is heard to its end";
        for (size_t w = 0; w < expected.size(); ++w)
            EXPECT_NEAR (heard[w], expected[w], 1.0) << "channel " << ch << ", " << (double) w / 10 << " s";
    }
}

namespace
{
/** What a host's listener hears of program changes. */
struct ProgramChangesHeard : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
        // Once false, this stays false, so a single call on another thread is remembered. It also
        // stays true when no call arrives, so it means something only together with the count.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    int programChanges = 0;
    bool onMessageThread = true;
};
} // namespace

TEST (PluginState, ARestoreThatChangesTheProgramTellsTheHostWithoutLoadingIt)
{
    // A VST3 controller given its state before the processor had read its program 0 and kept it:
    // the program read "Default" after the round trip, every value right.
    TeskReverbProcessor source;
    const int silkPlate = source.presets.factoryIndexOf ("Silk Plate");
    // Index 0 would not do: a new processor already has that program, and the restore would have
    // no change to report.
    ASSERT_GT (silkPlate, 0);
    source.setCurrentProgram (silkPlate);
    // If the restore loaded the program it selects, this value would be overwritten, which the
    // check on decay below would show.
    setPlain (source, Param::decay, 7.5f); // the user's own decay after the load
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    for (const bool fromHostThread : { false, true })
    {
        TeskReverbProcessor restored;
        ProgramChangesHeard host;
        restored.addListener (&host);
        // The join blocks the message thread until the restore returns, so a restore that waited
        // for the message thread would hang here. The notice to the host can only arrive in the
        // dispatch loop that follows.
        if (fromHostThread)
            std::thread ([&] {
                restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
            }).join();
        else
            restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_EQ (restored.getCurrentProgram(), silkPlate);
        EXPECT_EQ (host.programChanges, 1) << fromHostThread;
        EXPECT_TRUE (host.onMessageThread);
        EXPECT_FLOAT_EQ (plain (restored, Param::decay), 7.5f) << "the state's decay, not the program's";

        // Restoring the same program again is no change.
        restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (host.programChanges, 1);
        // The listener is a local object and has to be taken off the processor before it goes out
        // of scope.
        restored.removeListener (&host);
    }
}
