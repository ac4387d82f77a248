#pragma once

// A small LV2 host on the C API alone, as a hand-written or sloppy host
// drives a plug-in: the bundle's binary opened with dlopen, the descriptors
// taken from it, instances made with exactly the features and rate a case
// chooses, and the UI opened through its descriptor in a window of the host's.

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lv2raw
{

constexpr uint32_t firstControl = 4;
constexpr uint32_t controlCount = 25;
constexpr uint32_t portCount = firstControl + controlCount + 1;

/** The bundle's binary and its two descriptors (the binary stays loaded: the
    framework's singletons live as long as the process). */
class Library
{
public:
    Library();

    const LV2_Descriptor& plugin() const { return *pluginDescriptor; }
    const LV2UI_Descriptor& ui() const { return *uiDescriptor; }

private:
    void* handle = nullptr;
    const LV2_Descriptor* pluginDescriptor = nullptr;
    const LV2UI_Descriptor* uiDescriptor = nullptr;
};

/** The host's urid:map. */
class UridMap
{
public:
    LV2_URID_Map map { this, &UridMap::mapUri };

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle, const char*);
    std::map<std::string, LV2_URID> ids;
};

/** One instance with every port connected to the host's own buffers. */
class Instance
{
public:
    /** Instantiates at rate; maxBlock > 0 offers urid:map and options:options with that
        bufsz:maxBlockLength, 0 offers no feature at all. handle is null when refused. */
    Instance (const Library&, double rate, int32_t maxBlock);
    ~Instance();

    /** Connects every port, activates and runs n frames of a unit impulse. */
    void activateAndRun (uint32_t n);

    /** Runs n frames of silence. */
    void run (uint32_t n);

    LV2_Handle handle = nullptr;
    std::array<float, controlCount> controls {};
    std::vector<float> in, out[2];

private:
    const Library& library;
    UridMap urids;
    int32_t blockLength;
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature {}, optionsFeature {};
    std::vector<const LV2_Feature*> features;
    float latency = 0;
    bool active = false;
};

/** The host's side of an X display: a connection and a top-level window to embed in.
    (Xlib's header stays out of the tests: its macros clash with the test framework's.) */
class XHost
{
public:
    XHost();
    ~XHost();

    /** Makes the atoms a window manager (or a toolkit host) makes when it starts. */
    void internDesktopAtoms();

    /** True when the server has an atom of that name. */
    bool hasAtom (const char* name) const;

    /** Clicks the first mouse button at screen position (x, y) through the server's input. */
    void click (int x, int y) const;

    /** The size of window w on the server. */
    std::pair<unsigned, unsigned> sizeOf (uintptr_t w) const;

    uintptr_t parent = 0;

private:
    void* connection = nullptr; // the Display*
};

/** One write the UI sent to the host. */
struct Write
{
    uint32_t port;
    float value;
};

/** The plug-in's UI through its descriptor, embedded in parent (any XID the case chooses). */
class Ui
{
public:
    Ui (const Library&, Instance&, uintptr_t parent);
    ~Ui();

    /** Sends the host's value of control port index to the UI. */
    void portEvent (uint32_t index, float value);

    /** Calls the UI's idle function for about ms milliseconds, as a host's UI loop does. */
    void idleFor (int ms);

    /** Asks the UI for a size through its resize interface. */
    int resize (int width, int height);

    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    std::vector<Write> writes;
    /** The last size the UI asked the host for. */
    int askedWidth = 0, askedHeight = 0;

private:
    static void write (LV2UI_Controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    static int uiResize (LV2UI_Feature_Handle, int width, int height);

    const Library& library;
    LV2UI_Resize hostResize { this, &Ui::uiResize };
    LV2_Feature instanceFeature {}, parentFeature {}, resizeFeature {};
};

} // namespace lv2raw
