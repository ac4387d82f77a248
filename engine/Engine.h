#pragma once

#include "engine/Core.h"
#include "engine/Params.h"
#include "engine/Resampler.h"
#include "engine/SilenceGate.h"

#include <memory>

namespace tesk
{

/** The self-contained stereo reverb at the host rate: resamples to the internal
    rate chosen by "quality", runs the 32- or 64-bit core there, resamples back
    and mixes under two smoothed gains. The owner writes `params` and calls the
    operations below; nothing here knows the plug-in framework. */
struct Engine
{
    double params[numParams];
    double sampleRate = 48000;
    double internalRate = 44100;
    int maxBlockSize = 512;
    bool prepared = false;
    bool paramsDirty = true;
    bool useDouble = false;
    // Runs the 64-bit network in code built for AVX2 and FMA; set at construction where the
    // processor has them, and only ever cleared by whoever wants the portable path on such a one.
    bool wideVectors = cpuHasWideVectors();
    Resampler inResampler;
    Resampler outResampler;
    std::unique_ptr<detail::Core<float>> coreF;
    std::unique_ptr<detail::Core<double>> coreD;

    // What the last parameter mapping used (written only by applyParams).
    int mappedType = 0;
    double mappedDecay = 1.8;
    double effectiveDecay = 2;
    double decayLow = 2;
    double decayMid = 2;
    double decayHigh = 2;
    double mappedSize = 40;
    double mappedDiffusion = 0.7;
    double mappedDensity = 0.8;
    double mappedAttack = 0;
    double mappedSpread = 0.1;
    double mappedWidth = 160;
    double mappedModulation = 0.1;
    double mappedEchoIntensity = 0;
    double mappedEchoSize = 400;
    double mappedPredelay = 0;
    double mappedXoverLo = 800;
    double mappedXoverHi = 4000;
    double mappedLoCut = 20;
    double mappedHiCut = 12000;

    double dryGain = 0;
    double wetGain = 1;
    double dryGoal = 0;   // dryTarget() and wetTarget() as of the last parameter mapping
    double wetGoal = 1;
    double gainGlide = 0; // share of the way to its goal a gain moves per host frame
    double wetPeak = 0; // largest wet sample before the gain in the last processed run
    SilenceGate gate;

    Engine();
    ~Engine();

    /** Stores the host rate and block size, then re-allocates and resets. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Sizes resamplers and core for the current quality and precision. Allocates. */
    void reallocate();

    /** Clears all audio history; does nothing unless prepared. */
    void reset();

    /** Processes numSamples frames of two channels; in and out may be the same buffers. Asleep
        (see SilenceGate) it writes exact silence and leaves the network as it is until input
        above the floor arrives; that sample and all after it are processed. */
    void process (const float* const* in, float* const* out, int numSamples);

    /** Maps `params` onto the active core; with snap the smoothed values jump to their targets. */
    void applyParams (bool snap);

    /** True on a processor with AVX2 and FMA, where the wide code path may run. */
    static bool cpuHasWideVectors();

    /** Internal rate for a "quality" value. */
    static double internalRateFor (double quality);

    /** Linear dry gain the parameters ask for. */
    double dryTarget() const;

    /** Linear wet gain the parameters ask for, with the quality and room trims. */
    double wetTarget() const;

    /** The longest of the three band decay times of the last mapping, seconds. */
    double longestBandDecay() const;

private:
    /** While asleep: takes over parameter changes at once and writes silence up to the first audible
        input frame; returns that frame's index (numSamples when there is none). */
    int sleepThrough (const float* const* in, float* const* out, int numSamples);

    /** Processes frames in the code path wideVectors picks. */
    void dispatch (detail::Core<float>& core, const float* const* in, float* const* out, int numSamples);
    void dispatch (detail::Core<double>& core, const float* const* in, float* const* out, int numSamples);

    void runWide (detail::Core<double>& core, const float* const* in, float* const* out, int numSamples);

    template <typename Sample>
    void run (detail::Core<Sample>& core, const float* const* in, float* const* out, int numSamples);
};

} // namespace tesk
