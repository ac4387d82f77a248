#pragma once

// Finding the preset files below the user's preset folder, within bounds: the
// folder may hold links to other disks (users keep their presets there), to
// the whole file system or back into itself, so a scan follows links but
// reads a bounded number of folder entries, folders down to a bounded depth
// and stops at a bounded number of presets. It reads only, never creates.

#include <juce_core/juce_core.h>

#include <atomic>

namespace tesk
{

/** The bounds of one scan. */
struct PresetScanLimits
{
    int maxPresets = 1000; ///< preset files listed
    int maxEntries = 10000; ///< folder entries read, of any kind, in all folders together
    int maxDepth = 8; ///< levels of sub-folders below the preset folder
};

/** What a scan found, and which bounds it reached. */
struct PresetScan
{
    juce::Array<juce::File> files; ///< in natural order of their paths
    bool tooManyPresets = false; ///< more preset files than maxPresets
    bool tooManyEntries = false; ///< stopped after maxEntries folder entries
    bool tooDeep = false; ///< left out folders below maxDepth
    PresetScanLimits limits; ///< the bounds it was made with
};

/** The preset files in root and its sub-folders, links followed, each folder
    read once (by its resolved path) so that a link loop ends. Folders are read
    level by level, real folders before links, so a folder reached along two
    roads is listed under the shallower one. Stops early, with what it found so
    far, when cancelled turns true. A missing root gives an empty scan. */
PresetScan scanPresetFolder (const juce::File& root, const PresetScanLimits& limits,
                             const std::atomic<bool>& cancelled);

/** One line per bound the scan reached, as the preset menu shows it; none for a complete scan. */
juce::StringArray boundNotes (const PresetScan& scan);

} // namespace tesk
