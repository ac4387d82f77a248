#pragma once

#include "plugin/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

// What both fuzz targets share: one processor for the whole run, living on
// this thread (the message thread), prepared like a host would.

namespace fuzzing
{

/** The processor, created on first use with JUCE initialised and HOME in a temporary folder. */
TeskReverbProcessor& processor();

/** Puts every parameter and the preset name back to a fresh processor's, so each input starts alike. */
void restoreFreshState();

/** Processes a few blocks of noise and stops the run if any output is not finite. */
void processAndCheck();

/** Stops the run with a message: the input broke a property. */
[[noreturn]] void fail (const char* what);

} // namespace fuzzing

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
