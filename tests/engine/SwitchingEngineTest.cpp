// The engine switch: with nothing switched it is the plain engine, sample for sample; a switch
// never leaves a step in the wet output, and the same calls give the same output.

#include "engine/Engine.h"
#include "engine/SwitchingEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

using tesk::Param;

namespace
{
constexpr double rate = 48000;
constexpr int block = 256;

/** A 220 Hz sine at -12 dBFS on two channels, after a third of noise if asked. */
struct Input
{
    std::vector<float> left, right;
    Input (int n, bool noiseFirst) : left (static_cast<size_t> (n)), right (left.size())
    {
        std::mt19937 gen (3);
        std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
        for (size_t i = 0; i < left.size(); ++i)
        {
            const bool tone = ! noiseFirst || i > left.size() / 3;
            left[i] = tone ? static_cast<float> (0.25 * std::sin (2 * 3.14159265358979 * 220 * i / rate)) : noise (gen);
            right[i] = tone ? left[i] : noise (gen);
        }
    }
};

/** Runs the input through process in blocks, calling between (block index) before each one. */
template <typename Processor>
std::vector<float> render (
    Processor& p, const Input& x, const std::function<void (int)>& between = [] (int) {})
{
    std::vector<float> l = x.left, r = x.right;
    for (int start = 0, b = 0; start < static_cast<int> (l.size()); start += block, ++b)
    {
        between (b);
        float* chans[2] = { l.data() + start, r.data() + start };
        p.process (chans, chans, std::min (block, static_cast<int> (l.size()) - start));
    }
    l.insert (l.end(), r.begin(), r.end());
    return l;
}

template <typename Processor> void setUp (Processor& p, double quality, double bits)
{
    p.setParameter (Param::quality, quality);
    p.setParameter (Param::precision, bits);
    p.setParameter (Param::decay, 3.5);
}
} // namespace

TEST (SwitchingEngine, WithNothingSwitchedItIsThePlainEngineBitForBit)
{
    const Input x (48000, true);
    for (double quality : { 0.0, 1.0, 2.0 })
        for (double bits : { 32.0, 64.0 })
        {
            tesk::Engine plain;
            tesk::SwitchingEngine switching;
            setUp (plain, quality, bits);
            setUp (switching, quality, bits);
            plain.prepare (rate, block);
            switching.prepare (rate, block);
            // A glided change reaches both the same way.
            const auto glide = [] (auto& p) {
                return [&p] (int b) {
                    if (b > 20)
                        p.setParameter (Param::decay, 3.5 + 0.001 * b);
                };
            };
            EXPECT_EQ (render (plain, x, glide (plain)), render (switching, x, glide (switching)))
                << "quality " << quality << ", " << bits << "-bit";
            EXPECT_FALSE (switching.switching());
        }
}

TEST (SwitchingEngine, SwitchesLeaveNoStepInTheWetOutputAndRepeatExactly)
{
    const Input x (48000, false);
    // Room type, quality and precision while the sine plays, one of them while the last still rings.
    const auto changes = [] (tesk::SwitchingEngine& e) {
        return [&e] (int b) {
            if (b == 80)
                e.setParameter (Param::type, 6);
            if (b == 100)
                e.setParameter (Param::quality, 2);
            if (b == 150)
                e.setParameter (Param::precision, 64);
        };
    };
    tesk::SwitchingEngine first, second;
    for (auto* e : { &first, &second })
    {
        e->setParameter (Param::wetDb, 0);
        e->prepare (rate, block);
    }
    const auto a = render (first, x, changes (first));
    EXPECT_EQ (a, render (second, x, changes (second)));

    // The sine's wet output moves by far less than a step between neighbouring samples.
    const size_t half = a.size() / 2;
    float largest = 0;
    for (size_t i = 80 * block; i + 1 < half; ++i)
        largest = std::max (largest, std::abs (a[i + 1] - a[i]));
    EXPECT_LT (largest, 0.05f);
    EXPECT_EQ (first.active().networkRate(), 96000);
    EXPECT_TRUE (first.active().runsSixtyFourBit());
}

TEST (SwitchingEngine, ManyValuesRoundedByAFloatStepAreGlidedNotSwitched)
{
    const Input x (4800, true);
    tesk::SwitchingEngine e;
    e.prepare (rate, block);
    render (e, x);
    for (auto p : { Param::decay, Param::size, Param::diffusion, Param::density, Param::predelay, Param::hiCut })
        e.setParameter (p, std::nextafter (static_cast<float> (e.parameter (p)), 1e9f));
    render (e, x);
    EXPECT_FALSE (e.switching());

    // Steps too small to switch one by one, but three of them at once, as a preset brings.
    for (auto p : { Param::decay, Param::diffusion, Param::density })
        e.setParameter (p, e.parameter (p) - 0.02 * (tesk::paramInfo (p).max - tesk::paramInfo (p).min));
    render (e, x);
    EXPECT_TRUE (e.switching());
}

TEST (SwitchingEngine, EachQualityAndPrecisionHasAPairOfEnginesThatTakeTurns)
{
    const Input x (48000, false);
    tesk::SwitchingEngine e (tesk::SwitchingEngine::Housekeeping::byCaller); // no engine traded away
    e.prepare (rate, block);
    render (e, x);
    const auto* first = &e.active();
    e.setParameter (Param::type, 4);
    render (e, x); // the one of before rings out, then is cleared
    const auto* second = &e.active();
    EXPECT_NE (first, second) << "a room change goes to the pair's other engine";
    EXPECT_EQ (second->networkRate(), first->networkRate());
    EXPECT_FALSE (e.switching());
    EXPECT_FALSE (e.clearing());
    e.setParameter (Param::type, 8);
    render (e, x);
    EXPECT_EQ (&e.active(), first) << "and the next one back to the first, cleared";

    e.setParameter (Param::quality, 2);
    render (e, x);
    EXPECT_NE (&e.active(), first);
    EXPECT_NE (&e.active(), second);
    EXPECT_EQ (e.active().networkRate(), 96000);
    e.setParameter (Param::quality, 1);
    render (e, x);
    EXPECT_TRUE (&e.active() == first || &e.active() == second) << "back in the pair of before";
}

// A knob dragged in the editor, or automation with sparse points, arrives as a step every 10 to 20
// ms; each one once started a fresh engine from silence, and the reverb emptied for the whole drag.
TEST (SwitchingEngine, ADragInStepsOrAJumpOfAGlidingControlNeverStartsAFreshEngine)
{
    const Input x (64, false);
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        if (p == Param::type || tesk::Engine::reallocatesFor (p) || ! tesk::Engine::takes (p)
            || tesk::SwitchingEngine::stepsInTheNetwork (p))
            continue;
        const auto& info = tesk::paramInfo (p);
        tesk::SwitchingEngine e;
        e.prepare (rate, 64);
        const auto play = [&e, &x] (int blocks) {
            for (int b = 0; b < blocks; ++b)
                render (e, x);
        };
        play (20);
        for (int step = 1; step <= 10; ++step) // across the range in ten steps, every 12 blocks
        {
            e.setParameter (p, info.min + (info.max - info.min) * step / 10.0);
            play (12);
            EXPECT_FALSE (e.switching()) << info.id << ", step " << step;
        }
        e.setParameter (p, info.min); // and back in one jump
        play (1);
        EXPECT_FALSE (e.switching()) << info.id << ", a jump";
    }
}
