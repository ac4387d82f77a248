/*
 * Maps a switch between the host's 0 or 1 and the ends of its plain range; other parameters pass
 * through unchanged.
 */
#include "plugin/HostValue.h"

namespace tesk
{

double plainFromHost (Param p, double v)
{
    const auto& info = paramInfo (p);
    if (info.kind != Kind::toggle)
        return v;
    return v >= 0.5 ? info.max : info.min;
}

double hostFromPlain (Param p, double x)
{
    if (paramInfo (p).kind != Kind::toggle)
        return x;
    return x >= switchThreshold (p) ? 1.0 : 0.0;
}

} // namespace tesk
