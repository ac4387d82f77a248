// Any bytes as a user preset file: found by the scan and loaded from the
// list, and loaded as "Load preset file..." loads it. No crash, no
// non-finite output.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace fuzzing;
    auto& p = processor();
    auto& presets = p.presets;
    restoreFreshState();

    auto folder = tesk::Presets::userFolder();
    if (tesk::Presets::createUserFolder().failed())
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto file = folder.getChildFile ("Fuzzed.teskpreset");
    if (! file.replaceWithData (data, size))
        fail ("cannot write the preset file");

    presets.rescan();
    for (int i = presets.factoryCount(); i < static_cast<int> (presets.entries().size()); ++i)
        if (presets.entries()[static_cast<size_t> (i)]->file == file)
            presets.load (i);
    processAndCheck();

    restoreFreshState();
    presets.loadFile (file);
    processAndCheck();
    return 0;
}
