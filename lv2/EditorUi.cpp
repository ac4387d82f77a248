#include "lv2/EditorUi.h"

using tesk::Param;

namespace lv2port
{

EditorUi::EditorUi (PluginInstance& p, LV2UI_Write_Function w, LV2UI_Controller c, void* parentWindow,
                    const LV2UI_Resize* resize)
    : plugin (p), write (w), controller (c), hostResize (resize)
{
    for (int i = 0; i < tesk::numParams; ++i)
        hostValues[static_cast<size_t> (i)] = portValueOf (static_cast<Param> (i), plugin.parameter (static_cast<Param> (i)));

    editor.reset (plugin.processor().createEditorIfNeeded());
    setOpaque (true);
    setSize (editor->getWidth(), editor->getHeight());
    addAndMakeVisible (*editor);
    addToDesktop (0, parentWindow);
    editor->addComponentListener (this);
    setVisible (true);
    followEditorSize();
}

EditorUi::~EditorUi()
{
    editor->removeComponentListener (this);
    plugin.processor().editorBeingDeleted (editor.get());
    editor.reset();
    removeFromDesktop();
}

LV2UI_Widget EditorUi::widget() { return reinterpret_cast<LV2UI_Widget> (getWindowHandle()); }

void EditorUi::portEvent (uint32_t index, uint32_t size, uint32_t format, const void* buffer)
{
    // The instance takes the port value over in its next run; the editor
    // follows the parameter from there.
    if (format == 0 && size == sizeof (float) && buffer != nullptr && index >= firstControl && index < latency)
        hostValues[index - firstControl] = *static_cast<const float*> (buffer);
}

int EditorUi::idle()
{
    messages.dispatchPending();
    sendEditorChanges();
    return 0;
}

void EditorUi::sendEditorChanges()
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        float v = portValueOf (p, plugin.parameter (p));
        auto& known = hostValues[static_cast<size_t> (i)];
        if (v == known)
            continue;
        known = v;
        write (controller, indexOf (p), sizeof (float), 0, &v);
    }
}

int EditorUi::resizeFromHost (int width, int height)
{
    const juce::ScopedValueSetter<bool> scope (resizingForHost, true);
    setSize (width, height);
    return 0;
}

void EditorUi::resized()
{
    {
        const juce::ScopedValueSetter<bool> scope (resizingForHost, true);
        if (editor->isResizable())
            editor->setBoundsConstrained (getLocalBounds());
        else
            editor->setTopLeftPosition (0, 0);
    }

    // A size the editor does not take (out of its proportions or limits) goes
    // back to the host as the editor's own, once the host's resize is over.
    if (editor->getBounds() != getLocalBounds())
        juce::MessageManager::callAsync ([ui = juce::Component::SafePointer<juce::Component> (this), this] {
            if (ui != nullptr)
                followEditorSize();
        });
}

void EditorUi::followEditorSize()
{
    const int w = editor->getWidth(), h = editor->getHeight();
    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize (hostResize->handle, w, h);
    setSize (w, h);
}

void EditorUi::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && ! resizingForHost)
        followEditorSize();
}

void EditorUi::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

} // namespace lv2port
