#pragma once

// Shared by the preset and state tests: a real processor, plain parameter
// access by table index, and the user preset folder of the temporary home,
// emptied before and after each test that writes into it.

#include "plugin/PluginProcessor.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace presets_test
{

inline float plain (TeskReverbProcessor& proc, tesk::Param p) { return proc.hostParameters.hostValue (p).load(); }

inline void setPlain (TeskReverbProcessor& proc, tesk::Param p, float v)
{
    auto* parameter = (&proc.hostParameters.parameter (p));
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
}

/** Every parameter is finite and inside the range of its host parameter. */
inline void expectAllInRange (TeskReverbProcessor& proc)
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<tesk::Param> (i);
        const auto& range = (&proc.hostParameters.parameter (p))->getNormalisableRange();
        const float v = plain (proc, p);
        ASSERT_TRUE (std::isfinite (v)) << tesk::paramInfo (p).id;
        ASSERT_GE (v, range.start) << tesk::paramInfo (p).id;
        ASSERT_LE (v, range.end) << tesk::paramInfo (p).id;
    }
}

/** One random damage to bytes: a cut, flipped bits, a replaced byte, an
    inserted XML mark or a removed span. Fixed seeds give repeatable runs. */
inline void damage (std::string& bytes, std::mt19937& rng)
{
    auto pick = [&rng] (size_t n) {
        return n == 0 ? size_t { 0 } : std::uniform_int_distribution<size_t> (0, n - 1) (rng);
    };
    static const char marks[] = "<>/\"'=&;!?-[]x9.e \0";
    switch (pick (5))
    {
        case 0: bytes.resize (pick (bytes.size() + 1)); break;
        case 1:
            if (! bytes.empty())
                bytes[pick (bytes.size())] ^= static_cast<char> (1 << pick (8));
            break;
        case 2:
            if (! bytes.empty())
                bytes[pick (bytes.size())] = static_cast<char> (pick (256));
            break;
        case 3: bytes.insert (pick (bytes.size() + 1), 1, marks[pick (sizeof (marks) - 1)]); break;
        default:
        {
            const auto at = pick (bytes.size() + 1);
            bytes.erase (at, pick (bytes.size() - at + 1));
            break;
        }
    }
}

/** Fixture whose user preset folder starts and ends empty. */
class UserFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static juce::File folder() { return tesk::Presets::userFolder(); }

    /** Writes text to a file below the user folder (sub-folders created). */
    static juce::File write (const juce::String& relativePath, const juce::String& text)
    {
        auto file = folder().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

private:
    static void clear()
    {
        // Not deleteRecursively (true): the tests leave link loops behind.
        for (const auto& child :
             folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            child.deleteRecursively (false);
    }
};

} // namespace presets_test
