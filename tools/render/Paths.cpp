/*
 * Carries paths between the system's raw bytes and the framework's strings without losing bytes
 * that are not UTF-8. Text from the command line, getcwd and realpath comes in through
 * argumentText, and paths handed to realpath and stat go out through nativePath, which undoes that
 * mapping.
 */
#include "tools/render/Paths.h"

#include "plugin/Utf8Text.h"

#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace render
{

namespace
{
constexpr juce::juce_wchar escapedByte = 0xdc00; ///< plus the byte, 0x80 to 0xff
} // namespace

juce::String argumentText (const char* bytes)
{
    juce::String text;
    for (auto left = std::strlen (bytes); left > 0;)
    {
        // Each pass takes a well-formed run, possibly empty, and then one stray byte, so the loop
        // moves on even when the text starts with a bad byte.
        const auto wellFormed = tesk::wellFormedUtf8Length (bytes, left);
        text += juce::String::fromUTF8 (bytes, static_cast<int> (wellFormed));
        bytes += wellFormed;
        left -= wellFormed;
        if (left > 0)
        {
            // Byte 0xe9 becomes U+DCE9. Well-formed UTF-8 has no surrogates, so the mark cannot
            // clash with real text.
            text += juce::String::charToString (escapedByte + static_cast<unsigned char> (*bytes));
            ++bytes;
            --left;
        }
    }
    return text;
}

std::string nativeBytes (const juce::String& text)
{
    std::string bytes;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= escapedByte + 0x80 && c <= escapedByte + 0xff)
            bytes += static_cast<char> (c - escapedByte);
        else
        {
            char utf8[8] {};
            juce::CharPointer_UTF8 (utf8).write (c);
            bytes += utf8;
        }
    }
    return bytes;
}

std::string nativePath (const juce::File& file) { return nativeBytes (file.getFullPathName()); }

juce::File fileFor (const juce::String& path)
{
    // The working folder by its bytes: the framework's own reads it as UTF-8 only.
    char folder[PATH_MAX + 1] {};
    const auto here = ::getcwd (folder, sizeof (folder)) != nullptr ? juce::File (argumentText (folder))
                                                                    : juce::File::getCurrentWorkingDirectory();
    // An absolute path replaces the folder, so both kinds of path work.
    return here.getChildFile (path);
}

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

juce::String canonicalPath (const juce::File& f)
{
    char buffer[PATH_MAX + 1] {};
    if (::realpath (nativePath (f).c_str(), buffer) != nullptr)
        return argumentText (buffer);
    // Not there yet: the canonical folder plus the name.
    if (::realpath (nativePath (f.getParentDirectory()).c_str(), buffer) != nullptr)
        return juce::File (argumentText (buffer)).getChildFile (f.getFileName()).getFullPathName();
    return f.getFullPathName();
}

bool sameInode (const juce::File& a, const juce::File& b)
{
    struct stat sa
    {
    }, sb {};
    // Inode numbers are unique only within one device, so both must match. A file that cannot be
    // examined equals nothing.
    return ::stat (nativePath (a).c_str(), &sa) == 0 && ::stat (nativePath (b).c_str(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace render
