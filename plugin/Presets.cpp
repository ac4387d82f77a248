#include "plugin/Presets.h"

#include "BinaryData.h"
#include "engine/Params.h"
#include "plugin/XmlReading.h"

#include <cmath>
#include <limits>
#include <optional>
#include <thread>

using tesk::Param;

namespace
{
const juce::String presetTag { "Preset" };
const juce::String presetExtension { Presets::fileExtension };

/** The plain value of p that a preset element asks for, or nothing to leave p alone. */
std::optional<double> presetValue (const juce::XmlElement& preset, Param p)
{
    const auto& info = tesk::paramInfo (p);
    double v = preset.hasAttribute (info.id) ? tesk::readNumber (preset.getStringAttribute (info.id))
                                             : std::numeric_limits<double>::quiet_NaN();

    // A missing attribute, or a number that is not finite, resets p to its
    // default, except that the mix settings are left as they are.
    if (! std::isfinite (v))
    {
        if (info.mix)
            return std::nullopt;
        v = info.def;
    }
    return v;
}
} // namespace

/** One scan of the user folder on a worker thread of its own; destroying it cancels and joins the worker. */
struct Presets::BackgroundScan
{
    BackgroundScan (const juce::File& folder, const tesk::PresetScanLimits& scanLimits, int startGeneration)
        : generation (startGeneration), worker ([this, folder, scanLimits] {
              result = tesk::scanPresetFolder (folder, scanLimits, cancelled);
              finished.store (true, std::memory_order_release);
          })
    {
    }

    ~BackgroundScan()
    {
        cancelled.store (true, std::memory_order_relaxed);
        worker.join();
    }

    const int generation;
    std::atomic<bool> cancelled { false };
    std::atomic<bool> finished { false };
    tesk::PresetScan result; ///< the worker's until finished is set, then the message thread's
    std::thread worker; ///< last, so that it starts when everything it uses is there

    JUCE_DECLARE_NON_COPYABLE (BackgroundScan)
};

Presets::Presets (tesk::HostParameters& hostParameters) : parameters (hostParameters) { readFactoryDocument(); }

Presets::~Presets() = default;

void Presets::readFactoryDocument()
{
    const auto text = juce::String::fromUTF8 (BinaryData::Presets_xml, BinaryData::Presets_xmlSize);
    if (auto root = tesk::parseXmlText (text))
        for (auto* element : root->getChildIterator())
            if (element->getTagName().equalsIgnoreCase (presetTag))
            {
                auto entry = std::make_unique<Entry>();
                entry->category = element->getStringAttribute ("category");
                entry->name = element->getStringAttribute ("name");
                entry->factory = true;
                entry->xml = std::make_unique<juce::XmlElement> (*element);
                list.push_back (std::move (entry));
            }

    numFactory = static_cast<int> (list.size());
    for (const auto& entry : list)
        factoryNames.add (entry->name);
    setCurrent (0, "Default");
}

juce::File Presets::userFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Tesk/TeskReverb/Presets");
}

juce::Result Presets::createUserFolder()
{
    const auto folder = userFolder();
    if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
        return juce::Result::fail ("cannot create the preset folder " + folder.getFullPathName());
    return juce::Result::ok();
}

void Presets::rescan()
{
    ++scanGeneration;
    const std::atomic<bool> never { false };
    takeScan (tesk::scanPresetFolder (userFolder(), limits, never));
}

void Presets::startBackgroundScan()
{
    if (background != nullptr && ! background->finished.load (std::memory_order_acquire))
        return;
    background = std::make_unique<BackgroundScan> (userFolder(), limits, scanGeneration);
}

bool Presets::takeBackgroundScan()
{
    if (background == nullptr || ! background->finished.load (std::memory_order_acquire))
        return false;
    auto scan = std::move (background->result);
    const bool current = background->generation == scanGeneration;
    background.reset();
    if (current)
        takeScan (std::move (scan));
    return current;
}

void Presets::takeScan (tesk::PresetScan scan)
{
    const int current = currentIndex();
    const bool currentIsUser = current >= numFactory && current < static_cast<int> (list.size());
    const auto currentFile = currentIsUser ? list[static_cast<size_t> (current)]->file : juce::File();

    list.resize (static_cast<size_t> (numFactory));
    const auto folder = userFolder();
    for (const auto& file : scan.files)
    {
        auto entry = std::make_unique<Entry>();
        entry->name = file.getFileNameWithoutExtension();
        const auto parent = file.getParentDirectory();
        if (! parent.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
            entry->category = parent.getFileName();
        entry->file = file;
        list.push_back (std::move (entry));
    }

    lastScan = std::move (scan);
    lastScan.files.clear();
    userListRead = true;

    // The current entry keeps pointing at its file, wherever the file now is in the list.
    if (currentIsUser)
    {
        const juce::ScopedLock lock (currentLock);
        currentEntry = -1;
        for (int i = numFactory; i < static_cast<int> (list.size()); ++i)
            if (list[static_cast<size_t> (i)]->file == currentFile)
                currentEntry = i;
    }
}

int Presets::indexOf (const juce::String& presetName) const
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->name == presetName)
            return static_cast<int> (i);
    return -1;
}

void Presets::apply (const juce::XmlElement& preset, Telling telling)
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        if (const auto v = presetValue (preset, p))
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
    if (index < 0 || index >= static_cast<int> (list.size()))
        return false;

    const auto& entry = *list[static_cast<size_t> (index)];
    std::unique_ptr<juce::XmlElement> fromFile;
    const juce::XmlElement* element = entry.xml.get();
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
    auto preset = std::make_unique<juce::XmlElement> (presetTag);
    preset->setAttribute ("name", presetName);
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        preset->setAttribute (tesk::paramInfo (p).id, parameters.plain (p));
    }
    return preset;
}

juce::Result Presets::saveFile (const juce::File& file, const juce::String& presetName) const
{
    if (! createPresetElement (presetName)->writeTo (file))
        return juce::Result::fail ("cannot write " + file.getFullPathName());
    return juce::Result::ok();
}

juce::Result Presets::saveUserPreset (const juce::String& presetName)
{
    const auto trimmed = presetName.trim();
    const auto fileName = juce::File::createLegalFileName (trimmed);
    if (fileName.isEmpty())
        return juce::Result::fail ("no file name can be made of \"" + trimmed + "\"");

    const auto folder = userFolder();
    const auto target = folder.getChildFile (fileName + presetExtension);
    if (target.getParentDirectory() != folder) // the legal name has no separators, but never write elsewhere
        return juce::Result::fail (target.getFullPathName() + " is outside the user preset folder");
    if (auto created = createUserFolder(); created.failed())
        return created;

    if (auto written = saveFile (target, trimmed); written.failed())
        return written;

    rescan();
    int index = currentIndex();
    for (int i = numFactory; i < static_cast<int> (list.size()); ++i)
        if (list[static_cast<size_t> (i)]->file.getFullPathName().equalsIgnoreCase (target.getFullPathName()))
            index = i;
    setCurrent (index, trimmed);
    return juce::Result::ok();
}

juce::Result Presets::loadFile (const juce::File& file)
{
    juce::String whyNot;
    const auto root = tesk::parseXmlFile (file, &whyNot);
    if (root == nullptr)
        return juce::Result::fail (file.getFullPathName() + ": " + whyNot);
    if (! root->getTagName().equalsIgnoreCase (presetTag))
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
