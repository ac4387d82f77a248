/*
 * Draws an impulse response as a picture and saves it as PNG. drawImpulsePlot first computes the
 * band curves, because the time span of the decay panel depends on them, then hands a PlotPainter
 * the canvas and lets it paint the background and the three panels. The painter scales its
 * margins, gaps and fonts from the picture's height, and the panels share its helpers for axes and
 * for mapping frames to pixel columns. parsePlotSize and writePng stand apart from the drawing and
 * handle the size text and the file.
 */
#include "tools/render/ImpulsePlot.h"

#include "editor/TeskLookAndFeel.h"
#include "tools/render/AudioFiles.h"
#include "tools/render/DecayAnalysis.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace render
{

namespace
{
namespace palette = tui::Colours;

// The decay curves are drawn down to this level; the axis ends a little below.
constexpr double floorDb = -60;
// The strip between -60 and -70 dB stays free of curves, which leaves room for the panel's label
// at the bottom left.
constexpr double axisBottomDb = -70;
// The onset panels: what sets the rooms apart happens in the first 300 ms, the early
// reflections in the first 100 ms; their level is drawn down to 48 dB below the onset's peak.
constexpr double onsetSeconds = 0.3;
// Must not exceed onsetSeconds: the level is taken relative to the peak of that longer window, so
// a peak outside it could rise above 0 dB and out of the panel.
constexpr double reflectionSeconds = 0.1;
constexpr double reflectionFloorDb = -48;

/** One octave band's decay curve and its measured T30. */
struct BandCurve
{
    double centreHz = 0;
    std::vector<double> curveDb;
    std::optional<double> t30;
};

// The curves cover the whole response, while T30 is measured from the onset, so silence before the
// arrival shows as a flat stretch at 0 dB.
std::vector<BandCurve> bandCurves (const PlotInput& input)
{
    std::vector<BandCurve> curves;
    for (const auto& band : analyzeDecay (input.left, input.right, input.rate))
    {
        // The same limit as in analyzeDecay. It leaves out bands that were not analysed, whereas a
        // band that was analysed but has no T30 keeps its curve.
        if (band.centreHz * std::sqrt (2.0) >= 0.45 * input.rate)
            continue;
        curves.push_back ({ band.centreHz,
                            decayCurveDb (bandEnergy (input.left, input.right, input.rate, band.centreHz)), band.t30 });
    }
    return curves;
}

/** Seconds shown: until the slowest band has fallen below the floor, with a
    little room after it, but never beyond the response. */
double shownSeconds (const std::vector<BandCurve>& curves, const PlotInput& input)
{
    const auto frames = input.left.size();
    std::size_t end = 0;
    for (const auto& band : curves)
    {
        // A band that never gets below the floor yields the curve's full length, so the whole
        // response is shown.
        const auto below =
            std::find_if (band.curveDb.begin(), band.curveDb.end(), [] (double db) { return db < floorDb; });
        end = std::max (end, static_cast<std::size_t> (below - band.curveDb.begin()));
    }
    // If the slowest band crosses the floor at frame 96000, the end moves to 105600, which is 2.2
    // s at 48 kHz. The line after it keeps at least 0.1 s in view, or the whole response if that
    // is shorter.
    const auto withRoom = std::min (frames, end + end / 10);
    return std::max (static_cast<double> (withRoom), std::min (static_cast<double> (frames), 0.1 * input.rate))
           / input.rate;
}

// Hues run evenly from red (0.02) for the lowest band to blue (0.57) for the highest. A single
// band takes the first hue, which avoids dividing by zero.
juce::Colour bandColour (std::size_t index, std::size_t count)
{
    const auto t = count > 1 ? static_cast<float> (index) / static_cast<float> (count - 1) : 0.0f;
    return juce::Colour::fromHSV (0.02f + 0.55f * t, 0.75f, 1.0f, 1.0f);
}

juce::String bandName (double centreHz)
{
    return centreHz >= 1000 ? juce::String (juce::roundToInt (centreHz / 1000)) + " kHz"
                            : juce::String (juce::roundToInt (centreHz)) + " Hz";
}

/** A step for axis labels: 1, 2 or 5 times a power of ten, about count steps over span. */
double niceStep (double span, int count)
{
    // For a span of 2.2 and a count of 6, raw is 0.37 and power 0.1; 0.1 and 0.2 are too small, so
    // the step is 0.5. The result is not below raw, hence about count steps at most. A raw value
    // above 5 * power moves on to the next power of ten.
    const auto raw = span / count;
    const auto power = std::pow (10.0, std::floor (std::log10 (raw)));
    for (const double m : { 1.0, 2.0, 5.0 })
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

// The decimals follow the step, so that neighbouring labels differ: two for a step of 0.05, one
// for 0.5.
juce::String secondsLabel (double seconds, double step)
{
    return juce::String (seconds, step < 0.1 ? 2 : (step < 1 ? 1 : 0)) + " s";
}

// Paints on a Graphics it does not own, which must outlive it. Lengths in the code are pixels at a
// height of 450, multiplied by scale. background has to come first, since it fills the whole
// picture.
class PlotPainter
{
public:
    PlotPainter (juce::Graphics& graphics, PlotSize size, double seconds)
        : g (graphics),
          scale (static_cast<float> (size.height) / 450.0f),
          bounds (0, 0, static_cast<float> (size.width), static_cast<float> (size.height)),
          shown (seconds)
    {
    }

    void background (const PlotInput& input)
    {
        g.fillAll (palette::coal);
        auto header = bounds.reduced (margin()).removeFromTop (28 * scale);
        g.setColour (palette::ink);
        g.setFont (tui::LookAndFeel::font (22 * scale, 800));
        g.drawText (input.title, header, juce::Justification::centredLeft, false);
        g.setColour (palette::dust);
        g.setFont (tui::LookAndFeel::font (12 * scale, 500));
        g.drawText (input.subtitle, header, juce::Justification::centredRight, true);
    }

    /** The panels: on the left the first 300 ms of the response above its early reflections,
        on the right the decay curves over the whole tail. */
    struct Panels
    {
        juce::Rectangle<float> onset, reflections, decay;
    };

    // Each removeFrom call cuts a strip off the rectangle it is called on, so the order of the
    // calls is the layout. At 800 x 450 the area is 772 x 368 after the margins; the left panels
    // are 272.8 wide and 172 high each, and the decay panel is 413.2 wide. The strips removed on
    // the left and below hold the axis labels that levelAxis and timeAxis draw outside the panels.
    Panels panels() const
    {
        auto area = bounds.reduced (margin());
        area.removeFromTop (34 * scale);
        area.removeFromBottom (20 * scale);
        auto left = area.removeFromLeft (area.getWidth() * 0.4f);
        left.removeFromLeft (36 * scale);
        area.removeFromLeft (50 * scale);
        auto onset = left.removeFromTop (left.getHeight() * 0.5f - 12 * scale);
        left.removeFromTop (24 * scale);
        return { onset, left, area };
    }

    /** The response's waveform (both channels summed) over its first 300 ms, scaled to its peak there. */
    void onset (juce::Rectangle<float> panel, const PlotInput& input)
    {
        panelBackground (panel, "first 300 ms", juce::Justification::topRight);
        const auto frames = shownFrames (input, onsetSeconds);
        // The lower bound keeps the division below defined for a silent response.
        const auto peak = std::max (1e-12f, peakOf (input, frames));
        const auto columns = static_cast<int> (panel.getWidth());
        const auto centre = panel.getCentreY();
        const auto half = panel.getHeight() * 0.46f;
        g.setColour (palette::flare);
        for (int x = 0; x < columns; ++x)
        {
            // Starting both at 0 ties each bar to the centre line, and the minimum height of one
            // pixel draws silence as a thin line.
            float low = 0, high = 0;
            for (auto i = columnStart (x, columns, frames); i < columnStart (x + 1, columns, frames); ++i)
            {
                const auto v = (input.left[i] + input.right[i]) / peak;
                low = std::min (low, v);
                high = std::max (high, v);
            }
            g.fillRect (panel.getX() + static_cast<float> (x), centre - high * half, 1.0f,
                        std::max (1.0f, (high - low) * half));
        }
        timeAxis (panel, onsetSeconds, true);
    }

    /** The level of the first 100 ms in dB, one stem per pixel column: each early reflection
        stands out as a line of its own until the tail's density fills the gaps. */
    void reflections (juce::Rectangle<float> panel, const PlotInput& input)
    {
        panelBackground (panel, "early reflections", juce::Justification::topRight);
        // The peak of the 300 ms window, not of the 100 ms shown here, so 0 dB means the same
        // amplitude as full height in the panel above.
        const auto peak = std::max (1e-12f, peakOf (input, shownFrames (input, onsetSeconds)));
        const auto frames = shownFrames (input, reflectionSeconds);
        const auto columns = static_cast<int> (panel.getWidth());
        // Both levels are negative, so their quotient is the fraction of the height from the top:
        // -12 dB lies a quarter of the way down, and its stem fills the other three quarters.
        const auto yOf = [&] (double db) {
            return panel.getY() + static_cast<float> (db / reflectionFloorDb) * panel.getHeight();
        };
        levelAxis (panel, reflectionFloorDb, -12, yOf);
        g.setColour (palette::flare);
        for (int x = 0; x < columns; ++x)
        {
            float high = 0;
            for (auto i = columnStart (x, columns, frames); i < columnStart (x + 1, columns, frames); ++i)
                high = std::max (high, std::abs (input.left[i] + input.right[i]));
            // The bound turns an empty or silent column into -240 dB instead of the logarithm of
            // zero; the test below then draws nothing for it.
            const auto db = 20.0 * std::log10 (std::max (1e-12, static_cast<double> (high / peak)));
            if (db > reflectionFloorDb)
                g.fillRect (panel.getX() + static_cast<float> (x), yOf (db), 1.0f, panel.getBottom() - yOf (db));
        }
        timeAxis (panel, reflectionSeconds, true);
    }

    void decayCurves (juce::Rectangle<float> panel, const std::vector<BandCurve>& curves, double rate)
    {
        panelBackground (panel, "decay per octave band", juce::Justification::bottomLeft);
        const auto yOf = [&] (double db) {
            return panel.getY() + static_cast<float> (db / axisBottomDb) * panel.getHeight();
        };
        levelAxis (panel, floorDb, -20, yOf);
        timeAxis (panel, shown, false);
        const auto columns = static_cast<int> (panel.getWidth());
        for (std::size_t b = 0; b < curves.size(); ++b)
        {
            juce::Path path;
            const auto& curve = curves[b].curveDb;
            // One point per pixel, with the right edge included. The curve never rises, so
            // stopping at the first level below the floor loses nothing. A silent band starts at
            // -400 dB and leaves its path empty.
            for (int x = 0; x <= columns; ++x)
            {
                const auto i = static_cast<std::size_t> (x * shown * rate / columns);
                if (i >= curve.size() || curve[i] < floorDb)
                    break;
                const auto point = juce::Point<float> (panel.getX() + static_cast<float> (x), yOf (curve[i]));
                if (x == 0)
                    path.startNewSubPath (point);
                else
                    path.lineTo (point);
            }
            g.setColour (bandColour (b, curves.size()));
            g.strokePath (path, juce::PathStrokeType (1.6f * scale));
        }
        // Last, so that its backdrop covers the curves behind it.
        legend (panel, curves);
    }

private:
    float margin() const { return 14 * scale; }

    void panelBackground (juce::Rectangle<float> panel, const juce::String& label, juce::Justification where)
    {
        g.setColour (palette::well);
        g.fillRect (panel);
        g.setColour (palette::line);
        g.drawRect (panel, 1.0f);
        g.setColour (palette::dust);
        g.setFont (tui::LookAndFeel::font (11 * scale, 500));
        g.drawText (label, panel.reduced (6 * scale, 3 * scale), where, false);
    }

    // Never more than the response holds, so callers may index the channels up to this count.
    static std::size_t shownFrames (const PlotInput& input, double seconds)
    {
        return std::min (input.left.size(), static_cast<std::size_t> (seconds * input.rate));
    }

    // A column ends where the next begins, so each frame falls into exactly one column. With 14400
    // frames on 272 columns, columns 0, 1 and 2 start at frames 0, 52 and 105.
    static std::size_t columnStart (int column, int columns, std::size_t frames)
    {
        return static_cast<std::size_t> (static_cast<double> (frames) * column / columns);
    }

    static float peakOf (const PlotInput& input, std::size_t frames)
    {
        float peak = 0;
        for (std::size_t i = 0; i < frames; ++i)
            peak = std::max (peak, std::abs (input.left[i] + input.right[i]));
        return peak;
    }

    // bottomDb and stepDb are both negative; a step of zero or above would never end the loop. The
    // caller passes the same yOf it draws with, so lines and data agree.
    template <typename YOf> void levelAxis (juce::Rectangle<float> panel, double bottomDb, double stepDb, YOf yOf)
    {
        g.setFont (tui::LookAndFeel::font (10 * scale, 500));
        for (double db = 0; db >= bottomDb; db += stepDb)
        {
            const auto y = yOf (db);
            g.setColour (palette::line);
            g.drawHorizontalLine (juce::roundToInt (y), panel.getX(), panel.getRight());
            g.setColour (palette::dust);
            g.drawText (juce::String (juce::roundToInt (db)) + " dB",
                        juce::Rectangle<float> (panel.getX() - 46 * scale, y - 7 * scale, 42 * scale, 14 * scale),
                        juce::Justification::centredRight, false);
        }
    }

    void timeAxis (juce::Rectangle<float> panel, double span, bool inMilliseconds)
    {
        const auto step = niceStep (span, inMilliseconds ? 3 : 6);
        g.setFont (tui::LookAndFeel::font (10 * scale, 500));
        // The small allowance keeps the last label: 0.1 added three times comes out slightly above
        // 0.3 in floating point and would otherwise miss a span of 0.3.
        for (double t = 0; t <= span + 1e-9; t += step)
        {
            const auto x = panel.getX() + static_cast<float> (t / span) * panel.getWidth();
            g.setColour (palette::line);
            g.drawVerticalLine (juce::roundToInt (x), panel.getY(), panel.getBottom());
            g.setColour (palette::dust);
            const auto label =
                inMilliseconds ? juce::String (juce::roundToInt (t * 1000)) + " ms" : secondsLabel (t, step);
            g.drawText (label,
                        juce::Rectangle<float> (x - 30 * scale, panel.getBottom() + 3 * scale, 60 * scale, 14 * scale),
                        juce::Justification::centred, false);
        }
    }

    // One row for the heading and one per band. Taking the colour by the same index and count as
    // decayCurves is what matches the rows to the lines.
    void legend (juce::Rectangle<float> panel, const std::vector<BandCurve>& curves)
    {
        const auto rowHeight = 15 * scale;
        auto area = juce::Rectangle<float> (panel.getRight() - 128 * scale, panel.getY() + 8 * scale, 120 * scale,
                                            rowHeight * static_cast<float> (curves.size() + 1));
        g.setColour (palette::well.withAlpha (0.85f));
        g.fillRect (area.expanded (4 * scale));
        g.setFont (tui::LookAndFeel::font (10.5f * scale, 500));
        g.setColour (palette::dust);
        g.drawText ("band       T30", area.removeFromTop (rowHeight), juce::Justification::centredLeft, false);
        for (std::size_t b = 0; b < curves.size(); ++b)
        {
            auto row = area.removeFromTop (rowHeight);
            g.setColour (bandColour (b, curves.size()));
            g.fillRect (row.removeFromLeft (12 * scale).withSizeKeepingCentre (10 * scale, 3 * scale));
            row.removeFromLeft (4 * scale);
            g.drawText (bandName (curves[b].centreHz), row, juce::Justification::centredLeft, false);
            g.drawText (curves[b].t30 ? juce::String (*curves[b].t30, 2) + " s" : juce::String ("n/a"), row,
                        juce::Justification::centredRight, false);
        }
    }

    juce::Graphics& g;
    float scale;
    juce::Rectangle<float> bounds;
    double shown;
};
} // namespace

std::optional<PlotSize> parsePlotSize (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    // Rules out signs, spaces inside the text and a second x. Text without any x passes here, but
    // then has an empty height and is refused below.
    if (! t.containsOnly ("0123456789x") || t.indexOfChar ('x') != t.lastIndexOfChar ('x'))
        return std::nullopt;
    const auto w = t.upToFirstOccurrenceOf ("x", false, false);
    const auto h = t.fromFirstOccurrenceOf ("x", false, false);
    // Five digits at most, so the conversion to int cannot overflow; the range check then refuses
    // sizes such as 100x450.
    if (w.isEmpty() || h.isEmpty() || w.length() > 5 || h.length() > 5)
        return std::nullopt;
    const PlotSize size { w.getIntValue(), h.getIntValue() };
    const auto inRange = [] (int side) { return side >= smallestPlotSide && side <= largestPlotSide; };
    if (! inRange (size.width) || ! inRange (size.height))
        return std::nullopt;
    return size;
}

juce::Image drawImpulsePlot (const PlotInput& input, PlotSize size)
{
    // While it exists, text in any weight comes out in the editor's typeface.
    tui::LookAndFeel lookAndFeel;
    juce::Image image (juce::Image::RGB, size.width, size.height, true);
    juce::Graphics g (image);
    const auto curves = bandCurves (input);
    PlotPainter painter (g, size, shownSeconds (curves, input));
    painter.background (input);
    const auto panels = painter.panels();
    painter.onset (panels.onset, input);
    painter.reflections (panels.reflections, input);
    painter.decayCurves (panels.decay, curves, input.rate);
    return image;
}

// Each failure returns before commitBytes, with a message that can be shown as it is.
juce::Result writePng (const juce::Image& image, const juce::File& target, const juce::String& path)
{
    if (auto r = checkOutputTarget (target, path); r.failed())
        return r;
    // Encoded first: the framework's PNG writer ignores failed writes, so the
    // commit compares the file's size with the encoding's.
    juce::MemoryOutputStream encoded;
    if (! juce::PNGImageFormat().writeImageToStream (image, encoded))
        return juce::Result::fail ("cannot write " + path + ": the picture could not be encoded");
    SafeOutputFile out (target);
    {
        juce::String error;
        const auto stream = out.createStream (error);
        if (stream == nullptr)
            return juce::Result::fail (error);
        stream->write (encoded.getData(), encoded.getDataSize());
    } // closed here, so everything is on disk before the size is checked
    return out.commitBytes (static_cast<juce::int64> (encoded.getDataSize()));
}

} // namespace render
