// Impulse responses and decay analysis: the measurement on synthetic responses
// of known decay, then the tool's --ir and --analyze on the real processor.

#include "ToolRunner.h"

#include "plugin/PluginProcessor.h"
#include "tools/render/DecayAnalysis.h"
#include "tools/render/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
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
