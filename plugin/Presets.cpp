#include "plugin/Presets.h"

#include "BinaryData.h"
#include "engine/Params.h"
#include "plugin/Utf8Text.h"
#include "plugin/XmlReading.h"

#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <string>

using tesk::Param;

namespace
{
const juce::String presetTag { "Preset" };
const juce::String presetExtension { Presets::fileExtension };
const juce::String presetPattern { "*" + presetExtension };

/** The resolved path of a folder, following every link; empty if it cannot be resolved. */
std::string canonicalPath (const juce::File& folder)
{
    std::error_code error;
    auto resolved = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return error ? std::string() : resolved.string();
}

/** The entries of folder (links followed when asked about), leaving out any
    whose name is not well-formed UTF-8: the framework's strings write past
    their end on such a name. */
juce::Array<juce::File> childrenOf (const juce::File& folder)
{
    juce::Array<juce::File> children;
    std::error_code error;
    for (std::filesystem::directory_iterator it (folder.getFullPathName().toStdString(), error), end; ! error && it != end;
         it.increment (error))
    {
        const auto name = it->path().filename().string();
        if (tesk::wellFormedUtf8Length (name.data(), name.size()) == name.size())
            children.add (folder.getChildFile (juce::String::fromUTF8 (name.data(), static_cast<int> (name.size()))));
    }
    return children;
}

struct NaturalPathOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareNatural (b.getFullPathName(), false);
    }
};

/** The preset files in folder and all its sub-folders. Linked folders are
    followed, but every folder is scanned once only, by its resolved path, so
    a link loop cannot keep the scan going. Folders are taken level by level,
    real folders before links, so a folder reached along two roads is always
    scanned under the shallower one. */
juce::Array<juce::File> findPresetFiles (const juce::File& root)
{
    const bool ignoreCase = ! juce::File::areFileNamesCaseSensitive();
    NaturalPathOrder order;
    std::set<std::string> visited;
    juce::Array<juce::File> found;
    std::deque<juce::File> pending;

    if (const auto resolved = canonicalPath (root); ! resolved.empty())
    {
        visited.insert (resolved);
        pending.push_back (root);
    }

    while (! pending.empty())
    {
        const auto folder = pending.front();
        pending.pop_front();

        auto children = childrenOf (folder);
        children.sort (order);

        juce::Array<juce::File> realFolders, linkedFolders;
        for (const auto& child : children)
        {
            if (! child.isDirectory())
            {
                if (child.getFileName().matchesWildcard (presetPattern, ignoreCase))
                    found.add (child);
            }
            else
                (child.isSymbolicLink() ? linkedFolders : realFolders).add (child);
        }

        for (const auto* group : { &realFolders, &linkedFolders })
            for (const auto& sub : *group)
                if (const auto resolved = canonicalPath (sub); ! resolved.empty() && visited.insert (resolved).second)
                    pending.push_back (sub);
    }

    return found;
}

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

Presets::Presets (tesk::HostParameters& hostParameters) : parameters (hostParameters)
{
    readFactoryDocument();
    rescan();
}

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
    setCurrent (0, "Default");
}

juce::File Presets::userFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Tesk/TeskReverb/Presets");
    folder.createDirectory();
    return folder;
}

void Presets::rescan()
{
    list.resize (static_cast<size_t> (numFactory));

    const auto folder = userFolder();
    auto files = findPresetFiles (folder);
    NaturalPathOrder order;
    files.sort (order);

    for (const auto& file : files)
    {
        auto entry = std::make_unique<Entry>();
        entry->name = file.getFileNameWithoutExtension();
        const auto parent = file.getParentDirectory();
        if (! parent.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
            entry->category = parent.getFileName();
        entry->file = file;
        list.push_back (std::move (entry));
    }
}

int Presets::indexOf (const juce::String& presetName) const
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->name == presetName)
            return static_cast<int> (i);
    return -1;
}

void Presets::apply (const juce::XmlElement& preset)
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        if (const auto v = presetValue (preset, p))
            parameters.setPlain (p, *v);
    }
}

bool Presets::load (int index)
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

    apply (*element);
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
    const int index = indexOf (presetName);
    if (index >= 0 && index < numFactory)
        setCurrent (index, presetName);
    else
        setCurrentName (presetName);
}
