#pragma once

// What the kernel says of this process's memory (/proc/self/statm), for the memory tests and benchmarks.

#include <unistd.h>

#include <fstream>

namespace testing_support
{

/** The process's mapped and resident bytes. */
struct ProcessMemory
{
    double mappedBytes = 0, residentBytes = 0;
};

/** The process's memory as the kernel counts it now. */
inline ProcessMemory processMemory()
{
    std::ifstream statm ("/proc/self/statm");
    double pagesMapped = 0, pagesResident = 0;
    statm >> pagesMapped >> pagesResident;
    const auto page = static_cast<double> (sysconf (_SC_PAGESIZE));
    return { pagesMapped * page, pagesResident * page };
}

/** The process's resident bytes now. */
inline double residentBytes() { return processMemory().residentBytes; }

} // namespace testing_support
