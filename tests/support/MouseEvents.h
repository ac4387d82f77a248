#pragma once

// Mouse events made by hand, for tests that drive a component's mouse handlers directly.

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{

/** A mouse event on c at pos, for a press that started at downPos, with modifiers mods. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos,
                                 juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             pos,
             mods,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             now,
             downPos,
             now,
             1,
             pos != downPos };
}

} // namespace testing_support
