// Settings changed while a 220 Hz sine at -12 dBFS plays through the real processor: no gap of
// exact silence, and within 0.3 s of the change no 5 ms frame with more energy above 6 kHz than
// 15 dB over the steady level before it. A table of cases, each measured on its own processor.

#include "plugin/PluginProcessor.h"
#include "support/HighBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

using tesk::Param;

namespace
{
constexpr double rate = 48000;
constexpr int block = 256;
constexpr int frame = 240; // 5 ms
constexpr double allowedRiseDb = 15;
constexpr double quietDb = -90; // high-band frames below this level no one hears

struct Measured
{
    double riseDb = 0; // loudest high-band frame after the change over the steady mean
    double quietRiseDb = 0; // the same among frames above quietDb only (-1e9: every frame quiet)
    double steadyDb = 0; // the steady mean, as an RMS level over both channels, dBFS
    int longestSilence = 0; // longest run of frames exactly zero on both channels, after the warm-up
};

juce::RangedAudioParameter& parameter (TeskReverbProcessor& p, Param id) { return p.hostParameters.parameter (id); }

void setPlain (TeskReverbProcessor& p, Param id, float plain)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (plain));
}

/** Plays the sine for warm-up plus 0.3 s, applies the change at a block boundary (or before every
    block from there, as automation does), plays 0.3 s more. */
Measured measure (const std::function<void (TeskReverbProcessor&)>& before,
                  const std::function<void (TeskReverbProcessor&)>& change, bool everyBlock = false)
{
    TeskReverbProcessor p;
    before (p);
    p.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    HighBand band[2] = { HighBand (rate), HighBand (rate) };
    std::vector<double> energies;
    double energy = 0;
    int frameFill = 0, silence = 0;
    Measured m;
    const int warmBlocks = static_cast<int> (1.2 * rate) / block;
    const int steadyBlocks = static_cast<int> (0.3 * rate) / block;
    long long t = 0;
    for (int b = 0; b < warmBlocks + 2 * steadyBlocks; ++b)
    {
        if (b == warmBlocks + steadyBlocks || (everyBlock && b > warmBlocks + steadyBlocks))
            change (p);
        for (int i = 0; i < block; ++i, ++t)
        {
            const auto x = static_cast<float> (0.25118864 * std::sin (2 * 3.14159265358979323846 * 220 * t / rate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        p.processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
        {
            const float l = buffer.getSample (0, i), r = buffer.getSample (1, i);
            const double hl = band[0].run (l), hr = band[1].run (r);
            if (b < warmBlocks)
                continue;
            silence = (l == 0.0f && r == 0.0f) ? silence + 1 : 0;
            m.longestSilence = std::max (m.longestSilence, silence);
            energy += hl * hl + hr * hr;
            if (++frameFill == frame)
            {
                energies.push_back (energy);
                energy = 0;
                frameFill = 0;
            }
        }
    }
    const auto half = energies.begin() + static_cast<long> (energies.size() / 2);
    double steady = 0;
    for (auto e = energies.begin(); e != half; ++e)
        steady += *e;
    steady /= static_cast<double> (half - energies.begin());
    const double loudest = *std::max_element (half, energies.end());
    m.riseDb = 10 * std::log10 ((loudest + 1e-30) / (steady + 1e-30));
    const double quietEnergy = 2 * frame * std::pow (10.0, quietDb / 10);
    m.quietRiseDb = loudest > quietEnergy ? m.riseDb : -1e9;
    m.steadyDb = 10 * std::log10 (steady / (2 * frame) + 1e-30);
    return m;
}

struct Case
{
    std::string what;
    std::function<void (TeskReverbProcessor&)> before;
    std::function<void (TeskReverbProcessor&)> change;
};

void nothing (TeskReverbProcessor&) {}

std::function<void (TeskReverbProcessor&)> toPlain (Param id, float plain)
{
    return [id, plain] (TeskReverbProcessor& p) { setPlain (p, id, plain); };
}

/** Moves p's normalised value by a third of its range (down when that would leave it). */
std::function<void (TeskReverbProcessor&)> moved (Param id)
{
    return [id] (TeskReverbProcessor& p) {
        auto& param = parameter (p, id);
        const float v = param.getValue();
        param.setValueNotifyingHost (v > 0.6f ? v - 0.34f : v + 0.34f);
    };
}

void report (const std::string& what, const Measured& m)
{
    std::cout << std::left << std::setw (34) << what << std::right << std::fixed << std::setprecision (1)
              << std::setw (8) << m.riseDb << " dB over" << (m.quietRiseDb > -1e8 ? "" : " (quiet)") << std::setw (8)
              << m.steadyDb << " dBFS," << std::setw (6) << m.longestSilence << " silent frames\n";
}

/** With `quietAside`, a change whose high band stays below quietDb passes whatever its rise. */
void expectClean (const Case& c, bool quietAside = false)
{
    const auto m = measure (c.before, c.change);
    report (c.what, m);
    EXPECT_LE (quietAside ? m.quietRiseDb : m.riseDb, allowedRiseDb) << c.what;
    EXPECT_LE (m.longestSilence, 2) << c.what;
}
} // namespace

TEST (ChangeWhilePlaying, SwitchedChangesNeitherClickNorDropTheDry)
{
    const auto otherPreset = [] (TeskReverbProcessor& p) {
        return p.presets.entries()[p.presets.currentName() == p.presets.entries()[5]->name ? 6 : 5]->name;
    };
    const Case cases[] = {
        { "room type", nothing, moved (Param::type) },
        { "size", nothing, moved (Param::size) },
        { "preset load", nothing,
          [otherPreset] (TeskReverbProcessor& p) { p.presets.load (p.presets.indexOf (otherPreset (p))); } },
        { "A/B switch",
          [otherPreset] (TeskReverbProcessor& p) {
              const auto startup = p.presets.currentName();
              p.presets.load (p.presets.indexOf (otherPreset (p)));
              p.editSession.copyToOtherSlot();
              p.presets.load (p.presets.indexOf (startup));
          },
          [] (TeskReverbProcessor& p) { p.editSession.switchSlot(); } },
        { "many parameters at once", nothing,
          [] (TeskReverbProcessor& p) {
              for (auto id : { Param::decay, Param::diffusion, Param::density, Param::spread, Param::width })
                  moved (id) (p);
          } },
        { "quality Studio to Ultra", nothing, toPlain (Param::quality, 2) },
        { "quality Studio to Eco", nothing, toPlain (Param::quality, 0) },
        { "precision 32 to 64", nothing, toPlain (Param::precision, 1) },
        { "precision 64 to 32", toPlain (Param::precision, 1), toPlain (Param::precision, 0) },
        { "quality and precision, Ultra 64", nothing,
          [] (TeskReverbProcessor& p) {
              setPlain (p, Param::quality, 2);
              setPlain (p, Param::precision, 1);
          } },
    };
    for (const auto& c : cases)
        expectClean (c);
}

// Automated size, predelay and density still click as they glide: the network's delays and comb
// count move in steps of whole samples and combs (+45 to +60 dB here), as they did before
// switching came in. The parameters below glide cleanly and must stay so.
TEST (ChangeWhilePlaying, AutomationMovingInEveryBlockGlidesWithoutAClick)
{
    for (auto id : { Param::decay, Param::hiCut, Param::width })
    {
        const auto step = [id] (TeskReverbProcessor& p) {
            auto& param = parameter (p, id);
            param.setValueNotifyingHost (param.getValue() > 0.5f ? param.getValue() - 0.002f
                                                                 : param.getValue() + 0.002f);
        };
        const auto m = measure (nothing, step, true);
        report (std::string (tesk::paramInfo (id).id) + " automated", m);
        EXPECT_LE (m.riseDb, allowedRiseDb) << tesk::paramInfo (id).id;
        EXPECT_LE (m.longestSilence, 2) << tesk::paramInfo (id).id;
    }
}

// A parameter that glides in the network is held to the moves' criterion: its high band rises at
// most 15 dB over the steady level, or stays below -90 dBFS.
TEST (ChangeWhilePlaying, EveryParameterMovedAloneStaysBelowTheClickLevel)
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto id = static_cast<Param> (i);
        expectClean ({ std::string (tesk::paramInfo (id).id), nothing, moved (id) }, true);
    }
}
