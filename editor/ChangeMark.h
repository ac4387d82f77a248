#pragma once

// The mark on the preset's name once a setting differs from what was loaded
// or saved under it.

#include "engine/Params.h"
#include "plugin/HostParameters.h"

#include <juce_core/juce_core.h>

#include <array>

namespace tui
{

class ChangeMark
{
public:
    /** Taken after every name; the settings as they are count as the preset's. */
    explicit ChangeMark (const tesk::HostParameters& parameters);

    /** The settings as they are now are the preset's (after a load or a save). */
    void settle();

    /** name, followed by " *" while a setting differs from the preset's; a name other than the last one
        asked about settles first, as it comes from a load the editor did not make (a host, a state). */
    juce::String mark (const juce::String& name);

    /** True while a setting differs from the preset's. */
    bool changed() const;

private:
    const tesk::HostParameters& parameters;
    std::array<double, tesk::numParams> settled {};
    juce::String lastName;
};

} // namespace tui
