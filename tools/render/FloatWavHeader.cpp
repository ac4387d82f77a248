/*
 * Rewrites the first 100 bytes of a finished float WAV in place, shrinking the padding chunk to
 * make room for a longer format chunk and a frame count. The header is read, compared with the one
 * expected layout, rebuilt in memory and written back over the same bytes, so neither the file's
 * length nor its audio moves.
 */
#include "tools/render/FloatWavHeader.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace render
{

namespace
{
// The framework's header: RIFF, a 52-byte JUNK chunk kept for an RF64 header,
// a 16-byte "fmt " chunk, then "data" at offset 96.
constexpr size_t junkAt = 12, fmtAt = 72, dataAt = 96;
constexpr juce::uint32 framedJunk = 52, plainFmt = 16;
// What replaces bytes [junkAt, dataAt): JUNK of 38, "fmt " of 18, "fact" of 4.
constexpr juce::uint32 newJunk = 38, extendedFmt = 18, factSize = 4;
constexpr juce::uint16 ieeeFloat = 3;

using Header = std::array<unsigned char, dataAt + 4>;

bool isChunk (const Header& h, size_t at, const char* id, juce::uint32 size)
{
    return std::memcmp (h.data() + at, id, 4) == 0 && juce::ByteOrder::littleEndianInt (h.data() + at + 4) == size;
}

void putChunkHeader (unsigned char* at, const char* id, juce::uint32 size)
{
    std::memcpy (at, id, 4);
    const auto le = juce::ByteOrder::swapIfBigEndian (size);
    std::memcpy (at + 4, &le, 4);
}

bool isPlainFloatLayout (const Header& h)
{
    return std::memcmp (h.data(), "RIFF", 4) == 0 && std::memcmp (h.data() + 8, "WAVE", 4) == 0
           && isChunk (h, junkAt, "JUNK", framedJunk) && isChunk (h, fmtAt, "fmt ", plainFmt)
           && juce::ByteOrder::littleEndianShort (h.data() + fmtAt + 8) == ieeeFloat
           && std::memcmp (h.data() + dataAt, "data", 4) == 0;
}

// Old and new chunks both fill bytes 12 to 96: 60 + 24 before, 46 + 26 + 12 after. Changing one
// size means changing another to match.
Header rewritten (const Header& h, juce::int64 frames)
{
    Header out {};
    std::memcpy (out.data(), h.data(), junkAt);
    auto* at = out.data() + junkAt;
    putChunkHeader (at, "JUNK", newJunk);
    at += 8 + newJunk;
    putChunkHeader (at, "fmt ", extendedFmt);
    std::memcpy (at + 8, h.data() + fmtAt + 8, plainFmt); // cbSize after it stays 0
    at += 8 + extendedFmt;
    putChunkHeader (at, "fact", factSize);
    // Counts beyond 32 bits are pinned to the largest value instead of wrapping round.
    const auto count = juce::ByteOrder::swapIfBigEndian (
        static_cast<juce::uint32> (juce::jlimit<juce::int64> (0, 0xffffffff, frames)));
    std::memcpy (at + 8, &count, 4);
    std::memcpy (out.data() + dataAt, h.data() + dataAt, 4);
    return out;
}
} // namespace

// A second run changes nothing: it finds padding of 38 instead of 52, leaves the file alone and
// returns true. A file shorter than 100 bytes counts as unreadable.
bool completeFloatWavHeader (const char* path, juce::int64 frames)
{
    const int fd = ::open (path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    Header header {};
    bool ok = ::pread (fd, header.data(), header.size(), 0) == static_cast<ssize_t> (header.size());
    if (ok && isPlainFloatLayout (header))
    {
        const auto fixed = rewritten (header, frames);
        ok = ::pwrite (fd, fixed.data(), fixed.size(), 0) == static_cast<ssize_t> (fixed.size());
    }
    // close comes first in the condition so that the descriptor is released after a failure too.
    return ::close (fd) == 0 && ok;
}

} // namespace render
