#pragma once

#include "engine/Core.h"
#include "engine/NetworkSettings.h"
#include "engine/ParameterGlide.h"
#include "engine/Params.h"
#include "engine/Resampler.h"
#include "engine/SilenceGate.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace tesk
{

/** The self-contained stereo reverb at the host rate: resamples to the internal
    rate chosen by "quality", runs the 32- or 64-bit core there, resamples back
    and scales the result under a smoothed wet gain. Its output is the wet signal
    only: the dry signal is the owner's to mix. The owner sets parameters through
    setParameter() and calls the operations below; nothing here knows the plug-in
    framework. */
class Engine
{
public:
    Engine();
    ~Engine();

    /** Sets p to plain value x as engineValue() stores it; the dry level and switch are
        not the engine's and are ignored. A changed "quality" or "precision" re-allocates a
        prepared engine at once (see reallocatesFor), any other change is mapped at the
        start of the next process(). */
    void setParameter (Param p, double x);

    /** The value stored for p. */
    double parameter (Param p) const;

    /** True for the parameters whose change re-allocates: never to be set on the audio thread. */
    static bool reallocatesFor (Param p);

    /** False for the dry level and switch: the dry signal is the owner's to mix. */
    static bool takes (Param p) { return p != Param::dryDb && p != Param::dryOn; }

    /** How long the output may ring on after the input stops, seconds; safe to read from any
        thread while the owner sets parameters and processes. */
    double tailLengthSeconds() const;

    /** The host rates the engine is made for, Hz. */
    static constexpr double lowestRate = 8000, highestRate = 768000;

    /** True for a rate in lowestRate..highestRate (never for NaN). */
    static constexpr bool supportsRate (double rate) { return rate >= lowestRate && rate <= highestRate; }

    /** The supported rate prepare takes for rate: the nearest one, 48000 for zero, below or NaN. */
    static double supportedRateNear (double rate);

    /** Stores the host rate (see supportedRateNear) and block size, then re-allocates and resets. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Clears all audio history; does nothing unless prepared. */
    void reset();

    /** Maps the stored values at once, every smoothed value at its target, and clears all audio
        history: the engine starts afresh on the values it holds. */
    void restartOnValues();

    /** As restartOnValues(), for an engine that has had nothing but silence since its last reset:
        its lines hold only zeros and are left as they are, so that this costs no more than a
        parameter change. */
    void restartFromSilence();

    /** Writes zeros over at most `bytes` more of the network's lines, going on where the last call
        stopped; true once they are all clear, when a reset or restart touches none of them. */
    bool clearSome (std::size_t bytes);

    /** Puts the engine to sleep at once (see SilenceGate): for one that has heard nothing since its reset. */
    void fallAsleep() { gate.asleep = true; }

    /** Processes numSamples frames of two channels; in and out may be the same buffers. Asleep
        (see SilenceGate) it writes exact silence and leaves the network as it is until input
        above the floor arrives; that sample and all after it are processed. */
    void process (const float* const* in, float* const* out, int numSamples);

    /** True on a processor with AVX2 and FMA, where the wide code path may run. */
    static bool cpuHasWideVectors();

    /** Internal rate for a "quality" value. */
    static double internalRateFor (double quality);

    /** Runs the network in code built for AVX2 (and FMA for 64-bit) where the processor has them
        (the default there), or in the portable code. */
    void setWideVectors (bool on) { wideVectors = on && cpuHasWideVectors(); }

    /** True while the network runs in the AVX2 code. */
    bool usesWideVectors() const { return wideVectors; }

    /** What the last parameter mapping produced: the network's settings and the decay times behind them. */
    const NetworkSettings& settings() const { return mapped; }

    /** Linear wet gain the parameters ask for, with the quality and room trims. */
    double wetTarget() const;

    /** The host rate and the largest block of the last prepare(). */
    double hostRate() const { return sampleRate; }
    int hostBlockLimit() const { return maxBlockSize; }

    /** The rate the network runs at, as the stored "quality" chose it at the last re-allocation. */
    double networkRate() const { return internalRate; }

    /** True while the 64-bit network is the one allocated and running. */
    bool runsSixtyFourBit() const { return useDouble; }

    /** True while the silence gate holds the network asleep (see SilenceGate). */
    bool asleep() const { return gate.asleep; }

private:
    friend struct EngineInternals; // the engine's own tests reach values no owner can set

    double sampleRate = 48000;
    double internalRate = 44100;
    int maxBlockSize = 512;
    bool prepared = false;
    bool useDouble = false;
    // Set at construction where the processor has AVX2 and FMA (see setWideVectors).
    bool wideVectors = cpuHasWideVectors();
    // To the network's rate and back in the network's precision (only the pair in use is prepared): a
    // 32-bit sum changes the output by rounding only.
    Resampler<double> inResampler;
    Resampler<float> inResamplerSingle;
    Resampler<double> outResampler;
    Resampler<float> outResamplerSingle;
    int hostChunk = 1; // host frames whose network frames always fit one block of the core
    std::unique_ptr<detail::Core<float>> coreF;
    std::unique_ptr<detail::Core<double>> coreD;

    NetworkSettings mapped; // what the last parameter mapping produced (written only by applyParams)

    double wetGain = 1;
    double wetGoal = 1; // wetTarget() as of the last parameter mapping
    double gainGlide = 0; // share of the way to its goal a gain moves per host frame
    double wetPeak = 0; // largest wet sample before the gain in the last processed run
    SilenceGate gate;

    double params[numParams];
    bool paramsDirty = true; // set by setParameter, cleared when the glide has taken the values
    ParameterGlide glide; // the values the network is mapped from, on their way to params
    std::atomic<double> tail { 0 };

    /** Sizes resamplers and core for the current quality and precision. Allocates. */
    void reallocate();

    /** Maps the glided values onto the active core; with snap the glide and every smoothed value jump to their targets. */
    void applyParams (bool snap);

    /** The input converter of the network in Sample precision. */
    template <typename Sample> Resampler<Sample>& inResamplerFor()
    {
        if constexpr (std::is_same_v<Sample, float>)
            return inResamplerSingle;
        else
            return inResampler;
    }

    /** Processes n frames while the glide moves: a step and a mapping every ParameterGlide::stepFrames frames. */
    template <typename Sample>
    void runGliding (detail::Core<Sample>& core, const float* const* in, float* const* out, int n);

    /** The output converter of the network in Sample precision. */
    template <typename Sample> Resampler<Sample>& outResamplerFor()
    {
        if constexpr (std::is_same_v<Sample, float>)
            return outResamplerSingle;
        else
            return outResampler;
    }

    /** Recomputes the published tail length from the stored values and the last mapping. */
    void publishTail();

    /** While asleep: takes over parameter changes at once and writes silence up to the first audible
        input frame; returns that frame's index (numSamples when there is none). */
    int sleepThrough (const float* const* in, float* const* out, int numSamples);

    /** Processes frames in the code path wideVectors picks. */
    template <typename Sample>
    void dispatch (detail::Core<Sample>& core, const float* const* in, float* const* out, int numSamples);

    /** The run in code built for AVX2 (the 64-bit one also for FMA). */
    void runWide (detail::Core<double>& core, const float* const* in, float* const* out, int numSamples);
    void runWide (detail::Core<float>& core, const float* const* in, float* const* out, int numSamples);

    /** The converters sum through vectors of registerBytes (see Resampler::pop). */
    template <typename Sample, int registerBytes = 16>
    void run (detail::Core<Sample>& core, const float* const* in, float* const* out, int numSamples);
};

} // namespace tesk
