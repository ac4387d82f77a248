/*
 * Lists the files a run names and refuses the run if an output would land on an input or on
 * another output. runFiles puts inputs before outputs, and checkRunFiles relies on that order, as
 * it compares each output only with the entries before it.
 */
#include "tools/render/RunFiles.h"

#include "tools/render/Paths.h"

namespace render
{

namespace
{
juce::String described (const RunFile& f) { return f.option == f.path ? f.path : f.option + " " + f.path; }

bool sameFile (const juce::File& a, const juce::File& b)
{
    // Canonical paths also match files that do not exist yet; the inode test catches hard links,
    // whose paths differ.
    return canonicalPath (a) == canonicalPath (b) || sameInode (a, b);
}
} // namespace

std::vector<RunFile> runFiles (const Options& options)
{
    std::vector<RunFile> files;
    const auto add = [&files] (const juce::String& option, const juce::String& path, bool written) {
        // An empty path means the option was not given.
        if (path.isNotEmpty())
            files.push_back ({ option, path, written });
    };
    add ("IN", options.input, false);
    add ("--state", options.stateFile, false);
    add ("--preset-file", options.presetFile, false);
    add ("OUT", options.output, true);
    add ("--ir", options.irOutput, true);
    add ("--plot", options.plotOutput, true);
    return files;
}

juce::Result checkRunFiles (const Options& options)
{
    const auto files = runFiles (options);
    // Runs parallel to files, index for index.
    std::vector<juce::File> resolved;
    resolved.reserve (files.size());
    for (const auto& f : files)
        resolved.push_back (fileFor (f.path));

    // Each output against everything before it: the inputs come first, then the earlier outputs.
    for (size_t out = 0; out < files.size(); ++out)
        for (size_t other = 0; other < out && files[out].written; ++other)
            if (sameFile (resolved[out], resolved[other]))
                return juce::Result::fail (files[other].written
                                               ? described (files[out]) + " is the same file as "
                                                     + described (files[other]) + ": name another file for one of them"
                                               : "refusing to overwrite the input " + described (files[other])
                                                     + " with " + described (files[out]) + ": they are the same file");
    // Also reached when no output is named, as inputs are never compared with each other.
    return juce::Result::ok();
}

} // namespace render
