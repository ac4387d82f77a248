// The library's two entry points: the plug-in and its UI descriptor.

#include "lv2/EditorUi.h"
#include "lv2/PluginInstance.h"
#include "lv2/Features.h"
#include "lv2/Uris.h"
#include "engine/Engine.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>
#include <memory>
#include <exception>

namespace
{
using lv2port::EditorUi;
using lv2port::featureData;
using lv2port::PluginInstance;

PluginInstance& instanceOf (LV2_Handle h) { return *static_cast<PluginInstance*> (h); }
EditorUi& uiOf (LV2UI_Handle h) { return *static_cast<EditorUi*> (h); }

// Some command-line hosts offer no features at all; the plug-in then runs
// without state and with its own block length. A rate the engine is not made
// for is refused: the host can say so, where a fallback would play at a wrong rate.
// So is an instance whose memory cannot be had: it is taken here, where the host
// expects a failure, and not at activate, where an exception would abort it.
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    if (! tesk::Engine::supportsRate (rate))
        return nullptr;
    try
    {
        auto instance = std::make_unique<PluginInstance> (rate, features);
        if (! instance->reserveMemory())
            return nullptr;
        return instance.release();
    }
    catch (const std::exception&) // std::bad_alloc, or a thread that could not be started: nothing may reach a C host
    {
        return nullptr;
    }
}

const LV2_State_Interface stateInterface {
    [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle s, uint32_t, const LV2_Feature* const*) {
        return instanceOf (h).save (store, s);
    },
    [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle s, uint32_t, const LV2_Feature* const*) {
        return instanceOf (h).restore (retrieve, s);
    }
};

const void* extensionData (const char* uri)
{
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
}

const LV2_Descriptor pluginDescriptor { lv2port::pluginUri,
                                        instantiate,
                                        [] (LV2_Handle h, uint32_t port, void* data) {
                                            instanceOf (h).connect (port, data);
                                        },
                                        [] (LV2_Handle h) { instanceOf (h).activate(); },
                                        [] (LV2_Handle h, uint32_t n) { instanceOf (h).run (n); },
                                        [] (LV2_Handle h) { instanceOf (h).deactivate(); },
                                        [] (LV2_Handle h) { delete static_cast<PluginInstance*> (h); },
                                        extensionData };

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* plugin = static_cast<PluginInstance*> (featureData (features, LV2_INSTANCE_ACCESS_URI));
    auto* parent = featureData (features, LV2_UI__parent);
    if (plugin == nullptr || parent == nullptr || write == nullptr || widget == nullptr)
        return nullptr;

    const auto* resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
    auto ui = std::make_unique<EditorUi> (*plugin, write, controller, parent, resize);
    if (! ui->isOpen())
        return nullptr;
    *widget = ui->widget();
    return ui.release();
}

const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle h) { return uiOf (h).idle(); } };

// The host's handle here is the UI's own (the resize interface is extension data).
const LV2UI_Resize resizeInterface { nullptr, [] (LV2UI_Feature_Handle h, int w, int height) {
                                        return uiOf (h).resizeFromHost (w, height);
                                    } };

const void* uiExtensionData (const char* uri)
{
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    return nullptr;
}

const LV2UI_Descriptor uiDescriptor {
    lv2port::uiUri, instantiateUi, [] (LV2UI_Handle h) { delete static_cast<EditorUi*> (h); },
    // The instance takes a port's value over in its next run, and the editor follows the parameter from there.
    [] (LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}, uiExtensionData
};
} // namespace

extern "C"
{
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &pluginDescriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &uiDescriptor : nullptr;
}
}
