#pragma once

// The app's window: the framework's standalone window with an options menu
// of its own. State files carry their own extension, a default name and a
// filter; the audio settings show no MIDI section (the reverb takes none);
// loading a file that is not a state and resetting go through the editor, so
// that a failure shows there and a reset asks first and can be undone.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace tesk::standalone
{

/** The extension of the app's state files. */
constexpr const char* stateFileExtension = ".teskstate";

/** Where the save dialog starts: beside the last state file, or in the documents folder, named for the app. */
juce::File defaultStateFile (const juce::File& lastStateFile);

class StandaloneWindow : public juce::StandaloneFilterWindow, private juce::ComponentListener
{
public:
    StandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings);
    ~StandaloneWindow() override;

    /** The audio device settings, without MIDI, with the input's mute switch. */
    void showAudioSettings();

    /** The options menu's choices, by item id. */
    enum MenuId
    {
        audioSettingsId = 1,
        saveStateId,
        loadStateId,
        resetId
    };

    /** The options menu. */
    static juce::PopupMenu buildOptionsMenu();

    /** Reacts to a choice from the options menu. */
    void handleOptionsMenuResult (int result);

private:
    void buttonClicked (juce::Button*) override;
    void componentMovedOrResized (juce::Component& c, bool moved, bool resized) override;
    void replaceSettingsButton();
    void askForStateFileToSave();
    void askForStateFileToLoad();
    void showInEditor (const juce::String& message);
    juce::File lastStateFile() const;
    void rememberStateFile (const juce::File& file);

    std::unique_ptr<juce::FileChooser> chooser;
    juce::TextButton settingsButton { "Settings..." };
    juce::Component::SafePointer<juce::Button> frameworkSettingsButton;
};

} // namespace tesk::standalone
