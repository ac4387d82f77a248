#pragma once

// The ring around the control that has the keyboard focus, drawn inside the
// editor (so that it scales with it) over everything else.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tui
{

class FocusRing : public juce::Component, private juce::FocusChangeListener
{
public:
    /** A ring over the controls inside area, which must be its parent. */
    explicit FocusRing (juce::Component& area);
    ~FocusRing() override;

    void paint (juce::Graphics& g) override;

    /** The control the ring is around, or nullptr while it is hidden. */
    juce::Component* target() const { return around.getComponent(); }

    /** Moves the ring to the control with the focus now (called on each change of focus). */
    void follow (juce::Component* focused);

private:
    void globalFocusChanged (juce::Component* focused) override { follow (focused); }

    juce::Component& area;
    juce::Component::SafePointer<juce::Component> around;
};

} // namespace tui
