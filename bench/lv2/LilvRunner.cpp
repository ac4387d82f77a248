/*
 * Loads LV2 bundles into a lilv world, instantiates one plug-in from it and runs that plug-in
 * block by block on the calling thread. A session supplies the plug-in description and the URID
 * map, and both must outlive any runner built on them. The runner's constructor connects the ports
 * and activates the instance; after that a caller fills the input buffers or calls feed, then
 * calls run. Work the plug-in schedules is done before the scheduling call returns, so a thread
 * CPU reading taken around run includes it.
 */
#include "bench/lv2/LilvRunner.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace bench
{

LilvSession::LilvSession (const std::string& bundle)
{
    lilv = lilv_world_new();
    if (bundle.empty())
    {
        lilv_world_load_all (lilv);
        return;
    }
    // The trailing slash makes the URI name a folder, which is how lilv identifies a bundle:
    // "/a/b.lv2" is loaded as "/a/b.lv2/".
    auto* folder = lilv_new_file_uri (lilv, nullptr, (bundle + "/").c_str());
    lilv_world_load_bundle (lilv, folder);
    lilv_node_free (folder);
}

LilvSession::~LilvSession() { lilv_world_free (lilv); }

// The returned plug-in belongs to the world, so it is not freed by the caller and is valid only
// while the session lives. The URI node serves just the lookup.
const LilvPlugin* LilvSession::find (const std::string& uri) const
{
    auto* node = lilv_new_uri (lilv, uri.c_str());
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilv), node);
    lilv_node_free (node);
    return plugin;
}

LV2_URID LilvSession::mapUri (LV2_URID_Map_Handle h, const char* text)
{
    auto& ids = static_cast<LilvSession*> (h)->ids;
    // Ids count up from 1 because 0 means "no URID" in LV2. emplace leaves an existing entry
    // alone, so a URI keeps its first id: mapping A, B, A gives 1, 2, 1.
    return ids.emplace (text, static_cast<LV2_URID> (ids.size() + 1)).first->second;
}

std::vector<float> pinkNoise (std::size_t frames, uint32_t seed)
{
    std::vector<float> samples (frames);
    double b0 = 0, b1 = 0, b2 = 0;
    for (auto& s : samples)
    {
        // Unsigned arithmetic wraps at 32 bits, so a given seed yields the same sequence on every
        // run.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits are scaled to [-1, 1): 0 gives -1, 8388608 gives 0 and 16777215 gives
        // just under 1.
        const double white = static_cast<double> (seed >> 8) / 8388608.0 - 1.0;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        s = static_cast<float> (0.1 * (b0 + b1 + b2 + white * 0.1848));
    }
    return samples;
}

LilvRunner::LilvRunner (LilvSession& w, const LilvPlugin* plugin, double rate, int maxBlock)
    : world (w), blockLength (maxBlock)
{
    if (plugin == nullptr)
        throw std::runtime_error ("plug-in not found");
    auto& map = world.map;
    // The array is needed only during instantiation, but the values point at the member
    // blockLength, which lives as long as the runner.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          map.map (map.handle, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t),
          map.map (map.handle, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature workerFeature { LV2_WORKER__schedule, &schedule };
    const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, &workerFeature, nullptr };
    sequenceType = map.map (map.handle, LV2_ATOM__Sequence);
    chunkType = map.map (map.handle, LV2_ATOM__Chunk);
    instance = lilv_plugin_instantiate (plugin, rate, features);
    if (instance == nullptr)
        throw std::runtime_error ("cannot instantiate");

    auto* lilv = world.world();
    auto* audioClass = lilv_new_uri (lilv, LV2_CORE__AudioPort);
    auto* controlClass = lilv_new_uri (lilv, LV2_CORE__ControlPort);
    auto* atomClass = lilv_new_uri (lilv, LV2_ATOM__AtomPort);
    auto* inputClass = lilv_new_uri (lilv, LV2_CORE__InputPort);
    const auto ports = lilv_plugin_get_num_ports (plugin);
    // The plug-in keeps the addresses it is connected to, so these vectors get their final size
    // before the loop and must not be resized later.
    controls.assign (ports, 0.0f);
    atomBuffers.resize (ports);
    atomIsInput.assign (ports, false);
    for (auto& c : in)
        c.assign (static_cast<std::size_t> (maxBlock), 0.0f);
    for (auto& c : out)
        c.assign (static_cast<std::size_t> (maxBlock), 0.0f);
    int audioIns = 0, audioOuts = 0;
    for (uint32_t i = 0; i < ports; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool input = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            std::vector<float>* buffers = input ? in : out;
            int& count = input ? audioIns : audioOuts;
            lilv_instance_connect_port (instance, i, count < 2 ? buffers[count].data() : nullptr);
            if (input)
                inputPorts.push_back (i);
            ++count;
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            LilvNode* def = nullptr;
            lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
            // A port that declares no default starts at 0.
            controls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
            lilv_node_free (def);
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            // 1024 words of 8 bytes give each atom port 8192 bytes.
            atomBuffers[i].assign (1024, 0);
            atomIsInput[i] = input;
            atomPorts.push_back (i);
            lilv_instance_connect_port (instance, i, atomBuffers[i].data());
        }
    }
    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    lilv_node_free (atomClass);
    lilv_node_free (inputClass);
    clearAtomPorts();
    lilv_instance_activate (instance);
}

// Deactivation must come before the instance is freed. A constructor that throws never gets here,
// so the instance is non-null and active.
LilvRunner::~LilvRunner()
{
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

// Passes the runner itself on as the respond handle, so respond can find the same instance when
// work answers.
LV2_Worker_Status LilvRunner::scheduleWork (LV2_Worker_Schedule_Handle h, uint32_t size, const void* data)
{
    auto& self = *static_cast<LilvRunner*> (h);
    const auto* worker = static_cast<const LV2_Worker_Interface*> (
        lilv_instance_get_extension_data (self.instance, LV2_WORKER__interface));
    if (worker == nullptr || worker->work == nullptr)
        return LV2_WORKER_ERR_UNKNOWN;
    return worker->work (lilv_instance_get_handle (self.instance), &LilvRunner::respond, h, size, data);
}

LV2_Worker_Status LilvRunner::respond (LV2_Worker_Respond_Handle h, uint32_t size, const void* data)
{
    auto& self = *static_cast<LilvRunner*> (h);
    const auto* worker = static_cast<const LV2_Worker_Interface*> (
        lilv_instance_get_extension_data (self.instance, LV2_WORKER__interface));
    if (worker == nullptr || worker->work_response == nullptr)
        return LV2_WORKER_ERR_UNKNOWN;
    return worker->work_response (lilv_instance_get_handle (self.instance), size, data);
}

void LilvRunner::clearAtomPorts()
{
    for (const auto i : atomPorts)
    {
        auto* atom = reinterpret_cast<LV2_Atom_Sequence*> (atomBuffers[i].data());
        // An input holds an empty sequence; an output announces the room the plug-in may fill.
        atom->atom.type = atomIsInput[i] ? sequenceType : chunkType;
        // The size leaves out the atom header: an empty sequence counts just its 8-byte body, and
        // an output offers 8192 - 8 = 8184 bytes.
        atom->atom.size = atomIsInput[i] ? sizeof (LV2_Atom_Sequence_Body)
                                         : static_cast<uint32_t> (atomBuffers[i].size() * 8 - sizeof (LV2_Atom));
        atom->body.unit = 0;
        atom->body.pad = 0;
    }
}

// Only the pointers are stored, so both buffers must stay valid for the whole of the next run, and
// playing on through a longer signal takes a new call per block. A plug-in with one audio input
// gets the left channel alone.
void LilvRunner::feed (const float* left, const float* right)
{
    const float* const channels[2] = { left, right };
    for (std::size_t c = 0; c < inputPorts.size() && c < 2; ++c)
        lilv_instance_connect_port (instance, inputPorts[c], const_cast<float*> (channels[c]));
}

// n must not exceed maxBlock, the length of the output buffers and the limit announced to the
// plug-in. The atom headers are rewritten each time because the plug-in replaces an output's
// capacity with the size of what it wrote.
void LilvRunner::run (uint32_t n)
{
    clearAtomPorts();
    lilv_instance_run (instance, n);
}

double threadSeconds()
{
    timespec t {};
    // This clock stands still while the thread sleeps or waits, so only differences between two
    // readings on the same thread mean anything.
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

} // namespace bench
