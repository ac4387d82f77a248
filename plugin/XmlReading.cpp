#include "plugin/XmlReading.h"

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

/** Length in bytes of the well-formed UTF-8 at the start of p: up to the end,
    or to the first sequence that is incomplete, overlong or out of range. The
    framework's parser skips continuation bytes without looking (and so runs
    past the end of a text that ends in a lead byte), and it reads an overlong
    sequence differently from the way its writer writes it back. */
size_t wellFormedUtf8Length (const unsigned char* p, size_t size)
{
    const auto* start = p;
    const auto* end = p + size;
    while (p < end && *p != 0)
    {
        const unsigned char c = *p;
        int extra = 0;
        unsigned char low = 0x80, high = 0xbf; // allowed range of the first continuation byte
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
        {
            extra = 2;
            low = c == 0xe0 ? 0xa0 : 0x80;
            high = c == 0xed ? 0x9f : 0xbf;
        }
        else if (c >= 0xf0 && c <= 0xf4)
        {
            extra = 3;
            low = c == 0xf0 ? 0x90 : 0x80;
            high = c == 0xf4 ? 0x8f : 0xbf;
        }
        else
            break;

        bool complete = end - p > extra;
        for (int k = 1; k <= extra && complete; ++k)
        {
            const unsigned char next = p[k];
            complete = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xbf);
        }
        if (! complete)
            break;
        p += 1 + extra;
    }
    return static_cast<size_t> (p - start);
}

/** The text up to its first byte that is not well-formed UTF-8: neither the
    framework's string nor its parser ever sees such a byte. Measured on the
    raw bytes, as the framework's own length stops early at some malformed
    sequences and would let the rest through. */
juce::String wellFormedPrefix (const void* data, size_t size)
{
    const auto* raw = static_cast<const char*> (data);
    const auto length = wellFormedUtf8Length (reinterpret_cast<const unsigned char*> (raw), size);
    return length == 0 ? juce::String() : juce::String::fromUTF8 (raw, static_cast<int> (length));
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
    const auto text = wellFormedPrefix (data, size);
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
    return parseXmlBytes (text.toRawUTF8(), text.getNumBytesAsUTF8(), whyNot);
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

std::unique_ptr<juce::XmlElement> parseXmlFileBytes (const juce::MemoryBlock& block, juce::String* whyNot)
{
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    const auto size = block.getSize();
    const bool utf16 = size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
    if (utf16) // decoded by the framework into well-formed text first
        return parseXmlText (juce::String::createStringFromData (bytes, static_cast<int> (size)), whyNot);
    const size_t bom = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
    return parseXmlBytes (bytes + bom, size - bom, whyNot);
}

} // namespace tesk
