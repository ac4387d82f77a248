#pragma once

// A small LV2 host on Debian's lilv: the built bundle loaded from the build
// folder, instances with their ports connected, presets and state.

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2host
{

/** The plug-in's port layout as the test expects it. */
constexpr unsigned firstControl = 4;
constexpr unsigned controlCount = 25;
constexpr unsigned latencyPort = firstControl + controlCount;

/** One lilv world holding the built bundle, with a URID map shared by its instances. */
class World
{
public:
    World();
    ~World();

    const LilvPlugin* plugin() const { return reverb; }
    LilvWorld* lilv() const { return world; }
    LilvNode* uri (const char* text) const;

    /** The value of (subject, predicate) as a string, or "" when there is none. */
    std::string get (const LilvNode* subject, const char* predicate) const;

    /** The factory presets as (label, preset URI). */
    std::vector<std::pair<std::string, std::string>> presets() const;

    LV2_URID_Map map { this, &World::mapUri };
    LV2_URID_Unmap unmap { this, &World::unmapUri };

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle, const char*);
    static const char* unmapUri (LV2_URID_Unmap_Handle, LV2_URID);

    LilvWorld* world = nullptr;
    const LilvPlugin* reverb = nullptr;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> names;
};

/** One instance with every port connected to buffers of the test. */
class Instance
{
public:
    /** Instantiates at rate with the host's block lengths (options:options), connects, sets the control
        ports to their defaults and then to `ports` (symbol, value), and activates. */
    Instance (World&, double rate, int maxBlock, const std::map<std::string, float>& ports = {});
    ~Instance();

    /** Copies n samples per channel to the inputs, runs, and the outputs are in out[0..1]. */
    void run (const float* left, const float* right, unsigned n);

    /** Connects audio port index (0 and 1 in, 2 and 3 out) to a buffer of the caller's, until connected again. */
    void connectAudio (unsigned index, float* data);

    /** Runs n samples on the buffers the audio ports are connected to. */
    void runConnected (unsigned n);

    /** Sets the control port with the given symbol. */
    void set (const std::string& symbol, float value);
    float get (const std::string& symbol) const;

    /** The current state (ports and the plug-in's own) as Turtle text. */
    std::string saveState() const;

    /** Restores a state; with restorePorts the host writes its port values back too. */
    void restoreState (const std::string& turtle, bool restorePorts);

    /** Applies a factory preset by URI as a host does (port values, then the plug-in's state). */
    void applyPreset (const std::string& presetUri);

    std::vector<float> controls = std::vector<float> (controlCount);
    float latency = -1.0f;
    std::vector<float> out[2];

private:
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);
    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type);
    int indexOf (const std::string& symbol) const;

    World& world;
    LilvInstance* instance = nullptr;
    std::vector<float> in[2];
    int32_t blockLength;
    std::vector<std::string> symbols;
};

} // namespace lv2host
