/*
 * Keeps the preset list, the current entry and its name, and moves values between presets and the
 * host parameters. A scan, run at once by rescan() or on a worker started by startBackgroundScan()
 * and collected by takeBackgroundScan(), ends in takeScan(), which builds a new list and swaps it
 * in. Loading an entry takes a snapshot of the list, applies the entry's XML and then makes it
 * current. listLock covers the list pointer, currentLock the current entry and name.
 */
#include "plugin/Presets.h"

#include "plugin/PresetFileIO.h"
#include "plugin/XmlReading.h"

namespace tesk
{

namespace
{
juce::StringArray namesOf (const tesk::PresetList& list)
{
    juce::StringArray names;
    for (const auto& entry : list.entries())
        names.add (entry->name);
    return names;
}
} // namespace

// numFactory and factoryNames are computed from list, so list must stay declared before them in
// the class.
Presets::Presets (tesk::HostParameters& hostParameters)
    : parameters (hostParameters),
      list (tesk::PresetList::factoryList()),
      numFactory (list->factoryCount()),
      factoryNames (namesOf (*list))
{
    setCurrent (0, "Default");
}

Presets::~Presets() = default;

juce::File Presets::userFolder() { return tesk::userPresetFolder(); }

juce::Result Presets::createUserFolder() { return tesk::createUserPresetFolder(); }

std::shared_ptr<const tesk::PresetList> Presets::snapshot() const
{
    // Copying a shared_ptr while another thread assigns it is a data race, hence the lock; the
    // list it points to never changes and is read without one.
    const std::lock_guard<std::mutex> lock (listLock);
    return list;
}

void Presets::rescan()
{
    // Makes a background scan already under way stale: one started at generation 0 no longer
    // matches 1, and takeBackgroundScan() drops it.
    ++scanGeneration;
    const std::atomic<bool> never { false };
    takeScan (tesk::scanPresetFolder (userFolder(), limits, never));
}

void Presets::startBackgroundScan()
{
    if (background != nullptr && ! background->finished())
        return;
    background = std::make_unique<tesk::PresetScanWorker> (userFolder(), limits, scanGeneration);
}

bool Presets::takeBackgroundScan()
{
    if (background == nullptr || ! background->finished())
        return false;
    // Result and generation are read before reset() destroys the worker.
    auto scan = background->take();
    const bool current = background->generation == scanGeneration;
    background.reset();
    if (current)
        takeScan (std::move (scan));
    return current;
}

void Presets::takeScan (tesk::PresetScan scan)
{
    // Built before locking, so other threads wait only for the pointer swap.
    auto fresh = list->withUserFiles (scan, userFolder());
    const auto old = list;
    {
        const std::lock_guard<std::mutex> lock (listLock);
        list = fresh;
    }

    lastScan = std::move (scan);
    lastScan.files.clear();
    userListRead = true;

    // The current entry keeps pointing at its file, wherever the file now is in the list, unless
    // a host made another entry current meanwhile.
    const juce::ScopedLock lock (currentLock);
    // Factory indexes are the same in both lists and need no change. A user entry at 7 whose file
    // is now at 9 becomes 9; one whose file is gone becomes -1.
    if (old->isUser (currentEntry))
        currentEntry = fresh->indexOfFile (old->entries()[static_cast<size_t> (currentEntry)]->file);
}

int Presets::indexOf (const juce::String& presetName) const { return list->indexOf (presetName); }

void Presets::apply (const juce::XmlElement& preset, Telling telling)
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        // A parameter the preset gives no value for keeps its present one.
        if (const auto v = tesk::presetValue (preset, p))
        {
            if (telling == Telling::atOnce)
                parameters.setPlain (p, *v);
            else
                parameters.moveFromAudioThread (p, *v);
        }
    }
}

bool Presets::load (int index, Telling telling)
{
    // Keeps the entry alive while its file is parsed, even if a scan replaces the list.
    const auto held = snapshot();
    if (index < 0 || index >= static_cast<int> (held->entries().size()))
        return false;

    const auto& entry = *held->entries()[static_cast<size_t> (index)];
    std::unique_ptr<juce::XmlElement> fromFile;
    const juce::XmlElement* element = entry.xml.get();
    // User entries hold no XML, so their file is read at each load; a failure returns before any
    // parameter changes.
    if (element == nullptr)
    {
        fromFile = tesk::parseXmlFile (entry.file);
        element = fromFile.get();
    }
    if (element == nullptr)
        return false;

    apply (*element, telling);
    setCurrent (index, entry.name);
    return true;
}

std::unique_ptr<juce::XmlElement> Presets::createPresetElement (const juce::String& presetName) const
{
    return tesk::makePresetElement (presetName, [this] (Param p) { return parameters.plain (p); });
}

juce::Result Presets::saveFile (const juce::File& file, const juce::String& presetName) const
{
    return tesk::writePresetFile (*createPresetElement (presetName), file);
}

juce::Result Presets::saveUserPreset (const juce::String& presetName)
{
    juce::File target;
    if (auto named = tesk::userPresetFile (presetName, target); named.failed())
        return named;
    if (auto created = createUserFolder(); created.failed())
        return created;

    const auto trimmed = presetName.trim();
    if (auto written = saveFile (target, trimmed); written.failed())
        return written;

    // Must come before indexOfFile, as the saved file may be new to the list. If a bound left it
    // out, saved is -1 and only the shown name changes.
    rescan();
    const int saved = list->indexOfFile (target);
    setCurrent (saved >= 0 ? saved : currentIndex(), trimmed);
    return juce::Result::ok();
}

juce::Result Presets::loadFile (const juce::File& file)
{
    juce::String whyNot;
    const auto root = tesk::parseXmlFile (file, &whyNot);
    // This failure and the next return before apply(), so the parameters stay untouched.
    if (root == nullptr)
        return juce::Result::fail (file.getFullPathName() + ": " + whyNot);
    if (! tesk::isPresetElement (*root))
        return juce::Result::fail (file.getFullPathName() + " is not a preset");

    apply (*root);
    setCurrentName (root->hasAttribute ("name") ? root->getStringAttribute ("name")
                                                : file.getFileNameWithoutExtension());
    return juce::Result::ok();
}

int Presets::currentIndex() const
{
    const juce::ScopedLock lock (currentLock);
    return currentEntry;
}

juce::String Presets::currentName() const
{
    const juce::ScopedLock lock (currentLock);
    return shownName;
}

void Presets::setCurrent (int index, const juce::String& presetName)
{
    const juce::ScopedLock lock (currentLock);
    currentEntry = index;
    shownName = presetName;
}

void Presets::setCurrentName (const juce::String& presetName)
{
    const juce::ScopedLock lock (currentLock);
    shownName = presetName;
}

void Presets::showName (const juce::String& presetName)
{
    // Only the factory part is read: a host's thread may restore while the editor takes in a scan.
    if (const int index = factoryIndexOf (presetName); index >= 0)
        setCurrent (index, presetName);
    else
        setCurrentName (presetName);
}

} // namespace tesk
