#include "plugin/XmlReading.h"

#include "plugin/Utf8Text.h"

#include <cstring>
#include <limits>
#include <utility>

namespace
{
bool startsWith (const char* p, const char* prefix) { return std::strncmp (p, prefix, std::strlen (prefix)) == 0; }

/** Position just past the next occurrence of terminator, or null. */
const char* skipPast (const char* p, const char* terminator)
{
    const char* found = std::strstr (p, terminator);
    return found == nullptr ? nullptr : found + std::strlen (terminator);
}

/** Position of the '>' that ends the tag starting at p, skipping quoted attribute values; null if none. */
const char* endOfTag (const char* p)
{
    for (char quote = 0; *p != 0; ++p)
    {
        if (quote != 0)
        {
            if (*p == quote)
                quote = 0;
        }
        else if (*p == '"' || *p == '\'')
            quote = *p;
        else if (*p == '>')
            return p;
    }
    return nullptr;
}

/** True when the text declares no document type and its elements nest at most maxDepth deep.
    Works on the UTF-8 bytes: no byte of a multi-byte character equals an ASCII mark. */
bool hasSafeShape (const char* p, int maxDepth)
{
    int depth = 0;
    while (p != nullptr && *p != 0)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))
            p = skipPast (p + 4, "-->");
        else if (startsWith (p, "<![CDATA["))
            p = skipPast (p + 9, "]]>");
        else if (startsWith (p, "<?"))
            p = skipPast (p + 2, "?>");
        else if (p[1] == '!')
            return false; // a document type declaration, with its entity definitions
        else if (p[1] == '/')
        {
            // Stray closing tags never buy depth for the elements after them.
            depth = depth > 0 ? depth - 1 : 0;
            p = skipPast (p, ">");
        }
        else
        {
            const char* end = endOfTag (p);
            if (end == nullptr)
                return true; // unterminated: the parser refuses it without recursing further
            if (end[-1] != '/' && ++depth > maxDepth)
                return false;
            p = end + 1;
        }
    }
    return true;
}

/** Number of significant digits of the exponent of the decimal number at p
    (0 when it has none), and whether that exponent is negative. */
std::pair<size_t, bool> exponentOf (const char* p)
{
    auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    if (*p == '+' || *p == '-')
        ++p;

    bool digits = false;
    for (; isDigit (*p); ++p)
        digits = true;
    if (*p == '.')
        for (++p; isDigit (*p); ++p)
            digits = true;
    if (! digits || (*p != 'e' && *p != 'E'))
        return { 0, false };

    ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    while (*p == '0')
        ++p;
    size_t length = 0;
    while (isDigit (p[length]))
        ++length;
    return { length, negative };
}

/** True when no processing instruction follows the leading XML declaration:
    the framework's parser loops forever on one inside an element that text
    follows ("<a><?x?>t</a>"). Our documents carry none. */
bool hasNoLaterProcessingInstruction (const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    if (startsWith (p, "<?"))
        p = skipPast (p + 2, "?>");
    return p == nullptr || std::strstr (p, "<?") == nullptr;
}

/** True when no element repeats an attribute name. Such a text is not XML;
    the framework's element keeps both and its value tree the last. */
bool hasUniqueAttributes (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        for (int j = i + 1; j < element.getNumAttributes(); ++j)
            if (element.getAttributeName (i) == element.getAttributeName (j))
                return false;
    for (auto* child : element.getChildIterator())
        if (! hasUniqueAttributes (*child))
            return false;
    return true;
}

void explain (juce::String* whyNot, const char* reason)
{
    if (whyNot != nullptr)
        *whyNot = reason;
}
} // namespace

namespace tesk
{

std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t size, juce::String* whyNot)
{
    if (data == nullptr || size == 0 || size > static_cast<size_t> (std::numeric_limits<int>::max()))
    {
        explain (whyNot, size == 0 ? "empty" : "too large");
        return {};
    }
    // Neither the framework's string nor its parser may see a malformed byte: both skip
    // continuation bytes without looking and so run past the end of the text.
    const auto text = wellFormedUtf8Prefix (data, size);
    if (! hasSafeShape (text.toRawUTF8(), maxXmlDepth))
    {
        explain (whyNot, "a document type or nesting too deep");
        return {};
    }
    if (! hasNoLaterProcessingInstruction (text.toRawUTF8()))
    {
        explain (whyNot, "a processing instruction inside the document");
        return {};
    }
    auto root = juce::parseXML (text);
    if (root == nullptr)
        explain (whyNot, "no XML element");
    else if (! hasUniqueAttributes (*root))
    {
        explain (whyNot, "an attribute given twice");
        return {};
    }
    return root;
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String* whyNot)
{
    // The raw length: the framework's own count decodes, and stops early at some malformed bytes.
    return parseXmlBytes (text.toRawUTF8(), std::strlen (text.toRawUTF8()), whyNot);
}

double readNumber (const juce::String& text)
{
    // Beyond seven digits the exponent is far outside any double anyway.
    const auto* start = text.getCharPointer().findEndOfWhitespace().getAddress();
    if (const auto [digits, negative] = exponentOf (start); digits > 7)
    {
        const double magnitude = negative ? 0.0 : std::numeric_limits<double>::infinity();
        return *start == '-' ? -magnitude : magnitude;
    }
    return text.getDoubleValue();
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::String* whyNot)
{
    const auto read = readSmallFile (file, maxPresetFileBytes);
    if (! read.ok())
    {
        if (whyNot != nullptr)
            *whyNot = read.error;
        return {};
    }
    return parseXmlFileBytes (read.bytes, whyNot);
}

std::unique_ptr<juce::XmlElement> parseXmlFileBytes (const juce::MemoryBlock& bytes, juce::String* whyNot)
{
    // The framework decodes a byte order mark and reads a file that is not UTF-8 as
    // Windows-1252, as hand-edited presets may be; the text it gives is then checked.
    return parseXmlText (juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize())),
                         whyNot);
}

} // namespace tesk
