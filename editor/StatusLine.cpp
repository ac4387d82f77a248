/*
 * Shows one short message in a read-only text box and hides it when a timer runs out. Each message
 * restarts the countdown; the timer's callback shows an empty text, which hides the box and stops
 * the timer.
 */
#include "editor/StatusLine.h"

#include "editor/TeskLookAndFeel.h"

namespace tui
{

StatusLine::StatusLine()
{
    setReadOnly (true);
    setMultiLine (false);
    setCaretVisible (false);
    setScrollbarsShown (false);
    setPopupMenuEnabled (true); // "Copy" for the folder's path
    setFont (LookAndFeel::font (12.5f, 500));
    setIndents (0, 1);
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::textColourId, Colours::ember);
    setWantsKeyboardFocus (false);
    setVisible (false);
}

void StatusLine::show (const juce::String& text, int holdMs)
{
    // A text that starts with a line break is cut to nothing here and so hides the line.
    const auto line = text.upToFirstOccurrenceOf ("\n", false, false).trim();
    setText (line, false);
    setVisible (line.isNotEmpty());
    if (line.isNotEmpty())
        startTimer (holdMs);
    else
        stopTimer();
}

void StatusLine::timerCallback() { show ({}); }

} // namespace tui
