#pragma once

// One line at the foot of the editor for what went wrong or what the user
// needs to see (a folder's path): selectable, so that it can be copied, and
// gone again after a while or at the next message.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tui
{

class StatusLine : public juce::TextEditor, private juce::Timer
{
public:
    StatusLine();

    /** Shows text (one line) for holdMs milliseconds; an empty text hides the line. */
    void show (const juce::String& text, int holdMs = 12000);

    /** The text shown, empty when the line is hidden. */
    juce::String shown() const { return isVisible() ? getText() : juce::String(); }

private:
    void timerCallback() override;
};

} // namespace tui
