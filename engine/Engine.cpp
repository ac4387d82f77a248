#include "engine/Engine.h"

#include "engine/FlushDenormals.h"
#include "engine/ParameterMapping.h"
#include "engine/TuningTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tesk
{

namespace
{
double decibelsToGain (double db) { return std::pow (10.0, db / 20.0); }

long roundRate (double rate) { return static_cast<long> (std::lround (rate)); }

/** A non-finite input sample enters the network as silence, so one bad sample
    cannot fill the tail with NaN until the next reset. */
inline double finiteOrSilence (double x) { return std::isfinite (x) ? x : 0.0; }

/** x, with a negative zero made positive (adding +0.0 does that and nothing else): silence
    leaves the engine as +0.0, whatever sign the products before it had. */
inline double positiveZero (double x) { return x + 0.0; }
} // namespace

Engine::Engine()
{
    for (int i = 0; i < numParams; ++i)
        params[i] = paramInfo (static_cast<Param> (i)).def;
    publishTail();
}

Engine::~Engine()
{
    coreD.reset();
    coreF.reset();
}

bool Engine::reallocatesFor (Param p) { return p == Param::quality || p == Param::precision; }

void Engine::setParameter (Param p, double x)
{
    if (! takes (p))
        return;
    const double value = engineValue (p, x);
    double& stored = params[p];
    if (value == stored)
        return;
    stored = value;
    publishTail();
    if (reallocatesFor (p) && prepared)
        reallocate();
    else
        paramsDirty = true;
}

double Engine::parameter (Param p) const { return params[p]; }

double Engine::tailLengthSeconds() const { return tail.load (std::memory_order_relaxed); }

void Engine::publishTail()
{
    const double echo = params[Param::echoInt] > 0 ? params[Param::echoSize] * 0.02 : 0.0;
    tail.store (mapped.decay.longest() * 1.2 + params[Param::predelay] * 0.001 + 1.5 + echo, std::memory_order_relaxed);
}

double Engine::internalRateFor (double quality)
{
    const auto q = static_cast<long> (quality); // truncated toward zero
    if (q < 1)
        return 22050;
    if (q > 1)
        return 96000;
    return 44100;
}

double Engine::supportedRateNear (double rate)
{
    // A rate that rounds to nothing would make the resamplers wait for ever; a
    // huge one would size them beyond any memory.
    return rate > 0 ? std::clamp (rate, lowestRate, highestRate) : 48000;
}

void Engine::prepare (double rate, int blockSize)
{
    sampleRate = supportedRateNear (rate);
    maxBlockSize = std::max (blockSize, 1);
    gate.prepare (sampleRate, detail::LineSeconds::longestSilentPath);
    gainGlide = 1.0 - std::exp (-1.0 / (sampleRate * 0.01));
    glide.prepare (sampleRate);
    prepared = true;
    reallocate();
    reset();
}

void Engine::reallocate()
{
    internalRate = internalRateFor (params[Param::quality]);
    useDouble = meansSixtyFourBit (params[Param::precision]);

    const auto prepareConverters = [this] (auto& into, auto& back) {
        into.prepare (roundRate (sampleRate), roundRate (internalRate));
        back.prepare (roundRate (internalRate), roundRate (sampleRate));
    };
    if (useDouble)
        prepareConverters (inResampler, outResampler);
    else
        prepareConverters (inResamplerSingle, outResamplerSingle);
    // n host frames give at most ceil (n * internal / host) + 1 network frames.
    const int networkBlock = std::min (detail::Core<float>::blockCapacity, Resampler<float>::maxBlock);
    hostChunk = std::max (1, static_cast<int> ((networkBlock - 2) * sampleRate / internalRate));
    hostChunk = std::min (hostChunk, Resampler<float>::maxBlock);

    const auto prepareCore = [this] (auto& core) {
        core.allocate (internalRate);
        core.reset();
    };

    if (useDouble)
    {
        coreF.reset();
        if (coreD == nullptr)
            coreD = std::make_unique<detail::Core<double>>();
        prepareCore (*coreD);
    }
    else
    {
        coreD.reset();
        if (coreF == nullptr)
            coreF = std::make_unique<detail::Core<float>>();
        prepareCore (*coreF);
    }

    applyParams (true);
    paramsDirty = false;
    reset();
}

void Engine::restartOnValues()
{
    applyParams (true);
    paramsDirty = false;
    reset();
}

void Engine::restartFromSilence()
{
    if (coreD != nullptr)
        coreD->takeAsClean();
    if (coreF != nullptr)
        coreF->takeAsClean();
    restartOnValues();
}

bool Engine::clearSome (std::size_t bytes)
{
    if (useDouble && coreD != nullptr)
        return coreD->clearSome (bytes / sizeof (double));
    if (! useDouble && coreF != nullptr)
        return coreF->clearSome (bytes / sizeof (float));
    return true;
}

void Engine::reset()
{
    if (! prepared)
        return;
    inResampler.clear();
    inResamplerSingle.clear();
    outResampler.clear();
    outResamplerSingle.clear();
    if (useDouble && coreD != nullptr)
        coreD->reset();
    else if (! useDouble && coreF != nullptr)
        coreF->reset();
    if (glide.moving || paramsDirty) // nothing is heard from here: the values are taken as they stand
    {
        applyParams (true);
        paramsDirty = false;
    }
    wetGain = wetTarget();
    gate.wake();
}

double Engine::wetTarget() const
{
    if (params[Param::wetOn] < 0.5 || params[Param::wetDb] <= -100.0)
        return 0.0;
    const auto& g = tune().globals;
    const auto q = static_cast<long> (params[Param::quality]);
    const double qualityTrim = q == 0 ? g.wetTrimEco : (q == 2 ? g.wetTrimUltra : 0.0);
    return decibelsToGain (params[Param::wetDb] + qualityTrim + g.wetTrim);
}

void Engine::applyParams (bool snap)
{
    if (snap)
        glide.snap (params);
    mapped = mapParameters (glide.current, internalRate);
    if (useDouble)
    {
        if (coreD != nullptr)
            coreD->apply (mapped, snap);
    }
    else if (coreF != nullptr)
    {
        coreF->apply (mapped, snap);
    }
    wetGoal = wetTarget();
    publishTail();
}

void Engine::process (const float* const* in, float* const* out, int numSamples)
{
    if (! prepared)
    {
        for (int ch = 0; ch < 2; ++ch)
            if (in[ch] != out[ch] && numSamples > 0)
                std::memcpy (out[ch], in[ch], sizeof (float) * static_cast<size_t> (numSamples));
        return;
    }

    detail::ScopedFlushDenormals noDenormals;

    const int start = gate.asleep ? sleepThrough (in, out, numSamples) : 0;
    if (start == numSamples)
        return;

    if (paramsDirty)
    {
        if (! glide.moving)
            glide.untilStep = 0; // a glide starts with a step at once
        glide.moving = true;
        paramsDirty = false;
    }

    const int n = numSamples - start;
    const float* const inRest[2] = { in[0] + start, in[1] + start };
    float* const outRest[2] = { out[0] + start, out[1] + start };
    // Judged before the run: in and out may be the same buffers.
    const bool inputSilent = SilenceGate::firstAudible (inRest, n) == n;
    wetPeak = 0;
    if (glide.moving)
    {
        if (useDouble)
            runGliding (*coreD, inRest, outRest, n);
        else
            runGliding (*coreF, inRest, outRest, n);
    }
    else if (useDouble)
        dispatch (*coreD, inRest, outRest, n);
    else
        dispatch (*coreF, inRest, outRest, n);
    gate.observe (n, inputSilent, wetPeak * std::max (1.0, wetGain));
}

template <typename Sample>
void Engine::runGliding (detail::Core<Sample>& core, const float* const* in, float* const* out, int n)
{
    for (int done = 0; done < n;)
    {
        if (glide.untilStep == 0)
        {
            glide.step (params);
            applyParams (false);
        }
        const float* const inPart[2] = { in[0] + done, in[1] + done };
        float* const outPart[2] = { out[0] + done, out[1] + done };
        if (! glide.moving) // arrived: the rest runs in one piece (pieces change no sample)
        {
            dispatch (core, inPart, outPart, n - done);
            return;
        }
        const int m = std::min (n - done, glide.untilStep);
        dispatch (core, inPart, outPart, m);
        glide.untilStep -= m;
        done += m;
    }
}

int Engine::sleepThrough (const float* const* in, float* const* out, int numSamples)
{
    const int start = SilenceGate::firstAudible (in, numSamples);
    if (paramsDirty) // nothing is heard now, so the new values may take effect without a glide
    {
        applyParams (true);
        paramsDirty = false;
    }
    wetGain = wetTarget();
    for (int ch = 0; ch < 2; ++ch)
        std::fill (out[ch], out[ch] + start, 0.0f);
    if (start < numSamples)
        gate.wake();
    return start;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define TESK_WIDE_VECTORS 1
#endif

bool Engine::cpuHasWideVectors()
{
#if TESK_WIDE_VECTORS
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

template <typename Sample>
void Engine::dispatch (detail::Core<Sample>& core, const float* const* in, float* const* out, int numSamples)
{
    if (wideVectors)
        runWide (core, in, out, numSamples);
    else
        run (core, in, out, numSamples);
}

// The 64-bit run with everything it calls inlined into it and compiled for AVX2 and FMA: the
// network and the converters in wide registers, products and sums fused. Only ever entered
// when cpuHasWideVectors() said so.
#if TESK_WIDE_VECTORS
__attribute__ ((target ("avx2,fma"), flatten))
#endif
void Engine::runWide (detail::Core<double>& core, const float* const* in, float* const* out, int numSamples)
{
    run<double, 32> (core, in, out, numSamples);
}

// The 32-bit run the same way in wide registers, but without fused products: in single precision
// they would move the network's rounding well beyond the portable code's.
#if TESK_WIDE_VECTORS
__attribute__ ((target ("avx2"), flatten))
#endif
void Engine::runWide (detail::Core<float>& core, const float* const* in, float* const* out, int numSamples)
{
    run<float, 32> (core, in, out, numSamples);
}

template <typename Sample, int registerBytes>
void Engine::run (detail::Core<Sample>& core, const float* const* in, float* const* out, int numSamples)
{
    // A chunk of host frames at a time: the input converter takes them all and yields the network's
    // frames as one block for the core; the output converter takes the core's block and yields the
    // chunk's host frames. Every input frame of a chunk is read before any of its output is written,
    // so in and out may share buffers in any way.
    auto& into = inResamplerFor<Sample>();
    auto& back = outResamplerFor<Sample>();
    Sample* const block[2] = { core.input (0), core.input (1) };
    const Sample* const wet[2] = { core.output (0), core.output (1) };
    const auto toBlock = [&block] (int f, Sample l, Sample r) {
        block[0][f] = l;
        block[1][f] = r;
    };
    Sample peak = 0;

    for (int start = 0; start < numSamples;)
    {
        const int n = std::min (numSamples - start, hostChunk);
        int frames = n;
        if (into.passThrough)
            for (int i = 0; i < n; ++i)
                toBlock (i, static_cast<Sample> (finiteOrSilence (in[0][start + i])),
                         static_cast<Sample> (finiteOrSilence (in[1][start + i])));
        else
        {
            into.template pushBlock<true> (in[0] + start, in[1] + start, n);
            frames = into.template popReady<registerBytes> (detail::Core<Sample>::blockCapacity, toBlock);
        }
        core.template processBlock<registerBytes> (frames);
        // The chunk's host frames, each handed to sink (index, left, right).
        const auto eachOutput = [&] (auto&& sink) {
            if (back.passThrough)
            {
                for (int i = 0; i < frames; ++i)
                    sink (i, wet[0][i], wet[1][i]);
                return frames;
            }
            back.pushBlock (wet[0], wet[1], frames);
            return back.template popReady<registerBytes> (n, sink);
        };

        float* const toL = out[0] + start;
        float* const toR = out[1] + start;
        const auto heard = [&peak] (Sample l, Sample r) { peak = std::max ({ peak, std::abs (l), std::abs (r) }); };
        int done = 0;
        if (wetGain == wetGoal) // steady: the same products as below
        {
            const double g = wetGain;
            done = eachOutput ([&] (int i, Sample l, Sample r) {
                heard (l, r);
                toL[i] = static_cast<float> (positiveZero (g * static_cast<double> (l)));
                toR[i] = static_cast<float> (positiveZero (g * static_cast<double> (r)));
            });
        }
        else
        {
            const double a = gainGlide, goal = wetGoal;
            done = eachOutput ([&] (int i, Sample l, Sample r) {
                heard (l, r);
                wetGain += (goal - wetGain) * a;
                if (std::abs (wetGain - goal) < 1e-9)
                    wetGain = goal;
                toL[i] = static_cast<float> (positiveZero (wetGain * static_cast<double> (l)));
                toR[i] = static_cast<float> (positiveZero (wetGain * static_cast<double> (r)));
            });
        }
        std::fill (toL + done, toL + n, 0.0f); // never: each host frame's window is complete by its own time
        std::fill (toR + done, toR + n, 0.0f);
        start += n;
    }
    wetPeak = std::max (wetPeak, static_cast<double> (peak));
}

} // namespace tesk
