/*
 * Draws a rounded outline around the control that has keyboard focus. It listens to the desktop's
 * focus changes for its whole lifetime, and follow() moves, raises or hides it.
 */
#include "editor/FocusRing.h"

#include "editor/TeskLookAndFeel.h"

namespace tui
{

namespace
{
constexpr int gap = 3;
}

FocusRing::FocusRing (juce::Component& a) : area (a)
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    setVisible (false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing() { juce::Desktop::getInstance().removeFocusChangeListener (this); }

void FocusRing::follow (juce::Component* focused)
{
    // A text being typed shows its own caret; the window itself is no control.
    const bool control = focused != nullptr && focused != &area && area.isParentOf (focused)
                         && dynamic_cast<juce::TextEditor*> (focused) == nullptr;
    around = control ? focused : nullptr;
    if (control)
    {
        // The bounds are in area's coordinates, so the ring has to be a direct child of area.
        // toFront (false) raises it without taking the focus it is marking.
        setBounds (area.getLocalArea (focused, focused->getLocalBounds()).expanded (gap));
        toFront (false);
    }
    setVisible (control);
}

void FocusRing::paint (juce::Graphics& g)
{
    g.setColour (Colours::ember);
    // The 2 pixel stroke straddles its path, so insetting by 1 keeps it from being clipped at the
    // edge.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 8.0f, 2.0f);
}

} // namespace tui
