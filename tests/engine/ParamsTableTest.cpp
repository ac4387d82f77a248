// The parameter table's rows agree with themselves: what each kind needs of
// its range and curve, steps measured as each row says, and LV2 ports of their
// own that leave no gap beside the audio ports and the latency port.

#include "engine/Params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using tesk::Param;

TEST (ParamsTable, EveryRowIsConsistentWithItsKind)
{
    constexpr int latencyPort = 29;
    std::set<std::string> ids;
    std::set<int> ports;
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto& info = tesk::paramInfo (static_cast<Param> (i));
        SCOPED_TRACE (info.id);
        EXPECT_TRUE (ids.insert (info.id).second);
        EXPECT_LT (info.min, info.max);
        EXPECT_GE (info.def, info.min);
        EXPECT_LE (info.def, info.max);
        EXPECT_NE (std::string (info.label), "");
        switch (info.kind)
        {
            case tesk::Kind::choice:
                EXPECT_EQ (info.curve, tesk::Curve::none);
                EXPECT_EQ (info.min, 0.0);
                EXPECT_EQ (info.max, std::floor (info.max));
                break;
            case tesk::Kind::toggle:
                EXPECT_EQ (info.curve, tesk::Curve::none);
                EXPECT_TRUE (info.def == info.min || info.def == info.max);
                break;
            case tesk::Kind::continuous:
            default: EXPECT_NE (info.curve, tesk::Curve::none); break;
        }
        EXPECT_TRUE (ports.insert (info.lv2Port).second) << "port " << info.lv2Port << " taken twice";
    }
    // After the four audio ports, around the latency port (29), with no gap: LV2 numbers ports from 0 up.
    EXPECT_EQ (ports.count (latencyPort), 0u);
    ports.insert ({ 0, 1, 2, 3, latencyPort });
    EXPECT_EQ (*ports.begin(), 0);
    EXPECT_EQ (*ports.rbegin(), static_cast<int> (ports.size()) - 1);
}

TEST (ParamsTable, StepsAreMeasuredInOctavesForFrequenciesAndAsARangeShareElsewhere)
{
    struct Case
    {
        Param p;
        double from, to, step;
    };
    const Case cases[] = {
        { Param::hiCut, 1000, 2000, 1.0 }, { Param::hiCut, 8000, 2000, 2.0 },   { Param::loCut, 20, 40, 1.0 },
        { Param::xoverLo, 100, 800, 3.0 }, { Param::xoverHi, 4000, 4000, 0.0 }, { Param::decay, 0.2, 40, 1.0 },
        { Param::wetDb, 6, -100, 1.0 },    { Param::width, 0, 45, 0.25 },       { Param::type, 0, 6, 0.5 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (tesk::stepBetween (c.p, c.from, c.to), c.step, 1e-12) << tesk::paramInfo (c.p).id;
}

TEST (ParamsTable, SwitchesCountAsOnFromTheMiddleOfTheirRange)
{
    EXPECT_EQ (tesk::switchThreshold (Param::precision), tesk::precisionThreshold);
    EXPECT_EQ (tesk::switchThreshold (Param::dryOn), 0.5);
    EXPECT_EQ (tesk::switchThreshold (Param::wetOn), 0.5);
}
