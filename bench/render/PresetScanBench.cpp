// What the user preset folder costs: a processor made as a host makes one
// (which reads no folder, whatever the folder holds), and one scan of a
// folder that links to a tree far beyond the scan's bounds (the worst a
// scan can take, on the editor's worker or in the renderer).

#include "plugin/PluginProcessor.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace
{
/** The user folder of the temporary home, linked to 40 folders of 500 files each outside it. */
const juce::File& folderLinkedToABigTree()
{
    static const juce::File folder = [] {
        const auto home = juce::File (juce::String (testing_support::temporaryHome()));
        const auto tree = home.getChildFile ("BigTree");
        for (int d = 0; d < 40; ++d)
        {
            const auto sub = tree.getChildFile (juce::String (d));
            sub.createDirectory();
            for (int f = 0; f < 500; ++f)
                sub.getChildFile ("f" + juce::String (f) + (f % 10 == 0 ? ".teskpreset" : ".wav")).create();
        }
        const auto presets = tesk::Presets::userFolder();
        presets.createDirectory();
        if (::symlink (tree.getFullPathName().toRawUTF8(), presets.getChildFile ("Big").getFullPathName().toRawUTF8())
            != 0)
            std::abort();
        return presets;
    }();
    return folder;
}

void BM_ProcessorConstructionBesideABigPresetTree (benchmark::State& state)
{
    folderLinkedToABigTree();
    for (auto _ : state)
    {
        TeskReverbProcessor processor;
        benchmark::DoNotOptimize (processor.presets.entries().size());
    }
}

void BM_PresetScanOfALinkToABigTree (benchmark::State& state)
{
    const auto& folder = folderLinkedToABigTree();
    const std::atomic<bool> never { false };
    for (auto _ : state)
    {
        const auto scan = tesk::scanPresetFolder (folder, {}, never);
        if (! scan.tooManyEntries)
            state.SkipWithError ("the scan did not reach its entry bound");
        benchmark::DoNotOptimize (scan.files.size());
    }
}
} // namespace

BENCHMARK (BM_ProcessorConstructionBesideABigPresetTree)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_PresetScanOfALinkToABigTree)->Unit (benchmark::kMillisecond)->UseRealTime();
