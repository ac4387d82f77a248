#include "plugin/HostValue.h"

namespace tesk
{

double plainFromHost (Param p, double v)
{
    if (p == Param::precision)
        return v >= 0.5 ? 64.0 : 32.0;
    return v;
}

double hostFromPlain (Param p, double x)
{
    if (p == Param::precision)
        return meansSixtyFourBit (x) ? 1.0 : 0.0;
    return x;
}

} // namespace tesk
