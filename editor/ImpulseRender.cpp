/*
 * Turns raw host values into a snapshot, renders the reverb's answer to a one-sample impulse
 * through an engine of its own, and reduces it to an envelope in dB plus the first raw samples.
 * render() configures the engine, feeds it fixed blocks and collects both results in the same
 * pass. The envelope is normalised only at the end, since the loudest block is not known earlier.
 */
#include "editor/ImpulseRender.h"

#include "engine/Engine.h"
#include "plugin/HostValue.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tui
{

using tesk::Param;

namespace impulse
{

Snapshot snapshotOf (const std::array<float, tesk::numParams>& raw)
{
    Snapshot s {};
    for (int i = 0; i < tesk::numParams; ++i)
        if (! tesk::paramInfo (static_cast<Param> (i)).mix)
            s[(size_t) i] = tesk::plainFromHost (static_cast<Param> (i), (double) raw[(size_t) i]);
    return s; // the mix settings stay 0
}

bool sameSnapshot (const Snapshot& a, const Snapshot& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (! (a[i] == b[i]))
            return false;
    return true;
}

double renderLength (double decay, double predelayMs)
{
    // A decay of 2 s with 20 ms of predelay gives 2.5 + 0.02 + 0.2 = 2.72 s. The finite test is
    // needed because clamp() would pass a NaN through.
    const auto length = decay * 1.25 + predelayMs / 1000.0 + 0.2;
    return std::isfinite (length) ? std::clamp (length, minLength, maxLength) : minLength;
}

int rawCaptureLength (double predelayMs)
{
    const auto predelay = std::isfinite (predelayMs) ? std::clamp (predelayMs, 0.0, 1000.0) : 0.0;
    // 20 ms gives 960 + 5760 = 6720 samples.
    return (int) (predelay / 1000.0 * renderRate) + rawCaptureExtra;
}

void configureEngine (tesk::Engine& engine, const Snapshot& s)
{
    for (int i = 0; i < tesk::numParams; ++i)
        if (! tesk::paramInfo (static_cast<Param> (i)).mix)
            engine.setParameter (static_cast<Param> (i), s[(size_t) i]);
    // The loop above skips the mix settings, which the snapshot holds as 0, so the wet path has to
    // be switched on explicitly.
    engine.setParameter (Param::wetDb, 0);
    engine.setParameter (Param::wetOn, 1);
    engine.prepare (renderRate, renderBlock);
}

namespace
{
/** Accumulates the energy of 2 ms blocks into the envelope. */
struct EnvelopeBuilder
{
    std::vector<float>& out;
    double sum = 0;
    int frames = 0;

    void add (float l, float r)
    {
        sum += (double) l * l + (double) r * r;
        if (++frames == envelopeBlock)
        {
            // The 1e-20 keeps the logarithm finite: a silent block reads -200 dB, the value
            // normalise() starts its search from. A last block of fewer than 96 frames is not
            // written.
            out.push_back ((float) (10.0 * std::log10 (sum / envelopeBlock + 1e-20)));
            sum = 0;
            frames = 0;
        }
    }
};

void normalise (std::vector<float>& envelope)
{
    float loudest = -200.0f;
    for (auto v : envelope)
        loudest = std::max (loudest, v);
    for (auto& v : envelope)
        v -= loudest;
}
} // namespace

std::optional<Render> render (const Snapshot& s, const std::function<bool()>& shouldStop)
{
    Render result;
    result.lengthSeconds = renderLength (s[Param::decay], s[Param::predelay]);
    const auto total = (juce::int64) (result.lengthSeconds * renderRate);
    const auto capture = (size_t) rawCaptureLength (s[Param::predelay]);
    if (total < 1)
        return result;

    auto engine = std::make_unique<tesk::Engine>();
    configureEngine (*engine, s);

    std::vector<float> left ((size_t) renderBlock), right ((size_t) renderBlock);
    float* channels[] = { left.data(), right.data() };
    EnvelopeBuilder envelope { result.envelope };
    result.envelope.reserve ((size_t) (total / envelopeBlock + 1));
    result.rawLeft.reserve (capture);
    result.rawRight.reserve (capture);

    for (juce::int64 produced = 0; produced < total; produced += renderBlock)
    {
        // Asked before each block, so a stop request waits for at most one block of 512 samples.
        if (shouldStop())
            return std::nullopt;

        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        if (produced == 0)
            left[0] = right[0] = 1.0f;

        // Input and output are the same buffers, so the response overwrites the input; hence the
        // refill with zeros before each block.
        engine->process (channels, channels, renderBlock);

        for (int i = 0; i < renderBlock; ++i)
        {
            if (result.rawLeft.size() < capture)
            {
                result.rawLeft.push_back (left[(size_t) i]);
                result.rawRight.push_back (right[(size_t) i]);
            }
            envelope.add (left[(size_t) i], right[(size_t) i]);
        }
    }

    normalise (result.envelope);
    return result;
}

} // namespace impulse

} // namespace tui
