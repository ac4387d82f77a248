// Any bytes handed to setStateInformation: no crash, no hang, no non-finite
// output, and the state written afterwards restores every parameter value and
// the preset name into a fresh processor.

#include "FuzzSupport.h"

#include <array>

namespace
{
struct Snapshot
{
    std::array<float, tesk::numParams> values {};
    juce::String presetName;

    bool operator== (const Snapshot& other) const { return values == other.values && presetName == other.presetName; }
};

Snapshot snapshot (TeskReverbProcessor& p)
{
    Snapshot s;
    for (int i = 0; i < tesk::numParams; ++i)
        s.values[static_cast<size_t> (i)] = p.hostParameters.hostValue (static_cast<tesk::Param> (i)).load();
    s.presetName = p.presets.currentName();
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace fuzzing;
    auto& p = processor();
    restoreFreshState();

    p.setStateInformation (data, static_cast<int> (size));
    processAndCheck();
    const auto restored = snapshot (p);

    juce::MemoryBlock written;
    p.getStateInformation (written);
    restoreFreshState();
    p.setStateInformation (written.getData(), static_cast<int> (written.getSize()));
    if (! (snapshot (p) == restored))
        fail ("a written state does not restore the values it was written from");
    return 0;
}
