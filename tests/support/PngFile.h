#pragma once

// Pictures the tests leave for people to look at, written so that test runs
// side by side, writing the same file, never see half of another's picture.

#include <juce_graphics/juce_graphics.h>

namespace testing_support
{

/** Writes image to file as a PNG through a temporary file beside it, renamed over file once
    complete; false when it cannot. */
inline bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace testing_support
