#include "engine/Engine.h"

#include "engine/ParameterMapping.h"
#include "engine/TuningTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace tesk
{

namespace
{
/** Flush-to-zero and denormals-are-zero for the life of the object. */
class ScopedFlushDenormals
{
public:
    // Writing the control register stalls the pipeline, and a host (or the plug-in around the
    // engine) has usually set both flags already: then it is left alone.
    ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        saved = _mm_getcsr();
        if ((saved & flags) != flags)
            _mm_setcsr (saved | flags);
#endif
    }
    ~ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        if ((saved & flags) != flags)
            _mm_setcsr (saved);
#endif
    }
    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
    static constexpr unsigned int flags = 0x8040u;
    unsigned int saved = 0;
};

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

    inResampler.prepare (roundRate (sampleRate), roundRate (internalRate));
    if (useDouble)
        outResampler.prepare (roundRate (internalRate), roundRate (sampleRate));
    else
        outResamplerSingle.prepare (roundRate (internalRate), roundRate (sampleRate));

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

    ScopedFlushDenormals noDenormals;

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

void Engine::dispatch (detail::Core<float>& core, const float* const* in, float* const* out, int numSamples)
{
    run (core, in, out, numSamples); // built for AVX2 the 32-bit run measured slower, not faster
}

void Engine::dispatch (detail::Core<double>& core, const float* const* in, float* const* out, int numSamples)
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

template <typename Sample, int registerBytes>
void Engine::run (detail::Core<Sample>& core, const float* const* in, float* const* out, int numSamples)
{
    const double a = gainGlide;

    const auto moveToward = [a] (double& g, double goal) {
        if (g == goal) // the step would leave it there
            return;
        g += (goal - g) * a;
        if (std::abs (g - goal) < 1e-9)
            g = goal;
    };

    // The input resampler runs ahead over a chunk of host samples, collecting the internal frames
    // (and how many each host sample yielded) so that the core can work on them as one block; the
    // output resampler then takes them back per host sample in the same push/pop order.
    constexpr int maxChunk = 256;
    int framesOf[maxChunk];
    const int capacity = detail::Core<Sample>::blockCapacity;
    const int framesPerPush = static_cast<int> (std::ceil (internalRate / sampleRate)) + 1;

    auto* blockL = core.input (0);
    auto* blockR = core.input (1);
    const auto* wetL = core.output (0);
    const auto* wetR = core.output (1);

    auto& back = outResamplerFor<Sample>();
    const auto pushWet = [&] (int first, int count) {
        for (int f = first; f < first + count; ++f)
            back.push (wetL[f], wetR[f]);
    };

    for (int start = 0; start < numSamples;)
    {
        int frames = 0, n = 0;
        while (start + n < numSamples && n < maxChunk && (n == 0 || frames + framesPerPush <= capacity))
        {
            const int i = start + n;
            inResampler.push (finiteOrSilence (in[0][i]), finiteOrSilence (in[1][i]));
            int count = 0;
            double yL = 0, yR = 0;
            while (inResampler.template pop<registerBytes> (yL, yR))
            {
                if (frames == capacity) // only this host sample is pending: hand its frames on early
                {
                    core.template processBlock<registerBytes> (frames);
                    pushWet (0, frames);
                    frames = count = 0;
                }
                blockL[frames] = static_cast<Sample> (yL);
                blockR[frames] = static_cast<Sample> (yR);
                ++frames;
                ++count;
            }
            framesOf[n++] = count;
        }

        core.template processBlock<registerBytes> (frames);

        for (int k = 0, f = 0; k < n; ++k)
        {
            const int i = start + k;
            pushWet (f, framesOf[k]);
            f += framesOf[k];

            Sample yL = 0, yR = 0;
            back.template pop<registerBytes> (yL, yR);
            const double wL = yL, wR = yR;
            wetPeak = std::max ({ wetPeak, std::abs (wL), std::abs (wR) });

            moveToward (wetGain, wetGoal);

            out[0][i] = static_cast<float> (positiveZero (wetGain * wL));
            out[1][i] = static_cast<float> (positiveZero (wetGain * wR));
        }
        start += n;
    }
}

} // namespace tesk
