/*
 * Turns the argument list into Options or a single error line, and holds the help text.
 * parseCommandLine walks the arguments from left to right, hands options with a value to takeValue
 * and bare ones to takeFlag, and stops at the first error. Only when every argument has been read
 * does checkCombination judge whether the requests fit together. An empty error text means success
 * throughout, and no file is opened here.
 */
#include "tools/render/CommandLine.h"

#include "tools/render/CloseMatches.h"
#include "tools/render/Paths.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace render
{

namespace
{
// A name listed here also needs a branch in takeValue; without one its value would be consumed and
// dropped with no error. unknownOptionError draws its suggestions from this list too.
const juce::StringArray valueOptions { "--preset", "--preset-file", "--state", "--set",     "--tail", "--block",
                                       "--bits",   "--ir",          "--rate",  "--seconds", "--plot", "--plot-size" };
const juce::StringArray flagOptions { "--analyze", "--json", "--list-presets", "--list-params",
                                      "--quiet",   "--help", "--version" };

/** A sign, digits and at most one decimal point with a digit somewhere: no hexadecimal, exponent,
    "inf" or "nan", which the C library would also take. */
bool isPlainDecimal (const juce::String& s)
{
    // Only one sign is removed, so "--5" fails on the second. "-.5" and "5." pass, "." and "1.2.3"
    // do not. Without a point both searches return -1 and the comparison holds.
    const auto digits = s.startsWithChar ('-') || s.startsWithChar ('+') ? s.substring (1) : s;
    return digits.containsOnly ("0123456789.") && digits.containsAnyOf ("0123456789")
           && digits.indexOfChar ('.') == digits.lastIndexOfChar ('.');
}

juce::String unknownOptionError (const juce::String& option)
{
    // Both lists are searched, so "--presets" (one edit away, three allowed) is answered with
    // "--preset".
    juce::StringArray all (valueOptions);
    all.addArray (flagOptions);
    return "unknown option " + quoted (option) + didYouMean (option, all) + " (see --help)";
}

std::optional<double> nonNegativeSeconds (const juce::String& text)
{
    // parseNumber accepts a minus sign, so the lower bound has to be tested here. Zero passes:
    // --tail allows it, and --seconds refuses it in its own branch.
    auto v = parseNumber (text);
    if (! v || *v < 0)
        return std::nullopt;
    return v;
}

/** Stores the value of one value option; returns an error line or empty. */
juce::String takeValue (Options& o, const juce::String& option, const juce::String& value)
{
    const auto bad = [&] (const juce::String& expected) {
        return option + " expects " + expected + ", got " + quoted (value);
    };

    // Names and --set texts are stored as given, without a look at their content. Repeating an
    // option replaces its earlier value, except for --set, whose values collect in order because
    // later ones win.
    if (option == "--preset")
        o.presetName = value;
    else if (option == "--preset-file")
        o.presetFile = value;
    else if (option == "--state")
        o.stateFile = value;
    else if (option == "--set")
        o.sets.add (value);
    else if (option == "--ir")
        o.irOutput = value;
    else if (option == "--plot")
        o.plotOutput = value;
    else if (option == "--plot-size")
    {
        // The message builds its bounds from the two plot constants, so it follows when they
        // change.
        const auto size = parsePlotSize (value);
        if (! size)
            return bad ("WIDTHxHEIGHT in pixels, each " + juce::String (smallestPlotSide) + " to "
                        + juce::String (largestPlotSide));
        o.plotSize = *size;
    }
    else if (option == "--tail")
    {
        o.tailSeconds = nonNegativeSeconds (value);
        if (! o.tailSeconds)
            return bad ("a number of seconds (0 or more)");
    }
    else if (option == "--seconds")
    {
        o.irSeconds = nonNegativeSeconds (value);
        if (! o.irSeconds || *o.irSeconds <= 0)
            return bad ("a number of seconds above 0");
    }
    else if (option == "--rate")
    {
        o.irRate = parseNumber (value);
        if (! o.irRate || *o.irRate <= 0)
            return bad ("a sample rate in Hz");
    }
    else if (option == "--block")
    {
        // The number is read as a double, so "512.0" is accepted as 512, while "512.5" differs
        // from its floor and is refused. The range test comes before the cast and keeps the value
        // within int.
        const auto v = parseNumber (value);
        if (! v || *v != std::floor (*v) || *v < 1 || *v > 65536)
            return bad ("a block size from 1 to 65536 samples");
        o.blockSize = static_cast<int> (*v);
    }
    else if (option == "--bits")
    {
        // "32" means the same as "32f": there is no 32-bit integer output. Whether a container can
        // store the choice is not decided here but by checkSampleFormat.
        const auto v = value.trim().toLowerCase();
        if (v == "16")
            o.bits = SampleFormat::int16;
        else if (v == "24")
            o.bits = SampleFormat::int24;
        else if (v == "32f" || v == "32")
            o.bits = SampleFormat::float32;
        else
            return bad ("16, 24 or 32f");
    }
    return {};
}

// Flags are only ever set, so repeating one changes nothing. A name without a branch is ignored
// silently, so each entry of flagOptions needs one here.
void takeFlag (Options& o, const juce::String& option)
{
    if (option == "--analyze")
        o.analyze = true;
    else if (option == "--json")
        o.json = true;
    else if (option == "--list-presets")
        o.listPresets = true;
    else if (option == "--list-params")
        o.listParams = true;
    else if (option == "--quiet")
        o.quiet = true;
    else if (option == "--help")
        o.help = true;
    else if (option == "--version")
        o.version = true;
}

// Returns the message of the first rule broken, or empty text, so the order of the tests decides
// which error the user sees. Zero or two file names pass the count.
juce::String checkCombination (const Options& o, int positionals)
{
    if (positionals == 1)
        return "missing OUT: give both IN and OUT (see --help)";
    if (positionals > 2)
        return "too many file names: give IN and OUT once (see --help)";
    // A request for help or the version skips the rules below, so "--help --json" is accepted, but
    // not the count of names above.
    if (o.help || o.version)
        return {};
    if (o.json && ! o.analyze)
        return "--json needs --analyze";
    // Settings or --quiet alone end here, since they ask for no output.
    if (! o.needsSettings() && ! o.listPresets && ! o.listParams)
        return "nothing to do: give IN OUT, --ir, --analyze, --plot, --list-presets or --list-params (see --help)";
    if (o.tailSeconds && ! o.rendersFile())
        return "--tail needs IN and OUT";
    // These two describe the impulse response, not the file render, so "IN OUT --rate 48000" is
    // refused unless --ir, --analyze or --plot is there as well.
    if ((o.irRate || o.irSeconds) && o.irOutput.isEmpty() && ! o.analyze && o.plotOutput.isEmpty())
        return "--rate and --seconds need --ir, --analyze or --plot";
    return {};
}
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    const auto s = text.trim();
    if (! isPlainDecimal (s))
        return std::nullopt;
    // Kept in a local because end points into this buffer and is read after the conversion.
    const auto utf8 = s.toStdString();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const double v = std::strtod (utf8.c_str(), &end);
    // strtod follows the C locale's decimal separator and stops at the first character it cannot
    // use; a text not consumed whole is refused rather than cut short. The other tests catch
    // numbers too large for a double, such as 400 digits.
    if (*end != '\0' || errno == ERANGE || ! std::isfinite (v))
        return std::nullopt;
    return v;
}

ParsedCommandLine parseCommandLine (const juce::StringArray& args)
{
    ParsedCommandLine result;
    auto& o = result.options;
    int positionals = 0;

    for (int i = 0; i < args.size(); ++i)
    {
        const juce::String& arg = args[i];
        if (arg.startsWith ("--"))
        {
            // The split is at the first "=", so "--set=decay=3.5" gives the option "--set" and the
            // value "decay=3.5".
            juce::String option = arg.upToFirstOccurrenceOf ("=", false, false);
            // Kept apart from the value's text, because "--tail=" has an inline value that is
            // empty. It also makes a flag with a value, such as "--json=1", an error.
            const bool inlineValue = arg.containsChar ('=');

            if (valueOptions.contains (option))
            {
                // Without "=", the next argument is the value whatever it looks like: "--tail -1"
                // reaches takeValue and fails there as a negative number, not as an unknown
                // option. Advancing i keeps it from being read again as an argument of its own.
                juce::String value;
                if (inlineValue)
                    value = arg.fromFirstOccurrenceOf ("=", false, false);
                else if (i + 1 < args.size())
                    value = args[++i];
                else
                {
                    // Reached only when the option is the last argument and has no "=".
                    result.error = option + " needs a value (see --help)";
                    return result;
                }
                result.error = takeValue (o, option, value);
            }
            else if (flagOptions.contains (option) && ! inlineValue)
                takeFlag (o, option);
            else
                result.error = unknownOptionError (option);
        }
        else if (arg == "-h")
            o.help = true;
        else if (arg.startsWith ("-") && arg.length() > 1)
            result.error = unknownOptionError (arg);
        else
        {
            // A lone "-" also counts as a file name. Names past the second are counted but not
            // stored, which is enough for checkCombination to report them.
            ++positionals;
            if (positionals == 1)
                o.input = arg;
            else if (positionals == 2)
                o.output = arg;
        }

        // Returning at once keeps a later argument from overwriting the error; the options are
        // then only partly filled.
        if (result.error.isNotEmpty())
            return result;
    }

    // Options may stand in any order, so "--json --analyze" can be judged only after the loop.
    result.error = checkCombination (o, positionals);
    return result;
}

juce::String sampleFormatName (SampleFormat f)
{
    // Without a default label, compilers can warn when a new format has no case. The names must
    // stay ones that takeValue accepts for --bits.
    switch (f)
    {
        case SampleFormat::int16: return "16";
        case SampleFormat::int24: return "24";
        case SampleFormat::float32: return "32f";
    }
    return {};
}

juce::String usageText()
{
    // A raw string, printed with its line breaks and quotes as typed. It repeats facts held
    // elsewhere, such as the option names and the block size of 512 from Options, so a change
    // there needs one here.
    return R"(Usage: teskreverb-render IN OUT [settings] [--tail S] [--block N] [--bits 16|24|32f] [--quiet]
  or:  teskreverb-render --ir OUT.wav [settings] [--rate R] [--seconds S] [--bits ...]
  or:  teskreverb-render --analyze [--json] [settings] [--rate R] [--seconds S]
  or:  teskreverb-render --plot OUT.png [--plot-size WxH] [settings] [--rate R] [--seconds S]
  or:  teskreverb-render --list-presets | --list-params | --help | --version

Renders an audio file (WAV, AIFF or FLAC, mono or stereo) through the TeskReverb
processor and writes the stereo result with the reverb tail appended.

Settings (applied in this order wherever they stand on the line; later ones win,
several --set apply left to right):
  --state FILE         a saved TeskReverb state blob ("Save current state..." of the app)
  --preset NAME        a factory or user preset, by name (see --list-presets)
  --preset-file FILE   a .teskpreset file
  --set ID=VALUE       one parameter in plain units, repeatable (see --list-params):
                       decay=3.5  size=20m  type=Hall  type=2  quality="Ultra 96k"
                       precision=64  predelay=20ms  hicut=8kHz  dry_on=off  wet_db=-6
  Without settings the processor starts as the plug-in does (preset "Kestrin Signature").

Rendering IN to OUT:
  OUT's extension picks the format (.wav, .aif/.aiff, .flac; none = IN's format);
  the sample rate is IN's; the bit depth is IN's unless --bits is given (8-bit
  becomes 16, 32-bit becomes 32f in WAV and 24 elsewhere). The output is stereo.
  An existing OUT must be a regular file (a link is written through); it keeps
  its permissions. IN must be a regular file; if its audio ends before its
  header says, what is there is rendered, with a warning.

  --tail S             seconds of tail after the input (default: the processor's tail
                       length); silence below -90 dBFS at the end is trimmed
  --block N            processing block size in samples (default 512)
  --bits 16|24|32f     output sample format (32f: WAV only)
  --quiet              no progress bar and no summary line

Impulse response and analysis:
  --ir OUT             write the impulse response of the settings, dry path included
                       as set (32f for WAV, else 24-bit)
  --analyze            print EDT and T30 per octave band (125 Hz to 8 kHz) of the wet
                       impulse response beside the decay set in the engine
  --json               print the analysis as JSON
  --plot OUT.png       draw the wet impulse response and the decay of every octave band
                       as a PNG picture
  --plot-size WxH      the picture's size in pixels (default 800x450)
  --rate R             sample rate for --ir, --analyze and --plot (default: IN's rate, or 48000)
  --seconds S          impulse response length (default: the processor's tail length)

Lists:
  --list-presets       factory and user presets
  --list-params        parameter ids, names, ranges, defaults, units and the values
                       that the settings given produce

No output (OUT, --ir, --plot) may be a file the run reads or another output.
Exit status: 0 on success, 1 on a failed run, 2 on a bad command line.
)";
}

} // namespace render
