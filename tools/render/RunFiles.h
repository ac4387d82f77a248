#pragma once

// Every file one run of the tool reads and writes, as the command line names
// them, resolved once and checked together before anything is read or written:
// no output may be a file the run reads, or another output, however it is
// named (another path to it, a link, a hard link).

#include "tools/render/CommandLine.h"

#include <vector>

namespace render
{

/** One file of a run: the option (or "IN", "OUT") naming it and the path as given. */
struct RunFile
{
    juce::String option;
    juce::String path;
    bool written = false;
};

/** The files the options name: those read (IN, --state, --preset-file), then those written (OUT, --ir, --plot). */
std::vector<RunFile> runFiles (const Options& options);

/** Fails, with one line naming both, when an output is the same file as an input or as another output. */
juce::Result checkRunFiles (const Options& options);

} // namespace render
