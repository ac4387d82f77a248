#include "plugin/XmlReading.h"

#include <cstring>
#include <limits>
#include <utility>
#include <sys/stat.h>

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

bool isSmallRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
           && S_ISREG (info.st_mode)
           && info.st_size <= tesk::maxPresetFileBytes;
}
} // namespace

namespace tesk
{

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (! hasSafeShape (text.toRawUTF8(), maxXmlDepth))
        return {};
    return juce::parseXML (text);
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

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
{
    // Only regular files: a device or a pipe named like a preset would never end.
    if (! isSmallRegularFile (file))
        return {};

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, maxPresetFileBytes);
    return parseXmlText (juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize())));
}

} // namespace tesk
