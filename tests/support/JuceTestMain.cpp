#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Tests that use the framework run with a temporary HOME and an initialised
// message manager; this thread is the message thread.
int main (int argc, char** argv)
{
    testing_support::useTemporaryHome();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
