/*
 * Answers the command line before any window exists, and tells the caller through an optional exit
 * status whether to go on. The flags are looked at first and the display is probed last, so --help
 * and --version work without an X server. The probe loads the X library at run time, opens a
 * connection and closes it at once.
 */
#include "standalone/AppCommandLine.h"

#include <cstdio>

namespace tesk
{

namespace
{
constexpr const char* programName = "teskreverb";

void print (std::FILE* stream, const juce::String& text)
{
    std::fputs (text.toRawUTF8(), stream);
    std::fflush (stream);
}
} // namespace

juce::String appUsageText()
{
    return R"(Usage: teskreverb [--help | --version]

Opens the TeskReverb editor as a desktop application: audio from the chosen
input device runs through the reverb to the chosen output device.
"Options" sets up the audio (ALSA, or JACK when a JACK server runs) and saves
and loads state files.
The input starts muted to avoid a feedback loop; the banner's "Settings..."
button opens the audio settings, where unticking "Mute audio input" unmutes it.

  --help       print this help and exit
  --version    print the version and exit

Files:
  ~/.config/TeskReverb.settings    the audio device, the window position and
                                   the last state
  ~/Music/Tesk/TeskReverb/Presets  user presets, *.teskpreset files

The app needs a display (an X server, or XWayland); to render files without
one, use teskreverb-render.

Exit status: 0 on success, 1 when there is no display.
)";
}

bool displayAvailable()
{
    // The framework loads the X library itself at start; it stays loaded for it.
    static juce::DynamicLibrary x11;
    if (x11.getNativeHandle() == nullptr && ! x11.open ("libX11.so.6"))
        return false;
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    // Both functions are found by name, so nothing here needs the X headers; the two aliases
    // mirror Xlib's signatures, with the display handle as a plain void*.
    auto* openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
    auto* closeDisplay = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));
    if (openDisplay == nullptr || closeDisplay == nullptr)
        return false;
    // A null name makes XOpenDisplay take the display from DISPLAY; it returns null when no
    // connection can be made.
    auto* display = openDisplay (nullptr);
    if (display == nullptr)
        return false;
    closeDisplay (display);
    return true;
}

std::optional<int> answerBeforeStart (const juce::StringArray& args)
{
    // Tested before --version, so help wins when both flags are given.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        print (stdout, appUsageText());
        return 0;
    }
    if (args.contains ("--version"))
    {
        print (stdout, juce::String (programName) + " " + JucePlugin_VersionString + "\n");
        return 0;
    }
    if (! displayAvailable())
    {
        // An unset and an empty DISPLAY both come out as "DISPLAY is not set"; with DISPLAY=:9 and
        // no server there, the line says "cannot connect to DISPLAY :9".
        const juce::String where = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        print (stderr,
               juce::String (programName) + ": no display to open the window on ("
                   + (where.isEmpty() ? juce::String ("DISPLAY is not set") : "cannot connect to DISPLAY " + where)
                   + "); run it in a desktop session, or use teskreverb-render for files\n");
        return 1;
    }
    return std::nullopt;
}

} // namespace tesk
