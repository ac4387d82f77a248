/*
 * Hands every caller the same function-local static table, initialised once even if threads race.
 */
#include "engine/TuningTable.h"

namespace tesk
{

const Tune& tune()
{
    static const Tune table;
    return table;
}

} // namespace tesk
