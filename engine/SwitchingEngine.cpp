#include "engine/SwitchingEngine.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tesk
{

namespace
{
constexpr double pi = 3.14159265358979323846;

int framesOf (double seconds, double rate) { return std::max (1, static_cast<int> (std::lround (seconds * rate))); }

/** How far a step from one value to another goes: as a share of the range, in octaves for a frequency. */
double stepSize (Param p, double from, double to)
{
    const auto& info = paramInfo (p);
    if (std::string_view (info.unit) == "Hz")
        return std::abs (std::log2 (to / from));
    return std::abs (to - from) / (info.max - info.min);
}
} // namespace

SwitchingEngine::SwitchingEngine()
{
    for (int i = 0; i < numParams; ++i)
        wanted[i] = seen[i] = paramInfo (static_cast<Param> (i)).def;
    for (int k = 0; k < numEngines; ++k)
    {
        engines[static_cast<size_t> (k)] = std::make_unique<Engine>();
        const int settings = k / 2;
        engine (k).setParameter (Param::quality, settings % 3);
        engine (k).setParameter (Param::precision, settings < 3 ? 32.0 : 64.0);
    }
    makeCurrent (firstEngineForWanted());
}

int SwitchingEngine::firstEngineForWanted() const
{
    const int settings =
        static_cast<int> (wanted[Param::quality]) + (meansSixtyFourBit (wanted[Param::precision]) ? 3 : 0);
    return 2 * settings;
}

void SwitchingEngine::makeCurrent (int index)
{
    current = index;
    published.store (current, std::memory_order_relaxed);
}

bool SwitchingEngine::jumps (Param p, double from, double to)
{
    if (p == Param::type || Engine::reallocatesFor (p))
        return from != to;
    if (! stepsInTheNetwork (p))
        return false;
    return stepSize (p, from, to) >= bigStep;
}

bool SwitchingEngine::stepsInTheNetwork (Param p)
{
    // The engine glides every other value at a bounded pace, and the wet gain glides on its own.
    constexpr Param stepping[] = { Param::size, Param::density };
    return std::find (std::begin (stepping), std::end (stepping), p) != std::end (stepping);
}

void SwitchingEngine::setParameter (Param p, double x)
{
    if (! Engine::takes (p))
        return;
    const double value = engineValue (p, x);
    if (value == wanted[p])
        return;
    wanted[p] = value;
    changed = true;
    if (! prepared) // nothing plays yet: the engines take it as their start-up value
    {
        makeCurrent (firstEngineForWanted());
        for (auto& e : engines)
            giveValues (*e);
        changed = false;
    }
}

double SwitchingEngine::tailLengthSeconds() const
{
    return engines[static_cast<size_t> (published.load (std::memory_order_relaxed))]->tailLengthSeconds();
}

void SwitchingEngine::giveValues (Engine& target)
{
    for (int i = 0; i < numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        stepped[i] = false;
        // Quality and precision pick the engine: they are never handed to one once it is prepared.
        if (Engine::takes (p) && ! Engine::reallocatesFor (p) && target.parameter (p) != wanted[p])
            target.setParameter (p, wanted[p]);
    }
}

void SwitchingEngine::noteCall()
{
    for (int i = 0; i < numParams; ++i)
    {
        const bool moves = wanted[i] != seen[i];
        if (moves && ! movedLastCall[i])
            stepped[i] = true;
        movedLastCall[i] = moves;
        seen[i] = wanted[i];
    }
}

void SwitchingEngine::prepare (double sampleRate, int maxBlockSize)
{
    for (auto& e : engines)
    {
        giveValues (*e);
        e->prepare (sampleRate, maxBlockSize);
    }
    const double rate = engines[0]->hostRate();
    for (int ch = 0; ch < 2; ++ch)
    {
        inCopy[ch].assign (static_cast<size_t> (engines[0]->hostBlockLimit()), 0.0f);
        ringBuffer[ch].assign (inCopy[ch].size(), 0.0f);
    }
    fadeFrames = framesOf (fadeSeconds, rate);
    ringFrames = framesOf (ringSeconds, rate);
    endFrames = framesOf (endSeconds, rate);
    makeCurrent (firstEngineForWanted());
    ringing = -1;
    heard = false;
    changed = false;
    prepared = true;
}

void SwitchingEngine::reset()
{
    if (! prepared)
        return;
    ringing = -1;
    heard = false;
    if (changed)
    {
        makeCurrent (readyIdleEngine());
    }
    engine (current).reset();
}

bool SwitchingEngine::needsSwitch() const
{
    if (firstEngineForWanted() != 2 * (current / 2))
        return true;
    const auto& playing = *engines[static_cast<size_t> (current)];
    if (playing.parameter (Param::type) != wanted[Param::type])
        return true;
    int differing = 0;
    for (int i = 0; i < numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        // A host's float rounding (a step of a few ulps) is no step of a control.
        if (! Engine::takes (p) || ! stepped[i] || stepSize (p, playing.parameter (p), wanted[p]) < tinyStep)
            continue;
        if (jumps (p, playing.parameter (p), wanted[p]))
            return true;
        ++differing;
    }
    return differing >= manyChanges;
}

int SwitchingEngine::readyIdleEngine()
{
    const int first = firstEngineForWanted();
    const int idle = first == current ? first + 1 : first;
    auto& next = engine (idle);
    giveValues (next);
    next.restartOnValues();
    changed = false;
    return idle;
}

void SwitchingEngine::beginSwitch()
{
    const bool ringsOn = heard && ! engine (current).asleep();
    const int next = readyIdleEngine();
    heard = false;
    if (ringsOn)
    {
        ringing = current;
        moved = rung = 0;
        ended = -1;
    }
    else
    {
        engine (next).fallAsleep(); // nothing was heard: the new network, silent, sleeps on
    }
    makeCurrent (next);
}

void SwitchingEngine::takeChanges()
{
    if (! changed)
        return;
    if (! needsSwitch())
    {
        giveValues (engine (current)); // glided as the engine glides any change
        changed = false;
    }
    else if (ringing < 0)
    {
        beginSwitch();
    }
    else if (ended < 0 && moved == fadeFrames)
    {
        ended = 0; // the engine ringing out makes way, and the switch follows its end
        endLength = fadeFrames;
    }
}

float SwitchingEngine::riseAt (int k, int length)
{
    return static_cast<float> (0.5 - 0.5 * std::cos (pi * k / length));
}

int SwitchingEngine::processRinging (const float* const* in, float* const* out, int n)
{
    int m = std::min (n, static_cast<int> (inCopy[0].size()));
    if (moved < fadeFrames)
        m = std::min (m, fadeFrames - moved);
    else if (ended >= 0)
        m = std::min (m, endLength - ended);
    else
        m = std::min (m, ringFrames - rung);

    float* const copy[2] = { inCopy[0].data(), inCopy[1].data() };
    float* const ring[2] = { ringBuffer[0].data(), ringBuffer[1].data() };
    for (int ch = 0; ch < 2; ++ch)
        std::copy (in[ch], in[ch] + m, copy[ch]);

    // The input moves over: it falls to zero into the engine ringing out and rises into the new one.
    for (int i = 0; i < m; ++i)
    {
        const float g = moved < fadeFrames ? riseAt (moved + i, fadeFrames) : 1.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            ring[ch][i] = (1.0f - g) * copy[ch][i];
            out[ch][i] = g * copy[ch][i];
        }
    }
    engine (ringing).process (ring, ring, m);
    engine (current).process (out, out, m);
    for (int i = 0; i < m; ++i)
    {
        const float g = ended >= 0 ? 1.0f - riseAt (ended + i, endLength) : 1.0f;
        for (int ch = 0; ch < 2; ++ch)
            out[ch][i] += g * ring[ch][i];
    }

    moved = std::min (moved + m, fadeFrames);
    rung += m;
    if (ended >= 0)
        ended += m;
    if (ended == endLength || (moved == fadeFrames && engine (ringing).asleep()))
    {
        ringing = -1;
    }
    else if (ended < 0 && rung >= ringFrames)
    {
        ended = 0;
        endLength = endFrames;
    }
    return m;
}

void SwitchingEngine::process (const float* const* in, float* const* out, int numSamples)
{
    if (! prepared)
    {
        engine (current).process (in, out, numSamples); // passes the input through, as an unprepared engine does
        return;
    }
    noteCall();
    // Judged before the run: in and out may be the same buffers.
    const bool audible = heard || SilenceGate::firstAudible (in, numSamples) < numSamples;
    for (int done = 0; done < numSamples;)
    {
        takeChanges();
        const float* const inRest[2] = { in[0] + done, in[1] + done };
        float* const outRest[2] = { out[0] + done, out[1] + done };
        if (ringing < 0)
        {
            engine (current).process (inRest, outRest, numSamples - done);
            break;
        }
        done += processRinging (inRest, outRest, numSamples - done);
    }
    heard = heard || audible;
}

} // namespace tesk
