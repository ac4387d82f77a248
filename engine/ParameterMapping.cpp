#include "engine/Engine.h"

// Interim mapping until the full parameter mapping lands: records the values
// used; the core keeps its default coefficients.

namespace tesk
{

void Engine::applyParams (bool)
{
    mappedType = static_cast<int> (params[Param::type]);
    mappedDecay = params[Param::decay];
    effectiveDecay = mappedDecay;
    decayMid = effectiveDecay;
    decayLow = params[Param::ratioLo] * effectiveDecay;
    decayHigh = params[Param::ratioHi] * effectiveDecay;
}

} // namespace tesk
