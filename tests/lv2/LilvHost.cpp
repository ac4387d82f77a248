/*
 * Loads the plug-in's bundle into a lilv world and drives instances of it through the LV2 life
 * cycle. World owns the lilv data and the URID numbers, and Instance keeps a reference to it, so a
 * World has to outlive its instances. An instance's constructor hands the plug-in addresses inside
 * vectors the instance owns. From then on control values pass through controls and audio through
 * in and out, while presets and saved state reach the same controls through two callbacks. Setup
 * that fails ends in a std::runtime_error.
 */
#include "LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace lv2host
{

World::World() : world (lilv_world_new())
{
    // The bundle straight from the build folder; nothing else installed is read.
    auto* bundle = lilv_new_file_uri (world, nullptr, TESK_LV2_BUNDLE "/");
    // lilv takes a bundle as the URI of its directory, so the slash at the end of the path is
    // required.
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);

    auto* pluginUri = uri (TESK_LV2_URI);
    // The plug-in belongs to the world and is not freed here; the node used to look it up is the
    // caller's.
    reverb = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    lilv_node_free (pluginUri);
    if (reverb == nullptr)
        throw std::runtime_error ("plug-in not found in " TESK_LV2_BUNDLE);
}

// Ends the plug-in pointer handed out by plugin() as well.
World::~World() { lilv_world_free (world); }

// The caller owns the node and frees it with lilv_node_free.
LilvNode* World::uri (const char* text) const { return lilv_new_uri (world, text); }

std::string World::get (const LilvNode* subject, const char* predicate) const
{
    auto* p = uri (predicate);
    auto* value = lilv_world_get (world, subject, p, nullptr);
    // The node owns its characters, so they are copied before it is freed. No match gives a null
    // value, which lilv_node_free accepts.
    std::string text = value != nullptr ? lilv_node_as_string (value) : "";
    lilv_node_free (value);
    lilv_node_free (p);
    return text;
}

std::vector<std::pair<std::string, std::string>> World::presets() const
{
    std::vector<std::pair<std::string, std::string>> found;
    auto* presetClass = uri (LV2_PRESETS__Preset);
    auto* related = lilv_plugin_get_related (reverb, presetClass);
    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        // A preset's label may stand in a file of its own that the bundle's manifest just points
        // to. Until that file is loaded, get finds no label and returns "".
        lilv_world_load_resource (world, preset);
        found.emplace_back (get (preset, LILV_NS_RDFS "label"), lilv_node_as_uri (preset));
    }
    lilv_nodes_free (related);
    lilv_node_free (presetClass);
    return found;
}

LV2_URID World::mapUri (LV2_URID_Map_Handle h, const char* text)
{
    auto& self = *static_cast<World*> (h);
    // Ids count up from 1, since LV2 keeps 0 for "no URID". The first text gets 1, the second 2,
    // and the first one asked for again still gets 1, because emplace leaves an existing entry
    // alone.
    auto [it, added] = self.ids.emplace (text, static_cast<LV2_URID> (self.names.size() + 1));
    if (added)
        self.names.emplace_back (text);
    return it->second;
}

const char* World::unmapUri (LV2_URID_Unmap_Handle h, LV2_URID id)
{
    auto& self = *static_cast<World*> (h);
    // Id 1 is names[0]; 0 and ids not yet given out yield null.
    return id >= 1 && id <= self.names.size() ? self.names[id - 1].c_str() : nullptr;
}

Instance::Instance (World& w, double rate, int maxBlock, const std::map<std::string, float>& ports)
    : world (w), blockLength (maxBlock)
{
    // A symbol's place in this list is its port index, which indexOf relies on.
    const auto* plugin = world.plugin();
    for (unsigned i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        symbols.emplace_back (
            lilv_node_as_string (lilv_port_get_symbol (plugin, lilv_plugin_get_port_by_index (plugin, i))));

    // The option points at the member blockLength, not at the parameter, so the value outlives the
    // constructor. The zeroed entry ends the array.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, world.map.map (world.map.handle, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          world.map.map (world.map.handle, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    const LV2_Feature mapFeature { LV2_URID__map, &world.map };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &world.unmap };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, nullptr };
    instance = lilv_plugin_instantiate (plugin, rate, features);
    if (instance == nullptr)
        throw std::runtime_error ("cannot instantiate");

    // The host starts every control port at its default.
    for (unsigned i = 0; i < controlCount; ++i)
    {
        LilvNode* def = nullptr;
        // A port without a default leaves def null and starts at 0.
        lilv_port_get_range (plugin, lilv_plugin_get_port_by_index (plugin, firstControl + i), &def, nullptr, nullptr);
        controls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
        lilv_node_free (def);
        // The plug-in keeps this address, so controls must not be resized or reassigned in a way
        // that moves its storage.
        lilv_instance_connect_port (instance, firstControl + i, &controls[i]);
    }
    for (int c = 0; c < 2; ++c)
    {
        // Room for blocks longer than announced: 512 gives 4096 samples, and 0 or a negative
        // length still gives 8.
        in[c].resize (static_cast<size_t> (std::max (maxBlock, 1)) * 8);
        out[c].resize (in[c].size());
        lilv_instance_connect_port (instance, static_cast<uint32_t> (c), in[c].data());
        lilv_instance_connect_port (instance, static_cast<uint32_t> (2 + c), out[c].data());
    }
    lilv_instance_connect_port (instance, latencyPort, &latency);
    // Set after the defaults, which they replace, and before activation, so the plug-in starts
    // with them.
    for (const auto& [symbol, value] : ports)
        set (symbol, value);
    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    // LV2 wants an active instance deactivated before cleanup. The connected vectors are destroyed
    // after this body, so they are still there meanwhile.
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

void Instance::run (const float* left, const float* right, unsigned n)
{
    // out has the same size as in, so one check covers both. The copies go to the instance's own
    // inputs, which the plug-in reads as long as connectAudio has not pointed those ports
    // elsewhere.
    if (n > in[0].size())
        throw std::runtime_error ("block longer than the test's buffers");
    std::copy_n (left, n, in[0].data());
    std::copy_n (right, n, in[1].data());
    lilv_instance_run (instance, n);
}

void Instance::connectAudio (unsigned index, float* data) { lilv_instance_connect_port (instance, index, data); }

// Nothing checks n here: each connected buffer must hold at least n samples.
void Instance::runConnected (unsigned n) { lilv_instance_run (instance, n); }

int Instance::indexOf (const std::string& symbol) const
{
    const auto it = std::find (symbols.begin(), symbols.end(), symbol);
    if (it == symbols.end())
        throw std::runtime_error ("no port " + symbol);
    return static_cast<int> (it - symbols.begin());
}

void Instance::set (const std::string& symbol, float value)
{
    // Port 5 becomes controls[1]. An audio port wraps below zero to a huge index and the latency
    // port 29 becomes 25, so at() throws for both. The plug-in sees the new value in its next run.
    controls.at (static_cast<size_t> (indexOf (symbol)) - firstControl) = value;
}

float Instance::get (const std::string& symbol) const
{
    return controls.at (static_cast<size_t> (indexOf (symbol)) - firstControl);
}

void Instance::setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& instance = *static_cast<Instance*> (self);
    // A value of another type or size is skipped and the control keeps what it had.
    if (size == sizeof (float) && type == instance.world.map.map (instance.world.map.handle, LV2_ATOM__Float))
        instance.set (symbol, *static_cast<const float*> (value));
}

const void* Instance::portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& instance = *static_cast<Instance*> (self);
    const auto index = instance.indexOf (symbol);
    // Only ports 4 to 28 have a value in controls; null tells lilv there is none for the others.
    if (index < static_cast<int> (firstControl) || index >= static_cast<int> (latencyPort))
        return nullptr;
    *size = sizeof (float);
    *type = instance.world.map.map (instance.world.map.handle, LV2_ATOM__Float);
    return &instance.controls[static_cast<size_t> (index) - firstControl];
}

std::string Instance::saveState() const
{
    // The cast is needed because the callback takes a plain void pointer; portValue does not
    // change the controls.
    auto* state = lilv_state_new_from_instance (world.plugin(), instance, &world.map, nullptr, nullptr, nullptr,
                                                nullptr, &Instance::portValue, const_cast<Instance*> (this),
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    // The fixed state URI keeps the texts of two equal states comparable.
    char* text = lilv_state_to_string (world.lilv(), &world.map, &world.unmap, state, "urn:tesk:test-state", nullptr);
    std::string turtle = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return turtle;
}

void Instance::restoreState (const std::string& turtle, bool restorePorts)
{
    auto* state = lilv_state_new_from_string (world.lilv(), &world.map, turtle.c_str());
    if (state == nullptr)
        throw std::runtime_error ("cannot read state");
    // Without the callback lilv hands over just the plug-in's own state, and controls stay as they
    // were.
    lilv_state_restore (state, instance, restorePorts ? &Instance::setPortValue : nullptr, this, 0, nullptr);
    lilv_state_free (state);
}

void Instance::applyPreset (const std::string& presetUri)
{
    auto* preset = world.uri (presetUri.c_str());
    // Reads what the world already holds, so the preset's data must have been loaded before, as
    // presets() does.
    auto* state = lilv_state_new_from_world (world.lilv(), &world.map, preset);
    lilv_node_free (preset);
    if (state == nullptr)
        throw std::runtime_error ("cannot read preset " + presetUri);
    lilv_state_restore (state, instance, &Instance::setPortValue, this, 0, nullptr);
    lilv_state_free (state);
}

} // namespace lv2host
