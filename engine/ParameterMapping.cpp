#include "engine/Engine.h"

#include <cmath>

// Placeholder mapping until the reverb network lands: records the values used.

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
    const double d = decayMid;
    const auto apply = [d] (auto& core)
    {
        const double seconds = core.delay / core.rate;
        core.feedback = static_cast<decltype (core.feedback)> (std::pow (10.0, -3.0 * seconds / d));
    };
    if (useDouble && coreD != nullptr)
        apply (*coreD);
    else if (coreF != nullptr)
        apply (*coreF);
}

} // namespace tesk
