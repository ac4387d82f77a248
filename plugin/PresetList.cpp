/*
 * Builds preset lists that are handed out as pointers to const. factoryList() parses the embedded
 * XML, and withUserFiles() copies the factory part of an existing list and appends one entry per
 * scanned file, leaving its own list untouched. Since factory entries come first, their indexes
 * stay the same from one list to the next.
 */
#include "plugin/PresetList.h"

#include "BinaryData.h"
#include "plugin/PresetFileIO.h"
#include "plugin/XmlReading.h"

namespace tesk
{

std::shared_ptr<const PresetList> PresetList::factoryList()
{
    auto made = std::make_shared<PresetList>();
    const auto text = juce::String::fromUTF8 (BinaryData::Presets_xml, BinaryData::Presets_xmlSize);
    if (auto root = parseXmlText (text))
        for (auto* element : root->getChildIterator())
            if (isPresetElement (*element))
            {
                auto entry = std::make_unique<PresetEntry>();
                entry->category = element->getStringAttribute ("category");
                entry->name = element->getStringAttribute ("name");
                entry->factory = true;
                // A copy, because the parsed document is freed when this block ends.
                entry->xml = std::make_shared<const juce::XmlElement> (*element);
                made->list.push_back (std::move (entry));
            }
    made->numFactory = static_cast<int> (made->list.size());
    return made;
}

std::shared_ptr<const PresetList> PresetList::withUserFiles (const PresetScan& scan, const juce::File& userFolder) const
{
    auto made = std::make_shared<PresetList>();
    made->numFactory = numFactory;
    // The entries are new but share the XML through its shared_ptr.
    for (int i = 0; i < numFactory; ++i)
        made->list.push_back (std::make_unique<PresetEntry> (*list[static_cast<size_t> (i)]));

    for (const auto& file : scan.files)
    {
        auto entry = std::make_unique<PresetEntry>();
        entry->name = file.getFileNameWithoutExtension();
        const auto parent = file.getParentDirectory();
        // Files directly in userFolder get no category; Pads/Soft.teskpreset and
        // Old/Pads/Soft.teskpreset both get "Pads".
        if (! parent.getFullPathName().equalsIgnoreCase (userFolder.getFullPathName()))
            entry->category = parent.getFileName();
        entry->file = file;
        made->list.push_back (std::move (entry));
    }
    return made;
}

int PresetList::indexOf (const juce::String& name) const
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->name == name)
            return static_cast<int> (i);
    return -1;
}

int PresetList::indexOfFile (const juce::File& file) const
{
    // Factory entries have no file, so an empty file must not match one.
    for (int i = numFactory; i < static_cast<int> (list.size()); ++i)
        if (list[static_cast<size_t> (i)]->file == file)
            return i;
    return -1;
}

} // namespace tesk
