/*
 * Builds the tool's reports as strings and leaves printing to the caller. setDecayFor pairs a
 * measured band with the decay set for it; analysisTable and analysisJson then show the same
 * pairs, one padded for reading and the other for programs. presetList and parameterList do the
 * same for the presets and for the processor's present values.
 */
#include "tools/render/Reports.h"

#include "plugin/HostValue.h"
#include "plugin/ParameterText.h"
#include "tools/render/ParameterValues.h"
#include "tools/render/Settings.h"

#include <cmath>
#include <cstdio>

using tesk::Param;

namespace render
{

namespace
{
juce::String seconds (const std::optional<double>& s) { return s ? juce::String (*s, 2) + " s" : juce::String ("n/a"); }

// A missing measurement becomes null, so each band keeps the same keys and the document stays
// valid.
juce::String jsonNumber (const std::optional<double>& v) { return v ? juce::String (*v, 3) : juce::String ("null"); }

// The framework's JSON writer adds the quotes and escapes, so a preset name containing a quote or
// backslash cannot break the document.
juce::String jsonString (const juce::String& s) { return juce::JSON::toString (juce::var (s)); }

// Padding never shortens: text wider than its column is kept whole and pushes the rest of the line
// to the right.
juce::String column (const juce::String& s, int width) { return s.paddedRight (' ', width); }

juce::String rightColumn (const juce::String& s, int width) { return s.paddedLeft (' ', width); }

juce::String bandName (double hz)
{
    return hz >= 1000 ? juce::String (hz / 1000, 0) + " kHz" : juce::String (juce::roundToInt (hz)) + " Hz";
}

/** Six significant digits, so float round trips of the host parameters (12000.001) read plainly. */
juce::String plainText (double v)
{
    // Rounding residue near zero would otherwise print in exponent form, such as 1e-09.
    if (std::abs (v) < 1e-6)
        return "0";
    char buffer[32];
    // 12000.001 prints as 12000. From a million up this format switches to an exponent, 1e+06.
    std::snprintf (buffer, sizeof (buffer), "%.6g", v);
    return buffer;
}
} // namespace

BandReport setDecayFor (const tesk::DecaySettings& decay, const BandDecay& measured)
{
    BandReport r;
    r.measured = measured;
    // Both comparisons are strict, so a centre exactly on a crossover counts as mid. With
    // crossovers at 800 and 4000 Hz, 500 is low, 1000 and 4000 are mid, and 8000 is high.
    if (measured.centreHz < decay.xoverLoHz)
    {
        r.setSeconds = decay.low;
        r.setBand = "low";
    }
    else if (measured.centreHz > decay.xoverHiHz)
    {
        r.setSeconds = decay.high;
        r.setBand = "high";
    }
    else
    {
        r.setSeconds = decay.mid;
        r.setBand = "mid";
    }
    return r;
}

juce::String analysisTable (const AnalysisReport& report)
{
    juce::String text;
    text << "Decay by octave band: preset \"" << report.presetName << "\", wet impulse response, "
         << juce::String (juce::roundToInt (report.rate)) << " Hz, " << juce::String (report.seconds, 2) << " s\n\n";
    // The heading and the rows below use the same widths (9, 9, 5, 9, 9); change them together or
    // the columns drift apart.
    text << column ("band", 9) << rightColumn ("set", 9) << "  " << column ("", 5) << rightColumn ("EDT", 9)
         << rightColumn ("T30", 9) << "\n";
    for (const auto& b : report.bands)
        text << column (bandName (b.measured.centreHz), 9) << rightColumn (seconds (b.setSeconds), 9) << "  "
             << column (b.setBand, 5) << rightColumn (seconds (b.measured.edt), 9)
             << rightColumn (seconds (b.measured.t30), 9) << "\n";
    text << "\nset: the engine's decay of the band (low below " << plainText (report.xoverLo) << " Hz, high above "
         << plainText (report.xoverHi) << " Hz)\n"
         << "EDT, T30: measured by Schroeder backward integration of the band-filtered response\n";
    return text;
}

juce::String analysisJson (const AnalysisReport& report)
{
    juce::String text;
    text << "{\n  \"preset\": " << jsonString (report.presetName) << ",\n"
         << "  \"sampleRate\": " << juce::roundToInt (report.rate) << ",\n"
         << "  \"seconds\": " << juce::String (report.seconds, 3) << ",\n"
         << "  \"crossoverLowHz\": " << plainText (report.xoverLo) << ",\n"
         << "  \"crossoverHighHz\": " << plainText (report.xoverHi) << ",\n"
         << "  \"bands\": [\n";
    for (size_t i = 0; i < report.bands.size(); ++i)
    {
        const auto& b = report.bands[i];
        // The set decay is always a number, while edt and t30 may be null. The last band gets no
        // comma, since JSON forbids a trailing one.
        text << "    { \"centreHz\": " << juce::roundToInt (b.measured.centreHz)
             << ", \"setBand\": " << jsonString (b.setBand) << ", \"set\": " << juce::String (b.setSeconds, 3)
             << ", \"edt\": " << jsonNumber (b.measured.edt) << ", \"t30\": " << jsonNumber (b.measured.t30) << " }"
             << (i + 1 < report.bands.size() ? ",\n" : "\n");
    }
    text << "  ]\n}\n";
    return text;
}

namespace
{
/** text with every character a terminal would not show as one ('?' instead):
    control characters such as a newline in a file name, and what the framework
    made of bytes that were not UTF-8. */
juce::String printable (const juce::String& text)
{
    juce::String result;
    for (auto c : text)
    {
        // A newline (0x0a) becomes '?', while an accented letter such as U+00E9 passes. Each
        // character yields exactly one, so a name can be padded by its length afterwards.
        const bool shown = c >= 0x20 && ! (c >= 0x7f && c <= 0x9f) && ! (c >= 0xd800 && c <= 0xdfff) && c <= 0x10ffff;
        result += shown ? juce::String::charToString (c) : juce::String ("?");
    }
    return result;
}
} // namespace

juce::String presetList (const tesk::Presets& presets)
{
    juce::String text;
    text << rightColumn ("#", 4) << "  " << column ("source", 9) << column ("category", 14) << "name\n";
    for (size_t i = 0; i < presets.entries().size(); ++i)
    {
        const auto& e = *presets.entries()[i];
        // The number shown is the entry's index in entries(), counted from 0. Names and categories
        // go through printable before padding, so a newline in one cannot split the row.
        text << rightColumn (juce::String (static_cast<int> (i)), 4) << "  "
             << column (e.factory ? "factory" : "user", 9) << column (printable (e.category), 14) << printable (e.name)
             << "\n";
    }
    if (presets.entries().empty())
        text << "(no presets)\n";
    text << "\nUser presets: " << printable (tesk::Presets::userFolder().getFullPathName()) << "\n";
    for (const auto& note : presets.scanNotes())
        text << note << "\n";
    return text;
}

juce::String parameterList (const TeskReverbProcessor& processor)
{
    juce::String text;
    text << column ("id", 12) << column ("name", 20) << column ("range", 18) << column ("default", 12)
         << column ("value", 14) << "unit\n";
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        const auto& info = tesk::paramInfo (p);
        const auto& parameter = processor.hostParameters.parameter (p);
        // The default is held in the host's 0 to 1 form: it is first mapped to the host's range,
        // then to the plain units of the other columns.
        const double def = tesk::plainFromHost (p, parameter.convertFrom0to1 (parameter.getDefaultValue()));
        text << column (info.id, 12) << column (info.name, 20)
             << column (plainText (info.min) + " to " + plainText (info.max), 18) << column (plainText (def), 12)
             << column (plainText (plainValue (processor, p)), 14) << info.unit << "\n";
    }

    // Choices are numbered from 0 up to and including the maximum, so a maximum of 2 lists three
    // names.
    const auto choices = [] (Param p) {
        juce::StringArray names;
        for (int k = 0; k <= static_cast<int> (tesk::paramInfo (p).max); ++k)
            names.add (juce::String (k) + " " + tesk::parameterText (p, k));
        return names.joinIntoString (", ");
    };
    // The choices one per line, then the switches: those between other numbers, then the on/off ones.
    text << "\n";
    // The two lists keep switches with their own pair of numbers apart from plain on/off ones. The
    // split compares against the exact text "on or off", so rewording switchValuesText would move
    // each on/off switch to the other list.
    juce::StringArray switches, onOff;
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        const juce::String id = tesk::paramInfo (p).id;
        if (tesk::paramInfo (p).kind == tesk::Kind::choice)
            text << id << ": " << choices (p) << "\n";
        else if (tesk::paramInfo (p).kind == tesk::Kind::toggle && switchValuesText (p) == "on or off")
            onOff.add (id);
        else if (tesk::paramInfo (p).kind == tesk::Kind::toggle)
            switches.add (id + ": " + switchValuesText (p));
    }
    // All on/off switches share a single entry, added last, so their values are spelled out once.
    switches.add (onOff.joinIntoString (", ") + ": on or off (1 or 0)");
    text << switches.joinIntoString ("; ") << "\n"
         << "value: the value after the settings given (without any: the start-up preset's)\n";
    return text;
}

} // namespace render
