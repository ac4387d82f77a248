/*
 * Swaps the framework's settings button for one that opens a device dialog without MIDI, and runs
 * an options menu for saving, loading and resetting the state. Menu choices come back later as ids
 * and go to the dialogs here or to the open editor. Saving reads the state straight from the
 * processor, while loading and resetting need an open editor. The path of the last state file is
 * kept in the holder's settings: both file dialogs start from it and replace it after a success.
 */
#include "standalone/StandaloneWindow.h"

#include "editor/PluginEditor.h"

namespace tesk::standalone
{

namespace
{
const juce::String lastStateKey { "lastStateFile" };

/** The audio device selector without MIDI, and the input's mute switch above it. */
class AudioSettings : public juce::Component
{
public:
    // The two zeros let the user pick no channels at all. The flags after the limits hide MIDI
    // inputs and MIDI output, list channels as stereo pairs and keep the advanced options in view.
    // The holder is kept by reference and must outlive this component.
    AudioSettings (juce::StandalonePluginHolder& h, int inputs, int outputs)
        : holder (h), selector (h.deviceManager, 0, inputs, 0, outputs, false, false, true, false)
    {
        mute.setClickingTogglesState (true);
        // The button shares the holder's own value, so a click takes effect without a handler and
        // a change made elsewhere shows in the tick.
        mute.getToggleStateValue().referTo (holder.getMuteInputValue());
        addAndMakeVisible (mute);
        addAndMakeVisible (feedbackLabel);
        feedbackLabel.attachToComponent (&mute, true);
        addAndMakeVisible (selector);
        // Comes last because it triggers resized(), which lays out the children. 450 is only a
        // starting height: childBoundsChanged replaces it when the selector changes its own.
        setSize (500, 450);
    }

    ~AudioSettings() override { holder.saveAudioDeviceState(); }

    // Also called for the moves that resized() makes itself; without the resizing check, layout
    // and dialog size would keep setting each other off.
    void childBoundsChanged (juce::Component* child) override
    {
        // The selector sizes itself to the device's controls; the dialog follows it.
        if (child == &selector && ! resizing)
            setSize (getWidth(), topHeight() + selector.getHeight());
    }

    void resized() override
    {
        const juce::ScopedValueSetter<bool> inResized (resizing, true);
        auto r = getLocalBounds();
        const int item = selector.getItemHeight();
        auto top = r.removeFromTop (topHeight());
        // With an item height of 24 and a width of 500, the top strip is 36 high; the button sits
        // at x 175, y 12 and is 300 wide and 24 high, which leaves the space on its left to the
        // attached label.
        mute.setBounds (top.withTrimmedLeft (top.proportionOfWidth (0.35f))
                            .withWidth (top.proportionOfWidth (0.6f))
                            .withHeight (item)
                            .withY (item / 2));
        selector.setBounds (r);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

private:
    int topHeight() const { return selector.getItemHeight() * 3 / 2; }

    bool resizing = false;
    juce::StandalonePluginHolder& holder;
    juce::AudioDeviceSelectorComponent selector;
    juce::ToggleButton mute { "Mute audio input" };
    juce::Label feedbackLabel { {}, "Feedback Loop:" };
};

// The selector's channel limit for one direction, from the default layout of the first bus; 2 when
// the processor has no bus there.
int defaultChannels (juce::AudioProcessor& processor, bool input)
{
    if (auto* bus = processor.getBus (input, 0))
        return bus->getDefaultLayout().size();
    return 2;
}

/** The framework's "Settings..." button in the muted-input notice, if there is one. */
juce::Button* findSettingsButton (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        // The label is all that identifies the button, so the text must match exactly, dots
        // included. Each child is tested before its own children, and the first match ends the
        // search.
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == "Settings...")
            return b;
        if (auto* found = findSettingsButton (*child))
            return found;
    }
    return nullptr;
}
} // namespace

juce::File defaultStateFile (const juce::File& lastStateFile)
{
    const auto folder = lastStateFile.getParentDirectory().isDirectory()
                            ? lastStateFile.getParentDirectory()
                            : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto name = lastStateFile.hasFileExtension (stateFileExtension)
                          ? lastStateFile.getFileName()
                          : juce::String ("TeskReverb") + stateFileExtension;
    return folder.getChildFile (name);
}

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (title, background, settings, false)
{
    // Needs the content that the base constructor has built, since it searches that for the
    // button.
    replaceSettingsButton();
}

StandaloneWindow::~StandaloneWindow()
{
    // The pointer is null if the button has gone already. Otherwise the button outlives this part
    // of the object, as the base class destroys it later, and must not keep a listener that no
    // longer exists.
    if (frameworkSettingsButton != nullptr)
        frameworkSettingsButton->removeComponentListener (this);
}

void StandaloneWindow::replaceSettingsButton()
{
    // The framework's button opens its own settings, MIDI included: this one takes its place.
    auto* content = getContentComponent();
    auto* theirs = content != nullptr ? findSettingsButton (*content) : nullptr;
    // Without a match nothing is changed, and this class's own button is never shown.
    if (theirs == nullptr || theirs->getParentComponent() == nullptr)
        return;
    frameworkSettingsButton = theirs;
    // Hidden, not deleted: it belongs to the framework's component, and its bounds go on telling
    // where the replacement sits.
    theirs->setVisible (false);
    theirs->getParentComponent()->addAndMakeVisible (settingsButton);
    settingsButton.setBounds (theirs->getBounds());
    settingsButton.onClick = [this] { showAudioSettings(); };
    theirs->addComponentListener (this);
}

// Called for the hidden framework button, the one component listened to. Both buttons have the
// same parent, so the bounds carry over unconverted.
void StandaloneWindow::componentMovedOrResized (juce::Component& c, bool, bool)
{
    settingsButton.setBounds (c.getBounds());
}

juce::PopupMenu StandaloneWindow::buildOptionsMenu()
{
    juce::PopupMenu m;
    m.addItem (audioSettingsId, "Audio Settings...");
    m.addSeparator();
    m.addItem (saveStateId, "Save current state...");
    m.addItem (loadStateId, "Load a saved state...");
    m.addSeparator();
    m.addItem (resetId, "Reset to default state");
    return m;
}

// Overrides the base window's handler for its options button, so this menu opens in place of the
// framework's.
void StandaloneWindow::buttonClicked (juce::Button*)
{
    buildOptionsMenu().showMenuAsync (juce::PopupMenu::Options(),
                                      [safe = juce::Component::SafePointer<StandaloneWindow> (this)] (int result) {
                                          // The menu is answered after this function has returned,
                                          // and the window may have closed by then.
                                          if (safe != nullptr)
                                              safe->handleOptionsMenuResult (result);
                                      });
}

void StandaloneWindow::handleOptionsMenuResult (int result)
{
    // Looked up for each choice, because the editor can close and reopen; it is null when none is
    // open, and a reset then does nothing.
    auto* editor = dynamic_cast<TeskReverbEditor*> (getAudioProcessor()->getActiveEditor());
    switch (result)
    {
        case audioSettingsId: showAudioSettings(); break;
        case saveStateId: askForStateFileToSave(); break;
        case loadStateId: askForStateFileToLoad(); break;
        case resetId:
            if (editor != nullptr)
                editor->askToResetToDefaults();
            break;
        // A menu dismissed without a choice gives 0, which is why the ids start at 1.
        default: break;
    }
}

void StandaloneWindow::showAudioSettings()
{
    auto& processor = *getAudioProcessor();
    juce::DialogWindow::LaunchOptions o;
    // The dialog owns the component, so closing it runs the destructor above, which saves the
    // device state.
    o.content.setOwned (
        new AudioSettings (*pluginHolder, defaultChannels (processor, true), defaultChannels (processor, false)));
    o.dialogTitle = "Audio Settings";
    o.dialogBackgroundColour = o.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = false;
    o.launchAsync();
}

juce::File StandaloneWindow::lastStateFile() const
{
    // The path is checked before a File is built from it, as juce::File expects an absolute one.
    // With nothing stored yet the value is an empty string, and the result an empty File.
    if (auto* settings = pluginHolder->settings.get())
        return juce::File::isAbsolutePath (settings->getValue (lastStateKey))
                   ? juce::File (settings->getValue (lastStateKey))
                   : juce::File();
    return {};
}

void StandaloneWindow::rememberStateFile (const juce::File& file)
{
    if (auto* settings = pluginHolder->settings.get())
        settings->setValue (lastStateKey, file.getFullPathName());
}

void StandaloneWindow::showInEditor (const juce::String& message)
{
    if (auto* editor = dynamic_cast<TeskReverbEditor*> (getAudioProcessor()->getActiveEditor()))
        editor->statusLine.show (message);
}

void StandaloneWindow::askForStateFileToSave()
{
    const auto pattern = juce::String ("*") + stateFileExtension;
    // Kept in a member because the chooser has to live until the dialog is answered; a later save
    // or load dialog replaces it.
    chooser = std::make_unique<juce::FileChooser> ("Save current state", defaultStateFile (lastStateFile()), pattern);
    const auto saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting;
    chooser->launchAsync (saveFlags, [this] (const juce::FileChooser& fc) {
        // An empty result means that the dialog was cancelled.
        if (fc.getResult() == juce::File())
            return;
        // "take" and "take.txt" both become "take.teskstate"; a name that already has the
        // extension stays as it is.
        const auto file = fc.getResult().hasFileExtension (stateFileExtension)
                              ? fc.getResult()
                              : fc.getResult().withFileExtension (stateFileExtension);
        juce::MemoryBlock data;
        getAudioProcessor()->getStateInformation (data);
        // The path is remembered only once the data is written, so a failed save leaves the next
        // dialog starting where this one did.
        if (file.replaceWithData (data.getData(), data.getSize()))
            rememberStateFile (file);
        else
            showInEditor ("The state could not be written to " + file.getFullPathName());
    });
}

void StandaloneWindow::askForStateFileToLoad()
{
    const auto pattern = juce::String ("*") + stateFileExtension;
    chooser = std::make_unique<juce::FileChooser> ("Load a saved state", defaultStateFile (lastStateFile()), pattern);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& fc) {
                              const auto file = fc.getResult();
                              if (file == juce::File())
                                  return;
                              auto* editor = dynamic_cast<TeskReverbEditor*> (getAudioProcessor()->getActiveEditor());
                              // A failed load, or no open editor, leaves the remembered path
                              // alone.
                              if (editor != nullptr && editor->loadStateFile (file))
                                  rememberStateFile (file);
                          });
}

} // namespace tesk::standalone
