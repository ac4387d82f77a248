#include "editor/ControlTips.h"

namespace tui
{

ControlTips::ControlTips (std::function<juce::String (juce::Component&)> d)
    : juce::TooltipWindow (nullptr, 600), describe (std::move (d))
{
}

juce::String ControlTips::getTipFor (juce::Component& c)
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || c.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    // The parts of a control (a knob's slider, a slider's text box) show the control's tip.
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (auto text = describe (*p); text.isNotEmpty())
            return text;
    return juce::TooltipWindow::getTipFor (c);
}

} // namespace tui
