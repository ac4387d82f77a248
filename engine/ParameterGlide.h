#pragma once

// The values the network is mapped from, moving toward the stored ones at a bounded pace: a jump
// of a control reaches the network as a run of small steps, each one as small as a host's
// automation moving in every block, so that no gain or coefficient changes at once.

#include "engine/Params.h"

#include <algorithm>
#include <cmath>

namespace tesk
{

struct ParameterGlide
{
    /** Host frames between two steps (and mappings) while a value moves. */
    static constexpr int stepFrames = 32;

    /** How fast a value may move: its whole range (or this many octaves, for a frequency) in glideSeconds. */
    static constexpr double glideSeconds = 0.25;
    static constexpr double octavesPerRange = 8;

    double current[numParams] = {};
    double stepShare = 1; // share of a range one step may move
    bool moving = false;
    int untilStep = 0; // host frames until the next step while moving

    /** Sets the pace for host rate `rate`. */
    void prepare (double rate) { stepShare = stepFrames / (glideSeconds * rate); }

    /** Every value at its target at once, nothing moving. */
    void snap (const double (&target)[numParams])
    {
        std::copy (target, target + numParams, current);
        moving = false;
        untilStep = 0;
    }

    /** True for the values that glide; the others (room type, quality, precision, the wet level,
        which glides on its own, and the dry path) are taken at once. */
    static bool glides (Param p)
    {
        return p != Param::type && p != Param::quality && p != Param::precision && p != Param::wetDb
               && p != Param::wetOn && p != Param::dryDb && p != Param::dryOn;
    }

    /** Moves every value one step toward its target; the values that do not glide jump there. Leaves
        `moving` set while any value still has a way to go. */
    void step (const double (&target)[numParams])
    {
        moving = false;
        for (int i = 0; i < numParams; ++i)
        {
            const auto p = static_cast<Param> (i);
            current[i] = glides (p) ? toward (p, current[i], target[i]) : target[i];
            moving = moving || current[i] != target[i];
        }
        untilStep = stepFrames;
    }

private:
    /** One step of p from x toward goal: by a share of its range, or in octaves for a frequency. */
    double toward (Param p, double x, double goal) const
    {
        if (x == goal)
            return goal;
        const auto& info = paramInfo (p);
        if (info.step == StepMeasure::octaves && x > 0 && goal > 0)
        {
            const double octaves = std::log2 (goal / x);
            const double most = stepShare * octavesPerRange;
            return std::abs (octaves) <= most ? goal : x * std::exp2 (std::copysign (most, octaves));
        }
        const double most = stepShare * (info.max - info.min);
        return std::abs (goal - x) <= most ? goal : x + std::copysign (most, goal - x);
    }
};

} // namespace tesk
