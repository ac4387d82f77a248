#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace testing_support
{

/** Runs the message loop until done() holds or the limit passes; true if it held. */
inline bool pumpUntil (const std::function<bool()>& done, int limitMs = 8000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

/** Runs the message loop for ms milliseconds. */
inline void pumpFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

} // namespace testing_support
