// --plot: the tool draws the wet impulse response and its octave band decay
// curves into a PNG of the size asked for, on the real processor.

#include "ToolRunner.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

using namespace render_test;

namespace
{
/** Pixels that differ from the background colour of the top-left corner. */
int drawnPixels (const juce::Image& image)
{
    // The corner pixel stands for the background, so the count only means something while nothing
    // is drawn at (0, 0). An image of a single colour gives 0.
    const auto background = image.getPixelAt (0, 0);
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y) != background ? 1 : 0;
    return count;
}
} // namespace

TEST (Plot, WritesAPngOfTheAskedSizeAndNothingElse)
{
    struct Case
    {
        std::vector<std::string> sizeArgs;
        int width, height;
    };
    // The first case passes no size and so pins the default of 800x450. The other two cover both
    // spellings of the option, a separate argument and the "=" form.
    const Case cases[] = {
        { {}, 800, 450 },
        { { "--plot-size", "640x360" }, 640, 360 },
        { { "--plot-size=200x900" }, 200, 900 },
    };
    for (const auto& c : cases)
    {
        // A fresh directory for each case lets the exact file list below prove what this one run
        // wrote.
        Scratch s;
        std::vector<std::string> args { "--plot", "room.png", "--preset", "Concert Hall", "--seconds", "3" };
        args.insert (args.end(), c.sizeArgs.begin(), c.sizeArgs.end());
        const auto run = runTool (s.dir, args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (s.fileNames(), juce::StringArray ("room.png")) << "no temporary file left";

        const auto image = pngImage (fileBytes (s.dir.getChildFile ("room.png")));
        ASSERT_TRUE (image.isValid()) << "a PNG the framework reads back";
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        // More than a tenth of the pixels must differ from the background: at 800x450 that is more
        // than 36000 of 360000.
        EXPECT_GT (drawnPixels (image), image.getWidth() * image.getHeight() / 10) << "curves, axes and text drawn";
    }
}

TEST (Plot, ShowsTheSettingsItIsGiven)
{
    // A short and a long decay of the same room must not give the same picture.
    Scratch s;
    // The setting doubles as the file name, giving "decay=0.5.png" and "decay=6.png", so the
    // second run does not overwrite the first.
    for (const auto* decay : { "decay=0.5", "decay=6" })
    {
        const auto run = runTool (s.dir, { "--plot", std::string (decay) + ".png", "--preset", "Default", "--set",
                                           decay, "--plot-size", "400x300", "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.err.empty()) << "--quiet prints nothing: " << run.err;
    }
    EXPECT_NE (fileBytes (s.dir.getChildFile ("decay=0.5.png")), fileBytes (s.dir.getChildFile ("decay=6.png")));
}

TEST (Plot, ABadSizeOrTargetIsOneLineAndWritesNothing)
{
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        const char* expected;
    };
    // Sizes that cannot be used end with exit code 2, targets that cannot be written with 1. A
    // width of 199 is refused here, while the test above draws one of 200. The text in the last
    // column must appear in the error line.
    const Case cases[] = {
        { { "--plot", "p.png", "--plot-size", "199x400" }, 2, "WIDTHxHEIGHT" },
        { { "--plot", "p.png", "--plot-size", "800x4001" }, 2, "WIDTHxHEIGHT" },
        { { "--plot", "p.png", "--plot-size", "800" }, 2, "WIDTHxHEIGHT" },
        { { "--plot", "p.png", "--plot-size", "800x450x2" }, 2, "WIDTHxHEIGHT" },
        { { "--plot", "p.png", "--plot-size", "-800x450" }, 2, "WIDTHxHEIGHT" },
        { { "--plot", "missing/p.png" }, 1, "missing/p.png" },
        { { "--plot", "folder" }, 1, "folder" },
    };
    Scratch s;
    s.dir.getChildFile ("folder").createDirectory();
    // Taken after "folder" exists, so that any later difference comes from a run of the tool.
    const auto before = s.fileNames();
    for (const auto& c : cases)
    {
        const auto run = runTool (s.dir, c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.args.back() << "\n" << run.err;
        ASSERT_EQ (run.errLines().size(), 1) << run.err;
        EXPECT_TRUE (run.errLines()[0].contains (c.expected)) << run.err;
        EXPECT_EQ (s.fileNames(), before);
    }
}
