/*
 * Drives a built LV2 plugin and its X11 interface through their raw C entry points, with no host
 * library in between. The descriptors found in the shared object create plugin instances, and a
 * user interface is then attached to one instance and to a parent X window. Each object borrows
 * the library it was made from, so the library must outlive them. What the interface sends back,
 * control writes and resize requests, is recorded rather than acted on.
 */
#include "RawHost.h"

#include "engine/Params.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>
#include <thread>

namespace lv2raw
{

// RTLD_NOW resolves undefined functions at load, so a missing one fails here with dlerror's text
// instead of at a later call.
Library::Library() : handle (dlopen (TESK_LV2_BUNDLE "/TeskReverb.so", RTLD_NOW | RTLD_LOCAL))
{
    if (handle == nullptr)
        throw std::runtime_error (dlerror());
    using PluginEntry = const LV2_Descriptor* (*) (uint32_t);
    using UiEntry = const LV2UI_Descriptor* (*) (uint32_t);
    pluginDescriptor = reinterpret_cast<PluginEntry> (dlsym (handle, "lv2_descriptor")) (0);
    uiDescriptor = reinterpret_cast<UiEntry> (dlsym (handle, "lv2ui_descriptor")) (0);
}

// Numbers URIs from 1 in order of first request, since LV2 reserves 0 for "no URID". emplace
// leaves an existing entry alone, so asking for A, B, A yields 1, 2, 1.
LV2_URID UridMap::mapUri (LV2_URID_Map_Handle h, const char* uri)
{
    auto& ids = static_cast<UridMap*> (h)->ids;
    return ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1)).first->second;
}

Instance::Instance (const Library& l, double rate, int32_t maxBlock) : library (l), blockLength (maxBlock)
{
    if (maxBlock > 0)
    {
        // The option points at the member blockLength, not the constructor's parameter, so the
        // value stays readable after construction.
        options[0] = { LV2_OPTIONS_INSTANCE,
                       0,
                       urids.map.map (urids.map.handle, LV2_BUF_SIZE__maxBlockLength),
                       sizeof (int32_t),
                       urids.map.map (urids.map.handle, LV2_ATOM__Int),
                       &blockLength };
        mapFeature = { LV2_URID__map, &urids.map };
        optionsFeature = { LV2_OPTIONS__options, options };
        features = { &mapFeature, &optionsFeature };
    }
    // LV2 feature arrays end with a null pointer; with maxBlock at 0 or below it is the only
    // entry, and the plugin is offered no features.
    features.push_back (nullptr);
    for (uint32_t i = 0; i < controlCount; ++i)
        controls[i] = static_cast<float> (tesk::paramInfo (static_cast<tesk::Param> (i)).def);
    handle = library.plugin().instantiate (&library.plugin(), rate, TESK_LV2_BUNDLE "/", features.data());
}

Instance::~Instance()
{
    if (handle == nullptr)
        return;
    // LV2 pairs deactivate with activate, so an instance that never ran goes straight to cleanup.
    if (active)
        library.plugin().deactivate (handle);
    library.plugin().cleanup (handle);
}

// Feeds a unit impulse to both inputs, which share one buffer; n must be at least 1. Every port is
// connected before the first run.
void Instance::activateAndRun (uint32_t n)
{
    const auto& d = library.plugin();
    in.assign (n, 0.0f);
    in[0] = 1.0f;
    out[0].assign (n, 0.0f);
    out[1].assign (n, 0.0f);
    d.connect_port (handle, 0, in.data());
    d.connect_port (handle, 1, in.data());
    d.connect_port (handle, 2, out[0].data());
    d.connect_port (handle, 3, out[1].data());
    for (uint32_t i = 0; i < controlCount; ++i)
        d.connect_port (handle, firstControl + i, &controls[i]);
    d.connect_port (handle, portCount - 1, &latency);
    d.activate (handle);
    active = true;
    d.run (handle, n);
}

// Continues with silence, so the output is what still rings from earlier input. Call
// activateAndRun first: it activates the plugin and connects the control and latency ports, which
// stay connected. The audio ports are reconnected because resizing may move the buffers.
void Instance::run (uint32_t n)
{
    in.assign (n, 0.0f);
    out[0].resize (n);
    out[1].resize (n);
    const auto& d = library.plugin();
    d.connect_port (handle, 0, in.data());
    d.connect_port (handle, 1, in.data());
    d.connect_port (handle, 2, out[0].data());
    d.connect_port (handle, 3, out[1].data());
    d.run (handle, n);
}

XHost::XHost() : connection (XOpenDisplay (nullptr))
{
    auto* x = static_cast<::Display*> (connection);
    if (x == nullptr)
        throw std::runtime_error ("no X display");
    parent = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, 1600, 1000, 0, 0, 0);
    XMapWindow (x, parent);
    XSync (x, False);
}

XHost::~XHost()
{
    auto* x = static_cast<::Display*> (connection);
    XDestroyWindow (x, parent);
    XCloseDisplay (x);
}

void XHost::internDesktopAtoms()
{
    auto* x = static_cast<::Display*> (connection);
    for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS" })
        XInternAtom (x, name, False);
    XSync (x, False);
}

// Passing True looks the atom up without creating it, so the query doesn't change its own answer.
bool XHost::hasAtom (const char* name) const
{
    return XInternAtom (static_cast<::Display*> (connection), name, True) != None;
}

// Coordinates are relative to the root window. The pointer moves first because a faked button
// event lands wherever the pointer is.
void XHost::click (int px, int py) const
{
    auto* x = static_cast<::Display*> (connection);
    XTestFakeMotionEvent (x, -1, px, py, 0);
    XTestFakeButtonEvent (x, 1, True, 0);
    XTestFakeButtonEvent (x, 1, False, 0);
    XSync (x, False);
}

std::pair<unsigned, unsigned> XHost::sizeOf (uintptr_t w) const
{
    auto* x = static_cast<::Display*> (connection);
    ::Window root {};
    int px = 0, py = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry (x, w, &root, &px, &py, &width, &height, &border, &depth);
    return { width, height };
}

// The interface gets the plugin's own handle through instance access, so the instance must outlive
// this object. Passing this as controller is what lets the static write callback find its way
// back.
Ui::Ui (const Library& l, Instance& instance, uintptr_t parent) : library (l)
{
    instanceFeature = { LV2_INSTANCE_ACCESS_URI, instance.handle };
    // ui:parent carries the window's XID in its pointer.
    parentFeature = { LV2_UI__parent, reinterpret_cast<void*> (parent) }; // NOLINT(performance-no-int-to-ptr)
    resizeFeature = { LV2_UI__resize, &hostResize };
    const LV2_Feature* features[] = { &instanceFeature, &parentFeature, &resizeFeature, nullptr };
    handle = library.ui().instantiate (&library.ui(), TESK_LV2_URI, TESK_LV2_BUNDLE "/", &Ui::write, this, &widget,
                                       features);
}

Ui::~Ui()
{
    if (handle != nullptr)
        library.ui().cleanup (handle);
}

void Ui::portEvent (uint32_t index, float value) { library.ui().port_event (handle, index, sizeof (float), 0, &value); }

// Calls idle about every 5 ms, as a host's timer would: 12 ms gives three calls, at 0, 5 and 10.
// Time spent inside idle isn't counted, so the wait can run longer than ms.
void Ui::idleFor (int ms)
{
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (library.ui().extension_data (LV2_UI__idleInterface));
    for (int elapsed = 0; elapsed < ms; elapsed += 5)
    {
        idle->idle (handle);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

int Ui::resize (int width, int height)
{
    const auto* r = static_cast<const LV2UI_Resize*> (library.ui().extension_data (LV2_UI__resize));
    return r->ui_resize (handle, width, height);
}

// Keeps only plain float control values, which LV2 marks with format 0; other messages are
// dropped.
void Ui::write (LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    if (format == 0 && size == sizeof (float))
        static_cast<Ui*> (c)->writes.push_back ({ port, *static_cast<const float*> (buffer) });
}

// Answers the interface's resize request with 0, LV2's success, while only noting the size; the
// parent window keeps its own.
int Ui::uiResize (LV2UI_Feature_Handle h, int width, int height)
{
    auto& ui = *static_cast<Ui*> (h);
    ui.askedWidth = width;
    ui.askedHeight = height;
    return 0;
}

} // namespace lv2raw
