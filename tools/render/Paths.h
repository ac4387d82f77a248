#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace render
{

/** The text of a command-line argument, whose bytes may be anything: well-formed
    UTF-8 as it stands, and every other byte as one of U+DC80..U+DCFF (as
    Python's "surrogateescape" does), so that the framework's strings, which
    read past the end of malformed UTF-8, only see well-formed text and
    nativeBytes gives the bytes back unchanged. */
juce::String argumentText (const char* bytes);

/** The bytes text stands for: its UTF-8, with the bytes argumentText kept restored. */
std::string nativeBytes (const juce::String& text);

/** The name the system knows file by: nativeBytes of its full path. */
std::string nativePath (const juce::File& file);

/** The file a command-line path names, relative to the working folder. */
juce::File fileFor (const juce::String& path);

/** The path of f with links and "." and ".." resolved; for a file not there yet, its folder's
    resolved path and its name. */
juce::String canonicalPath (const juce::File& f);

/** True when a and b both exist and are the same file (one inode, as hard links are). */
bool sameInode (const juce::File& a, const juce::File& b);

/** text in double quotes, for messages. */
juce::String quoted (const juce::String& text);

} // namespace render
