/*
 * Finds how much of a byte buffer is well-formed UTF-8 and makes a string of just that part.
 * wellFormedUtf8Prefix takes its length from wellFormedUtf8Length, which steps through the buffer
 * one sequenceLength at a time and stops at the first 0.
 */
#include "plugin/Utf8Text.h"

namespace
{
/** Bytes of the well-formed sequence at p (before end), or 0 when it is malformed or a zero byte. */
int sequenceLength (const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = *p;
    int extra = 0;
    unsigned char low = 0x80, high = 0xbf; // allowed range of the first continuation byte
    if (c == 0)
        return 0;
    if (c < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xc2 && c <= 0xdf)
        extra = 1;
    else if (c >= 0xe0 && c <= 0xef)
    {
        extra = 2;
        low = c == 0xe0 ? 0xa0 : 0x80;
        // ED A0 80 would be the surrogate U+D800, so ED stops at 9F; E0 starts at A0 to bar
        // overlong forms.
        high = c == 0xed ? 0x9f : 0xbf;
    }
    else if (c >= 0xf0 && c <= 0xf4)
    {
        extra = 3;
        low = c == 0xf0 ? 0x90 : 0x80;
        // F4 8F BF BF is U+10FFFF, the last code point.
        high = c == 0xf4 ? 0x8f : 0xbf;
    }
    else
        return 0;

    // Must precede the loop, which reads p[extra]: a final C3 has one byte left and needs two.
    if (end - p <= extra)
        return 0;
    for (int k = 1; k <= extra; ++k)
    {
        const unsigned char next = p[k];
        if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xbf))
            return 0;
    }
    return 1 + extra;
}
} // namespace

namespace tesk
{

size_t wellFormedUtf8Length (const void* data, size_t size)
{
    const auto* start = static_cast<const unsigned char*> (data);
    const auto* end = start + size;
    auto* p = start;
    while (p < end)
    {
        const int n = sequenceLength (p, end);
        if (n == 0)
            break;
        p += n;
    }
    return static_cast<size_t> (p - start);
}

juce::String wellFormedUtf8Prefix (const void* data, size_t size)
{
    const auto length = wellFormedUtf8Length (data, size);
    return length == 0 ? juce::String()
                       : juce::String::fromUTF8 (static_cast<const char*> (data), static_cast<int> (length));
}

} // namespace tesk
