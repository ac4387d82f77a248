#include "plugin/SettingsFileGuard.h"

#include "plugin/XmlReading.h"

#include <cstdio>
#include <sys/stat.h>

namespace tesk
{

juce::String settingsFileProblem (const juce::File& file)
{
    struct stat info
    {
    };
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {}; // none yet: the app writes one

    juce::String why;
    const auto root = parseXmlFile (file, &why);
    if (root == nullptr)
        return why;

    // A value such as the audio set-up may be XML text of its own, parsed again when used.
    for (auto* value : root->getChildIterator())
    {
        const auto text = value->getStringAttribute ("val");
        if (text.trimStart().startsWithChar ('<') && parseXmlText (text, &why) == nullptr)
            return "the value of " + value->getStringAttribute ("name").quoted() + ": " + why;
    }
    return {};
}

juce::String setAsideUnsafeSettingsFile (const juce::File& file)
{
    const auto problem = settingsFileProblem (file);
    if (problem.isEmpty())
        return {};
    const auto aside = file.getFullPathName() + ".bad";
    if (std::rename (file.getFullPathName().toRawUTF8(), aside.toRawUTF8()) != 0)
        std::remove (file.getFullPathName().toRawUTF8());
    return problem;
}

} // namespace tesk
