#pragma once

// Memory that cannot be had, made real: a test of this program run again in a
// child process of its own, which lowers its address space limit (RLIMIT_AS)
// to what it has mapped plus a headroom the parent chooses. The other tests
// never run under the limit.

#include <string>

namespace testing_support
{

/** Runs test ("Suite.DISABLED_Name", a disabled test of this program) alone in a child process whose
    limitAddressSpace() allows headroomMb beyond what the child has mapped then; its exit status (0: passed). */
int runTestInChild (const std::string& test, long headroomMb);

/** In a child started by runTestInChild, lowers the soft address space limit to what the process has
    mapped now plus the headroom asked for; false in any other process. */
bool limitAddressSpace();

/** Lifts the soft address space limit back to the hard limit. */
void liftAddressSpaceLimit();

} // namespace testing_support
