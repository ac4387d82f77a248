// The built LV2 bundle in a real host library (lilv), as hosts load it:
// metadata, ports and their defaults, the factory presets, state, processing
// at the common rates and block lengths, and run() without allocation.

#include "LilvHost.h"

#include "engine/Params.h"
#include "robustness/AudioPathGuard.h"

#include <gtest/gtest.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

namespace lv2host
{
namespace
{
using tesk::Param;

World& world()
{
    // Made at the first call, which is inside a test: a bundle that cannot be loaded then fails
    // that test, and main has already set HOME. All tests share this world, and it outlives their
    // instances.
    static World w;
    return w;
}

/** A node the test owns. */
using Node = std::unique_ptr<LilvNode, void (*) (LilvNode*)>;

// A temporary Node lives to the end of the full expression, so uri (...).get() can be passed
// straight to a lilv call.
Node uri (const char* text) { return { world().uri (text), &lilv_node_free }; }

/** The text of a node the caller was given to own; the node goes. */
std::string textOf (LilvNode* owned)
{
    // Takes ownership before reading. The returned string is built before the node is destroyed,
    // so the text is copied in time.
    const Node node { owned, &lilv_node_free };
    return lilv_node_as_string (owned);
}

// Borrowed from the world; callers do not free it.
const LilvPort* port (unsigned index) { return lilv_plugin_get_port_by_index (world().plugin(), index); }

bool hasProperty (unsigned index, const char* property)
{
    auto* p = world().uri (property);
    const bool has = lilv_port_has_property (world().plugin(), port (index), p);
    lilv_node_free (p);
    return has;
}

std::string portValue (unsigned index, const char* predicate)
{
    auto* p = world().uri (predicate);
    auto* values = lilv_port_get_value (world().plugin(), port (index), p);
    // A port without the predicate gives "", which the port test compares against for parameters
    // that have no LV2 unit.
    std::string text = lilv_nodes_size (values) > 0 ? lilv_node_as_string (lilv_nodes_get_first (values)) : "";
    lilv_nodes_free (values);
    lilv_node_free (p);
    return text;
}

/** The factory preset document the plug-in embeds: name -> attribute -> text. */
using PresetDocument = std::map<std::string, std::map<std::string, std::string>>;

const PresetDocument& factoryDocument()
{
    // Parsed once, at the first call. A file that cannot be opened reads as empty text and gives
    // an empty document, which the count in the preset test then reports.
    static const PresetDocument document = [] {
        std::ifstream file (TESK_PRESETS_XML);
        std::stringstream text;
        text << file.rdbuf();
        const std::string xml = text.str();
        PresetDocument found;
        // Not a full XML parser: it expects self-closing Preset elements, no ">" inside a value,
        // attribute names of lower-case letters and underscores, and double quotes. Entities stay
        // as written. An element with name="A" and decay="1.5" becomes found["A"]["decay"] =
        // "1.5".
        const std::regex element ("<Preset\\s([^>]*)/>"), attribute ("([a-z_]+)=\"([^\"]*)\"");
        for (std::sregex_iterator e (xml.begin(), xml.end(), element), end; e != end; ++e)
        {
            std::map<std::string, std::string> values;
            // A named copy, because the iterator below keeps pointing into the string it searches.
            const std::string attributes = (*e)[1];
            for (std::sregex_iterator a (attributes.begin(), attributes.end(), attribute); a != end; ++a)
                values[(*a)[1]] = (*a)[2];
            // A repeated name replaces the earlier entry, so a duplicate shows up as a document
            // that is too small.
            found[values["name"]] = values;
        }
        return found;
    }();
    return document;
}

// The four parameters a preset leaves to the user: the preset tests expect no port value for them
// and no change when a preset is applied.
bool isMix (Param p) { return p == Param::dryDb || p == Param::wetDb || p == Param::dryOn || p == Param::wetOn; }

/** The port value a preset of the document gives p: its attribute, or the table default where it has none. */
double documentValue (const std::string& preset, Param p)
{
    // An unknown preset name throws here instead of quietly passing off the table defaults as the
    // preset's values.
    const auto& values = factoryDocument().at (preset);
    const auto it = values.find (tesk::paramInfo (p).id);
    return it != values.end() ? std::stod (it->second) : tesk::paramInfo (p).def;
}

// Allows for values that went through decimal text and float: one hundred-thousandth of the
// parameter's range, so 0.001 for a range of 0 to 100.
double tolerance (Param p) { return 1e-5 * (tesk::paramInfo (p).max - tesk::paramInfo (p).min); }

TEST (Lv2Bundle, IsAHardRealTimeReverbThatRequiresNoHostFeature)
{
    // Collects all values of a predicate as a set, so their order in the bundle does not matter.
    const auto values = [] (const char* predicate) {
        std::set<std::string> found;
        auto* p = world().uri (predicate);
        auto* nodes = lilv_plugin_get_value (world().plugin(), p);
        // The first argument is the name prefix of lilv's iteration functions, the last one is the
        // collection; here both are spelled nodes.
        LILV_FOREACH (nodes, i, nodes)
        found.insert (lilv_node_as_string (lilv_nodes_get (nodes, i)));
        lilv_nodes_free (nodes);
        lilv_node_free (p);
        return found;
    };
    // A plug-in can have further types, so this one is looked up among them. The versions below
    // are compared as whole sets, so a second version number would fail too.
    EXPECT_EQ (values (LILV_NS_RDF "type").count (LV2_CORE__ReverbPlugin), 1u);
    EXPECT_EQ (values (LV2_CORE__minorVersion), std::set<std::string> { std::to_string (TESK_VERSION_MINOR) });
    EXPECT_EQ (values (LV2_CORE__microVersion), std::set<std::string> { std::to_string (TESK_VERSION_PATCH) });
    EXPECT_EQ (textOf (lilv_plugin_get_name (world().plugin())), "TeskReverb");

    auto* required = lilv_plugin_get_required_features (world().plugin());
    EXPECT_EQ (lilv_nodes_size (required), 0u);
    auto* optional = lilv_plugin_get_optional_features (world().plugin());
    // A plug-in states that it is real-time capable by listing this as a feature. It belongs among
    // the optional ones, since a required feature would turn hosts away.
    auto* hardRt = world().uri (LV2_CORE__hardRTCapable);
    EXPECT_TRUE (lilv_nodes_contains (optional, hardRt));
    lilv_node_free (hardRt);
    lilv_nodes_free (required);
    lilv_nodes_free (optional);
}

TEST (Lv2Bundle, StereoAudioThenOneControlPortPerParameterThenLatency)
{
    // 4 audio ports, 25 controls and the latency port make 30. The test stops here on another
    // count, because the lookups below go by index.
    ASSERT_EQ (lilv_plugin_get_num_ports (world().plugin()), latencyPort + 1);
    // The class list is variadic and ends at the null pointer.
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (world().plugin(), uri (LV2_CORE__AudioPort).get(),
                                                   uri (LV2_CORE__InputPort).get(), nullptr),
               2u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (world().plugin(), uri (LV2_CORE__AudioPort).get(),
                                                   uri (LV2_CORE__OutputPort).get(), nullptr),
               2u);
    // The designation is how a host recognises the port that reports latency, whatever its symbol.
    EXPECT_EQ (portValue (latencyPort, LV2_CORE__designation), LV2_CORE__latency);

    // From the unit text of the parameter table to the LV2 unit. A text that is not listed must
    // have no unit in the bundle either.
    const std::map<std::string, std::string> units { { "s", LV2_UNITS__s },       { "ms", LV2_UNITS__ms },
                                                     { "m", LV2_UNITS__m },       { "Hz", LV2_UNITS__hz },
                                                     { "dB", LV2_UNITS__db },     { "%", LV2_UNITS__pc },
                                                     { "deg", LV2_UNITS__degree } };
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        const auto& info = tesk::paramInfo (p);
        // Parameter i sits at port 4 + i, in the order of the enum.
        const unsigned index = firstControl + static_cast<unsigned> (i);
        SCOPED_TRACE (info.id);
        EXPECT_TRUE (hasProperty (index, LV2_CORE__ControlPort)
                     || lilv_port_is_a (world().plugin(), port (index), uri (LV2_CORE__ControlPort).get()));
        EXPECT_EQ (std::string (lilv_node_as_string (lilv_port_get_symbol (world().plugin(), port (index)))), info.id);
        EXPECT_EQ (textOf (lilv_port_get_name (world().plugin(), port (index))), info.name);

        LilvNode *lo = nullptr, *hi = nullptr;
        // lilv hands out new nodes for the limits, and null for a limit the port does not state,
        // hence the two checks before they are read.
        lilv_port_get_range (world().plugin(), port (index), nullptr, &lo, &hi);
        ASSERT_NE (lo, nullptr);
        ASSERT_NE (hi, nullptr);
        EXPECT_NEAR (lilv_node_as_float (lo), info.min, tolerance (p));
        EXPECT_NEAR (lilv_node_as_float (hi), info.max, tolerance (p));
        lilv_node_free (lo);
        lilv_node_free (hi);

        // Both directions are checked: these ports must carry the properties, and the remaining
        // ones must not.
        const bool choice = p == Param::type || p == Param::quality || p == Param::precision;
        const bool toggle = p == Param::dryOn || p == Param::wetOn;
        EXPECT_EQ (hasProperty (index, LV2_CORE__enumeration), choice);
        EXPECT_EQ (hasProperty (index, LV2_CORE__integer), choice);
        EXPECT_EQ (hasProperty (index, LV2_CORE__toggled), toggle);
        const auto unit = units.find (info.unit);
        EXPECT_EQ (portValue (index, LV2_UNITS__unit), unit != units.end() ? unit->second : "");
    }
}

/** The index of the port with the given symbol, as the bundle's Turtle gives it; -1 for none. */
long portIndexOf (const char* symbol)
{
    const Node node { lilv_new_string (world().lilv(), symbol), &lilv_node_free };
    const auto* found = lilv_plugin_get_port_by_symbol (world().plugin(), node.get());
    return found != nullptr ? static_cast<long> (lilv_port_get_index (world().plugin(), found)) : -1;
}

TEST (Lv2Bundle, PortNumbersAreTheOnesSavedSessionsRemember)
{
    // Hosts save sessions by port number: these numbers never move, wherever a parameter is added.
    const std::pair<const char*, long> shipped[] = {
        { "in_l", 0 },       { "in_r", 1 },      { "out_l", 2 },     { "out_r", 3 },       { "type", 4 },
        { "decay", 5 },      { "size", 6 },      { "diffusion", 7 }, { "density", 8 },     { "attack", 9 },
        { "spread", 10 },    { "predelay", 11 }, { "ratio_lo", 12 }, { "ratio_mid", 13 },  { "ratio_hi", 14 },
        { "xover_lo", 15 },  { "xover_hi", 16 }, { "width", 17 },    { "modulation", 18 }, { "echo_int", 19 },
        { "echo_size", 20 }, { "locut", 21 },    { "hicut", 22 },    { "quality", 23 },    { "precision", 24 },
        { "dry_db", 25 },    { "wet_db", 26 },   { "dry_on", 27 },   { "wet_on", 28 },     { "latency", 29 },
    };
    // The 5 are the four audio ports and latency. The count also catches a port added to the
    // bundle but not to the list above.
    EXPECT_EQ (lilv_plugin_get_num_ports (world().plugin()), static_cast<uint32_t> (tesk::numParams + 5));
    for (const auto& [symbol, index] : shipped)
        EXPECT_EQ (portIndexOf (symbol), index) << symbol;

    // The parameter table says the same numbers.
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto& info = tesk::paramInfo (static_cast<Param> (i));
        // Guards the other side: the table's own lv2Port must agree with the port the bundle gives
        // that symbol.
        EXPECT_EQ (portIndexOf (info.id), info.lv2Port) << info.id;
    }
}

/** The scale points of a port as value -> label. */
std::map<int, std::string> scalePoints (Param p)
{
    std::map<int, std::string> found;
    auto* points = lilv_port_get_scale_points (world().plugin(), port (firstControl + static_cast<unsigned> (p)));
    // The map sorts by value, so the order of the points in the bundle is free. Points and labels
    // are borrowed from the collection, and the labels are copied before it is freed.
    LILV_FOREACH (scale_points, i, points)
    {
        const auto* point = lilv_scale_points_get (points, i);
        found[lilv_node_as_int (lilv_scale_point_get_value (point))] =
            lilv_node_as_string (lilv_scale_point_get_label (point));
    }
    lilv_scale_points_free (points);
    return found;
}

TEST (Lv2Bundle, ChoicesAreNamedAsTheEditorNamesThem)
{
    std::map<int, std::string> rooms;
    // The port value is the room's index, counted from 0.
    for (int k = 0; k < tesk::numRoomTypes; ++k)
        rooms[k] = tesk::typeName (k);
    EXPECT_EQ (scalePoints (Param::type), rooms);
    // The quality texts of the parameter table's display rules.
    EXPECT_EQ (scalePoints (Param::quality),
               (std::map<int, std::string> { { 0, "Eco 22k" }, { 1, "Studio 44k" }, { 2, "Ultra 96k" } }));
    // Here the port values are the bit widths themselves, not the indices 0 and 1.
    EXPECT_EQ (scalePoints (Param::precision), (std::map<int, std::string> { { 32, "32-bit" }, { 64, "64-bit" } }));
}

TEST (Lv2Bundle, PortDefaultsAreTheStartupPresetWithTheMixAtItsDefaults)
{
    // The constructor fills controls from the bundle's port defaults, and nothing has changed them
    // since, so reading controls reads the defaults.
    Instance fresh (world(), 48000.0, 512);
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        SCOPED_TRACE (tesk::paramInfo (p).id);
        // Mix: the host defaults, unity dry (the one the other formats show) and unity wet, both on.
        const double expected = p == Param::dryDb ? 0.0
                                : isMix (p)       ? tesk::paramInfo (p).def
                                                  : documentValue ("Kestrin Signature", p);
        EXPECT_NEAR (fresh.controls[static_cast<size_t> (i)], expected, tolerance (p));
    }
}

TEST (Lv2Presets, TheFactoryPresetsWithTheDocumentsValuesAndNoMixPort)
{
    const auto presets = world().presets();
    // The expected count is written out on both sides, so a preset lost from the document and the
    // bundle alike is noticed too.
    ASSERT_EQ (presets.size(), 37u);
    ASSERT_EQ (factoryDocument().size(), 37u);

    for (const auto& [label, uri] : presets)
    {
        SCOPED_TRACE (label);
        ASSERT_EQ (factoryDocument().count (label), 1u);
        auto* node = world().uri (uri.c_str());
        auto* state = lilv_state_new_from_world (world().lilv(), &world().map, node);
        // Freed before the assertion, which would leave the test on a null state.
        lilv_node_free (node);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (lilv_state_get_num_properties (state), 1u); // the preset's name
        std::map<std::string, float> ports;
        // A C callback cannot capture, so the map travels through the user pointer. Values that
        // are not the size of a float are left out and then reported below as having no value.
        lilv_state_emit_port_values (
            state,
            [] (const char* symbol, void* found, const void* value, uint32_t size, uint32_t) {
                if (size == sizeof (float))
                    (*static_cast<std::map<std::string, float>*> (found))[symbol] = *static_cast<const float*> (value);
            },
            &ports);
        lilv_state_free (state);
        for (int i = 0; i < tesk::numParams; ++i)
        {
            const auto p = static_cast<Param> (i);
            const auto value = ports.find (tesk::paramInfo (p).id);
            // The branches go in this order so that the iterator is dereferenced only when a value
            // was found.
            if (isMix (p))
                EXPECT_EQ (value, ports.end()) << tesk::paramInfo (p).id;
            else if (value == ports.end())
                ADD_FAILURE() << "no value for " << tesk::paramInfo (p).id;
            else
                EXPECT_NEAR (value->second, documentValue (label, p), tolerance (p)) << tesk::paramInfo (p).id;
        }
    }
}

/** Wet-only energy of the response to an impulse, in [from, to) seconds. */
struct Response
{
    // Both channels have the same length, since each block appends n samples to either one; energy
    // relies on it.
    std::vector<float> left, right;
    double rate;

    // Sums the squares of both channels over whatever the instance put out, dry signal included if
    // it is on. The end is exclusive and clipped to the recording, so adjoining windows share no
    // sample: at 48000 Hz, 0.5 to 2.0 s covers samples 24000 to 95999.
    double energy (double from, double to) const
    {
        double sum = 0;
        for (size_t i = static_cast<size_t> (from * rate); i < std::min (left.size(), static_cast<size_t> (to * rate));
             ++i)
            sum += double (left[i]) * left[i] + double (right[i]) * right[i];
        return sum;
    }

    bool finite() const
    {
        return std::all_of (left.begin(), left.end(), [] (float v) { return std::isfinite (v); })
               && std::all_of (right.begin(), right.end(), [] (float v) { return std::isfinite (v); });
    }
};

/** Runs an impulse through the instance in blocks of `block` for `seconds`; `atBlock` may change ports between
    blocks. */
template <typename PortChanges>
Response impulseResponse (Instance& instance, double rate, unsigned block, double seconds, PortChanges&& atBlock)
{
    // The duration must come to at least one sample, because the impulse is written to input[0].
    // At 48000 Hz, 0.05 s is 2400 samples: with blocks of 512, four full ones and a last one of
    // 352.
    const auto total = static_cast<size_t> (seconds * rate);
    std::vector<float> input (total, 0.0f);
    input[0] = 1.0f;
    Response r { {}, {}, rate };
    for (size_t start = 0, b = 0; start < total; start += block, ++b)
    {
        // Called before the block with its number and its start in seconds, so a port set here
        // already applies to that block.
        atBlock (b, start / rate);
        const auto n = static_cast<unsigned> (std::min<size_t> (block, total - start));
        instance.run (input.data() + start, input.data() + start, n);
        // Copied after each block, because the next run writes over the same output buffers.
        r.left.insert (r.left.end(), instance.out[0].begin(), instance.out[0].begin() + n);
        r.right.insert (r.right.end(), instance.out[1].begin(), instance.out[1].begin() + n);
    }
    return r;
}

Response impulseResponse (Instance& instance, double rate, unsigned block, double seconds)
{
    return impulseResponse (instance, rate, block, seconds, [] (size_t, double) {});
}

TEST (Lv2Presets, ApplyingOneSetsItsPortsAndTheSoundAndLeavesTheMixAlone)
{
    Instance instance (world(), 48000.0, 512);
    // None of these is the port's default, so a preset that reset the mix would be caught. With
    // the dry path off, the energies below are the reverb's alone.
    instance.set ("dry_db", -12.0f);
    instance.set ("wet_db", -3.0f);
    instance.set ("dry_on", 0.0f);
    const auto before = impulseResponse (instance, 48000.0, 512, 3.0);

    const auto presets = world().presets();
    // presets() has also loaded the presets' data into the world, which applyPreset needs.
    const auto gated =
        std::find_if (presets.begin(), presets.end(), [] (const auto& p) { return p.first == "Gated Punch"; });
    ASSERT_NE (gated, presets.end());
    instance.applyPreset (gated->second);

    // The preset's values arrive in the host's controls through setPortValue, so they can be read
    // before the next run.
    EXPECT_NEAR (instance.get ("decay"), documentValue ("Gated Punch", Param::decay), 1e-4);
    EXPECT_NEAR (instance.get ("type"), documentValue ("Gated Punch", Param::type), 1e-4);
    EXPECT_EQ (instance.get ("dry_db"), -12.0f);
    EXPECT_EQ (instance.get ("wet_db"), -3.0f);
    EXPECT_EQ (instance.get ("dry_on"), 0.0f);
    EXPECT_NE (instance.saveState().find ("\"Gated Punch\""), std::string::npos)
        << "the preset's name is the current one";

    // The preset's network takes the input over in a short fade: the impulse comes after it.
    const std::vector<float> silence (512, 0.0f);
    // Four blocks of 512 are 2048 samples, about 43 ms at this rate.
    for (int b = 0; b < 4; ++b)
        instance.run (silence.data(), silence.data(), 512);

    // "Kestrin Signature" rings for seconds; "Gated Punch" is gone after half of one.
    const auto after = impulseResponse (instance, 48000.0, 512, 3.0);
    // The first tail must keep more than a ten-thousandth of its first second's energy in the two
    // seconds after it, the second tail less than a millionth. The factor of 100 between them
    // keeps the two sounds clearly apart.
    EXPECT_GT (before.energy (1.0, 3.0), 1e-4 * before.energy (0.0, 1.0));
    EXPECT_LT (after.energy (1.0, 3.0), 1e-6 * after.energy (0.0, 1.0));
}

TEST (Lv2State, RoundTripIntoAFreshInstance)
{
    const std::map<std::string, float> changed { { "type", 3 },     { "decay", 7.5f }, { "size", 12 },
                                                 { "hicut", 5000 }, { "quality", 2 },  { "precision", 64 },
                                                 { "dry_db", -6 },  { "wet_on", 0 } };
    std::string turtle;
    {
        Instance source (world(), 48000.0, 512);
        for (const auto& [symbol, v] : changed)
            source.set (symbol, v);
        // An LV2 plug-in reads its ports while it runs, so some blocks must pass before the state
        // can hold the new values: 4800 samples here, in ten blocks.
        impulseResponse (source, 48000.0, 512, 0.1);
        turtle = source.saveState();
    }
    EXPECT_NE (turtle.find ("presetName"), std::string::npos);
    EXPECT_NE (turtle.find ("#state"), std::string::npos);

    // The source is gone by now, so whatever arrives was carried by the text.
    Instance restored (world(), 48000.0, 512);
    restored.restoreState (turtle, true);
    for (const auto& [symbol, v] : changed)
        EXPECT_EQ (restored.get (symbol), v) << symbol;
    // The restored instance has not run yet, so it cannot have picked the values up from its
    // ports. The same text shows that the restore itself brought them back.
    EXPECT_EQ (restored.saveState(), turtle);
}

/** The plug-in's state blob inside a saved state: the base64 chunk, decoded. */
std::string stateBlobOf (const std::string& turtle)
{
    // The match holds iterators into turtle, which therefore has to outlive it; a temporary would
    // not do.
    const std::smatch found = [&turtle] {
        std::smatch m;
        // Turtle may write a string in one or in three quotes, and a long one may contain line
        // breaks, hence the quote counts and the white space in the class.
        std::regex_search (turtle, m, std::regex ("\"{1,3}([A-Za-z0-9+/=\\s]+)\"{1,3}\\^\\^xsd:base64Binary"));
        return m;
    }();
    const std::string code = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned bits = 0, count = 0;
    // Each character adds 6 bits, and once 8 are there the oldest 8 leave as a byte. The count
    // goes 6, 12 down to 4, 10 down to 2, 8 down to 0: four characters give three bytes. Padding
    // and white space are not in the alphabet and are skipped, and no match gives an empty result.
    for (const char c : found.size() > 1 ? found[1].str() : std::string())
        if (const auto at = code.find (c); at != std::string::npos)
        {
            bits = (bits << 6) | static_cast<unsigned> (at);
            if ((count += 6) >= 8)
                bytes += static_cast<char> ((bits >> (count -= 8)) & 0xffu);
        }
    return bytes;
}

/** The value text the state blob holds for the parameter with the given id. */
std::string savedValueText (const std::string& blob, const std::string& id)
{
    std::smatch m;
    // The id goes into the pattern unescaped, so it must hold no regex characters. The value
    // attribute has to follow it directly after one space. An absent parameter gives "".
    return std::regex_search (blob, m, std::regex ("id=\"" + id + "\" value=\"([^\"]*)\"")) ? m[1].str() : "";
}

TEST (Lv2State, PortValuesAreSavedAsTheHostSetThem)
{
    // Port value -> saved text; the float normalised form once saved decay 7.5 as 7.500000476837158.
    const std::vector<std::tuple<std::string, float, std::string>> cases {
        { "decay", 7.5f, "7.5" },        { "size", 60.0f, "60.0" },     { "hicut", 6500.0f, "6500.0" },
        { "wet_db", -0.1f, "-0.1" },     { "predelay", 12.3f, "12.3" }, { "ratio_lo", 0.7f, "0.7" },
        { "xover_lo", 800.1f, "800.1" }, { "dry_db", 0.0f, "0.0" },     { "locut", 123.45f, "123.45" },
        { "width", 33.3f, "33.3" },      { "precision", 64.0f, "1.0" }, { "type", 5.0f, "5.0" },
    };
    std::string turtle;
    {
        Instance source (world(), 48000.0, 512);
        for (const auto& [symbol, v, text] : cases)
            source.set (symbol, v);
        // Lets the plug-in take the ports over before the state is saved.
        impulseResponse (source, 48000.0, 512, 0.05);
        turtle = source.saveState();
    }
    const auto blob = stateBlobOf (turtle);
    // Checks the start of the decoded blob first: if the chunk was not found or not decoded, each
    // value below would fail with no hint of the cause.
    ASSERT_EQ (blob.substr (0, 4), "VC2!");
    // The expected text is the port's number in decimal, except for precision, where port value 64
    // is saved as 1.0.
    for (const auto& [symbol, v, text] : cases)
        EXPECT_EQ (savedValueText (blob, symbol), text) << symbol;

    // Restored without the host's ports, the instance saves the same values again.
    Instance restored (world(), 48000.0, 512);
    // No run follows before the state is saved again, so the values can come only from the
    // restored blob and not from the ports, which are still at their defaults.
    restored.restoreState (turtle, false);
    const auto again = stateBlobOf (restored.saveState());
    for (const auto& [symbol, v, text] : cases)
        EXPECT_EQ (savedValueText (again, symbol), text) << symbol;
}

TEST (Lv2State, RestoredWithoutPortValuesPlaysWhatThePortsSay)
{
    std::string turtle;
    {
        Instance source (world(), 48000.0, 512);
        // Far from the 0.5 set below, so a tail that followed the state would be easy to tell
        // apart.
        source.set ("decay", 20.0f);
        source.set ("dry_on", 0.0f);
        impulseResponse (source, 48000.0, 512, 0.1);
        turtle = source.saveState();
    }

    // A state whose values differ from the host's ports: what plays is what the host shows.
    Instance reference (world(), 48000.0, 512), restored (world(), 48000.0, 512);
    // Both get the same ports; the state that disagrees with them goes to one of the two.
    for (auto* instance : { &reference, &restored })
    {
        instance->set ("decay", 0.5f);
        instance->set ("dry_on", 0.0f);
    }
    restored.restoreState (turtle, false);
    const auto expected = impulseResponse (reference, 48000.0, 512, 2.0);
    const auto got = impulseResponse (restored, 48000.0, 512, 2.0);
    // The window starts at half a second, where a decay of 20 would still ring and one of 0.5 has
    // mostly gone. The tolerance is taken from the whole response, since the energy in the window
    // itself may be tiny.
    EXPECT_NEAR (got.energy (0.5, 2.0), expected.energy (0.5, 2.0), 1e-3 * expected.energy (0.0, 2.0));
}

TEST (Lv2Processing, ASwitchPortIsOffUpToZeroAndOnAboveItAcrossTheWholeRange)
{
    // An LV2 toggle is on above zero; values outside 0..1 and non-finite ones count as their nearest end.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases crowd around zero, since that is the threshold: 1e-6 is already on, while negative
    // zero and NaN are off. 0.4999 and 0.5 show that nothing is rounded at one half.
    const std::pair<float, bool> values[] = { { -1.0f, false }, { -0.0f, false },  { 0.0f, false }, { 1e-6f, true },
                                              { 0.25f, true },  { 0.4999f, true }, { 0.5f, true },  { 0.75f, true },
                                              { 1.0f, true },   { 2.0f, true },    { nan, false } };
    for (const auto& [value, on] : values)
    {
        SCOPED_TRACE (value);
        // The dry path alone at unity: its switch decides whether the input comes through.
        Instance dry (world(), 48000.0, 512, { { "dry_db", 0.0f }, { "wet_on", 0.0f }, { "dry_on", value } });
        // At unity the impulse gives 1 per channel, an energy of 2 in all, so 0.5 separates open
        // from closed with room on both sides.
        const auto dryOut = impulseResponse (dry, 48000.0, 512, 0.05);
        EXPECT_EQ (dryOut.energy (0.0, 0.05) > 0.5, on) << "dry_on, energy " << dryOut.energy (0.0, 0.05);

        // The wet path alone: its switch decides whether the reverb sounds.
        Instance wet (world(), 48000.0, 512, { { "dry_on", 0.0f }, { "wet_on", value } });
        // The reverb spreads its energy over time and is much weaker than the impulse, so this
        // listens longer and sets a far lower bound.
        const auto wetOut = impulseResponse (wet, 48000.0, 512, 0.5);
        EXPECT_EQ (wetOut.energy (0.0, 0.5) > 1e-6, on) << "wet_on, energy " << wetOut.energy (0.0, 0.5);
    }
}

TEST (Lv2Processing, StartsAtThePortValuesSetBeforeActivationWithoutGlidingFromTheStartupPreset)
{
    const std::map<std::string, float> ports { { "decay", 1.5f }, { "type", 2 }, { "modulation", 0 }, { "dry_on", 0 } };
    // Passed to the constructor, which sets them before it activates the instance; settled below
    // gets the same values after activation.
    Instance fresh (world(), 48000.0, 512, ports);
    const auto first = impulseResponse (fresh, 48000.0, 512, 2.0);

    // The same ports taken over while running, after any glide has long settled
    // (a fresh instance used to glide from the start-up preset: its dry path
    // was open for the first impulse).
    Instance settled (world(), 48000.0, 512);
    for (const auto& [symbol, value] : ports)
        settled.set (symbol, value);
    std::vector<float> silence (48000 * 3, 0.0f);
    // Each pass plays the same first 512 zeros; the vector's size just sets the number of passes.
    // 144000 samples make 282 blocks, a little over three seconds.
    for (size_t start = 0; start < silence.size(); start += 512)
        settled.run (silence.data(), silence.data(), 512);
    const auto later = impulseResponse (settled, 48000.0, 512, 2.0);

    // Compared window by window, because one sum would be ruled by the loud beginning. A dry path
    // still open for the impulse shows in the first window, a decay still on its way in the later
    // ones. Each may differ by 2 percent of its own energy.
    for (auto [from, to] : { std::pair { 0.0, 0.1 }, { 0.1, 0.5 }, { 0.5, 2.0 } })
        EXPECT_NEAR (first.energy (from, to), later.energy (from, to), 2e-2 * later.energy (from, to))
            << from << " s to " << to << " s";
}

// The parameters are sample rate and block length. The plain tests above share the suite's name
// but do not use this fixture.
class Lv2Processing : public ::testing::TestWithParam<std::tuple<double, unsigned>>
{
};

TEST_P (Lv2Processing, AnImpulseRingsAndDecaysWhilePortsChange)
{
    const auto [rate, block] = GetParam();
    // Announces exactly the block length that is then run.
    Instance instance (world(), rate, static_cast<int> (block));
    instance.set ("decay", 0.8f);
    instance.set ("dry_on", 0.3f); // an LV2 toggle is on above zero: the dry impulse is there
    instance.set ("predelay", 0.0f);

    // The ports change once per block, so the block length sets how fine the automation is: at
    // every sample for blocks of 1, about every 93 ms for 4096 at 44100 Hz.
    const auto response = impulseResponse (instance, rate, block, 2.5, [&] (size_t, double t) {
        // Automation on the ports while the tail rings (the decay itself stays).
        instance.set ("size", static_cast<float> (30.0 + 20.0 * std::sin (7.0 * t)));
        // Sweeps between 5000 and 11000 Hz, while the size above moves between 10 and 50.
        instance.set ("hicut", static_cast<float> (8000.0 + 3000.0 * std::sin (5.0 * t)));
        // One change of room in mid-tail, at one second; the late windows below lie after it.
        instance.set ("type", t < 1.0 ? 6.0f : 2.0f);
    });

    // Comes first and stops the test, because an infinite early energy would pass the comparisons
    // below.
    ASSERT_TRUE (response.finite());
    // The very first sample carries the impulse, so this also shows that the dry path adds no
    // delay.
    EXPECT_NEAR (response.left[0], 1.0f, 0.05f) << "the dry impulse at unity";
    // All three windows are 0.3 s long, so their energies can be compared directly.
    const double early = response.energy (0.05, 0.35), late = response.energy (1.6, 1.9),
                 end = response.energy (2.2, 2.5);
    EXPECT_GT (early, 1e-6) << "no tail";
    EXPECT_LT (late, 1e-2 * early) << "the tail does not decay";
    EXPECT_LT (end, late);
    // The host's variable starts at -1, so a 0 here was written by the plug-in.
    EXPECT_EQ (instance.latency, 0.0f);
}

// Three rates times four block lengths, twelve runs, with a single sample and the odd length 7
// among them.
INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, Lv2Processing,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0),
                                              ::testing::Values (1u, 7u, 512u, 4096u)),
                          [] (const auto& test) {
                              // Gives names such as 44100Hz_block7. GoogleTest accepts only
                              // letters, digits and underscores here, so the rate is printed as an
                              // integer.
                              return std::to_string (static_cast<int> (std::get<0> (test.param))) + "Hz_block"
                                     + std::to_string (std::get<1> (test.param));
                          });

#if TESK_COUNTS_ALLOCATIONS
TEST (Lv2Realtime, RunAllocatesNothingWhilePortsChange)
{
    Instance instance (world(), 48000.0, 512);
    std::vector<float> noise (512);
    // A fixed seed makes the noise the same in each run. The shift keeps 24 bits, which a float
    // holds exactly; divided by 2 to the 24th and less one half, they lie from -0.5 up to but not
    // including 0.5. The first sample is about -0.2635.
    uint32_t seed = 1;
    for (auto& v : noise)
        v = static_cast<float> ((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
    // One block before the guard exists, so what a first run may set up is not counted.
    instance.run (noise.data(), noise.data(), 512);

    for (int b = 0; b < 200; ++b)
    {
        instance.set ("decay", 1.0f + 0.01f * static_cast<float> (b));
        instance.set ("hicut", 4000.0f + 10.0f * static_cast<float> (b));
        instance.set ("wet_db", -static_cast<float> (b % 12));
        instance.set ("type", static_cast<float> (b % tesk::numRoomTypes));
        // Each third block is a full 512, the others range from 1 to 511: block 1 has 8 samples,
        // block 73 has 1, since 73 * 7 = 511 leaves no remainder.
        const unsigned n = b % 3 == 0 ? 512u : 1u + static_cast<unsigned> (b) * 7u % 511u;
        robustness::AudioPathCounts counts;
        {
            // The guard spans the run alone. The ports are set before it, because set builds
            // strings that may allocate, and the counts are copied out so that the assertions work
            // after it has ended.
            robustness::AudioPathGuard guard;
            instance.run (noise.data(), noise.data(), n);
            counts = guard.counts();
        }
        ASSERT_EQ (counts.allocations, 0) << "block " << b;
        ASSERT_EQ (counts.frees, 0) << "block " << b;
        // The one lock is the processor's callback lock, which keeps a block
        // and an engine re-allocation apart; the port hand-over takes none.
        // (Seeing it also proves the counters reach into the loaded plug-in.)
        ASSERT_EQ (counts.locks, 1) << "block " << b;
    }
}
#endif

// Regression: a host frees instances on its own thread while the framework's
// message thread may just have begun one of their timer callbacks; freeing
// then corrupted the heap about once in a few thousand instances.
TEST (Lv2Lifetime, InstancesFreedWhileTheirTimersFireLeaveTheHeapIntact)
{
    std::vector<float> silence (64, 0.0f);
    // There is no expectation in this test: a damaged heap shows as a crash of the program, or in
    // a memory checker. Each pass frees its instance at the closing brace.
    for (int i = 0; i < 150; ++i)
    {
        Instance instance (world(), 48000.0, 64);
        instance.set ("decay", 1.0f + static_cast<float> (i % 3));
        instance.run (silence.data(), silence.data(), 64);
        // Waits of 0 to 10 ms move the moment of freeing against the timers' period, so that over
        // the passes it can meet a callback at different points.
        std::this_thread::sleep_for (std::chrono::milliseconds (i % 11));
    }
}

// Regression: every instantiate, so every host's plug-in scan, made the user
// preset folder (and read all of it on the host's thread).
TEST (Lv2Lifetime, AnInstanceDoesNotMakeTheUserPresetFolder)
{
    // HOME is the temporary folder main has set. That has to come first, because the next line
    // deletes the Music folder below it with all its contents.
    const std::filesystem::path music = std::string (std::getenv ("HOME")) + "/Music";
    // Removed beforehand, so the result does not depend on what earlier tests left there.
    std::filesystem::remove_all (music);
    std::vector<float> silence (256, 0.0f);
    {
        Instance instance (world(), 48000.0, 256);
        instance.run (silence.data(), silence.data(), 256);
        // Saving and restoring a state is part of the check, with a run on either side of it.
        instance.restoreState (instance.saveState(), true);
        instance.run (silence.data(), silence.data(), 256);
    }
    // Looked at after the instance is gone, so its destructor is covered as well.
    EXPECT_FALSE (std::filesystem::exists (music));
}

} // namespace
} // namespace lv2host

int main (int argc, char** argv)
{
    // The plug-in scans the user preset folder: a temporary home.
    char home[] = "/tmp/teskreverb-lv2-test-home-XXXXXX";
    // mkdtemp writes the final name over the X characters, so home has to be a writable array and
    // not a pointer to a literal.
    if (mkdtemp (home) == nullptr)
        return 1;
    // Set before the first test makes the world and loads the plug-in, so that neither sees the
    // user's real home.
    setenv ("HOME", home, 1);
    ::testing::InitGoogleTest (&argc, argv);
    // Kept, so that the folder can be removed before the program returns the outcome.
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all (home);
    return result;
}
