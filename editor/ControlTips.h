#pragma once

// The editor's tooltip window. Its texts are made when a tip is about to
// show, so they carry the control's current value.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tui
{

class ControlTips : public juce::TooltipWindow
{
public:
    /** A desktop-level tooltip window; describe gives the text for a component, or an empty one. */
    explicit ControlTips (std::function<juce::String (juce::Component&)> describe);

    /** The text of the nearest component, from c up through its parents, that describe knows;
        else the component's own tooltip. */
    juce::String getTipFor (juce::Component& c) override;

private:
    std::function<juce::String (juce::Component&)> describe;
};

} // namespace tui
