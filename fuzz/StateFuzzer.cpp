// Any bytes handed to setStateInformation: no crash, no non-finite output,
// and the state written afterwards restores to itself.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace fuzzing;
    auto& p = processor();
    restoreFreshState();

    p.setStateInformation (data, static_cast<int> (size));
    processAndCheck();

    juce::MemoryBlock first, second;
    p.getStateInformation (first);
    p.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    p.getStateInformation (second);
    if (first != second)
        fail ("a written state does not restore to itself");
    return 0;
}
