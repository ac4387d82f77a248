/*
 * Filters JUCE's own focus order so that labels and text boxes are left out. Going forwards,
 * backwards and to the default control share one walk, which asks the base class for a neighbour
 * until one passes the filter.
 */
#include "editor/TabOrder.h"

#include <algorithm>

namespace tui
{

bool TabOrder::passesBy (const juce::Component* c)
{
    // A null pointer fails both casts and gives false, so callers can pass on a null result
    // unchecked.
    return dynamic_cast<const juce::Label*> (c) != nullptr || dynamic_cast<const juce::TextEditor*> (c) != nullptr;
}

juce::Component* TabOrder::step (juce::Component* from, bool forwards)
{
    // Bounded: every control is passed at most once before the walk would come round again.
    auto* c = from;
    for (int i = 0; i < 1000; ++i)
    {
        // The base class is named outright: an unqualified call would come back into the overrides
        // below and recurse.
        c = forwards ? juce::KeyboardFocusTraverser::getNextComponent (c)
                     : juce::KeyboardFocusTraverser::getPreviousComponent (c);
        if (c == nullptr || c == from || ! passesBy (c))
            return c;
    }
    return nullptr;
}

juce::Component* TabOrder::getNextComponent (juce::Component* current) { return step (current, true); }

juce::Component* TabOrder::getPreviousComponent (juce::Component* current) { return step (current, false); }

juce::Component* TabOrder::getDefaultComponent (juce::Component* parent)
{
    auto* c = juce::KeyboardFocusTraverser::getDefaultComponent (parent);
    return passesBy (c) ? step (c, true) : c;
}

std::vector<juce::Component*> TabOrder::getAllComponents (juce::Component* parent)
{
    auto all = juce::KeyboardFocusTraverser::getAllComponents (parent);
    all.erase (std::remove_if (all.begin(), all.end(), passesBy), all.end());
    return all;
}

} // namespace tui
