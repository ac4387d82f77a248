// 32-bit against 64-bit processing: the two precisions run the same network and differ by
// rounding only. The bounds are the figures the manual gives per quality (the loudest difference
// of the thirteen rooms, 1 s of the response to an impulse), with 3 dB to spare.

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using tesk::Param;

constexpr int irFrames = 48000; // 1 s at 48 kHz

/** The engine's wet response to impulses on both channels, one room, quality and precision. */
std::vector<float> response (int type, int quality, int bits)
{
    tesk::Engine engine;
    engine.setParameter (Param::type, type);
    engine.setParameter (Param::quality, quality);
    engine.setParameter (Param::precision, bits);
    engine.prepare (48000, 512);
    std::vector<float> l (irFrames, 0.0f), r (irFrames, 0.0f);
    l[0] = 1.0f;
    r[0] = 1.0f;
    for (int start = 0; start < irFrames; start += 512)
    {
        float* chans[2] = { l.data() + start, r.data() + start };
        engine.process (chans, chans, std::min (512, irFrames - start));
    }
    l.insert (l.end(), r.begin(), r.end());
    return l;
}

/** Energy of the difference over the energy of the 64-bit response, in dB. */
double differenceDb (const std::vector<float>& single, const std::vector<float>& twice)
{
    double error = 0, signal = 0;
    for (std::size_t i = 0; i < single.size(); ++i)
    {
        const double d = static_cast<double> (single[i]) - twice[i];
        error += d * d;
        signal += static_cast<double> (twice[i]) * twice[i];
    }
    return 10.0 * std::log10 (std::max (error, 1e-300) / signal);
}
} // namespace

TEST (Precision, ThirtyTwoBitDiffersFromSixtyFourBitByRoundingOnlyAtEveryQuality)
{
    struct Case
    {
        const char* quality;
        double boundDb; // the manual's figure for the loudest room, plus 3 dB
    };
    const Case cases[] = { { "Eco 22k", -92.0 }, { "Studio 44k", -81.0 }, { "Ultra 96k", -69.0 } };
    for (int quality = 0; quality < 3; ++quality)
    {
        double worst = -400;
        for (int type = 0; type < 13; ++type)
            worst = std::max (worst, differenceDb (response (type, quality, 32), response (type, quality, 64)));
        EXPECT_LE (worst, cases[quality].boundDb) << cases[quality].quality;
        RecordProperty (std::string ("worstDb") + std::to_string (quality), std::to_string (worst));
        std::printf ("%s: 32-bit against 64-bit, loudest difference %.1f dB\n", cases[quality].quality, worst);
    }
}
