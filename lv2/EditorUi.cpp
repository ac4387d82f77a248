#include "lv2/EditorUi.h"

#include "lv2/XErrorTrap.h"

using tesk::Param;

namespace lv2port
{

// Every X call of the UI runs inside a trap: its errors never reach the host's handler.
EditorUi::EditorUi (PluginInstance& p, LV2UI_Write_Function w, LV2UI_Controller c, void* parentWindow,
                    const LV2UI_Resize* resize)
    : plugin (p), write (w), controller (c), hostResize (resize)
{
    const XErrorTrap trap;
    if (XErrorTrap::isWindow (reinterpret_cast<uintptr_t> (parentWindow)))
        open (parentWindow);
}

void EditorUi::open (void* parentWindow)
{
    // An editor of this UI's own: a host may open a second UI of the instance before it closes the first.
    editor.reset (plugin.processor().createEditor());
    for (int i = 0; i < tesk::numParams; ++i)
        plugin.parameter (static_cast<Param> (i)).addListener (this);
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
    const XErrorTrap trap;
    if (editor == nullptr)
        return;
    for (int i = 0; i < tesk::numParams; ++i)
        plugin.parameter (static_cast<Param> (i)).removeListener (this);
    editor->removeComponentListener (this);
    editor.reset();
    removeFromDesktop();
}

LV2UI_Widget EditorUi::widget() { return reinterpret_cast<LV2UI_Widget> (getWindowHandle()); }

int EditorUi::idle()
{
    const XErrorTrap trap;
    messages.dispatchPending();
    sendUserChanges();
    return 0;
}

// The editor's controls change a parameter only inside a gesture; a host's
// port change reaches the parameter outside one and is not sent back.
void EditorUi::parameterGestureChanged (int parameterIndex, bool starting)
{
    if (const int p = plugin.processor().hostParameters.paramOfIndex (parameterIndex); p >= 0)
        inGesture[static_cast<size_t> (p)] = starting;
}

void EditorUi::parameterValueChanged (int parameterIndex, float)
{
    if (const int p = plugin.processor().hostParameters.paramOfIndex (parameterIndex);
        p >= 0 && inGesture[static_cast<size_t> (p)])
        userChanged[static_cast<size_t> (p)] = true;
}

void EditorUi::sendUserChanges()
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        if (! userChanged[static_cast<size_t> (i)].exchange (false))
            continue;
        const auto p = static_cast<Param> (i);
        float v = portValueOf (p, plugin.parameter (p));
        write (controller, indexOf (p), sizeof (float), 0, &v);
    }
}

juce::Rectangle<int> EditorUi::limitedToEditor (int width, int height) const
{
    const auto* limits = editor->getConstrainer();
    if (limits == nullptr || ! editor->isResizable())
        return editor->getLocalBounds();
    return { juce::jlimit (limits->getMinimumWidth(), limits->getMaximumWidth(), width),
             juce::jlimit (limits->getMinimumHeight(), limits->getMaximumHeight(), height) };
}

int EditorUi::resizeFromHost (int width, int height)
{
    const XErrorTrap trap;
    const juce::ScopedValueSetter<bool> scope (resizingForHost, true);
    const auto limited = limitedToEditor (width, height);
    setSize (limited.getWidth(), limited.getHeight());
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
