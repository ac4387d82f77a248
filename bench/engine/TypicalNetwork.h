#pragma once

// A hand-set network with the counts and stages the mapping switches on for
// the default room (and a heavy variant with every stage at its maximum), for
// benchmarks that must not depend on the parameter mapping.

#include "engine/Core.h"

#include <algorithm>
#include <cmath>

namespace bench
{

/** Stands in for the mapped network of the default room: the counts and stages the mapping switches on. */
template <typename T> void configureTypicalNetwork (tesk::detail::Core<T>& core, bool heavy, double delayScale = 1.0)
{
    const double rate = core.internalRate();
    tesk::NetworkSettings c;
    const double msToSamples = 0.001 * rate * delayScale;
    c.predelaySamples = 0;
    c.numDiffusers = heavy ? 4 : 1;
    for (int k = 0; k < 5; ++k)
        for (int ch = 0; ch < 2; ++ch)
            c.diffuserDelay[k][ch] = static_cast<int> ((3.1 + 0.7 * k + 0.3 * ch) * msToSamples);
    c.numTaps = heavy ? 42 : 30;
    for (int k = 0; k < c.numTaps; ++k)
    {
        auto& t = c.taps[k];
        t.mono = k < 2;
        t.channel = k & 1;
        t.stage = std::min ((c.numDiffusers + 1) * (k / 2) / 20, c.numDiffusers);
        t.delay = static_cast<int> ((1.0 + 7.3 * k) * msToSamples);
        t.gain[0] = 0.05;
        t.gain[1] = 0.04;
    }
    c.modCentre = 8 * msToSamples;
    c.modCoef = 0.5;
    c.modDepth = 0.2 * msToSamples;
    c.modRate = 0.26 / rate;
    c.echoOn = heavy;
    c.echoDelay = static_cast<int> (400 * msToSamples);
    c.echoFeedback = 0.3;
    c.echoMix = 0.3;
    for (auto& g : c.echoGain)
        g = 0.8;
    c.xoverCoef[0] = 1 - (std::exp (-2 * 3.14159 * 800 / rate));
    c.xoverCoef[1] = 1 - (std::exp (-2 * 3.14159 * 4000 / rate));
    c.numCombsA = heavy ? 16 : 8;
    c.numCombsB = 6;
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < 22; ++j)
        {
            auto& comb = c.combs[ch][j];
            comb.delay = static_cast<int> ((43.5 + 7.1 * j + 1.3 * ch) * msToSamples);
            comb.tap = static_cast<int> ((32.7 + 13.3 * j) * msToSamples);
            comb.inGain = 0.18;
            comb.gain[0] = comb.gain[1] = comb.gain[2] = 0.85;
        }
    c.numOutDiffusers = heavy ? 8 : 5;
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 8; ++k)
            c.outDelay[ch][k] = static_cast<int> ((5.0 - 0.5 * k) * (1 + 0.07 * ch) * msToSamples);
    c.outModDepth = 0.3 * msToSamples;
    c.outModRate = 0.4 / rate;
    c.tiltOn = true;
    c.tiltCoef[0] = 1.15296;
    c.tiltCoef[1] = -0.0691776;
    c.tiltCoef[2] = -0.16;
    c.roomEqOn = true;
    for (auto& s : c.roomEq)
    {
        s.b0 = 1.001;
        s.b1 = -1.98;
        s.b2 = 0.98;
        s.a1 = -1.98;
        s.a2 = 0.981;
    }
    c.hiCutLog = std::log (12000.0);
    c.hiCutMix = 1;
    c.loCutLog = std::log (heavy ? 120.0 : 20.0);
    c.loCutMix = heavy ? 1 : 0;
    core.apply (c, true);
}

} // namespace bench
