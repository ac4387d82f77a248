#pragma once

// Text that comes from outside as UTF-8 bytes (files, blobs, replies, file
// names). The framework's strings and parsers skip continuation bytes without
// looking, so a malformed sequence (one ending the text in a lead byte above
// all) makes them read past the end; they must only ever see well-formed UTF-8.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace tesk
{

/** Length in bytes of the well-formed UTF-8 at the start of the size bytes at
    data: up to the end, a zero byte, or the first sequence that is incomplete,
    overlong, a surrogate or beyond U+10FFFF. */
size_t wellFormedUtf8Length (const void* data, size_t size);

/** The text of the bytes up to the first that is not well-formed UTF-8. */
juce::String wellFormedUtf8Prefix (const void* data, size_t size);

} // namespace tesk
