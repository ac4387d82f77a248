/*
 * Runs the test program a second time with a filter for one test, handing the headroom over in an
 * environment variable whose presence tells limitAddressSpace() that it is in such a child. The
 * child adds the headroom to its own VmSize and sets the sum as its soft RLIMIT_AS. The hard limit
 * keeps its value, which is what lets liftAddressSpaceLimit() raise the soft one again.
 */
#include "support/AddressSpaceLimit.h"

#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support
{

namespace
{
constexpr const char* headroomVariable = "TESK_TEST_ADDRESS_HEADROOM_MB";

/** The process's mapped address space in bytes (VmSize), or 0 when it cannot be read. */
rlim_t mappedBytes()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmSize:", 0) == 0)
            return static_cast<rlim_t> (std::strtoll (line.c_str() + 7, nullptr, 10)) * 1024;
    return 0;
}
} // namespace

int runTestInChild (const std::string& test, long headroomMb)
{
    std::vector<std::string> args { "/proc/self/exe", "--gtest_filter=" + test, "--gtest_also_run_disabled_tests" };
    std::vector<std::string> env { std::string (headroomVariable) + "=" + std::to_string (headroomMb) };
    // An inherited setting of the variable is dropped, so that the child sees the one put first.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string (*e).rfind (headroomVariable, 0) != 0)
            env.emplace_back (*e);

    // Bare pointers into args and env, which must not change before the spawn.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    pid_t pid = -1;
    if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid (pid, &status, 0) != pid)
        return -1;
    // A signal's number is added to 128: SIGABRT (6) gives 134.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

bool limitAddressSpace()
{
    const char* headroom = std::getenv (headroomVariable);
    const rlim_t mapped = mappedBytes();
    if (headroom == nullptr || mapped == 0)
        return false;
    rlimit limit {};
    if (getrlimit (RLIMIT_AS, &limit) != 0)
        return false;
    // With 200 MB mapped and a headroom of 50, the limit becomes 250 MB.
    limit.rlim_cur = mapped + static_cast<rlim_t> (std::strtol (headroom, nullptr, 10)) * 1024 * 1024;
    return setrlimit (RLIMIT_AS, &limit) == 0;
}

void liftAddressSpaceLimit()
{
    rlimit limit {};
    if (getrlimit (RLIMIT_AS, &limit) == 0)
    {
        limit.rlim_cur = limit.rlim_max;
        setrlimit (RLIMIT_AS, &limit);
    }
}

} // namespace testing_support
