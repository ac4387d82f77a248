/*
 * Checks the impulse, tone and meter views at two levels: first the plain rule functions behind
 * them, with fixed numbers, then the views themselves on a real processor. A view test sets
 * parameters in their own units, calls the mouse or timer handlers directly, and reads the result
 * back from the processor, from the view's accessors or from a snapshot's pixels. Work that comes
 * from the impulse view's render thread or from posted messages needs the message loop pumped
 * before it shows. Where a tick or a repaint must be held back, the test sleeps without pumping
 * instead.
 */
#include "editor/ImpulseView.h"
#include "editor/LevelMeter.h"
#include "editor/TeskLookAndFeel.h"
#include "support/PngFile.h"
#include "editor/ToneView.h"
#include "plugin/PluginProcessor.h"

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>

using tesk::Param;

using testing_support::mouseAt;
using testing_support::pumpFor;
using testing_support::pumpUntil;

namespace
{

// Takes the value in the parameter's own unit, such as seconds, hertz or a ratio. The host call
// accepts only 0 to 1, so the value is converted first; that trip through a normalised float is
// why values read back are compared with a tolerance.
void setPlain (TeskReverbProcessor& p, Param id, double value)
{
    auto* param = (&p.hostParameters.parameter (id));
    param->setValueNotifyingHost (param->convertTo0to1 ((float) value));
}

double plain (TeskReverbProcessor& p, Param id) { return (double) p.hostParameters.hostValue (id).load(); }

// Builds the raw host values that snapshotOf takes as its input, indexed by Param. Precision has
// to be overwritten after the loop, because the host's 0 or 1 stands for the 32 or 64 that the
// snapshot holds.
std::array<float, tesk::numParams> defaultRaw()
{
    std::array<float, tesk::numParams> raw {};
    for (int i = 0; i < tesk::numParams; ++i)
        raw[(size_t) i] = (float) tesk::paramInfo (static_cast<Param> (i)).def;
    raw[Param::precision] = 0.0f; // the host's boolean: 32-bit
    return raw;
}

/** Writes a picture of c into the screenshot folder when one is configured. */
void saveScreenshot (juce::Component& c, const char* name)
{
    // With the variable unset the function returns before it draws, so an ordinary test run writes
    // no pictures. The component needs its size set beforehand, since the snapshot covers its
    // local bounds.
    const auto dir = juce::SystemStats::getEnvironmentVariable ("TESK_SCREENSHOT_DIR", {});
    if (dir.isEmpty())
        return;
    juce::File folder (dir);
    folder.createDirectory();
    testing_support::writePng (c.createComponentSnapshot (c.getLocalBounds()),
                               folder.getChildFile (juce::String (name) + ".png"));
}

// Each test gets a new fixture and so a new processor, and no parameter change carries over to the
// next test. Views are locals of the test bodies, so they are destroyed before the processor they
// refer to.
struct ViewsTest : ::testing::Test
{
    tui::LookAndFeel lookAndFeel;
    TeskReverbProcessor processor;
};

} // namespace

//==============================================================================
TEST (ImpulseRules, RenderLengthAndGridFollowTheDecay)
{
    struct Case
    {
        double decay, predelay, length, step;
    };
    // The lengths fit 1.25 × decay + 0.2 s + predelay, with a floor of 0.5 s. A decay of 3 s with
    // 500 ms gives 3.75 + 0.2 + 0.5 = 4.45; a decay of 0.2 s gives 0.45 and is raised to 0.5. A
    // NaN decay must end at the floor too, not pass through as a NaN length.
    const Case cases[] = {
        { 40, 0, 50.2, 10 },  { 40, 1000, 51.2, 10 },    { 12, 0, 15.2, 2 },
        { 20, 0, 25.2, 5 },   { 0.2, 0, 0.5, 0.1 },      { 1, 0, 1.45, 0.1 },
        { 2, 0, 2.7, 0.5 },   { 3, 500, 4.45, 1 },       { 6, 0, 7.7, 1 },
        { 6.5, 0, 8.325, 2 }, { 0.1, 1000, 1.325, 0.1 }, { std::numeric_limits<double>::quiet_NaN(), 0, 0.5, 0.1 },
    };
    for (const auto& c : cases)
    {
        const auto length = tui::impulse::renderLength (c.decay, c.predelay);
        EXPECT_NEAR (length, c.length, 1e-12) << c.decay << " " << c.predelay;
        EXPECT_EQ (tui::impulse::gridStep (length), c.step) << c.decay << " " << c.predelay;
    }
}

TEST (ImpulseRules, DragMultipliesTheDecayWithinItsRange)
{
    EXPECT_DOUBLE_EQ (tui::impulse::dragDecay (2.0, 0), 2.0);
    // The factor is exp (0.006 × pixels), as the drag test on the view spells out: 116 px give exp
    // (0.696), about 2.006, so 2 s becomes about 4.01 s. The same distance to the left roughly
    // halves it, and far drags stop at 0.2 s and 40 s.
    EXPECT_NEAR (tui::impulse::dragDecay (2.0, 116), 4.0, 0.02);
    EXPECT_NEAR (tui::impulse::dragDecay (2.0, -116), 1.0, 0.01);
    EXPECT_EQ (tui::impulse::dragDecay (2.0, -5000), 0.2);
    EXPECT_EQ (tui::impulse::dragDecay (2.0, 5000), 40.0);
}

TEST (ImpulseRules, OutputControlsNeverChangeTheSnapshot)
{
    const auto raw = defaultRaw();
    const auto base = tui::impulse::snapshotOf (raw);
    EXPECT_EQ (base[Param::precision], 32.0);
    auto wide = raw;
    wide[Param::precision] = 1.0f;
    EXPECT_EQ (tui::impulse::snapshotOf (wide)[Param::precision], 64.0);

    for (auto p : { Param::dryDb, Param::wetDb, Param::dryOn, Param::wetOn })
    {
        auto changed = raw;
        // The two levels get a value in decibels, the two switches get 0 for off. A change to one
        // of these must leave the snapshot equal, as it is the snapshot that decides whether an
        // impulse is the same.
        changed[p] = p == Param::dryDb || p == Param::wetDb ? -12.0f : 0.0f;
        EXPECT_TRUE (tui::impulse::sameSnapshot (base, tui::impulse::snapshotOf (changed))) << tesk::paramInfo (p).id;
    }

    auto longer = raw;
    longer[Param::decay] = 3.0f;
    EXPECT_FALSE (tui::impulse::sameSnapshot (base, tui::impulse::snapshotOf (longer)));

    // NaN is unequal to itself, so a snapshot holding one differs even from itself. A comparison
    // of raw bytes would call the two equal and fail here.
    auto nan = tui::impulse::snapshotOf (raw);
    nan[Param::size] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE (tui::impulse::sameSnapshot (nan, nan));
}

TEST (ImpulseRender, CapturesPredelayPlus120msAndNormalisesTheEnvelope)
{
    for (double predelay : { 0.0, 250.0, 1000.0 })
    {
        auto s = tui::impulse::snapshotOf (defaultRaw());
        s[Param::decay] = 0.3;
        s[Param::predelay] = predelay;

        const auto r = tui::impulse::render (s, [] { return false; });
        ASSERT_TRUE (r.has_value());

        // 120 ms at 48 kHz are 5760 samples. A predelay of 250 ms adds 12000, which makes 17760
        // samples for each channel.
        const auto expectedRaw = (size_t) (predelay / 1000.0 * 48000) + 5760;
        EXPECT_EQ (tui::impulse::rawCaptureLength (predelay), (int) expectedRaw);
        EXPECT_EQ (r->rawLeft.size(), expectedRaw) << predelay;
        EXPECT_EQ (r->rawRight.size(), expectedRaw) << predelay;

        const auto frames = (size_t) (r->lengthSeconds * 48000);
        // The render runs in whole blocks of 512 frames, so the length is rounded up, and the
        // envelope has one point per 96 frames. Without predelay, 0.575 s are 27600 frames,
        // rounded up to 54 blocks or 27648 frames, which gives 288 points.
        const auto rendered = (frames + 511) / 512 * 512;
        EXPECT_EQ (r->envelope.size(), rendered / 96) << predelay;
        // The loudest point is exactly 0 whatever the predelay, so the envelope is relative to its
        // own peak.
        EXPECT_EQ (*std::max_element (r->envelope.begin(), r->envelope.end()), 0.0f) << predelay;
    }
}

TEST (ImpulseRender, AStopRequestAbandonsTheRender)
{
    auto s = tui::impulse::snapshotOf (defaultRaw());
    s[Param::decay] = 40;
    int blocks = 0;
    // The callback answers false three times and true on the fourth call. The count of 4 shows
    // that the render asks again as it goes on, stops at the first true and does not ask after it;
    // the result is then empty, not a partial impulse.
    EXPECT_FALSE (tui::impulse::render (s, [&] { return ++blocks > 3; }).has_value());
    EXPECT_EQ (blocks, 4);
}

//==============================================================================
TEST_F (ViewsTest, ImpulseViewFollowsParametersButNotTheOutputControls)
{
    tui::ImpulseView view (processor);
    view.setSize (500, 220);
    setPlain (processor, Param::decay, 2.0);
    setPlain (processor, Param::predelay, 0);
    // 2.7 s is the render length for a decay of 2 s: 1.25 × 2 + 0.2. The extra pumping that
    // follows lets a late render be published before the count is taken; otherwise it would be
    // mistaken for one caused by the output controls.
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (view.publishedLength() - 2.7) < 1e-3; }));
    pumpFor (300);
    const auto renders = view.publishedRenders();

    setPlain (processor, Param::wetDb, -12);
    setPlain (processor, Param::dryOn, 0);
    pumpFor (400);
    EXPECT_EQ (view.publishedRenders(), renders);

    setPlain (processor, Param::decay, 40);
    // A decay change does have to start a new render, which shows that the unchanged count above
    // was not just a view that had stopped following. The larger limit allows for a response of
    // 50.2 s.
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (view.publishedLength() - 50.2) < 1e-3; }, 20000));
    saveScreenshot (view, "impulse-view");
}

namespace
{
/** Scheduler states ('R' running or runnable, 'S' sleeping, ...) of this process's live threads
    called name, one letter each, from the kernel's task list (which keeps 15 characters of a name). */
std::string threadStates (const juce::String& name)
{
    const auto kept = name.substring (0, 15).toStdString();
    std::string states;
    std::error_code error;
    // If the task list can't be opened, the loop has nothing to visit and the result is empty, the
    // same as when no thread has that name. The caller therefore waits for the thread to appear
    // first, before it takes an empty result as proof that it ended.
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
    {
        std::ifstream stat (task.path() / "stat");
        std::string line;
        std::getline (stat, line); // "tid (name) state ..."; empty when the thread just ended
        // The last closing bracket is searched from the end because a thread's name may contain
        // brackets itself. In "4242 (worker) S 1" the brackets are at 5 and 12, the name is the 6
        // characters between them, and the state is at 12 + 2 = 14.
        const auto open = line.find ('('), close = line.rfind (')');
        if (open != std::string::npos && close != std::string::npos && close + 2 < line.size()
            && line.substr (open + 1, close - open - 1) == kept)
            states += line[close + 2];
    }
    return states;
}

/** Sleeps in short steps, the message loop left alone, until done() holds or 8 s pass; true if it held. */
bool waitWithoutMessages (const std::function<bool()>& done)
{
    // 1600 steps of 5 ms make the 8 s. The condition is tested before each sleep, so one that
    // already holds costs no wait.
    for (int i = 0; i < 1600; ++i)
    {
        if (done())
            return true;
        juce::Thread::sleep (5);
    }
    return false;
}
} // namespace

TEST_F (ViewsTest, ImpulseViewDestroyedDuringARenderPublishesNothing)
{
    // The destructor must end the render thread before the view's members go: a thread left
    // running would publish into a freed view (the ASan stage reports any such access), and a
    // repaint that a publication posted just before must find the view gone.
    enum Moment
    {
        beforeTheFirstTick,
        whileSettling,
        whileRendering,
        withItsRepaintQueued
    };
    for (const auto moment : { beforeTheFirstTick, whileSettling, whileRendering, withItsRepaintQueued })
    {
        // A failure shows the moment as its number in the enum, from 0 for beforeTheFirstTick to 3
        // for withItsRepaintQueued.
        SCOPED_TRACE (moment);
        setPlain (processor, Param::decay, moment == withItsRepaintQueued ? 0.2 : 40); // a 0.5 s or a 12 s render
        auto view = std::make_unique<tui::ImpulseView> (processor);
        view->setSize (500, 220);
        const auto thread = view->getThreadName();
        // Waits for exactly one thread of that name, so the view's own thread is known to be
        // running before the moment is set up. Pumping here would let the view's timer tick and
        // spoil the case before the first tick.
        ASSERT_TRUE (waitWithoutMessages ([&] { return threadStates (thread).size() == 1; }))
            << "no thread \"" << thread << "\" in the kernel's task list";

        if (moment != beforeTheFirstTick)
            view->timerCallback(); // hands the snapshot over now: the thread settles 60 ms, then renders
        // Half of the 60 ms settling time, so the view is destroyed while its thread still waits
        // to start the render.
        if (moment == whileSettling)
            juce::Thread::sleep (30);
        if (moment == whileRendering)
        {
            ASSERT_TRUE (waitWithoutMessages ([&] {
                if (threadStates (thread) != "R")
                    return false;
                juce::Thread::sleep (5); // busy in two looks 5 ms apart: rendering, not just waking
                return threadStates (thread) == "R";
            }));
        }
        if (moment == withItsRepaintQueued) // the message loop stays still, so the posted repaint waits
        {
            // The count rises on the render thread, so it can be seen without the message loop.
            // Pumping instead would deliver the repaint while the view still exists, and this case
            // would test nothing.
            ASSERT_TRUE (waitWithoutMessages ([&] { return view->publishedRenders() == 1; }));
        }

        view.reset();
        // Checked straight after the destructor returns, with no wait between: a thread that ends
        // a little later is already a failure. The pumping comes after this check, when the view
        // is gone.
        EXPECT_EQ (threadStates (thread), "") << "the render thread outlived its view: it could still publish";
        pumpFor (100); // delivers whatever was posted for the deleted view
    }
}

TEST_F (ViewsTest, DraggingTheImpulseViewChangesTheDecay)
{
    tui::ImpulseView view (processor);
    view.setSize (500, 220);
    setPlain (processor, Param::decay, 2.0);

    const juce::Point<float> start (100, 100);
    view.mouseDown (mouseAt (view, start, start));
    // 116 px to the right of the press give 2 × exp (0.696), about 4.01 s. The pointer also moves
    // 60 px up, which must not count: only the horizontal distance changes the decay.
    view.mouseDrag (mouseAt (view, { 216, 40 }, start));
    EXPECT_NEAR (plain (processor, Param::decay), 2.0 * std::exp (0.006 * 116), 0.01);
    view.mouseDrag (mouseAt (view, { -4000, 100 }, start));
    EXPECT_NEAR (plain (processor, Param::decay), 0.2, 1e-4);
    view.mouseUp (mouseAt (view, { -4000, 100 }, start));
}

//==============================================================================
namespace
{
// Turns frequencies and levels into pixels for the tone tests. A view tested with it must have
// bounds of 420 by 200, or the presses land on other bands; the one test with another size makes
// its own geometry.
const auto toneGeometry = tui::tone::Geometry::of (420, 200); // pw 400, ph 162
}

TEST (ToneRules, HitZonesFollowTheCrossovers)
{
    tui::tone::Values v; // crossovers 800 Hz and 4 kHz
    const auto xLo = toneGeometry.xOf (800), xHi = toneGeometry.xOf (4000);
    struct Case
    {
        float x;
        Param p;
    };
    // Each crossover is grabbed within a few pixels to either side: 6 px away still hits it, 7.5
    // px away belongs to the band. Outside these zones the whole width of a band selects its
    // ratio, out to the ends of the plot.
    const Case cases[] = {
        { 15, Param::ratioLo },
        { xLo - 7.5f, Param::ratioLo },
        { xLo - 6, Param::xoverLo },
        { xLo + 6, Param::xoverLo },
        { (xLo + xHi) / 2, Param::ratioMid },
        { xHi - 6, Param::xoverHi },
        { xHi + 7.5f, Param::ratioHi },
        { 409, Param::ratioHi },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tui::tone::hit (toneGeometry, v, c.x), c.p) << c.x;

    v.xoverLo = 1000;
    v.xoverHi = 1050; // a few pixels apart: the low crossover wins the shared zone
    const auto lo = toneGeometry.xOf (1000), hi = toneGeometry.xOf (1050);
    // Guards the set-up: with more than 14 px between them, the midpoint would be over 7 px from
    // both crossovers and lie in no shared zone. At 8 px from the low one its reach has ended, so
    // the high one can still be grabbed.
    ASSERT_LT (hi - lo, 14.0f);
    EXPECT_EQ (tui::tone::hit (toneGeometry, v, (lo + hi) / 2), Param::xoverLo);
    EXPECT_EQ (tui::tone::hit (toneGeometry, v, lo + 6.5f), Param::xoverLo);
    EXPECT_EQ (tui::tone::hit (toneGeometry, v, lo + 8.0f), Param::xoverHi);
}

// Regression: the tallest band's label was crossed by the filter curve ("6.00 s" in the
// README screenshot), and a band dragged to the top put its label above the view, cut off.
TEST (ToneRules, BandLabelsStayInsideThePlotAndOffTheCurve)
{
    using namespace tui::tone;
    struct Case
    {
        const char* what;
        double loCut, hiCut;
        float barTop;
    };
    const auto flat = toneGeometry.curveY (0.0);
    // Cuts of 20 Hz and 20 kHz give a flat curve, so the first cases move only the bar around it.
    // The last two bring one cut near the 1 kHz label, where the curve slopes across the label's
    // width.
    const Case cases[] = {
        { "bar just under the flat curve", 20, 20000, flat + 6 },
        { "bar just over the flat curve", 20, 20000, flat - 6 },
        { "bar on the curve", 20, 20000, flat },
        { "bar at the very top", 20, 20000, Geometry::top },
        { "bar at the bottom", 20, 20000, toneGeometry.bottom() },
        { "curve falling through the label", 20, 1500, flat + 10 },
        { "curve rising through the label", 800, 20000, flat + 10 },
    };
    for (const auto& c : cases)
    {
        Values v;
        v.loCut = c.loCut;
        v.hiCut = c.hiCut;
        const float centre = toneGeometry.xOf (1000), halfWidth = 20;
        const auto y = labelTop (toneGeometry, v, centre, halfWidth, c.barTop);
        EXPECT_GE (y, labelMargin) << c.what;
        EXPECT_LE (y + labelHeight, toneGeometry.bottom()) << c.what;
        // The span holds the curve's highest and lowest points over the label's width, with y
        // growing downwards. The label must lie wholly above or wholly below it; touching the edge
        // is allowed.
        const auto [top, bottom] = curveSpan (toneGeometry, v, centre - halfWidth, centre + halfWidth);
        EXPECT_TRUE (y + labelHeight <= top || y >= bottom)
            << c.what << ": label " << y << ", curve " << top << " to " << bottom;
    }

    // Where there is room the label sits right above its bar, as before.
    EXPECT_EQ (labelTop (toneGeometry, Values(), toneGeometry.xOf (1000), 20, 120), 120 - labelHeight - 2);
}

TEST (ToneRules, CutFiltersAtTheirRangeEndsDrawAFlatLine)
{
    // A cut at the end of its range counts as off, so even 20 Hz with a 20 Hz cut reads exactly 0
    // dB. One hertz further in the filter works, and at its own cut-off it passes half the power,
    // 10 × log10 (0.5) = -3.01 dB.
    for (double f : { 20.0, 100.0, 1000.0, 19000.0, 20000.0 })
        EXPECT_EQ (tui::tone::filterResponseDb (f, 20, 20000), 0.0) << f;
    EXPECT_NEAR (toneGeometry.curveY (0.0), tui::tone::Geometry::top + toneGeometry.ph / 7.0f, 1e-4);
    EXPECT_NEAR (tui::tone::filterResponseDb (21, 21, 20000), -3.0103, 1e-3);
    EXPECT_NEAR (tui::tone::filterResponseDb (19999, 20, 19999), -3.0103, 1e-3);
}

TEST (ToneRules, FingerprintSeesEveryDrawnValue)
{
    const tui::tone::Values base;
    // Pointers to members let one loop change a single field at a time from the same base. A value
    // newly drawn by the view needs its own entry here, or a fingerprint that ignores it would go
    // unnoticed.
    double tui::tone::Values::*fields[] = {
        &tui::tone::Values::decay,   &tui::tone::Values::ratioLo, &tui::tone::Values::ratioMid,
        &tui::tone::Values::ratioHi, &tui::tone::Values::xoverLo, &tui::tone::Values::xoverHi,
        &tui::tone::Values::loCut,   &tui::tone::Values::hiCut,
    };
    for (auto field : fields)
    {
        auto changed = base;
        changed.*field += 1.0;
        EXPECT_NE (tui::tone::fingerprint (changed), tui::tone::fingerprint (base));
    }
}

TEST_F (ViewsTest, ToneViewClickSelectsTheBandAndOnlyADragChangesIt)
{
    tui::ToneView view (processor.hostParameters);
    view.setBounds (0, 0, 420, 200);
    setPlain (processor, Param::decay, 2.0);
    for (auto p : { Param::ratioLo, Param::ratioMid, Param::ratioHi })
        setPlain (processor, p, 1.2);
    setPlain (processor, Param::xoverLo, 800);
    setPlain (processor, Param::xoverHi, 4000);

    // The press lies 162 / 8, about 20 px, above the plot's bottom and well inside the bar. A view
    // that set the ratio from the pointer's height would therefore change it clearly on a mere
    // click.
    const juce::Point<float> pt ((toneGeometry.xOf (800) + toneGeometry.xOf (4000)) / 2,
                                 toneGeometry.bottom() - toneGeometry.ph / 8); // far below the bar's top
    EXPECT_EQ (view.hit (pt), Param::ratioMid);
    view.mouseDown (mouseAt (view, pt, pt));
    view.mouseDrag (mouseAt (view, pt, pt)); // pressed and held, not moved
    view.mouseUp (mouseAt (view, pt, pt));
    EXPECT_NEAR (plain (processor, Param::ratioMid), 1.2, 1e-4) << "a click leaves the band as it was";
    EXPECT_EQ (view.selection(), (int) Param::ratioMid);

    const auto to = pt.translated (0, -10);
    view.mouseDown (mouseAt (view, pt, pt));
    view.mouseDrag (mouseAt (view, to, pt));
    view.mouseUp (mouseAt (view, to, pt));
    // The bar moves with the mouse from where it stood, 10 px up: no jump to the press's height.
    tui::tone::Values v;
    v.decay = 2.0;
    // Highest ratio × decay × 1.3 headroom = 3.12, the value at the top of the plot. The expected
    // ratio is read 10 px above the top of the bar at 1.2, using the scale from before the drag.
    const double scale = 1.2 * 2.0 * 1.3;
    const auto dragged =
        tui::tone::ratioAt (toneGeometry, v, tui::tone::barTop (toneGeometry, v, 1.2, scale) - 10, scale);
    EXPECT_GT (dragged, 1.2);
    EXPECT_NEAR (plain (processor, Param::ratioMid), dragged, 1e-3) << "a drag moves it";
    EXPECT_NEAR (plain (processor, Param::ratioLo), 1.2, 1e-4);
}

TEST_F (ViewsTest, ToneViewDoubleClickOrAltClickReturnsTheBandOrCrossoverToItsDefault)
{
    tui::ToneView view (processor.hostParameters);
    view.setBounds (0, 0, 420, 200);
    setPlain (processor, Param::ratioHi, 0.4);
    setPlain (processor, Param::xoverLo, 300);
    setPlain (processor, Param::xoverHi, 4000);

    // 10 kHz lies above the high crossover at 4 kHz, so the double click meets the high band; 300
    // Hz is exactly where the low crossover was put.
    const juce::Point<float> high (toneGeometry.xOf (10000), 100), crossover (toneGeometry.xOf (300), 100);
    view.mouseDoubleClick (mouseAt (view, high, high));
    EXPECT_NEAR (plain (processor, Param::ratioHi), tesk::paramInfo (Param::ratioHi).def, 1e-4);

    const auto alt =
        mouseAt (view, crossover, crossover, juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    view.mouseDown (alt);
    view.mouseUp (alt);
    EXPECT_NEAR (plain (processor, Param::xoverLo), tesk::paramInfo (Param::xoverLo).def, 0.5);
}

TEST_F (ViewsTest, ToneViewCrossoverDragStopsAtTheOtherCrossoverAndItsRange)
{
    tui::ToneView view (processor.hostParameters);
    view.setBounds (0, 0, 420, 200);
    setPlain (processor, Param::xoverLo, 800);
    setPlain (processor, Param::xoverHi, 4000);

    // Makes a whole press, drag and release, so no gesture is still open when the next parameters
    // are set. The targets of 1000 and -1000 lie far outside the view and push the crossover
    // against its limit.
    const auto drag = [&] (float fromX, float toX) {
        const juce::Point<float> from (fromX, 100), to (toX, 100);
        view.mouseDown (mouseAt (view, from, from));
        view.mouseDrag (mouseAt (view, to, from));
        view.mouseUp (mouseAt (view, to, from));
    };

    drag (toneGeometry.xOf (800), 1000);
    EXPECT_NEAR (plain (processor, Param::xoverLo), 4000, 0.5);
    EXPECT_NEAR (plain (processor, Param::xoverHi), 4000, 0.5);

    // The crossovers have to be parted again first. With both at 4 kHz the low one would win the
    // press, and the high one would never be dragged.
    setPlain (processor, Param::xoverLo, 800);
    drag (toneGeometry.xOf (4000), -1000);
    EXPECT_NEAR (plain (processor, Param::xoverHi), 800, 0.5);

    // The other crossover is moved well out of the way, to 16 kHz here and to 20 Hz below, so that
    // only the dragged one's own range can stop it.
    setPlain (processor, Param::xoverHi, 16000);
    setPlain (processor, Param::xoverLo, 300);
    drag (toneGeometry.xOf (300), 1000);
    EXPECT_NEAR (plain (processor, Param::xoverLo), 5000, 0.5) << "its own range ends at 5 kHz";

    setPlain (processor, Param::xoverLo, 20);
    drag (toneGeometry.xOf (16000), -1000);
    EXPECT_NEAR (plain (processor, Param::xoverHi), 200, 0.5) << "its own range starts at 200 Hz";
}

// Regression: a crossover handle on a grid frequency covered its label ("500").
TEST_F (ViewsTest, CrossoverHandleLeavesTheFrequencyLabelsFree)
{
    tui::ToneView view (processor.hostParameters);
    view.setLookAndFeel (&lookAndFeel);
    view.setBounds (0, 0, 396, 148);
    setPlain (processor, Param::xoverLo, 500);
    const auto geo = tui::tone::Geometry::of (396, 148);
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    // Scans the strip below the plot, 13 px wide around the handle's position, for the handle's
    // ink colour. The snapshot is taken at scale 1, so an image pixel is a view pixel and the
    // geometry's coordinates can be used directly.
    const int x = (int) geo.xOf (500);
    for (int y = (int) geo.bottom() + 1; y < 148; ++y)
        for (int dx = -6; dx <= 6; ++dx)
            EXPECT_NE (image.getPixelAt (x + dx, y), tui::Colours::ink) << "at " << x + dx << ", " << y;
    view.setLookAndFeel (nullptr);
}

TEST_F (ViewsTest, ToneViewBarDragToTopAndBottom)
{
    tui::ToneView view (processor.hostParameters);
    view.setBounds (0, 0, 420, 200);
    setPlain (processor, Param::decay, 1.8);
    setPlain (processor, Param::ratioLo, 1.0);
    setPlain (processor, Param::ratioMid, 2.0);
    setPlain (processor, Param::ratioHi, 0.5);
    setPlain (processor, Param::xoverLo, 800);
    setPlain (processor, Param::xoverHi, 4000);

    const juce::Point<float> start (40, toneGeometry.bottom() - 20);
    ASSERT_EQ (view.hit (start), Param::ratioLo);
    view.mouseDown (mouseAt (view, start, start));
    // The scale is fixed at the press: 2.0 × 1.8 × 1.3 = 4.68 s at the top, and 4.68 / 1.8 = 2.6
    // for the ratio. If it were worked out again during the drag, the growing bar would raise its
    // own ceiling and run away from the pointer.
    view.mouseDrag (mouseAt (view, { 40, -50 }, start));
    EXPECT_NEAR (plain (processor, Param::ratioLo), 2.0 * 1.3, 1e-3) << "frozen scale / decay";
    view.mouseDrag (mouseAt (view, { 40, 500 }, start));
    EXPECT_NEAR (plain (processor, Param::ratioLo), 0.1, 1e-4) << "clamped to the ratio range";
    view.mouseUp (mouseAt (view, { 40, 500 }, start));

    // With 4.5 as the highest ratio the top of the plot stands for 5.85, beyond the parameter's
    // range, so here the range ends the drag and not the scale.
    setPlain (processor, Param::ratioMid, 4.5);
    const juce::Point<float> mid (270, 100);
    view.mouseDown (mouseAt (view, mid, mid));
    view.mouseDrag (mouseAt (view, { 270, 0 }, mid));
    EXPECT_NEAR (plain (processor, Param::ratioMid), 5.0, 1e-4) << "4.5 × 1.3 clamped to 5";
    view.mouseUp (mouseAt (view, { 270, 0 }, mid));
    saveScreenshot (view, "tone-view");
}

//==============================================================================
TEST (MeterRules, FillAndTopColourFollowTheLevel)
{
    // The bar covers -60 to +6 dB, 66 dB in all, so full scale fills 60 / 66. A level of 2 is
    // +6.02 dB and 0.0005 is about -66 dB, so both are clamped. Zero has no finite level in
    // decibels and must give an empty bar.
    EXPECT_FLOAT_EQ (tui::meter::fillFraction (1.0f), 60.0f / 66.0f);
    EXPECT_FLOAT_EQ (tui::meter::fillFraction (2.0f), 1.0f);
    EXPECT_FLOAT_EQ (tui::meter::fillFraction (0.0005f), 0.0f);
    EXPECT_FLOAT_EQ (tui::meter::fillFraction (0.0f), 0.0f);
    EXPECT_EQ (tui::meter::topColour (1.0f), juce::Colours::red);
    EXPECT_EQ (tui::meter::topColour (0.999f), tui::Colours::ember);
}

TEST_F (ViewsTest, MeterTakesThePeaksAndReleasesBy085PerTick)
{
    // The meter works on this array through the pointer, so the array is declared first and
    // outlives it. The message loop isn't pumped, so the ticks are just those called by hand.
    std::array<std::atomic<float>, 2> peaks {};
    peaks[0] = 0.5f;
    peaks[1] = 1.0f;
    tui::LevelMeter meter (peaks.data(), "In");

    meter.timerCallback();
    EXPECT_FLOAT_EQ (meter.level (0), 0.5f);
    EXPECT_FLOAT_EQ (meter.level (1), 1.0f);
    // A tick takes the peak and leaves 0 behind, so a peak is shown once and the next tick sees
    // only what arrived since.
    EXPECT_EQ (peaks[0].load(), 0.0f);
    EXPECT_EQ (peaks[1].load(), 0.0f);

    peaks[0] = 0.1f;
    meter.timerCallback();
    // The bar shows the larger of the new peak and 0.85 × the old level: 0.5 falls to 0.425
    // although 0.1 came in. On the next tick 0.85 would fall to 0.7225, so the peak of 0.9 takes
    // over at once.
    EXPECT_FLOAT_EQ (meter.level (0), 0.425f);
    EXPECT_FLOAT_EQ (meter.level (1), 0.85f);

    peaks[1] = 0.9f;
    meter.timerCallback();
    EXPECT_FLOAT_EQ (meter.level (1), 0.9f) << "instant attack";
}

TEST_F (ViewsTest, MeterAtFullScaleDrawsARedTop)
{
    std::array<std::atomic<float>, 2> peaks {};
    peaks[0] = 1.0f;
    peaks[1] = 0.99f;
    tui::LevelMeter meter (peaks.data(), "Out");
    meter.setSize (36, 182); // bars 166 px high, 16 bw
    meter.timerCallback();

    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());
    // 60 / 66 of 166 px rounds to 151, so the fill starts at y = 15 and the pixels are read at y =
    // 18, just inside it. The level of 0.99 rounds to the same height, so one row serves both
    // bars; x = 8 and x = 28 fall inside the left and the right bar.
    const int fillTop = 166 - juce::roundToInt (60.0f / 66.0f * 166.0f);
    const auto left = image.getPixelAt (8, fillTop + 3), right = image.getPixelAt (28, fillTop + 3);
    EXPECT_GT (left.getRed(), 200);
    EXPECT_LT (left.getGreen(), 40) << "red top";
    EXPECT_GT (right.getGreen(), 120) << "ember top";
    saveScreenshot (meter, "meter");
}

TEST_F (ViewsTest, MetersMoveWithTheProcessorsSignal)
{
    tui::LevelMeter in (processor.inputPeaks().data(), "In"), out (processor.outputPeaks().data(), "Out");
    processor.prepareToPlay (48000, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 512; ++i)
    {
        // The 512 samples span 25.6 radians, about four periods, so some sample comes within 0.001
        // of each crest. The two amplitudes differ so that swapped channels would show.
        buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
        buffer.setSample (1, i, 0.25f * std::sin (0.05f * (float) i));
    }
    processor.processBlock (buffer, midi);
    in.timerCallback();
    out.timerCallback();
    EXPECT_NEAR (in.level (0), 0.5f, 1e-3);
    EXPECT_NEAR (in.level (1), 0.25f, 1e-3);
    EXPECT_GT (out.level (0), 0.1f);

    // The buffer holds the processor's output after the first block, so it must be cleared to feed
    // real silence. The input bar then falls by one release step, from 0.5 to 0.425.
    buffer.clear();
    processor.processBlock (buffer, midi);
    in.timerCallback();
    EXPECT_NEAR (in.level (0), 0.5f * 0.85f, 1e-3) << "silence releases the bar";
}
