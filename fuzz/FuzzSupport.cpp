#include "FuzzSupport.h"

#include "support/TestHome.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fuzzing
{
namespace
{
struct Rig
{
    Rig()
    {
        processor.prepareToPlay (48000.0, 64);
        processor.getStateInformation (freshState);
    }

    TeskReverbProcessor processor;
    juce::MemoryBlock freshState;
};

Rig& rig()
{
    // Never destroyed: the run ends with exit(), and JUCE's shutdown must not
    // race the static destructors. Still reachable, so no leak is reported.
    static const bool homeReady = (testing_support::useTemporaryHome(), true);
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new Rig();
    (void) homeReady;
    (void) juce;
    return *instance;
}
} // namespace

TeskReverbProcessor& processor() { return rig().processor; }

void restoreFreshState()
{
    auto& r = rig();
    r.processor.setStateInformation (r.freshState.getData(), static_cast<int> (r.freshState.getSize()));
    r.processor.handleUpdateNowIfNeeded();
}

void processAndCheck()
{
    auto& p = processor();
    p.handleUpdateNowIfNeeded();

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    juce::Random random (1);
    for (int b = 0; b < 4; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    fail ("non-finite output after the input was applied");
    }
}

void fail (const char* what)
{
    std::fprintf (stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace fuzzing
