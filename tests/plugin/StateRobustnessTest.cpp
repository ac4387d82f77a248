/*
 * Damages valid input at random and hands it to a processor: first as state blobs in memory, then
 * as a preset file on disk. Each round starts from a fresh copy of the valid input, so damage does
 * not pile up, while the processor is kept from round to round and meets each input in whatever
 * condition the last one left it. The generators have fixed seeds, so a failing round comes back
 * on the next run. A counter in each test shows that some inputs got through.
 */
#include "PresetsTestSupport.h"

#include <cstring>

using namespace presets_test;

namespace
{
// Writes the length into bytes 4 to 7, lowest byte first: 0x102 becomes 02 01 00 00. A blob too
// short to hold the field is left alone.
void setLengthField (std::string& blob, juce::uint32 length)
{
    if (blob.size() >= 8)
        for (int i = 0; i < 4; ++i)
            blob[(size_t) (4 + i)] = static_cast<char> ((length >> (8 * i)) & 0xff);
}
} // namespace

// Damaged copies of a real blob: whatever is restored, nothing crashes, every
// parameter stays finite and in range, and the processor keeps processing.
TEST (StateRobustness, DamagedBlobsNeverBreakTheProcessor)
{
    TeskReverbProcessor source;
    juce::MemoryBlock valid;
    source.getStateInformation (valid);
    const std::string original (static_cast<const char*> (valid.getData()), valid.getSize());

    TeskReverbProcessor proc;
    proc.prepareToPlay (48000, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    std::mt19937 rng (20261230);
    int restoredNames = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::string blob = original;
        const int damages = 1 + (int) (rng() % 4);
        for (int d = 0; d < damages; ++d)
            damage (blob, rng);
        // Three of the six outcomes leave the length field as the damage left it.
        switch (rng() % 6)
        {
            case 0: setLengthField (blob, rng()); break;
            // The top bit is set, so the field is negative when read as a signed number.
            case 1: setLengthField (blob, 0x80000000u | rng()); break;
            // The true length is the size less 9, and this lands within 8 of it on either side:
            // for a blob of 100 bytes, 83 to 99 around 91.
            case 2: setLengthField (blob, (juce::uint32) blob.size() - 9 + (rng() % 17) - 8); break;
            default: break;
        }

        proc.setStateInformation (blob.data(), (int) blob.size());
        // The undamaged blob carries this same name, so only a restore that brought another name
        // can raise the count.
        restoredNames += proc.presets.currentName() != "Kestrin Signature";
        expectAllInRange (proc);

        if (round % 100 == 0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            buffer.clear();
            buffer.setSample (0, 0, 1.0f);
            proc.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
        }
    }
    // Damage that leaves the XML intact still restores: the test reached the restore path.
    EXPECT_GT (restoredNames, 0);
}

class PresetRobustness : public UserFolderTest
{
};

// Damaged copies of a real saved preset file: loading never crashes, never
// leaves a parameter out of range, and a failed load changes nothing.
TEST_F (PresetRobustness, DamagedPresetFilesNeverBreakTheParameters)
{
    const std::string original =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
        "<Preset name=\"Saved\" type=\"3\" decay=\"12.5\" size=\"10.0\" diffusion=\"20.0\" density=\"30.0\"\r\n"
        "        attack=\"40.0\" spread=\"50.0\" predelay=\"100.0\" ratio_lo=\"0.5\" ratio_mid=\"2.0\"\r\n"
        "        ratio_hi=\"3.0\" xover_lo=\"300.0\" xover_hi=\"3000.0\" width=\"90.0\" modulation=\"60.0\"\r\n"
        "        echo_int=\"70.0\" echo_size=\"80.0\" locut=\"100.0\" hicut=\"5000.0\" quality=\"2\"\r\n"
        "        precision=\"64\" dry_db=\"-12.0\" wet_db=\"-3.0\" dry_on=\"0\" wet_on=\"1\"/>\r\n";
    // The file has to exist before the rescan to be given an index. Later rounds replace its
    // contents only, so the index stays valid.
    const auto file = write ("Damaged.teskpreset", "");
    TeskReverbProcessor proc;
    proc.presets.rescan();
    const int index = proc.presets.indexOf ("Damaged");
    ASSERT_GE (index, proc.presets.factoryCount());

    std::mt19937 rng (4242);
    int loaded = 0;
    for (int round = 0; round < 2000; ++round)
    {
        std::string text = original;
        const int damages = 1 + (int) (rng() % 4);
        for (int d = 0; d < damages; ++d)
            damage (text, rng);
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        // Loading program 0 gives each round the same known start, against which a failed load is
        // compared byte for byte.
        ASSERT_TRUE (proc.presets.load (0));
        juce::MemoryBlock before;
        proc.getStateInformation (before);

        if (proc.presets.load (index))
            ++loaded;
        else
        {
            juce::MemoryBlock after;
            proc.getStateInformation (after);
            ASSERT_EQ (after, before) << "a failed load changed something in round " << round;
            ASSERT_EQ (proc.presets.currentIndex(), 0);
        }
        expectAllInRange (proc);
    }
    EXPECT_GT (loaded, 0);
}
