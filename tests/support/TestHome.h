#pragma once

#include <string>

namespace testing_support
{

/** Points HOME (and with it the user's music folder) at a fresh temporary
    folder, so no test ever touches the real home. Call before JUCE starts. */
void useTemporaryHome();

/** The temporary home of this test run. */
const std::string& temporaryHome();

} // namespace testing_support
