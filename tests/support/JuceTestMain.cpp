#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
// The framework installs its X error handlers only in a standalone
// application; without them the first harmless X error on a bare virtual
// display ends the program. A registered (never called) application factory
// makes a test program count as one.
juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

// Tests that use the framework run with a temporary HOME and an initialised
// message manager; this thread is the message thread.
int main (int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = &noApplication;
    testing_support::useTemporaryHome();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
