#pragma once

#include "editor/ChangeMark.h"
#include "editor/ControlTips.h"
#include "editor/FocusRing.h"
#include "editor/ImpulseView.h"
#include "editor/LevelMeter.h"
#include "editor/StatusLine.h"
#include "editor/TabOrder.h"
#include "editor/TeskLookAndFeel.h"
#include "editor/ToneView.h"
#include "editor/Widgets.h"
#include "plugin/EditSession.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** The plug-in's window: a header with the logo, the A/B and undo controls,
    the preset row, the update notice, quality and precision; below it six
    cards of knobs, the impulse and tone views and the level meters. Every
    control is bound to a host parameter; the preset row drives the preset
    library. Everything is laid out at the 100 % size inside `content`, which
    the editor scales to its own size (75 % to 200 %, the aspect ratio kept). */
class TeskReverbEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit TeskReverbEditor (TeskReverbProcessor& p);
    ~TeskReverbEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The scale the window is shown at, 1 for the 1120 x 680 layout. */
    float getScale() const { return scale; }

    /** Resizes the window to scale (limited to 75 % to 200 %, and to what fits the screen's work area, the
        window moved onto it) and remembers it for the next editor. */
    void setScale (float newScale);

    /** The largest scale up to wanted at which the whole window fits its screen's work area. */
    float scaleThatFits (float wanted) const;

    /** The size menu: item id = 1 + index into EditorSize::menuScales. */
    juce::PopupMenu buildSizeMenu() const;

    /** The tooltip of a control: what it is, its value and its shortcut; empty for anything else. */
    juce::String describe (juce::Component& c);

    /** Header actions, each one step of the session's history. */
    void switchSlot();
    void copySlot();
    void undo();
    void redo();

    /** Steps the room type by delta, wrapping around all the room types. */
    void stepType (int delta);

    // Preset row. The dialogs only collect input; the preset library reads and writes the files.

    /** Menu item ids: 1000 + entry index loads that entry. */
    enum PresetMenuId
    {
        loadFileId = 1,
        showFolderId = 2,
        noUserPresetsId = -1,
        scanNoteId = -2,
        firstEntryId = 1000
    };

    /** Loads the entry delta steps away from the current one in the menu's order, wrapping around. */
    void stepPreset (int delta);

    /** One list of the preset menu: the top level or a category's submenu, its entries in list order. */
    struct MenuGroup
    {
        bool factory = true;
        juce::String category; ///< empty for the factory or user top level
        std::vector<int> entries;
    };

    /** The preset menu's lists, in the order the menu shows them. */
    static std::vector<MenuGroup> menuGroups (const tesk::Presets::List& entries);

    /** Every entry index in the order the preset menu lists them. */
    static std::vector<int> menuOrder (const tesk::Presets::List& entries);

    /** The preset menu for a list of entries, entry current ticked, notes (what the folder's scan left
        out, or that it is still running) shown as lines that cannot be chosen. */
    static juce::PopupMenu buildPresetMenu (const tesk::Presets::List& entries, int current,
                                            const juce::StringArray& notes = {});

    /** Reacts to a choice from the preset menu (0 = dismissed). */
    void handlePresetMenuResult (int result);

    /** Loads a preset file from anywhere as one step; false (nothing changed, the status line says why)
        if it is missing or not a preset. */
    bool loadPresetFile (const juce::File& file);

    /** Saves the current settings as the user preset called name (trimmed): a name that cannot be one
        opens the save dialog again with the reason, an existing preset is replaced only once confirmed. */
    void saveUserPreset (const juce::String& name);

    /** Opens the save dialog with name in its field and, when not empty, a line on why it was refused. */
    void showSaveDialog (const juce::String& name, const juce::String& problem = {});

    /** Opens the user preset folder in the file manager; without one, the status line shows its path. */
    void showUserFolder();

    /** Sets every parameter to its start-up value, as one step, once the user has confirmed it. */
    void askToResetToDefaults();

    /** Sets every parameter to the start-up preset's value now, as one step. */
    void resetToDefaults();

    /** Restores a saved state file as one step; false (the status line says why) if it is not one. */
    bool loadStateFile (const juce::File& file);

    /** Calls this once a second at most: refreshes the update button from the checker. */
    void refreshUpdateNotice();

    /** Once a second at most: says on the status line when the processor plays silence for want of memory. */
    void refreshMemoryNotice();

    TeskReverbProcessor& audioProcessor; // typed; the framework's base class keeps it as `processor`
    tesk::EditSession& session;
    tui::LookAndFeel lnf;
    tui::SmallButtonLookAndFeel smallLnf;

    /** The 100 % panel that holds every control; painted with the header decoration. */
    struct Content : juce::Component
    {
        explicit Content (TeskReverbEditor& e) : editor (e)
        {
            setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
        }
        std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override
        {
            return std::make_unique<tui::TabOrder>();
        }
        void paint (juce::Graphics& g) override { editor.paintHeader (g); }
        void resized() override { editor.layout(); }
        void mouseDown (const juce::MouseEvent& e) override { editor.backgroundClicked (e); }
        TeskReverbEditor& editor;
    } content { *this };

    tui::Card spaceCard { "Space" }, timeCard { "Time" }, toneCard { "Tone" }, characterCard { "Character" },
        filterCard { "Filter" }, outputCard { "Output" };

    /** Where a knob sits: its parameter, its slot in its card (the card is the parameter table's) and whether
        it is the big one. Slots count from 0 in the card's reading order. */
    struct KnobPlace
    {
        tesk::Param param;
        int slot;
        bool big = false;
    };

    /** Every knob of the window, in the order they are made, added and described. */
    static const std::vector<KnobPlace>& knobPlaces();

    /** The knob of parameter p; p must have one (see knobPlaces). */
    tui::Knob& knob (tesk::Param p);

    /** The knobs, one per entry of knobPlaces and in its order. */
    std::vector<std::unique_ptr<tui::Knob>> knobs;

    juce::ComboBox typeBox, qualityBox;
    juce::TextButton typePrev { "<" }, typeNext { ">" };
    juce::TextButton presetButton;
    juce::TextButton presetPrev { "<" }, presetNext { ">" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton updateButton;
    juce::TextButton slotA { "A" }, slotB { "B" }, copyButton { "Copy" };
    juce::TextButton undoButton { "Undo" }, redoButton { "Redo" };
    int updateTick = 9;
    juce::String memoryNoticeShown;

    juce::ToggleButton precisionToggle { "64-bit" }, dryToggle { "Dry" }, wetToggle { "Wet" };

    tui::ImpulseView impulseView;
    tui::ToneView toneView;
    tui::LevelMeter inMeter, outMeter;

    std::unique_ptr<juce::ComboBoxParameterAttachment> typeAttachment, qualityAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> precisionAttachment, dryOnAttachment, wetOnAttachment;

    tui::ControlTips tips;
    tui::StatusLine statusLine;
    tui::FocusRing focusRing { content };
    tui::ChangeMark changeMark;

private:
    void timerCallback() override;
    void paintHeader (juce::Graphics& g);
    void layout();
    void backgroundClicked (const juce::MouseEvent& e);
    void showSizeMenu();
    void refreshSessionButtons();
    void refreshPathStates();
    void loadPreset (int index);

    float scale = 1.0f;
    bool scaleToRemember = false;
    bool fittedToScreen = false;
    void showAt (float wanted);
    const juce::Displays::Display* display() const;
    void keepWindowOnScreen();

    void showPresetMenu();
    void chooseAndLoadPresetFile();
    void askToReplace (const juce::String& name);
    void writeUserPreset (const juce::String& name);
    juce::AlertWindow* openDialog (const juce::String& title, const juce::String& message);
    void watchFileManager();

    juce::Component::SafePointer<juce::AlertWindow> saveDialog;
    std::unique_ptr<juce::ChildProcess> fileManager;

    void layoutHeader();
    void layoutSessionButtons();
    void layoutBody();
    void layoutKnobs();
    /** The area of the knob in slot of card, for a card that holds count knobs. */
    juce::Rectangle<int> knobArea (tesk::CardId card, int slot, int count) const;
    const tui::Card& cardOf (tesk::CardId card) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TeskReverbEditor)
};
