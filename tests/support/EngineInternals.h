#pragma once

#include "engine/Engine.h"

namespace tesk
{

/** What the engine's own tests look at or set past the interface: the stored values
    as they stand, and whether a mapping is pending. */
struct EngineInternals
{
    static bool mappingPending (const Engine& e) { return e.paramsDirty; }

    /** Stores x for p as it stands, unconverted: for values no owner can set. */
    static void storeUnconverted (Engine& e, Param p, double x) { e.params[p] = x; }
};

} // namespace tesk
