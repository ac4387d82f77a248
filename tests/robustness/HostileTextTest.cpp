// Texts that made the framework's XML parser read past the end of its input,
// loop forever or disagree with its own writer. Each is refused as a whole:
// a state blob changes nothing, a preset file loads nothing.

#include "ProcessorRig.h"

#include "plugin/XmlReading.h"

#include <gtest/gtest.h>

namespace robustness
{
namespace
{
using tesk::Param;

struct HostileText
{
    const char* name;
    std::string body; // after the XML declaration
    bool hostileInAFile; // files decode text that is not UTF-8 as Windows-1252, which is safe
};

std::vector<HostileText> hostileTexts()
{
    return {
        // Read past the end: a lead byte whose continuation bytes are missing.
        { "TruncatedSequence", "<TeskReverb presetName=\"a\xe4\"><PARAM id=\"decay\" value=\"5\"/></TeskReverb>",
          false },
        // Looped forever: a processing instruction inside an element, then text.
        { "ProcessingInstructionBeforeText", "<TeskReverb><?x?>t<PARAM id=\"decay\" value=\"5\"/></TeskReverb>", true },
        // Read as one tag, written as another: an overlong sequence.
        { "OverlongSequence", "<TeskReverb><PAR\xc0\xb2 id=\"x\"/><PARAM id=\"decay\" value=\"5\"/></TeskReverb>",
          true },
        // Kept twice by the element, once by the value tree.
        { "RepeatedAttribute", "<TeskReverb><PARAM id=\"decay\" id=\"size\" value=\"5\"/></TeskReverb>", true },
    };
}

class HostileText_ : public ::testing::TestWithParam<HostileText>
{
protected:
    static std::string document (const HostileText& t)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + t.body;
    }
};

TEST_P (HostileText_, StateBlobIsIgnored)
{
    ProcessorRig rig;
    const float decayBefore = rig.processor.hostParameters.hostValue (Param::decay).load();
    const auto name = rig.processor.presets.currentName();

    juce::MemoryBlock blob;
    const auto text = document (GetParam());
    const auto length = static_cast<juce::uint32> (text.size());
    blob.append ("VC2!", 4);
    blob.append (&length, 4);
    blob.append (text.data(), text.size());
    blob.append ("", 1);

    rig.processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (rig.processor.hostParameters.hostValue (Param::decay).load(), decayBefore);
    EXPECT_EQ (rig.processor.presets.currentName(), name);
}

TEST_P (HostileText_, PresetFileIsRefused)
{
    if (! GetParam().hostileInAFile)
        GTEST_SKIP() << "read as Windows-1252 from a file";
    auto text = document (GetParam());
    for (auto at = text.find ("TeskReverb"); at != std::string::npos; at = text.find ("TeskReverb", at + 1))
        text.replace (at, 10, "Preset");

    const auto file = juce::File::createTempFile ("teskpreset");
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    EXPECT_EQ (tesk::parseXmlFile (file), nullptr);
    file.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Texts, HostileText_, ::testing::ValuesIn (hostileTexts()),
                          [] (const auto& test) { return std::string (test.param.name); });

} // namespace
} // namespace robustness
