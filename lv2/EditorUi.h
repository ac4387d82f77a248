#pragma once

// The editor as the plug-in's X11 UI: embedded in the host's window, driven
// by the host's idle calls, writing the user's changes to the host's ports.

#include "lv2/MessageLoop.h"
#include "lv2/PluginInstance.h"

#include <lv2/ui/ui.h>

namespace lv2port
{

class EditorUi : private juce::Component,
                 private juce::ComponentListener,
                 private juce::AudioProcessorParameter::Listener
{
public:
    /** Opens an editor of its own in parentWindow; isOpen() tells whether it could. */
    EditorUi (PluginInstance& plugin, LV2UI_Write_Function write, LV2UI_Controller controller, void* parentWindow,
              const LV2UI_Resize* hostResize);
    ~EditorUi() override;

    /** False when the host's parent was no window: the UI is then refused. */
    bool isOpen() const { return editor != nullptr; }

    /** The X11 window the host embeds. */
    LV2UI_Widget widget();

    /** Runs the editor's pending work and sends the user's changes to the host. */
    int idle();

    /** Takes the size the host asks for, within what the editor allows. */
    int resizeFromHost (int width, int height);

private:
    void open (void* parentWindow);
    void sendUserChanges();
    void followEditorSize();
    juce::Rectangle<int> limitedToEditor (int width, int height) const;
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void parameterValueChanged (int parameterIndex, float) override;
    void parameterGestureChanged (int parameterIndex, bool starting) override;

    HostDrivenMessages messages;
    PluginInstance& plugin;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    /** Parameters inside a user's gesture (a drag, a click, a menu choice). */
    std::array<std::atomic<bool>, tesk::numParams> inGesture {};
    /** Parameters the user changed that the host has not been told of. */
    std::array<std::atomic<bool>, tesk::numParams> userChanged {};
    bool resizingForHost = false;
};

} // namespace lv2port
