// What reaches the plug-in from outside as bytes: small files, state blobs,
// text that is not well-formed UTF-8, the standalone app's settings file.

#include "plugin/PluginProcessor.h"
#include "plugin/SettingsFileGuard.h"
#include "plugin/SmallFileReading.h"
#include "plugin/Utf8Text.h"
#include "plugin/XmlReading.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// The destructor runs at the end of the scope, so the folder also goes when a failed ASSERT
// returns from the test early.
struct TempFolder
{
    ~TempFolder() { dir.deleteRecursively(); }
    juce::File dir { testing_support::makeScratchFolder ("teskreverb-outside") };
};

/** The bytes in a heap block of exactly their size, with no zero after them, so
    that reading one byte too far is an error under AddressSanitizer. */
std::vector<char> exactBytes (const std::string& text) { return { text.begin(), text.end() }; }
} // namespace

// Opening a pipe that has no writer blocks a plain read, so a reader that opens a file before
// checking its kind would hang here rather than fail an expectation.
TEST (SmallFile, ReadsOnlySmallRegularFilesAndNeverWaits)
{
    TempFolder t;
    const auto file = [&] (const char* name) { return t.dir.getChildFile (name); };
    ASSERT_TRUE (file ("small").replaceWithText ("hello"));
    ASSERT_TRUE (file ("large").replaceWithData (std::string (2000, 'x').data(), 2000));
    ASSERT_EQ (::mkfifo (file ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    // Link targets are relative to the folder holding the link, so "small" resolves inside the
    // scratch folder, where "missing" is never created.
    ASSERT_EQ (::symlink ("small", file ("link").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("missing", file ("dangling").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (file ("folder").createDirectory());

    struct Case
    {
        juce::File file;
        const char* error;
    };
    // A link is judged by what it points to: the one to the small file reads like the file itself,
    // the dangling one counts as absent. The large file has 2000 bytes against the limit of 1000
    // passed below.
    const Case cases[] = {
        { file ("small"), "" },
        { file ("link"), "" },
        { file ("large"), "larger than 1000 bytes" },
        { file ("pipe"), "not a regular file" },
        { juce::File ("/dev/zero"), "not a regular file" },
        { file ("dangling"), "no such file" },
        { file ("missing"), "no such file" },
        { file ("folder"), "it is a folder" },
    };
    for (const auto& c : cases)
    {
        const auto read = tesk::readSmallFile (c.file, 1000);
        EXPECT_TRUE (read.error.startsWith (c.error)) << c.file.getFullPathName() << ": " << read.error;
        EXPECT_EQ (read.ok(), juce::String (c.error).isEmpty());
    }
    EXPECT_EQ (tesk::readSmallFile (file ("small"), 1000).bytes.toString(), "hello");
}

// The guard measured the text with the framework's own UTF-8 length, which
// stops at a sequence it decodes as 0 ("\xc0\x80"), while its parser goes on
// over the raw bytes into a final lead byte and past the end of the blob.
TEST (StateRobustness, ASequenceDecodedAsZeroDoesNotLetTheRestReachTheParser)
{
    TeskReverbProcessor processor;
    const auto decay = processor.hostParameters.hostValue (tesk::Param::decay).load();
    // The literal is split before b because b is a hexadecimal digit and would become part of the
    // escape \x80. The final \xf0 announces three more bytes that do not exist.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TeskReverb presetName=\"a\xc0\x80"
                            "b\"><PARAM id=\"decay\" value=\"7\"/></TeskReverb>\xf0";
    // The blob is VC2!, a four-byte length and the text. The length counts the text with its final
    // \xf0 but not the eight bytes before it.
    const auto length = static_cast<juce::uint32> (xml.size());
    auto blob = exactBytes ("VC2!" + std::string (reinterpret_cast<const char*> (&length), 4) + xml);

    // The text carries decay 7, so an unchanged host value shows that nothing was applied before
    // the blob was rejected.
    EXPECT_FALSE (processor.restoreState (blob.data(), static_cast<int> (blob.size())));
    EXPECT_EQ (processor.hostParameters.hostValue (tesk::Param::decay).load(), decay);
}

// An overread shows up as a sanitizer report, not as a failed expectation, which is why the bytes
// go through exactBytes(). A null root is accepted for a cut-off text as long as it comes with a
// reason.
TEST (XmlReading, NeverReadsBeyondTheBytesGiven)
{
    for (const std::string& text : { std::string ("<r a=\"1\"/>\xf0"), std::string ("<r a=\"\xe2\x82"),
                                     std::string ("<r/>"), std::string ("<r>\xc3") })
    {
        const auto bytes = exactBytes (text);
        juce::String why;
        const auto root = tesk::parseXmlBytes (bytes.data(), bytes.size(), &why);
        if (root == nullptr)
        {
            EXPECT_TRUE (why.isNotEmpty()) << text;
        }
    }
    const auto whole = exactBytes ("<r a=\"1\"/>\xf0");
    EXPECT_NE (tesk::parseXmlBytes (whole.data(), whole.size()), nullptr)
        << "the well-formed part before the lead byte";
}

TEST (Utf8Text, MalformedSequencesEndTheWellFormedPart)
{
    struct Case
    {
        std::string bytes;
        size_t wellFormed;
    };
    // \xc0\x80 is an overlong zero, \xed\xa0\x80 a surrogate, and \xf4\x90\x80\x80 lies above
    // U+10FFFF, so each ends the count where it begins. The second row gives 1 + 2 + 1 = 4. A real
    // zero byte ends the count too; it needs the explicit length 3 because the literal alone would
    // stop at it.
    const Case cases[] = {
        { "abc", 3 },           { "a\xc3\xa9z", 4 },       { "ab\xf0", 2 },       { "a\xc0\x80z", 1 },
        { "a\xed\xa0\x80", 1 }, { "\xf4\x90\x80\x80", 0 }, { "\xe2\x82\xac", 3 }, { std::string ("a\0b", 3), 1 },
    };
    for (const auto& c : cases)
    {
        const auto bytes = exactBytes (c.bytes);
        EXPECT_EQ (tesk::wellFormedUtf8Length (bytes.data(), bytes.size()), c.wellFormed) << c.bytes;
    }
}

TEST (SettingsFile, AHostileSettingsFileIsSetAsideAndAGoodOneKept)
{
    TempFolder t;
    const auto settings = t.dir.getChildFile ("TeskReverb.settings");
    const auto deep = juce::String::repeatedString ("<a>", 1000) + juce::String::repeatedString ("</a>", 1000);
    const juce::String good =
        R"(<?xml version="1.0"?><PROPERTIES><VALUE name="audioSetup" val="&lt;DEVICESETUP/&gt;"/></PROPERTIES>)";

    struct Case
    {
        const char* name;
        juce::String text;
        bool setAside;
    };
    // The audio set-up is a second XML document escaped inside an attribute. In the third case the
    // outer document is shallow and the thousand levels appear only once the entities are decoded,
    // so the guard has to check the inner text as well.
    const Case cases[] = {
        { "good", good, false },
        { "nested", "<PROPERTIES>" + deep + "</PROPERTIES>", true },
        { "nested audio set-up",
          "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + deep.replace ("<", "&lt;").replace (">", "&gt;")
              + "\"/></PROPERTIES>",
          true },
        { "document type", "<!DOCTYPE p SYSTEM \"/dev/zero\"><PROPERTIES/>", true },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (settings.replaceWithText (c.text));
        EXPECT_EQ (tesk::setAsideUnsafeSettingsFile (settings).isNotEmpty(), c.setAside) << c.name;
        EXPECT_EQ (settings.existsAsFile(), ! c.setAside) << c.name;
        EXPECT_EQ (t.dir.getChildFile ("TeskReverb.settings.bad").existsAsFile(), c.setAside) << c.name;
        // Cleared so that the file set aside in one case cannot satisfy the check of the next.
        t.dir.getChildFile ("TeskReverb.settings.bad").deleteFile();
    }

    // mkfifo() fails on a path that exists, so the name must be free before the pipe takes it.
    settings.deleteFile();
    EXPECT_EQ (tesk::setAsideUnsafeSettingsFile (settings), "") << "no file yet";
    ASSERT_EQ (::mkfifo (settings.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (tesk::setAsideUnsafeSettingsFile (settings).contains ("not a regular file"));
}
