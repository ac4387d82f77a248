#pragma once

#include "engine/Engine.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tesk
{

/** The one seam through which tests reach past the engine's and the network's interfaces: what
    no owner can see or set (a value beyond its range, a pending mapping, the converters' and the
    gate's counters, which network is allocated) and the network's lines and states, to check
    how they are sized and what they hold. Tools and benchmarks never use it. */
struct EngineInternals
{
    static bool mappingPending (const Engine& e) { return e.paramsDirty; }

    /** Bytes of b's pages the kernel has mapped so far: written ones, and also those only read,
        which share the kernel's one zero page (resident in mincore's sense only). */
    template <typename T> static std::size_t residentBytes (const detail::ZeroedBuffer<T>& b)
    {
        const std::size_t pages = b.mappedBytes() / b.pageBytes();
        std::vector<unsigned char> in (pages);
        if (pages == 0 || mincore (b.mapping(), b.mappedBytes(), in.data()) != 0)
            return 0;
        const auto mapped = std::count_if (in.begin(), in.end(), [] (unsigned char c) { return (c & 1) != 0; });
        return static_cast<std::size_t> (mapped) * b.pageBytes();
    }

    /** True once prepare() has run. */
    static bool isPrepared (const Engine& e) { return e.prepared; }

    /** Stores x for p as it stands, unconverted: for values no owner can set. */
    static void storeUnconverted (Engine& e, Param p, double x) { e.params[p] = x; }

    /** Maps the stored values onto the network now, their glide arrived (snap: as a re-allocation
        does, every smoothed value at its target too). */
    static void mapNow (Engine& e, bool snap)
    {
        e.glide.snap (e.params);
        e.applyParams (snap);
        e.paramsDirty = false;
    }

    /** Re-allocates the network for the stored quality and precision, as prepare() does. */
    static void reallocate (Engine& e) { e.reallocate(); }

    /** The wet gain as it stands (it glides toward wetTarget()). */
    static double wetGain (const Engine& e) { return e.wetGain; }

    /** The input converter of the network in Sample precision. */
    template <typename Sample = float> static const Resampler<Sample>& inputConverter (const Engine& e)
    {
        if constexpr (std::is_same_v<Sample, float>)
            return e.inResamplerSingle;
        else
            return e.inResampler;
    }

    /** The output converter of the network in Sample precision. */
    template <typename Sample> static Resampler<Sample>& outputConverter (Engine& e)
    {
        return e.outResamplerFor<Sample>();
    }

    static const SilenceGate& gate (const Engine& e) { return e.gate; }

    /** The allocated network of each precision, or nullptr. */
    static detail::Core<float>* singleNetwork (const Engine& e) { return e.coreF.get(); }
    static detail::Core<double>* doubleNetwork (const Engine& e) { return e.coreD.get(); }

    /** The network of precision T (which must be the allocated one). */
    template <typename T> static detail::Core<T>& network (const Engine& e)
    {
        if constexpr (std::is_same_v<T, float>)
            return *e.coreF;
        else
            return *e.coreD;
    }

    // The network's lines and states.
    template <typename T> static const detail::CutFilters<T>& cut (const detail::Core<T>& c) { return c.cut; }
    template <typename T> static const detail::CombLanes<T>& combLanes (const detail::Core<T>& c, int ch)
    {
        return c.combLanes[ch];
    }
    template <typename T> static const detail::PairSection<T>& roomEqSection (const detail::Core<T>& c, int k)
    {
        return c.eqPairs[k];
    }
    template <typename T> static double lfoPhase (const detail::Core<T>& c) { return c.modPhase; }
    template <typename T> static const detail::DelayLine<T>& echoLine (const detail::Core<T>& c, int ch)
    {
        return c.echoLine[ch];
    }
    template <typename T> static double outLfoPhase (const detail::Core<T>& c) { return c.outModPhase; }
    /** Designs the cut filters for their present frequencies (not the targets). */
    /** True while nothing has run on the network since its lines were allocated or last cleared. */
    template <typename T> static bool isClean (const detail::Core<T>& c) { return c.clean; }

    template <typename T> static void designCutFilters (detail::Core<T>& c) { c.updateCutFilters(); }

    /** Every line of one channel, by kind. */
    template <typename T> struct Lines
    {
        const detail::DelayLine<T>& predelay;
        const detail::DelayLine<T> (&stage)[detail::Core<T>::maxStages][2];
        const detail::DelayLine<T> (&diffuser)[detail::Core<T>::maxStages][2];
        const detail::DelayLine<T>& mod;
        const detail::DelayLine<T>& echo;
        const detail::DelayLine<T>& tank;
        const detail::ZeroedBuffer<T> (&comb)[detail::Core<T>::maxCombs];
        const detail::DelayLine<T> (&out)[detail::Core<T>::maxOutDiffusers];
    };
    template <typename T> static Lines<T> lines (const detail::Core<T>& c, int ch)
    {
        return { c.predelayLine[ch], c.stageLine,    c.diffuserLine, c.modLine[ch],
                 c.echoLine[ch],     c.tankLine[ch], c.combLine[ch], c.outLine[ch] };
    }
};

} // namespace tesk
