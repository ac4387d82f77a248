#pragma once

// Reading a small file that comes from outside the program (a preset, a saved
// state, a settings file): only a regular file, only up to a size limit, and
// never waiting on a pipe or a device that happens to carry the name.

#include <juce_core/juce_core.h>

namespace tesk
{

/** The bytes of a small outside file, or the reason it was not read. */
struct SmallFile
{
    juce::MemoryBlock bytes;
    juce::String error; ///< empty when bytes holds the whole file

    bool ok() const { return error.isEmpty(); }
};

/** Opens file for reading (links followed) when it is a regular file, never
    waiting on a pipe or a device: the descriptor (the caller closes it), or -1
    with error saying why in a few words ("no such file", "it is a folder",
    "not a regular file (a pipe, device or socket)", "permission denied"). */
int openRegularFile (const juce::File& file, juce::String& error);

/** openRegularFile for a path given as the bytes the system knows it by (any bytes, not only UTF-8). */
int openRegularFile (const char* path, juce::String& error);

/** Reads the whole of file (links followed) when it is a readable regular file
    of at most maxBytes; otherwise error says why in a few words (those of
    openRegularFile, "larger than 1048576 bytes", "read error"). */
SmallFile readSmallFile (const juce::File& file, juce::int64 maxBytes);

/** readSmallFile for a path given as the bytes the system knows it by. */
SmallFile readSmallFile (const char* path, juce::int64 maxBytes);

} // namespace tesk
