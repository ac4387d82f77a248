/*
 * Reads a small regular file into memory and turns each failure into a short error text. The File
 * overloads hand their path to the char overloads, which do the work. readSmallFile opens through
 * openRegularFile, checks the reported size, then lets readUpTo collect the bytes. Type and size
 * are tested on the open descriptor, not the path, so swapping the file meanwhile cannot change
 * what was tested.
 */
#include "plugin/SmallFileReading.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String openError (int error)
{
    switch (error)
    {
        case ENOENT:
        case ENOTDIR:
        case ELOOP: return "no such file";
        case EACCES:
        case EPERM: return "permission denied";
        default: return "cannot open: " + juce::String (std::strerror (error));
    }
}

/** Closes a descriptor when it goes out of scope. */
struct Descriptor
{
    // Also takes the -1 of a failed open, which the destructor leaves alone.
    explicit Descriptor (int f) : fd (f) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    const int fd;
};

/** Reads at most limit bytes; false on a read error. */
bool readUpTo (int fd, juce::int64 limit, juce::MemoryBlock& out)
{
    juce::MemoryOutputStream bytes (out, false);
    char chunk[8192];
    while (static_cast<juce::int64> (bytes.getDataSize()) < limit)
    {
        // Never asks past the limit: with 10000, a full first read of 8192 bytes leaves 1808 for
        // the next.
        const auto wanted =
            static_cast<size_t> (juce::jmin<juce::int64> (sizeof (chunk), limit - (juce::int64) bytes.getDataSize()));
        const auto n = ::read (fd, chunk, wanted);
        // A signal interrupted the call before any data came, so it is repeated rather than
        // reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytes.write (chunk, static_cast<size_t> (n));
    }
    bytes.flush();
    // The stream may grow its block ahead of the data; readSmallFile compares this size with its
    // limit, so it must be exact.
    out.setSize (bytes.getDataSize());
    return true;
}
} // namespace

namespace tesk
{

int openRegularFile (const juce::File& file, juce::String& error)
{
    return openRegularFile (file.getFullPathName().toRawUTF8(), error);
}

int openRegularFile (const char* path, juce::String& error)
{
    // O_NONBLOCK: opening a pipe with no writer, or a device, must not wait.
    const int fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        error = errno == EISDIR ? juce::String ("it is a folder") : openError (errno);
        return -1;
    }

    struct stat info
    {
    };
    // A folder can be opened read-only without an error, so the type is tested here.
    if (::fstat (fd, &info) != 0)
        error = "read error";
    else if (S_ISDIR (info.st_mode))
        error = "it is a folder";
    else if (! S_ISREG (info.st_mode))
        error = "not a regular file (a pipe, device or socket)";
    else
        return fd;
    ::close (fd);
    return -1;
}

SmallFile readSmallFile (const juce::File& file, juce::int64 maxBytes)
{
    return readSmallFile (file.getFullPathName().toRawUTF8(), maxBytes);
}

SmallFile readSmallFile (const char* path, juce::int64 maxBytes)
{
    SmallFile result;
    const Descriptor in (openRegularFile (path, result.error));
    if (in.fd < 0)
        return result;

    struct stat info
    {
    };
    if (::fstat (in.fd, &info) != 0)
        result.error = "read error";
    else if (info.st_size > maxBytes)
        result.error = "larger than " + juce::String (maxBytes) + " bytes";
    // One byte beyond the limit tells a file that grew while it was read.
    else if (! readUpTo (in.fd, maxBytes + 1, result.bytes))
        result.error = "read error";
    else if (static_cast<juce::int64> (result.bytes.getSize()) > maxBytes)
        result.error = "larger than " + juce::String (maxBytes) + " bytes";

    // A failed or overlong read leaves partial bytes behind; they are dropped so that an error
    // never comes with data.
    if (! result.ok())
        result.bytes.reset();
    return result;
}

} // namespace tesk
