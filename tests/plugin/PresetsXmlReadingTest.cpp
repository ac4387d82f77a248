/*
 * Checks parseXmlText, which returns null for a document it refuses, and readNumber, which turns
 * the start of a text into a double. The refusals are paired with similar documents that must
 * still parse, so a check that became too strict fails here as well.
 */
#include "plugin/XmlReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Each level carries a quoted "/>", which a scan that overlooked quotes would take for the end of
// an empty element, losing count of the depth. nested (2) gives two opening tags followed by two
// closing ones.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a x=\"/>\">", depth) + juce::String::repeatedString ("</a>", depth);
}
} // namespace

TEST (XmlReading, NestingDepthLimit)
{
    EXPECT_NE (tesk::parseXmlText (nested (tesk::maxXmlDepth)), nullptr);
    EXPECT_EQ (tesk::parseXmlText (nested (tesk::maxXmlDepth + 1)), nullptr);

    // Marks inside comments, character data and quoted values do not count as elements.
    const auto quoted = "<r><!-- " + juce::String::repeatedString ("<a>", 100) + " --><![CDATA["
                        + juce::String::repeatedString ("<b>", 100) + "]]><c v=\""
                        + juce::String::repeatedString ("&lt;", 5) + "\" w='<d>'/><e/></r>";
    auto root = tesk::parseXmlText (quoted);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "r");

    // Stray closing tags do not make room for deeper nesting.
    EXPECT_EQ (tesk::parseXmlText ("<r>" + juce::String::repeatedString ("</x>", 1000) + nested (100) + "</r>"),
               nullptr);

    // Siblings are not depth.
    EXPECT_NE (tesk::parseXmlText ("<r>" + juce::String::repeatedString ("<a></a><b/>", 5000) + "</r>"), nullptr);
}

TEST (XmlReading, DocumentTypeIsRefused)
{
    EXPECT_EQ (tesk::parseXmlText ("<!DOCTYPE r [<!ENTITY e \"1\">]><r v=\"&e;\"/>"), nullptr);
    EXPECT_EQ (tesk::parseXmlText ("<?xml version=\"1.0\"?>\n<!doctype r SYSTEM \"/dev/zero\"><r/>"), nullptr);
    EXPECT_NE (tesk::parseXmlText ("<?xml version=\"1.0\"?>\n<!-- note --><r v=\"&amp;&#65;\"/>"), nullptr);
}

TEST (XmlReading, NumbersAsTheFrameworkReadsThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* text;
        double value;
    };
    // Reading stops at the first character that does not fit, so "  -3e2x" gives -300, and text
    // that starts no number gives 0. Exponents too long for an int must still end at infinity or
    // 0.
    const Case cases[] = {
        { "2.5", 2.5 },
        { "  -3e2x", -300 },
        { "abc", 0 },
        { "", 0 },
        { "+.5", 0.5 },
        { "7.", 7 },
        { "e99999999999", 0 },
        { "1e0000000000005", 1e5 },
        { "-inf", -inf },
        { "INF", inf },
        { "1e400", inf },
        { "1e-400", 0 },
        { "1e99999999999", inf },
        { "-1.5E+99999999999", -inf },
        { "1e-99999999999", 0 },
        { "\t64", 64 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tesk::readNumber (c.text), c.value) << c.text;
    // NaN is unequal to itself, so the EXPECT_EQ of the table could not check it.
    EXPECT_TRUE (std::isnan (tesk::readNumber ("nan")));
}
