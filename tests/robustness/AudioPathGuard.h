#pragma once

// Counts heap allocations, frees and lock operations made by the calling
// thread while it is armed. The whole test program's malloc family, operator
// new/delete and the pthread locking calls go through the counters.

namespace robustness
{

struct AudioPathCounts
{
    long allocations = 0;
    long frees = 0;
    long locks = 0;

    bool clean() const { return allocations == 0 && frees == 0 && locks == 0; }
};

/** Arms the counters for this thread for its lifetime and reads what happened. */
class AudioPathGuard
{
public:
    AudioPathGuard();
    ~AudioPathGuard();

    /** What this thread did since construction. */
    AudioPathCounts counts() const;

    AudioPathGuard (const AudioPathGuard&) = delete;
    AudioPathGuard& operator= (const AudioPathGuard&) = delete;
};

} // namespace robustness
