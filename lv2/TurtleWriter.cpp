/*
 * Builds the four Turtle texts of the bundle as strings and writes them out. writeBundleTurtle
 * drives it all: it creates a processor, reads the start-up values, loads the factory presets one
 * after another and keeps their port values, then passes these to one builder per file. The
 * builders take ranges, names and symbols from the parameter table and share the small formatting
 * helpers at the top. The files refer to each other by URI, port symbol and file name, so a change
 * to one of these has to be made wherever it is used.
 */
#include "lv2/TurtleWriter.h"

#include "lv2/PortLayout.h"
#include "lv2/Uris.h"
#include "plugin/ParameterText.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <vector>
#include <cmath>
#include <cstdio>

using tesk::Param;

namespace lv2port
{
namespace
{
using PortValues = std::array<float, tesk::numParams>;

// Each file starts with this same block, whether or not it uses every prefix. A prefix used
// further down but not declared here would make the file unreadable to a Turtle parser.
const char* const prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                             "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

// Nothing is escaped here, so the caller must pass text that is already valid inside an IRI;
// writeBundleTurtle escapes the binary name beforehand for this reason.
juce::String iri (const juce::String& uri) { return "<" + uri + ">"; }

/** A Turtle string literal. */
juce::String literal (const juce::String& text)
{
    // Backslashes are doubled first. Done later, that step would also double the backslash put
    // before a quote, and the quote would then end the literal early.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n").replace ("\r", "\\r") + "\"";
}

/** A number as Turtle reads it, to the six digits a float port value holds: 799.99994 is written 800,
    and the -5e-7 dB that 0 dB becomes through the level's mapping is written 0. */
juce::String number (double v)
{
    // Six significant digits are not six decimals, so a tiny remainder would otherwise be printed
    // with an exponent. Assigning 0 also drops the sign of a negative zero, which would print as
    // -0.
    if (std::abs (v) < 1e-5)
        v = 0;
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", v);
    return text;
}

/** A number written with a decimal point, so that hosts read a preset's port value as a float (lilv reads 6 as an
    integer). */
juce::String decimal (double v)
{
    const auto text = number (v);
    // 6 becomes 6.0 and 0.5 stays as it is. 1e+06 also stays, since a number with an exponent is
    // no integer in Turtle either.
    return text.containsAnyOf (".e") ? text : text + ".0";
}

juce::String presetUriOf (const juce::String& label)
{
    // Each character that is no letter or digit becomes its own hyphen: "Warm Hall 2" gives
    // warm-hall-2 and "A & B" gives a---b. Labels therefore have to differ in more than case or
    // punctuation to get URIs of their own. The manifest and presets.ttl both name a preset
    // through this method, which keeps their entries matched.
    juce::String slug;
    for (auto c : label.toLowerCase())
        slug << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("-"));
    return juce::String (pluginUri) + "#preset-" + slug;
}

/** The LV2 unit of a table unit, or an empty string where none fits. */
juce::String unitOf (Param p)
{
    // Compared exactly, case included. A table unit outside this list gives an empty string, and
    // controlPort then writes no units:unit line at all.
    const juce::String unit (tesk::paramInfo (p).unit);
    for (auto [ours, theirs] : { std::pair { "s", "units:s" },
                                 { "ms", "units:ms" },
                                 { "m", "units:m" },
                                 { "Hz", "units:hz" },
                                 { "dB", "units:db" },
                                 { "%", "units:pc" },
                                 { "deg", "units:degree" } })
        if (unit == ours)
            return theirs;
    return {};
}

/** The named values of an enumeration port, labelled as the editor labels them. */
juce::String scalePoints (Param p)
{
    // A toggle has just its two ends as values, so a range of 32 to 64 gives two points and not
    // 33. A choice has one point for each whole number in its range: 0 to 3 gives four.
    std::vector<int> values;
    if (tesk::paramInfo (p).kind == tesk::Kind::toggle)
        values = { static_cast<int> (minimumOf (p)), static_cast<int> (maximumOf (p)) };
    else
        for (int k = static_cast<int> (minimumOf (p)); k <= static_cast<int> (maximumOf (p)); ++k)
            values.push_back (k);

    juce::StringArray points;
    for (int k : values)
        points.add ("[ rdfs:label " + literal (tesk::parameterText (p, k)) + " ; rdf:value " + juce::String (k) + " ]");
    // The commas make the points one object list behind the single lv2:scalePoint that controlPort
    // writes.
    return points.joinIntoString (" ,\n\t\t\t");
}

juce::String controlPort (Param p, float defaultValue)
{
    // The symbol is the parameter's table id. presetsTurtle names ports by the same id, so the two
    // have to stay equal for a preset to find its ports.
    const auto& info = tesk::paramInfo (p);
    juce::String port;
    port << "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << juce::String (indexOf (p)) << " ;\n"
         << "\t\tlv2:symbol " << literal (info.id) << " ;\n"
         << "\t\tlv2:name " << literal (info.name) << " ;\n"
         << "\t\tlv2:default " << number (defaultValue) << " ;\n"
         << "\t\tlv2:minimum " << number (minimumOf (p)) << " ;\n"
         << "\t\tlv2:maximum " << number (maximumOf (p));
    // Each optional part begins with the semicolon that ends the statement before it, so the block
    // closes properly whichever parts are present. The property lv2:portProperty may appear twice
    // in one port, which Turtle reads as two values.
    if (isToggle (p))
        port << " ;\n\t\tlv2:portProperty lv2:toggled";
    else if (isEnumeration (p))
        port << " ;\n\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint " << scalePoints (p);
    if (const auto unit = unitOf (p); unit.isNotEmpty())
        port << " ;\n\t\tunits:unit " << unit;
    if (isLogarithmic (p))
        port << " ;\n\t\tlv2:portProperty pprop:logarithmic";
    return port + "\n\t]";
}

juce::String audioPort (uint32_t index, bool input, const char* symbol, const char* name)
{
    // The first piece is made a juce::String because two character pointers cannot be added with
    // +.
    return juce::String ("[\n\t\ta lv2:AudioPort , ") + (input ? "lv2:InputPort" : "lv2:OutputPort") + " ;\n"
           + "\t\tlv2:index " + juce::String (index) + " ;\n\t\tlv2:symbol " + literal (symbol) + " ;\n\t\tlv2:name "
           + literal (name) + "\n\t]";
}

juce::String dspTurtle (const PortValues& defaults)
{
    // Every port carries its own lv2:index, so it is that number and not the place in this list
    // that ties a port to the buffer the host connects.
    juce::StringArray ports { audioPort (audioInLeft, true, "in_l", "Left In"),
                              audioPort (audioInRight, true, "in_r", "Right In"),
                              audioPort (audioOutLeft, false, "out_l", "Left Out"),
                              audioPort (audioOutRight, false, "out_r", "Right Out") };
    // The defaults are indexed by tesk::Param, as portValuesOf fills them, and not by port number.
    for (int i = 0; i < tesk::numParams; ++i)
        ports.add (controlPort (static_cast<Param> (i), defaults[static_cast<size_t> (i)]));
    ports.add (
        "[\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:index " + juce::String (latency)
        + " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n\t\tlv2:designation lv2:latency ;\n"
          "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n\t\tunits:unit units:frame\n\t]");

    // The two low bytes are written as minor and micro version: a code of 0x010203 gives 2 and 3.
    // The bytes above them do not appear in the file.
    const auto version = static_cast<int> (JucePlugin_VersionCode);
    juce::String ttl (prefixes);
    ttl << iri (pluginUri) << "\n"
        << "\ta lv2:Plugin , lv2:ReverbPlugin , doap:Project ;\n"
        << "\tdoap:name \"TeskReverb\" ;\n"
        << "\tdoap:license " << iri (TESK_LICENSE_URI) << " ;\n"
        << "\tdoap:maintainer [\n\t\tfoaf:name " << literal (JucePlugin_Manufacturer) << " ;\n"
        << "\t\tfoaf:homepage " << iri (JucePlugin_ManufacturerWebsite) << "\n\t] ;\n"
        << "\tlv2:minorVersion " << juce::String ((version >> 8) & 0xff) << " ;\n"
        << "\tlv2:microVersion " << juce::String (version & 0xff) << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n"
        << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui " << iri (uiUri) << " ;\n"
        << "\tlv2:port " << ports.joinIntoString (" , ") << " .\n\n"
        << iri (presetNameUri) << "\n\ta rdf:Property ;\n\trdfs:label \"Preset name\" ;\n\trdfs:range atom:String .\n\n"
        << iri (stateBlobUri) << "\n\ta rdf:Property ;\n\trdfs:label \"State\" ;\n\trdfs:range atom:Chunk .\n";
    return ttl;
}

juce::String uiTurtle (const juce::String& binaryName)
{
    // The UI names the same binary file as the plug-in does in the manifest. Instance access is a
    // required feature, so the editor opens only in hosts that can hand it the running instance;
    // its URI is spelled out because the prefix block has no entry for it.
    juce::String ttl (prefixes);
    ttl << iri (uiUri) << "\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:binary " << iri (binaryName) << " ;\n"
        << "\tlv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access> , ui:idleInterface , ui:parent ;\n"
        << "\tlv2:optionalFeature ui:resize ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
    return ttl;
}

// A factory preset as it stood right after loading. The values cover all parameters, the mix
// included, although presetsTurtle leaves that one out.
struct FactoryPreset
{
    juce::String name;
    PortValues values;
};

juce::String presetsTurtle (const std::vector<FactoryPreset>& presets)
{
    juce::String ttl (prefixes);
    for (const auto& preset : presets)
    {
        juce::StringArray ports;
        // Parameters marked as mix are skipped, so choosing a preset in the host leaves the user's
        // own mix alone, just as EditSession::switchSlot does.
        for (int i = 0; i < tesk::numParams; ++i)
            if (! tesk::paramInfo (static_cast<Param> (i)).mix)
                ports.add ("[ lv2:symbol " + literal (tesk::paramInfo (static_cast<Param> (i)).id) + " ; pset:value "
                           + decimal (preset.values[static_cast<size_t> (i)]) + " ]");
        // The state part holds only the preset's name, under the property PluginInstance uses for
        // it. The sound itself travels as the port values that follow.
        ttl << iri (presetUriOf (preset.name)) << "\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo " << iri (pluginUri) << " ;\n"
            << "\trdfs:label " << literal (preset.name) << " ;\n"
            << "\tstate:state [ " << iri (presetNameUri) << " " << literal (preset.name) << " ] ;\n"
            << "\tlv2:port " << ports.joinIntoString (" ,\n\t\t") << " .\n\n";
    }
    return ttl;
}

juce::String manifestTurtle (const juce::String& binaryName, const std::vector<FactoryPreset>& presets)
{
    // Only short entries go here: a host scans the manifest to find what the bundle offers and
    // follows rdfs:seeAlso for the rest. The file names must equal those writeBundleTurtle writes.
    juce::String ttl (prefixes);
    ttl << iri (pluginUri) << "\n\ta lv2:Plugin ;\n\tlv2:binary " << iri (binaryName)
        << " ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
        << iri (uiUri) << "\n\ta ui:X11UI ;\n\tlv2:binary " << iri (binaryName) << " ;\n\trdfs:seeAlso <ui.ttl> .\n\n";
    for (const auto& preset : presets)
        ttl << iri (presetUriOf (preset.name)) << "\n\ta pset:Preset ;\n\tlv2:appliesTo " << iri (pluginUri)
            << " ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
    return ttl;
}

PortValues portValuesOf (TeskReverbProcessor& processor)
{
    // A copy of the processor's present values, so it stays valid when another preset is loaded
    // afterwards.
    PortValues values {};
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        values[static_cast<size_t> (i)] = portValueOf (p, processor.hostParameters.parameter (p));
    }
    return values;
}

juce::Result write (const juce::File& file, const juce::String& text)
{
    // The two false arguments choose UTF-8 without a byte order mark, and the last one keeps plain
    // newlines on every platform.
    return file.replaceWithText (text, false, false, "\n")
               ? juce::Result::ok()
               : juce::Result::fail ("cannot write " + file.getFullPathName());
}
} // namespace

juce::Result writeBundleTurtle (const juce::File& bundle, const juce::String& binaryName)
{
    // The defaults have to be read before the loop below, because loading a preset changes this
    // same processor.
    TeskReverbProcessor processor;
    const auto defaults = portValuesOf (processor);

    // A preset that fails to load is left out and the others are still written. The name is asked
    // for after loading, so label and values belong to the same preset.
    std::vector<FactoryPreset> presets;
    for (int i = 0; i < processor.presets.factoryCount(); ++i)
        if (processor.presets.load (i))
            presets.push_back ({ processor.presets.currentName(), portValuesOf (processor) });

    // The binary name ends up in an IRI, where a space is not allowed: "My Reverb.so" becomes
    // My%20Reverb.so.
    const auto escapedBinary = juce::URL::addEscapeChars (binaryName, false);
    // All four texts are built before the first file is touched. The first failed write ends the
    // loop, and files written before it stay in the bundle.
    for (auto [name, text] : { std::pair { "manifest.ttl", manifestTurtle (escapedBinary, presets) },
                               { "dsp.ttl", dspTurtle (defaults) },
                               { "ui.ttl", uiTurtle (escapedBinary) },
                               { "presets.ttl", presetsTurtle (presets) } })
        if (auto result = write (bundle.getChildFile (name), text); result.failed())
            return result;
    return juce::Result::ok();
}

} // namespace lv2port
