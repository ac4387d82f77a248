/*
 * Walks a folder tree breadth first and collects the files matching the preset pattern. run()
 * seeds a queue with the root; each folder taken from it is listed, sorted and split into presets,
 * which go into the result, and sub-folders, which go to the back of the queue. The set of
 * resolved paths keeps a folder from being queued twice. Reaching the preset or entry bound, or
 * cancellation, ends the walk with what has been gathered, while the depth bound only prunes.
 */
#include "plugin/PresetFolderScan.h"

#include "plugin/Utf8Text.h"

#include <deque>
#include <filesystem>
#include <set>
#include <string>

namespace tesk
{

namespace
{
const juce::String presetPattern { "*.teskpreset" };

/** The resolved path of a folder, following every link; empty if it cannot be resolved. */
std::string canonicalPath (const juce::File& folder)
{
    // With an error code, canonical reports a missing path or an endless link instead of throwing.
    std::error_code error;
    auto resolved = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return error ? std::string() : resolved.string();
}

// Shared by the per-folder sort and the final one. Numbers compare by value and case is ignored,
// so "pad 2" comes before "Pad 10".
struct NaturalPathOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareNatural (b.getFullPathName(), false);
    }
};

/** One entry of a folder as the scan sorts it. */
struct Child
{
    juce::File file;
    bool folder = false; ///< a folder, or a link to one
    bool link = false;
};

/** One scan's progress through the bounds. */
class BoundedScan
{
public:
    BoundedScan (const PresetScanLimits& l, const std::atomic<bool>& c) : limits (l), cancelled (c)
    {
        result.limits = l;
    }

    PresetScan run (const juce::File& root)
    {
        if (const auto resolved = canonicalPath (root); ! resolved.empty() && root.isDirectory())
        {
            visited.insert (resolved);
            pending.push_back ({ root, 0 });
        }

        while (! pending.empty() && ! stopped())
        {
            const auto [folder, depth] = pending.front();
            pending.pop_front();
            readFolder (folder, depth);
        }

        // Files arrive level by level, so a whole-path sort is needed. After the preset bound it
        // orders the ones met first, not the first of the whole tree.
        NaturalPathOrder order;
        result.files.sort (order);
        return std::move (result);
    }

private:
    struct Pending
    {
        juce::File folder;
        int depth = 0;
    };

    bool stopped() const
    {
        return result.tooManyPresets || result.tooManyEntries || cancelled.load (std::memory_order_relaxed);
    }

    /** The entries of folder, as many as the entry bound still allows, leaving
        out any whose name is not well-formed UTF-8: the framework's strings
        write past their end on such a name. */
    juce::Array<Child> childrenOf (const juce::File& folder)
    {
        juce::Array<Child> children;
        std::error_code error;
        // A read error ends only this folder; entries gathered before it are kept.
        for (std::filesystem::directory_iterator it (folder.getFullPathName().toStdString(), error), end;
             ! error && it != end && ! stopped(); it.increment (error))
        {
            // Counts across all folders, names skipped below included. With maxEntries 3, a tree
            // of exactly three entries leaves the flag false; meeting a fourth sets it.
            if (entriesRead++ == limits.maxEntries)
            {
                result.tooManyEntries = true;
                break;
            }
            const auto name = it->path().filename().string();
            if (wellFormedUtf8Length (name.data(), name.size()) != name.size())
                continue;
            // is_directory follows a link and is_symlink does not, so a link to a folder is both.
            // A dangling link counts as a file.
            std::error_code ignored;
            children.add ({ folder.getChildFile (juce::String::fromUTF8 (name.data(), static_cast<int> (name.size()))),
                            it->is_directory (ignored), it->is_symlink (ignored) });
        }
        return children;
    }

    void readFolder (const juce::File& folder, int depth)
    {
        auto children = childrenOf (folder);
        // Directory order is unspecified; sorting decides which presets fit under the bound and
        // which sub-folders are queued first.
        std::sort (children.begin(), children.end(), [] (const Child& a, const Child& b) {
            return NaturalPathOrder::compareElements (a.file, b.file) < 0;
        });

        juce::Array<juce::File> realFolders, linkedFolders;
        for (const auto& child : children)
        {
            if (child.folder)
                (child.link ? linkedFolders : realFolders).add (child.file);
            else if (child.file.getFileName().matchesWildcard (presetPattern,
                                                               ! juce::File::areFileNamesCaseSensitive()))
                addPreset (child.file);
            if (result.tooManyPresets)
                return;
        }

        for (const auto* group : { &realFolders, &linkedFolders })
            for (const auto& sub : *group)
                queue (sub, depth + 1);
    }

    void addPreset (const juce::File& file)
    {
        if (result.files.size() == limits.maxPresets)
            result.tooManyPresets = true;
        else
            result.files.add (file);
    }

    void queue (const juce::File& folder, int depth)
    {
        // The root is depth 0, so maxDepth 8 reads folders at depth 8 and leaves out those at 9.
        if (depth > limits.maxDepth)
        {
            result.tooDeep = true;
            return;
        }
        // Recorded when queued, not when read, so two links to one waiting folder add it once.
        if (const auto resolved = canonicalPath (folder); ! resolved.empty() && visited.insert (resolved).second)
            pending.push_back ({ folder, depth });
    }

    const PresetScanLimits& limits;
    const std::atomic<bool>& cancelled;
    PresetScan result;
    std::set<std::string> visited;
    std::deque<Pending> pending;
    int entriesRead = 0;
};
} // namespace

PresetScan scanPresetFolder (const juce::File& root, const PresetScanLimits& limits, const std::atomic<bool>& cancelled)
{
    return BoundedScan (limits, cancelled).run (root);
}

juce::StringArray boundNotes (const PresetScan& scan)
{
    const auto& limits = scan.limits;
    juce::StringArray notes;
    if (scan.tooManyPresets)
        notes.add ("Showing the first " + juce::String (limits.maxPresets) + " user presets");
    if (scan.tooManyEntries)
        notes.add ("Stopped reading the preset folder after " + juce::String (limits.maxEntries) + " items");
    if (scan.tooDeep)
        notes.add ("Folders more than " + juce::String (limits.maxDepth) + " levels down are not read");
    return notes;
}

} // namespace tesk
