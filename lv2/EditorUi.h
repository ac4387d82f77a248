#pragma once

// The editor as the plug-in's X11 UI: embedded in the host's window, driven
// by the host's idle calls, writing the editor's changes to the host's ports.

#include "lv2/MessageLoop.h"
#include "lv2/PluginInstance.h"

#include <lv2/ui/ui.h>

namespace lv2port
{

class EditorUi : private juce::Component,
                 private juce::ComponentListener
{
public:
    EditorUi (PluginInstance& plugin, LV2UI_Write_Function write, LV2UI_Controller controller,
              void* parentWindow, const LV2UI_Resize* hostResize);
    ~EditorUi() override;

    /** The X11 window the host embeds. */
    LV2UI_Widget widget();

    /** Records the value the host has for a control port. */
    void portEvent (uint32_t index, uint32_t size, uint32_t format, const void* buffer);

    /** Runs the editor's pending work and sends its parameter changes to the host. */
    int idle();

    /** Takes the size the host asks for, within what the editor allows. */
    int resizeFromHost (int width, int height);

private:
    void sendEditorChanges();
    void followEditorSize();
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    HostDrivenMessages messages;
    PluginInstance& plugin;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    /** The value the host has for each control port, as far as the UI knows. */
    std::array<float, tesk::numParams> hostValues {};
    bool resizingForHost = false;
};

} // namespace lv2port
