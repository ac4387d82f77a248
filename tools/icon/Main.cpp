// teskreverb-icon: writes the app's icon files for the freedesktop icon theme:
// teskreverb.svg and teskreverb-N.png for each size N given.
//   teskreverb-icon OUTDIR N...

#include "tools/icon/LogoIcon.h"

#include <cstdio>

namespace
{
bool writeText (const juce::File& file, const juce::String& text)
{
    // Plain UTF-8 without a byte order mark, with "\n" line ends on every platform.
    return file.replaceWithText (text, false, false, "\n");
}

bool writePng (const juce::File& file, const juce::Image& image)
{
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

int fail (const juce::String& message)
{
    std::fprintf (stderr, "teskreverb-icon: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    // At least one size is required; wrong usage exits with 2, a later failure with 1.
    if (argc < 3)
    {
        std::fputs ("usage: teskreverb-icon OUTDIR SIZE...\n", stderr);
        return 2;
    }

    // An absolute OUTDIR is taken as it is, a relative one from the working directory.
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! dir.createDirectory())
        return fail ("cannot create " + dir.getFullPathName());

    if (! writeText (dir.getChildFile ("teskreverb.svg"), icon::logoSvg()))
        return fail ("cannot write teskreverb.svg");

    for (int i = 2; i < argc; ++i)
    {
        const int size = juce::String (argv[i]).getIntValue();
        // Text without a leading number reads as 0 and is refused here. Sizes are checked in turn,
        // so "48 0" leaves the SVG and teskreverb-48.png behind before failing.
        if (size < 1 || size > 1024)
            return fail ("bad size " + juce::String (argv[i]));
        const auto name = "teskreverb-" + juce::String (size) + ".png";
        if (! writePng (dir.getChildFile (name), icon::logoImage (size)))
            return fail ("cannot write " + name);
    }
    return 0;
}
