#pragma once

// The preset library: the factory presets embedded in the program, followed
// by the user's preset files, loading any of them into the parameters, and
// reading and writing preset files.
//
// Threads: the list, and everything that reads or writes files or sets
// parameters (rescan, load, apply, loadFile, saveUserPreset), belongs to the
// message thread (in a command-line tool, its one thread). The current entry
// and its name are kept under a lock of their own and only ever copied out: a
// host saves and restores the state, and asks for the program name, on a
// thread of its own while the editor's timer reads the name. The audio thread
// never touches the library.

#include "plugin/HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class Presets
{
public:
    /** One preset of the combined list. */
    struct Entry
    {
        juce::String category;
        juce::String name;
        bool factory = false;
        juce::File file;
        std::unique_ptr<juce::XmlElement> xml;
    };

    using List = std::vector<std::unique_ptr<Entry>>;

    /** The extension of preset files. */
    static constexpr const char* fileExtension = ".teskpreset";

    /** Reads the factory document, then scans the user folder. */
    explicit Presets (tesk::HostParameters& parameters);

    /** Rebuilds the user part of the list from the user preset folder. */
    void rescan();

    /** The user preset folder, created if needed. */
    static juce::File userFolder();

    /** The factory entries, then the user files. */
    const List& entries() const { return list; }

    /** Number of factory entries at the start of the list. */
    int factoryCount() const { return numFactory; }

    /** Index of the first entry called exactly name, or -1. */
    int indexOf (const juce::String& name) const;

    /** Sets the parameters from a preset element. */
    void apply (const juce::XmlElement& preset);

    /** Loads entry index and makes it current; false when nothing was loaded. */
    bool load (int index);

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
    void readFactoryDocument();

    List list;
    int numFactory = 0;

    juce::CriticalSection currentLock;
    int currentEntry = 0;
    juce::String shownName { "Default" };

    JUCE_DECLARE_NON_COPYABLE (Presets)
};
