#pragma once

// The combined preset list as one value that never changes once made: the
// factory presets embedded in the program, then the user's preset files. A new
// scan makes a new list; whoever holds the old one keeps reading it, so a
// host's thread can read names and load entries while the editor takes in a scan.

#include "plugin/PresetFolderScan.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace tesk
{

/** One preset of the combined list. */
struct PresetEntry
{
    juce::String category;
    juce::String name;
    bool factory = false;
    juce::File file;
    std::shared_ptr<const juce::XmlElement> xml; ///< a factory preset's values; user entries read their file
};

class PresetList
{
public:
    using Entries = std::vector<std::unique_ptr<PresetEntry>>;

    /** The factory presets of the embedded document, and no user entries. */
    static std::shared_ptr<const PresetList> factoryList();

    /** This list's factory part followed by the files of scan, named after the folders below userFolder. */
    std::shared_ptr<const PresetList> withUserFiles (const PresetScan& scan, const juce::File& userFolder) const;

    /** The factory entries, then the user files. */
    const Entries& entries() const { return list; }

    /** Number of factory entries at the start of the list. */
    int factoryCount() const { return numFactory; }

    /** Index of the first entry called exactly name, or -1. */
    int indexOf (const juce::String& name) const;

    /** Index of the user entry read from file, or -1. */
    int indexOfFile (const juce::File& file) const;

    /** True when index is an entry of the user part. */
    bool isUser (int index) const { return index >= numFactory && index < static_cast<int> (list.size()); }

private:
    Entries list;
    int numFactory = 0;
};

} // namespace tesk
