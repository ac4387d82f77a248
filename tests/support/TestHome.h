#pragma once

#include <string>

namespace testing_support
{

/** Points HOME (and with it the user's music folder) at a fresh temporary
    folder, so no test ever touches the real home. Call before JUCE starts. */
void useTemporaryHome();

/** The temporary home of this test run. */
const std::string& temporaryHome();

/** A new empty folder of this process alone in the temporary folder, its name starting with prefix; made
    atomically (the name is never shared with another test run). Throws when it cannot be made. */
std::string makeScratchFolder (const std::string& prefix);

} // namespace testing_support
