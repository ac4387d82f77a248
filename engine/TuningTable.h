#pragma once

// Placeholder until the full room tuning table lands: only the wet trims.

namespace tesk
{

struct Tune
{
    struct Globals
    {
        double wetTrimEco = 1.80075;
        double wetTrimUltra = 0.7735;
        double wetTrim = 0;
    } globals;
};

/** The one read-only tuning table, built on first use. */
const Tune& tune();

} // namespace tesk
