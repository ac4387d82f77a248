/*
 * Checks that a text is one JSON value and on the way copies out the string held under a chosen
 * key of the outermost object. It is a recursive descent: value picks a reader from the first
 * character, and objects and arrays share enter, nextOrClose and leave, which count the remaining
 * depth. Each reader leaves p just past what it accepted, and the first false ends the whole scan,
 * so nothing is restored on failure.
 */
#include "plugin/JsonScan.h"

#include <cstring>
#include <string>

namespace
{
/** A validating JSON reader over raw bytes whose recursion stops at maxDepth. */
class Scanner
{
public:
    Scanner (const char* text, int maxDepth) : p (text), end (text + std::strlen (text)), depthLeft (maxDepth) {}

    /** True when the text is one JSON value; found holds the top-level key's last string value. */
    bool document (const char* key, std::string& found)
    {
        skipSpace();
        const bool ok = p < end && *p == '{' ? object (key, &found) : value();
        skipSpace();
        // Text left over after the value, as in {} x, makes the whole document invalid.
        return ok && p == end;
    }

private:
    bool value()
    {
        if (p >= end)
            return false;
        switch (*p)
        {
            // Nested objects get no key, so the same name deeper down is ignored.
            case '{': return object (nullptr, nullptr);
            case '[': return array();
            case '"': return string (nullptr);
            case 't': return literal ("true");
            case 'f': return literal ("false");
            case 'n': return literal ("null");
            default: return number();
        }
    }

    bool object (const char* key, std::string* found)
    {
        bool empty = false;
        if (! enter ('}', empty))
            return false;
        for (bool more = ! empty; more;)
        {
            std::string name;
            skipSpace();
            if (p >= end || *p != '"' || ! string (&name))
                return false;
            skipSpace();
            if (p >= end || *p++ != ':')
                return false;
            skipSpace();
            // Names are compared as written, so a key spelled with escapes does not match its
            // plain form.
            const bool wanted = key != nullptr && name == key;
            if (wanted)
                found->clear();
            const bool ok = wanted && p < end && *p == '"' ? string (found) : value();
            if (! ok || ! nextOrClose ('}', more))
                return false;
        }
        return true;
    }

    bool array()
    {
        bool empty = false;
        if (! enter (']', empty))
            return false;
        for (bool more = ! empty; more;)
        {
            skipSpace();
            // After a comma another value is required, so [1,] fails here: the closing bracket
            // reaches number, which finds no digits.
            if (! value() || ! nextOrClose (']', more))
                return false;
        }
        return true;
    }

    /** Steps into an object or array one level deeper, if allowed; empty when it closes at once. */
    bool enter (char close, bool& empty)
    {
        // With maxDepth 1, {"a":[]} fails: the object takes the last level and the array brings
        // the count to -1.
        if (--depthLeft < 0)
            return false;
        ++p;
        skipSpace();
        empty = p < end && *p == close;
        return ! empty || leave();
    }

    /** After a member or element: a ',' (more follow) or the closing mark (none do). */
    bool nextOrClose (char close, bool& more)
    {
        skipSpace();
        more = p < end && *p == ',';
        if (more)
        {
            ++p;
            return true;
        }
        return p < end && *p == close && leave();
    }

    // Steps over the closing mark and gives back the level enter took, so the limit is on nesting
    // and not on the number of containers.
    bool leave()
    {
        ++p;
        ++depthLeft;
        return true;
    }

    // Expects p on the opening quote; out receives the raw bytes between the quotes, escapes
    // undecoded.
    bool string (std::string* out)
    {
        const char* start = ++p;
        while (p < end && *p != '"')
        {
            // Without the unsigned cast, UTF-8 bytes above 0x7F could be negative and be refused
            // as control characters.
            const auto c = static_cast<unsigned char> (*p);
            if (c < 0x20)
                return false;
            if (c == '\\' && ! escape())
                return false;
            // For a backslash, escape has already moved p past the whole sequence.
            if (c != '\\')
                ++p;
        }
        if (p >= end)
            return false;
        if (out != nullptr)
            out->assign (start, p);
        ++p;
        return true;
    }

    bool escape()
    {
        ++p;
        if (p >= end)
            return false;
        // strchr also finds the terminating zero of its list, hence the second test.
        if (std::strchr ("\"\\/bfnrt", *p) != nullptr && *p != 0)
        {
            ++p;
            return true;
        }
        // Five characters are needed: the u and four hex digits. Surrogate pairs are not checked
        // for a partner.
        if (*p != 'u' || end - p < 5)
            return false;
        for (int i = 1; i <= 4; ++i)
            if (! isHex (p[i]))
                return false;
        p += 5;
        return true;
    }

    bool number()
    {
        if (p < end && *p == '-')
            ++p;
        // A leading zero stands alone: 012 is read as 0, and the caller then refuses the 12 as
        // neither a comma nor an end.
        if (p < end && *p == '0')
            ++p;
        else if (! digits())
            return false;
        if (p < end && *p == '.' && (++p, ! digits()))
            return false;
        if (p < end && (*p == 'e' || *p == 'E'))
        {
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            if (! digits())
                return false;
        }
        return true;
    }

    bool digits()
    {
        const char* start = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        return p > start;
    }

    bool literal (const char* word)
    {
        const auto n = std::strlen (word);
        if (static_cast<size_t> (end - p) < n || std::strncmp (p, word, n) != 0)
            return false;
        p += n;
        return true;
    }

    void skipSpace()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    static bool isHex (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    const char* p;
    const char* const end;
    int depthLeft;
};
} // namespace

namespace tesk
{

std::optional<juce::String> topLevelString (const juce::String& json, const char* key, int maxDepth)
{
    std::string found;
    Scanner scanner (json.toRawUTF8(), maxDepth);
    if (! scanner.document (key, found))
        return std::nullopt;
    return juce::String::fromUTF8 (found.data(), static_cast<int> (found.size()));
}

} // namespace tesk
