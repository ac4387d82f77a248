#include "editor/ChangeMark.h"

#include <algorithm>
#include <cmath>

namespace tui
{

ChangeMark::ChangeMark (const tesk::HostParameters& p) : parameters (p) { settle(); }

void ChangeMark::settle()
{
    for (int i = 0; i < tesk::numParams; ++i)
        settled[(size_t) i] = parameters.plain (static_cast<tesk::Param> (i));
}

bool ChangeMark::changed() const
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto now = parameters.plain (static_cast<tesk::Param> (i)), was = settled[(size_t) i];
        // A host's float round trip moves a value by far less than any step a user can make.
        if (std::abs (now - was) > 1e-6 * std::max (1.0, std::abs (was)))
            return true;
    }
    return false;
}

juce::String ChangeMark::mark (const juce::String& name)
{
    if (name != lastName)
    {
        lastName = name;
        settle();
    }
    return changed() ? name + " *" : name;
}

} // namespace tui
