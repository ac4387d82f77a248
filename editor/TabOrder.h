#pragma once

// The Tab key's way through the editor: from control to control, passing by
// the value texts under the knobs, which take the focus only when clicked
// (a text box that Tab opened would take the next keys as typing).

#include <juce_gui_basics/juce_gui_basics.h>

namespace tui
{

class TabOrder : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    juce::Component* getDefaultComponent (juce::Component* parent) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

    /** True for what Tab passes by: text labels and text boxes. */
    static bool passesBy (const juce::Component* c);

private:
    juce::Component* step (juce::Component* from, bool forwards);
};

} // namespace tui
