// Impulse responses and decay analysis: the measurement on synthetic responses
// of known decay, then the tool's --ir and --analyze on the real processor.

#include "ToolRunner.h"

#include "plugin/PluginProcessor.h"
#include "tools/render/DecayAnalysis.h"
#include "tools/render/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

using namespace render_test;

namespace
{
/** Exponentially decaying white noise with a 60 dB fall after t60 seconds, after delay seconds of silence. */
std::vector<float> decayingNoise (double rate, double seconds, double t60, double delay, unsigned seed)
{
    std::mt19937 generator (seed);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> x (static_cast<size_t> (rate * seconds), 0.0f);
    for (size_t i = static_cast<size_t> (delay * rate); i < x.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate - delay;
        x[i] = noise (generator) * static_cast<float> (std::pow (10.0, -3.0 * t / t60));
    }
    return x;
}

/** Noise whose backward-integrated energy falls at fastDbPerSecond from 0 dB to kneeDb and at slowDbPerSecond
    after it (the energy itself steps at the knee), after delay seconds of silence. */
std::vector<float> twoSlopeNoise (double rate, double seconds, double fastDbPerSecond, double kneeDb,
                                  double slowDbPerSecond, double delay, unsigned seed)
{
    std::mt19937 generator (seed);
    std::normal_distribution<double> noise (0.0, 0.3);
    const double knee = -kneeDb / fastDbPerSecond;
    std::vector<float> x (static_cast<size_t> (rate * seconds), 0.0f);
    for (size_t i = static_cast<size_t> (delay * rate); i < x.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate - delay;
        // The energy is minus the derivative of the remaining energy, 10^(-slope t / 10) on each side of the knee.
        const double remainingDb = t < knee ? -fastDbPerSecond * t : kneeDb - slowDbPerSecond * (t - knee);
        const double energy = (t < knee ? fastDbPerSecond : slowDbPerSecond) * std::pow (10.0, remainingDb / 10);
        x[i] = static_cast<float> (noise (generator) * std::sqrt (energy / fastDbPerSecond));
    }
    return x;
}

juce::var parseJson (const std::string& text)
{
    juce::var result;
    EXPECT_TRUE (juce::JSON::parse (juce::String (text), result).wasOk()) << text;
    return result;
}
} // namespace

TEST (DecayAnalysis, MeasuresTheDecayOfSyntheticResponsesInEveryBand)
{
    // A noise decay scatters, the more so in the low bands and over the short
    // EDT range: the means of four responses are held to the bounds.
    const double rate = 48000;
    constexpr int responses = 4;
    for (const double t60 : { 0.6, 2.0, 5.0 })
    {
        std::vector<double> t30 (7, 0.0), edt (7, 0.0);
        for (unsigned seed = 0; seed < responses; ++seed)
        {
            const auto left = decayingNoise (rate, t60 * 1.5 + 0.5, t60, 0.05, 2 * seed + 1);
            const auto right = decayingNoise (rate, t60 * 1.5 + 0.5, t60, 0.05, 2 * seed + 2);
            const auto bands = render::analyzeDecay (left, right, rate);
            ASSERT_EQ (bands.size(), 7u);
            for (size_t i = 0; i < bands.size(); ++i)
            {
                ASSERT_TRUE (bands[i].t30 && bands[i].edt) << bands[i].centreHz;
                t30[i] += *bands[i].t30 / responses;
                edt[i] += *bands[i].edt / responses;
            }
        }
        for (size_t i = 0; i < 7; ++i)
        {
            const double centre = render::octaveBandCentres()[i];
            EXPECT_NEAR (t30[i], t60, 0.06 * t60) << centre << " Hz, T60 " << t60;
            EXPECT_NEAR (edt[i], t60, (centre < 500 ? 0.25 : 0.1) * t60) << centre << " Hz, T60 " << t60;
        }
    }
}

// A decay whose slope changes at a known level shows which part of the decay curve each time is fitted
// over. Where the knee sits in the middle (in time) of a fit window, the fitted slope is the mean of the
// two: a window starting or ending elsewhere gives another time.
TEST (DecayAnalysis, TwoSlopeDecaysAreFittedOverTheirWindows)
{
    struct Case
    {
        const char* decay;
        double fast, kneeDb, slow; // dB per second, dB, dB per second
        double edt; // seconds
        std::optional<double> t30;
    };
    const Case cases[] = {
        // EDT (0 to -10 dB) on the fast slope alone; T30 (-5 to -35 dB) 0.375 s on each side of the knee.
        { "60 dB/s to -27.5 dB, then 20 dB/s", 60, -27.5, 20, 1.0, 60 / ((60 + 20) / 2.0) },
        // EDT ends at the knee: the steep fall after it must not enter.
        { "30 dB/s to -10 dB, then 120 dB/s", 30, -10, 120, 2.0, std::nullopt },
    };
    // The window does not depend on the band: the mean over the bands from 250 Hz up and over four responses
    // holds the scatter of the noise to about a percent.
    const double rate = 48000;
    constexpr int responses = 4;
    for (const auto& c : cases)
    {
        double t30 = 0, edt = 0;
        int measured = 0;
        for (unsigned seed = 0; seed < responses; ++seed)
        {
            const double seconds = 0.05 + (-c.kneeDb / c.fast) + (100 + c.kneeDb) / c.slow + 0.5;
            const auto left = twoSlopeNoise (rate, seconds, c.fast, c.kneeDb, c.slow, 0.05, 2 * seed + 11);
            const auto right = twoSlopeNoise (rate, seconds, c.fast, c.kneeDb, c.slow, 0.05, 2 * seed + 12);
            for (const auto& band : render::analyzeDecay (left, right, rate))
            {
                ASSERT_TRUE (band.t30 && band.edt) << c.decay << ", " << band.centreHz << " Hz";
                if (band.centreHz < 250)
                    continue;
                t30 += *band.t30;
                edt += *band.edt;
                ++measured;
            }
        }
        ASSERT_EQ (measured, 6 * responses);
        if (c.t30)
        {
            EXPECT_NEAR (t30 / measured, *c.t30, 0.02 * *c.t30) << c.decay;
        }
        EXPECT_NEAR (edt / measured, c.edt, 0.03 * c.edt) << c.decay;
    }
}

TEST (DecayAnalysis, GivesNoValueForAResponseCutBeforeItDecays)
{
    // 1 s of a 5 s decay: the true -35 dB point lies beyond the end, and the
    // fall of the backward integral at the cut must not pass for it.
    const double rate = 48000;
    const auto x = decayingNoise (rate, 1.0, 5.0, 0.0, 4);
    const auto bands = render::analyzeDecay (x, x, rate);
    for (const auto& b : bands)
    {
        EXPECT_FALSE (b.t30) << b.centreHz;
        EXPECT_TRUE (b.edt) << b.centreHz;
    }

    // 1.12 s of a 2 s decay: the true -35 dB point (1.17 s) lies just beyond the end, and the backward
    // integral, pulled down by the cut, gets there only in the last tenth: no T30 rather than one of the cut.
    const auto late =
        render::analyzeDecay (decayingNoise (rate, 1.12, 2.0, 0.0, 7), decayingNoise (rate, 1.12, 2.0, 0.0, 8), rate);
    for (const auto& b : late)
        EXPECT_FALSE (b.t30) << b.centreHz;

    // A band above 0.45 times the rate is not measured.
    const auto low =
        render::analyzeDecay (decayingNoise (22050, 1.0, 0.3, 0, 5), decayingNoise (22050, 1.0, 0.3, 0, 6), 22050);
    EXPECT_FALSE (low.back().t30);
    EXPECT_FALSE (low.back().edt);
    EXPECT_TRUE (low.front().t30);
}

TEST (ImpulseResponse, HasTheRequestedLengthAndRate)
{
    Scratch s;
    auto run = runTool (s.dir, { "--ir", "ir.wav", "--rate", "96000", "--seconds", "1.5" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    auto ir = readAudio (s.dir.getChildFile ("ir.wav"));
    EXPECT_EQ (ir.rate, 96000);
    EXPECT_EQ (ir.audio.getNumSamples(), 144000);
    EXPECT_EQ (ir.channels, 2);
    EXPECT_TRUE (ir.isFloat) << "a WAV response is 32-bit float by default";
    EXPECT_GT (ir.audio.getRMSLevel (0, 1000, 40000), 1e-4f) << "there is a tail";

    // Default length: the processor's tail length; FLAC is 24-bit.
    run = runTool (s.dir, { "--ir", "ir.flac" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    ir = readAudio (s.dir.getChildFile ("ir.flac"));
    TeskReverbProcessor processor;
    render::prepareForRender (processor, 48000, 512, 2);
    EXPECT_EQ (ir.rate, 48000);
    EXPECT_EQ (ir.bits, 24);
    EXPECT_EQ (ir.audio.getNumSamples(), static_cast<int> (std::ceil (processor.getTailLengthSeconds() * 48000)));
}

TEST (ImpulseResponse, TakesTheInputsRateWithAFileRender)
{
    Scratch s;
    TestSignal signal;
    signal.rate = 44100;
    writeTestFile (s.dir.getChildFile ("in.wav"), signal);
    const auto run = runTool (s.dir, { "in.wav", "out.wav", "--ir", "ir.wav", "--seconds", "0.5" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (readAudio (s.dir.getChildFile ("ir.wav")).rate, 44100);
    EXPECT_EQ (readAudio (s.dir.getChildFile ("ir.wav")).audio.getNumSamples(), 22050);
    EXPECT_TRUE (readAudio (s.dir.getChildFile ("out.wav")).ok);
}

TEST (Analyze, PrintsAReadableTableOfEveryBand)
{
    Scratch s;
    const auto run = runTool (s.dir, { "--analyze", "--set", "decay=3" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (run.err, "");
    const juce::String out (run.out);
    EXPECT_TRUE (out.contains ("EDT") && out.contains ("T30") && out.contains ("set")) << out;
    for (const auto* band : { "125 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "4 kHz", "8 kHz" })
        EXPECT_TRUE (out.contains (juce::String ("\n") + band)) << band << "\n" << out;
}

TEST (Analyze, JsonT30FollowsTheSetDecayAndTheSetColumnFollowsTheBandRatios)
{
    Scratch s;
    const auto run =
        runTool (s.dir, { "--analyze", "--json", "--preset", "Default", "--set", "decay=6", "--set", "ratio_lo=2" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto doc = parseJson (run.out);
    const auto* bands = doc["bands"].getArray();
    ASSERT_NE (bands, nullptr);
    ASSERT_EQ (bands->size(), 7);
    EXPECT_EQ (static_cast<int> (doc["sampleRate"]), 48000);

    const auto& low = (*bands)[0];
    const auto& mid = (*bands)[3];
    EXPECT_EQ (static_cast<int> (low["centreHz"]), 125);
    EXPECT_EQ (low["setBand"].toString(), "low");
    EXPECT_EQ (mid["setBand"].toString(), "mid");
    EXPECT_NEAR (static_cast<double> (low["set"]), 2 * static_cast<double> (mid["set"]), 0.01);

    // Loose bound: the measured mid-band T30 of a long decay is near the set one.
    const double set = mid["set"];
    ASSERT_FALSE (mid["t30"].isVoid());
    EXPECT_GT (static_cast<double> (mid["t30"]), 0.6 * set);
    EXPECT_LT (static_cast<double> (mid["t30"]), 1.4 * set);
}
