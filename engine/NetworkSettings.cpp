#include "engine/NetworkSettings.h"

#include <algorithm>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tesk
{

namespace
{
/** Calls f (name, value) for every number of s in a fixed order, array elements named with their indices. */
template <typename F> void eachValue (const NetworkSettings& s, F&& f)
{
    const auto at = [] (const char* name, int i) { return std::string (name) + "[" + std::to_string (i) + "]"; };
    const auto at2 = [&at] (const char* name, int i, int j) { return at (name, i) + "[" + std::to_string (j) + "]"; };
    // The named members of one record, each as name.member (or as the member alone without a name).
    const auto members = [&f] (const std::string& name, std::initializer_list<std::pair<const char*, double>> values) {
        for (const auto& [member, value] : values)
            f (name.empty() ? std::string (member) : name + "." + member, value);
    };
    f ("type", s.type);
    const auto& d = s.decay;
    members ("decay", { { "effective", d.effective },
                        { "low", d.low },
                        { "mid", d.mid },
                        { "high", d.high },
                        { "xoverLoHz", d.xoverLoHz },
                        { "xoverHiHz", d.xoverHiHz } });
    f ("predelaySamples", s.predelaySamples);
    f ("numDiffusers", s.numDiffusers);
    for (int k = 0; k < NetworkLimits::stages; ++k)
        for (int ch = 0; ch < 2; ++ch)
            f (at2 ("diffuserDelay", k, ch), s.diffuserDelay[k][ch]);
    f ("diffuserCoef", s.diffuserCoef);
    f ("numTaps", s.numTaps);
    for (int k = 0; k < NetworkLimits::taps; ++k)
    {
        const auto& t = s.taps[k];
        members (at ("taps", k), { { "stage", t.stage },
                                   { "channel", t.channel },
                                   { "delay", t.delay },
                                   { "mono", t.mono },
                                   { "gain[0]", t.gain[0] },
                                   { "gain[1]", t.gain[1] } });
    }
    f ("xoverCoef[0]", s.xoverCoef[0]);
    f ("xoverCoef[1]", s.xoverCoef[1]);
    f ("numCombsA", s.numCombsA);
    f ("numCombsB", s.numCombsB);
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < NetworkLimits::combsPerChannel; ++j)
        {
            const auto& c = s.combs[ch][j];
            members (at2 ("combs", ch, j), { { "delay", c.delay },
                                             { "tap", c.tap },
                                             { "inGain", c.inGain },
                                             { "gain[0]", c.gain[0] },
                                             { "gain[1]", c.gain[1] },
                                             { "gain[2]", c.gain[2] } });
        }
    f ("numOutDiffusers", s.numOutDiffusers);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < NetworkLimits::outDiffusers; ++k)
            f (at2 ("outDelay", ch, k), s.outDelay[ch][k]);
    members ("", { { "outCoef", s.outCoef },
                   { "outModDepth", s.outModDepth },
                   { "outModRate", s.outModRate },
                   { "tiltOn", s.tiltOn } });
    for (int k = 0; k < 3; ++k)
        f (at ("tiltCoef", k), s.tiltCoef[k]);
    f ("roomEqOn", s.roomEqOn);
    for (int k = 0; k < NetworkLimits::eqSections; ++k)
    {
        const auto& q = s.roomEq[k];
        members (at ("roomEq", k), { { "b0", q.b0 }, { "b1", q.b1 }, { "b2", q.b2 }, { "a1", q.a1 }, { "a2", q.a2 } });
    }
    members ("", { { "modCentre", s.modCentre },
                   { "modCoef", s.modCoef },
                   { "modDepth", s.modDepth },
                   { "modRate", s.modRate } });
    members ("", { { "echoOn", s.echoOn },
                   { "echoDelay", s.echoDelay },
                   { "echoFeedback", s.echoFeedback },
                   { "echoMix", s.echoMix } });
    for (int b = 0; b < 3; ++b)
        f (at ("echoGain", b), s.echoGain[b]);
    members ("", { { "widthMain", s.widthMain },
                   { "widthCross", s.widthCross },
                   { "earlyMain", s.earlyMain },
                   { "earlyCross", s.earlyCross } });
    members ("", { { "loCutLog", s.loCutLog },
                   { "hiCutLog", s.hiCutLog },
                   { "loCutMix", s.loCutMix },
                   { "hiCutMix", s.hiCutMix } });
}

/** Every number of s in eachValue's order. */
std::vector<double> values (const NetworkSettings& s)
{
    std::vector<double> v;
    eachValue (s, [&v] (const auto&, double x) { v.push_back (x); });
    return v;
}
} // namespace

bool TapSettings::operator== (const TapSettings& o) const
{
    return stage == o.stage && channel == o.channel && delay == o.delay && mono == o.mono && gain[0] == o.gain[0]
           && gain[1] == o.gain[1];
}

bool CombSettings::operator== (const CombSettings& o) const
{
    return delay == o.delay && tap == o.tap && inGain == o.inGain && std::equal (gain, gain + 3, o.gain);
}

bool SectionSettings::operator== (const SectionSettings& o) const
{
    return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && a1 == o.a1 && a2 == o.a2;
}

double DecaySettings::longest() const { return std::max ({ low, mid, high }); }

bool DecaySettings::operator== (const DecaySettings& o) const
{
    return effective == o.effective && low == o.low && mid == o.mid && high == o.high && xoverLoHz == o.xoverLoHz
           && xoverHiHz == o.xoverHiHz;
}

bool NetworkSettings::operator== (const NetworkSettings& o) const { return values (*this) == values (o); }

std::ostream& operator<< (std::ostream& out, const NetworkSettings& s)
{
    const auto oldPrecision = out.precision (std::numeric_limits<double>::max_digits10);
    eachValue (s, [&out] (const auto& name, double x) { out << name << ' ' << x << '\n'; });
    out.precision (oldPrecision);
    return out;
}

} // namespace tesk
