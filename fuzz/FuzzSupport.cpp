#include "FuzzSupport.h"

#include "support/TestHome.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fuzzing
{
namespace
{
/** Points HOME at a temporary folder before anything else is made. */
struct TemporaryHome
{
    TemporaryHome() { testing_support::useTemporaryHome(); }
};

struct Rig : TemporaryHome
{
    Rig()
    {
        processor.prepareToPlay (48000.0, 64);
        processor.getStateInformation (freshState);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    TeskReverbProcessor processor;
    juce::MemoryBlock freshState;
};

Rig& rig()
{
    // Never destroyed: the run ends with exit(), and JUCE's shutdown must not
    // race the static destructors. One object, still reachable through the
    // pointer every call reads, so no leak is reported.
    static auto* instance = new Rig();
    return *instance;
}
} // namespace

TeskReverbProcessor& processor() { return rig().processor; }

void restoreFreshState()
{
    auto& r = rig();
    r.processor.setStateInformation (r.freshState.getData(), static_cast<int> (r.freshState.getSize()));
}

void processAndCheck()
{
    auto& p = processor();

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
