#pragma once

// The preset library: the factory presets embedded in the program, followed
// by the user's preset files, loading any of them into the parameters, and
// reading and writing preset files.
//
// The factory entries are there from the start. The user's folder is neither
// created nor read when the library is made (every host's plug-in scan makes
// one): it is created when a preset is saved into it, and read, within the
// bounds of tesk::PresetScanLimits, when the editor first needs the list (on a
// worker of the library's own) or when rescan() asks for it at once.
//
// Threads: scans, saves and loading files belong to the message thread (in a
// command-line tool, its one thread). The list is an unchanging value that a
// scan replaces as a whole, under a lock of its own: a host's thread asks for
// program names and loads factory presets from the list it copied out, while
// the message thread takes in a scan. The current entry and its name are kept
// under another lock and only ever copied out: a host saves and restores the
// state, and asks for the program name, on a thread of its own while the
// editor's timer reads the name. The audio thread never touches the library.

#include "plugin/HostParameters.h"
#include "plugin/PresetFolderScan.h"
#include "plugin/PresetList.h"
#include "plugin/PresetScanWorker.h"
#include "plugin/UserPresetFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <mutex>
#include <vector>

namespace tesk
{

class Presets
{
public:
    using Entry = tesk::PresetEntry;
    using List = tesk::PresetList::Entries;

    /** The extension of preset files. */
    static constexpr const char* fileExtension = tesk::presetFileExtension;

    /** Reads the factory document; the user folder stays untouched. */
    explicit Presets (tesk::HostParameters& parameters);

    /** Stops a background scan still running. */
    ~Presets();

    /** Rebuilds the user part of the list from the user preset folder now, on the calling thread. */
    void rescan();

    /** Starts reading the user folder on a worker unless a scan is running; a finished scan that
        was not taken in is dropped for the fresh one. */
    void startBackgroundScan();

    /** Takes a finished background scan into the list (the current entry follows its file);
        true when the list changed. A scan older than the last rescan() is dropped. */
    bool takeBackgroundScan();

    /** True once the user part of the list has been read at least once. */
    bool hasUserList() const { return userListRead; }

    /** The bounds the last scan reached, one line each for the menu; empty when it read everything. */
    juce::StringArray scanNotes() const { return tesk::boundNotes (lastScan); }

    /** The bounds of the scans to come (the defaults unless a test asks for smaller ones). */
    void setScanLimits (const tesk::PresetScanLimits& newLimits) { limits = newLimits; }

    /** The user preset folder; it may not exist. */
    static juce::File userFolder();

    /** Creates the user preset folder if needed; fails, naming it, when it cannot be made. */
    static juce::Result createUserFolder();

    /** The factory entries, then the user files. Message thread: valid until the list is next rebuilt. */
    const List& entries() const { return list->entries(); }

    /** The list as it is now, to read on any thread but the audio thread while scans replace it. */
    std::shared_ptr<const tesk::PresetList> snapshot() const;

    /** Number of factory entries at the start of the list. Any thread but the audio thread. */
    int factoryCount() const { return numFactory; }

    /** The name of factory entry index, or an empty string. Any thread but the audio thread. */
    juce::String factoryName (int index) const { return factoryNames[index]; }

    /** Index of the first entry called exactly name, or -1. */
    int indexOf (const juce::String& name) const;

    /** Index of the factory entry called exactly name, or -1. Any thread but the audio thread. */
    int factoryIndexOf (const juce::String& name) const { return factoryNames.indexOf (name); }

    /** How a load tells the parameters' listeners, the host among them. */
    enum class Telling
    {
        atOnce, ///< on the message thread, as it sets each parameter
        atNextNotify ///< off the message thread: at the parameters' next notifyMoved, on the message thread
    };

    /** Sets the parameters from a preset element. */
    void apply (const juce::XmlElement& preset, Telling telling = Telling::atOnce);

    /** Loads entry index and makes it current; false when nothing was loaded. */
    bool load (int index, Telling telling = Telling::atOnce);

    /** The preset element for the current parameter values, called name. */
    std::unique_ptr<juce::XmlElement> createPresetElement (const juce::String& name) const;

    /** Writes the current settings to file as a preset called name; fails, naming the file, when it
        cannot be written. */
    juce::Result saveFile (const juce::File& file, const juce::String& name) const;

    /** Writes the current settings as the user preset called name (trimmed), rescans and makes it
        current. Fails, with nothing changed, for a name that gives no legal file name or a failed write. */
    juce::Result saveUserPreset (const juce::String& name);

    /** Sets the parameters from a preset file anywhere and shows its name (its "name" attribute, else
        the file name); the list and the current entry stay. Fails, with nothing changed, when the file
        is missing or not XML. */
    juce::Result loadFile (const juce::File& file);

    /** The entry last loaded, or the one a host or the editor made current. Any thread but the audio thread. */
    int currentIndex() const;

    /** The name shown for the current settings. Any thread but the audio thread. */
    juce::String currentName() const;

    /** Makes entry index current under name, without loading it. */
    void setCurrent (int index, const juce::String& name);

    /** Shows name for the current settings; the current entry stays. */
    void setCurrentName (const juce::String& name);

    /** Shows name for the current settings, as a restored state or a host's preset names them: a
        factory preset's name makes that preset the current entry, so that stepping goes on from it. */
    void showName (const juce::String& name);

    tesk::HostParameters& parameters;

private:
    /** Replaces the user part of the list with the files of scan. */
    void takeScan (tesk::PresetScan scan);

    std::shared_ptr<const tesk::PresetList> list; ///< replaced only on the message thread, under listLock
    mutable std::mutex listLock;
    const int numFactory;
    const juce::StringArray factoryNames;

    tesk::PresetScanLimits limits;
    tesk::PresetScan lastScan;
    bool userListRead = false;
    int scanGeneration = 0;
    std::unique_ptr<tesk::PresetScanWorker> background;

    juce::CriticalSection currentLock;
    int currentEntry = 0;
    juce::String shownName { "Default" };

    JUCE_DECLARE_NON_COPYABLE (Presets)
};

} // namespace tesk
