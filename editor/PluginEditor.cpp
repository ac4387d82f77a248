/*
 * Builds the plugin's window, places its controls and ties them to the parameters, the presets and
 * the undo session. Everything sits on one content component of fixed base size, and a resize only
 * changes that component's scale, so the layout numbers are all in base pixels. Parameter
 * attachments and button callbacks carry the user's actions out, while a 100 ms timer brings back
 * what changes elsewhere: the preset name, notices, path states and the size to remember. Menus,
 * dialogs and the file chooser run asynchronously, so their callbacks hold safe pointers to the
 * editor. The cards must be placed before the controls inside them, whose positions are read from
 * the cards' bounds.
 */
#include "editor/PluginEditor.h"

#include "editor/EditorSize.h"
#include "engine/Params.h"
#include "plugin/PresetName.h"

#include <algorithm>
#include <cmath>
#include <map>

using tesk::Param;

namespace
{
using tui::EditorSize::baseHeight;
using tui::EditorSize::baseWidth;
const juce::String updateTooltip { "A new version of TeskReverb is available. Click to download it." };

juce::Rectangle<int> trimmedVertically (juce::Rectangle<int> r, int inset)
{
    return r.withTrimmedTop (inset).withTrimmedBottom (inset);
}

/** The part of a card below its title, 16 px in from the other three sides. */
juce::Rectangle<int> cardInterior (const juce::Component& card)
{
    // The result is in the coordinates of the card's parent, because the controls are siblings of
    // the cards, not their children. The height loses 40 above and 16 below: a card of 320 by 300
    // leaves 288 by 244.
    const auto b = card.getBounds();
    return { b.getX() + 16, b.getY() + 40, std::max (b.getWidth() - 32, 0), std::max (b.getHeight() - 56, 0) };
}

constexpr int typeRowHeight = 34;
constexpr int meterWidth = 58;

/** The knobs' row height in the tone card, below the tone view. */
int toneKnobHeight (juce::Rectangle<int> interior) { return std::min (110, interior.getHeight()); }

/** The output card's interior left of its meters: the knobs over their switches. */
juce::Rectangle<int> outputControls (const juce::Component& card)
{
    return cardInterior (card).withTrimmedRight (meterWidth + 8);
}

/** The height of the switches' strip under the output knobs. */
int switchStripHeight (juce::Rectangle<int> controls) { return std::min (24, controls.getHeight()); }

/** A preset's name as its menu item shows it: a name from a file made elsewhere may be any length. */
juce::String menuText (const juce::String& name)
{
    // A name of 40 characters stays whole; one of 41 becomes its first 39 and an ellipsis, so it
    // never exceeds 40. Trimming avoids a blank before the ellipsis.
    constexpr int longest = 40;
    return name.length() <= longest ? name
                                    : name.substring (0, longest - 1).trimEnd() + juce::String::fromUTF8 ("\u2026");
}

// The remainder of a negative number is negative in C++, hence the second step: index -1 of 8
// gives -1, then 7. The count must be above zero.
int wrapIndex (int index, int count) { return ((index % count) + count) % count; }
} // namespace

TeskReverbEditor::TeskReverbEditor (TeskReverbProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      session (p.editSession),
      impulseView (p),
      toneView (p.hostParameters),
      inMeter (p.inputPeaks().data(), "In"),
      outMeter (p.outputPeaks().data(), "Out"),
      tips ([this] (juce::Component& c) { return describe (c); }),
      changeMark (p.hostParameters)
{
    // Built in the order of knobPlaces(), so that knobs[i] belongs to places[i]. knob() and
    // layoutKnobs() both rely on the two sharing an index.
    for (const auto& place : knobPlaces())
        knobs.push_back (std::make_unique<tui::Knob> (p.hostParameters.parameter (place.param),
                                                      tesk::paramInfo (place.param).label, place.big));

    setLookAndFeel (&lnf);
    tips.setLookAndFeel (&lnf);
    addAndMakeVisible (content);
    content.setBounds (0, 0, baseWidth, baseHeight);

    // The cards are added first and therefore lie behind the knobs and controls added after them.
    for (auto* c : { &spaceCard, &timeCard, &toneCard, &characterCard, &filterCard, &outputCard })
        content.addAndMakeVisible (c);
    for (auto& k : knobs)
        content.addAndMakeVisible (*k);
    for (auto* c : std::initializer_list<juce::Component*> {
             &impulseView, &toneView,     &inMeter,    &outMeter,   &typeBox,    &qualityBox,      &typePrev,
             &typeNext,    &presetButton, &presetPrev, &presetNext, &saveButton, &precisionToggle, &dryToggle,
             &wetToggle,   &slotA,        &slotB,      &copyButton, &undoButton, &redoButton })
        content.addAndMakeVisible (c);

    // The items must be in the box before the attachment is made, since the attachment selects the
    // parameter's current value straight away. Ids start at 1 because a combo box uses 0 for no
    // selection.
    auto attachChoice = [&p] (Param param, juce::ComboBox& box) {
        auto& parameter = p.hostParameters.parameter (param);
        box.addItemList (parameter.getAllValueStrings(), 1);
        return std::make_unique<juce::ComboBoxParameterAttachment> (parameter, box);
    };
    auto attachSwitch = [&p] (Param param, juce::Button& button) {
        return std::make_unique<juce::ButtonParameterAttachment> (p.hostParameters.parameter (param), button);
    };
    typeAttachment = attachChoice (Param::type, typeBox);
    qualityAttachment = attachChoice (Param::quality, qualityBox);
    precisionAttachment = attachSwitch (Param::precision, precisionToggle);
    dryOnAttachment = attachSwitch (Param::dryOn, dryToggle);
    wetOnAttachment = attachSwitch (Param::wetOn, wetToggle);

    typePrev.onClick = [this] { stepType (-1); };
    typeNext.onClick = [this] { stepType (+1); };
    presetPrev.onClick = [this] { stepPreset (-1); };
    presetNext.onClick = [this] { stepPreset (+1); };
    presetButton.onClick = [this] { showPresetMenu(); };
    saveButton.onClick = [this] { showSaveDialog (audioProcessor.presets.currentName()); };

    for (auto* b : { &slotA, &slotB, &copyButton, &undoButton, &redoButton })
        b->setLookAndFeel (&smallLnf);
    // The session's switchSlot() takes no target, so without this test a click on the slot that is
    // already live would leave it.
    slotA.onClick = [this] {
        if (session.activeSlot() != 0)
            switchSlot();
    };
    slotB.onClick = [this] {
        if (session.activeSlot() != 1)
            switchSlot();
    };
    copyButton.onClick = [this] { copySlot(); };
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
    // The session belongs to the processor and may change without a click here. The callback holds
    // a bare pointer to the editor, so the destructor has to clear it. The direct call below shows
    // the state found on opening.
    session.onChange = [this] { refreshSessionButtons(); };
    refreshSessionButtons();

    // These three start hidden. The focus ring is added last so that it is drawn over everything
    // else.
    content.addChildComponent (updateButton);
    content.addChildComponent (statusLine);
    content.addChildComponent (focusRing);
    updateButton.setTooltip (updateTooltip);
    updateButton.onClick = [this] { audioProcessor.updateChecker.openDownloadPage(); };

    audioProcessor.updateChecker.checkForUpdate();
    audioProcessor.presets.startBackgroundScan(); // the menu and the arrows take it in when it is done

    // Any wrapper follows these: the host's window, the corner handle and the size menu.
    setResizeLimits (juce::roundToInt (baseWidth * tui::EditorSize::minScale),
                     juce::roundToInt (baseHeight * tui::EditorSize::minScale),
                     juce::roundToInt (baseWidth * tui::EditorSize::maxScale),
                     juce::roundToInt (baseHeight * tui::EditorSize::maxScale));
    getConstrainer()->setFixedAspectRatio ((double) baseWidth / baseHeight);
    setResizable (true, true);
    setWantsKeyboardFocus (true);

    // The editor is not showing yet, so the resize this causes does not mark the size as one to
    // remember.
    const auto remembered = tui::EditorSize::rememberedScale();
    setSize (juce::roundToInt (baseWidth * remembered), juce::roundToInt (baseHeight * remembered));
    startTimer (100);
}

TeskReverbEditor::~TeskReverbEditor()
{
    // Catches a resize made since the last timer tick, which would otherwise have written it.
    if (scaleToRemember)
        tui::EditorSize::rememberScale (scale);
    // The session lives on in the processor, and a change after this point would call into a
    // deleted editor.
    session.onChange = nullptr;
    tips.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    // A menu or dialog still open would outlive the look and feel it draws with.
    juce::PopupMenu::dismissAllActiveMenus();
    if (saveDialog != nullptr)
    {
        // The dialog draws with a member of this editor, so it has to let go of it before the
        // member is destroyed. A result of 0 counts as cancel.
        saveDialog->setLookAndFeel (nullptr);
        saveDialog->exitModalState (0);
    }
    if (fileManager != nullptr)
        fileManager->waitForProcessToFinish (2000); // reaped, not left behind
}

void TeskReverbEditor::paint (juce::Graphics& g)
{
    // Shows only where rounding leaves a sliver beside the scaled content.
    g.fillAll (tui::Colours::coal);
}

void TeskReverbEditor::paintHeader (juce::Graphics& g)
{
    namespace Colours = tui::Colours;
    const auto font = [] (float h, int weight) { return tui::LookAndFeel::font (h, weight); };

    // Drawn at base size and scaled with the content. The logo and title stay inside the 190 px
    // that layoutHeader() keeps free on the left, apart from which nothing ties the two together.
    g.fillAll (Colours::coal);
    tui::drawLogoMark (g, { 20, 14, 40, 40 });

    g.setColour (Colours::ink);
    g.setFont (font (24, 700));
    g.drawText ("TESK", 70, 14, 80, 24, juce::Justification::centredLeft, true);

    g.setColour (Colours::ember);
    g.setFont (font (15, 500));
    g.drawText ("Reverb", 70, 36, 120, 18, juce::Justification::centredLeft, true);

    g.drawRoundedRectangle (128, 38, 50, 16, 8, 1);
    g.setFont (font (tui::LookAndFeel::smallestText, 600));
    g.drawText ("v" JucePlugin_VersionString, 128, 38, 50, 16, juce::Justification::centred, true);
}

void TeskReverbEditor::resized()
{
    // The smaller ratio is used so that the whole content fits in both directions; where the two
    // differ, paint() fills the strip left over.
    const float fit = std::min ((float) getWidth() / baseWidth, (float) getHeight() / baseHeight);
    const float newScale = tui::EditorSize::clampScale (fit);
    if (newScale != scale)
    {
        scale = newScale;
        // A size the user sees is the one to open with next time; written by the timer, not per drag step.
        scaleToRemember = scaleToRemember || isShowing();
    }
    content.setTransform (juce::AffineTransform::scale (scale));
}

void TeskReverbEditor::setScale (float newScale)
{
    showAt (newScale);
    // The choice is kept even where this screen allows less: the next, larger screen shows it.
    tui::EditorSize::rememberScale (tui::EditorSize::clampScale (newScale));
    // showAt() resizes a visible editor, which makes resized() set this flag for the fitted scale.
    // It must be cleared afterwards, or the next timer tick would replace the chosen scale with
    // the fitted one.
    scaleToRemember = false;
}

void TeskReverbEditor::showAt (float wanted)
{
    const float s = scaleThatFits (wanted);
    setSize (juce::roundToInt (baseWidth * s), juce::roundToInt (baseHeight * s));
    keepWindowOnScreen();
}

const juce::Displays::Display* TeskReverbEditor::display() const
{
    // There is no display to speak of until the window is on the desktop. Callers take nullptr as
    // no limit: scaleThatFits() then only clamps, and keepWindowOnScreen() does nothing.
    const auto* top = getTopLevelComponent();
    if (! top->isOnDesktop())
        return nullptr;
    return juce::Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds());
}

float TeskReverbEditor::scaleThatFits (float wanted) const
{
    const auto* screen = display();
    if (screen == nullptr)
        return tui::EditorSize::clampScale (wanted);
    // Whatever the window adds around the editor: the app's title bar, a native frame.
    const auto* top = getTopLevelComponent();
    // What the window needs beyond the editor. A window of 1000 by 740 around an editor of 1000 by
    // 700 gives (0, 40), and a native frame of 30 px above and below in total raises that to (0,
    // 70).
    juce::Point<int> frame { top->getWidth() - getWidth(), top->getHeight() - getHeight() };
    if (const auto* peer = top->getPeer())
        if (const auto border = peer->getFrameSizeIfPresent())
            frame += { border->getLeftAndRight(), border->getTopAndBottom() };
    return tui::EditorSize::fittingScale (wanted, screen->userArea, frame);
}

void TeskReverbEditor::keepWindowOnScreen()
{
    auto* top = getTopLevelComponent();
    const auto* screen = display();
    if (top == this || screen == nullptr) // a host's window is the host's to place
        return;
    const auto bounds = top->getBounds();
    // Constraining may also shrink the rectangle, but only its position is used, so the window
    // moves and keeps its size.
    const auto inside = bounds.constrainedWithin (screen->userArea);
    if (inside != bounds)
        top->setTopLeftPosition (inside.getPosition());
}

juce::PopupMenu TeskReverbEditor::buildSizeMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Window size");
    // Ids are the index plus one, because a dismissed menu returns 0; showSizeMenu() subtracts the
    // one again. The tick needs a scale within 0.001 of the entry, so a size reached by dragging
    // usually has none.
    for (size_t i = 0; i < tui::EditorSize::menuScales.size(); ++i)
    {
        const auto s = tui::EditorSize::menuScales[i];
        menu.addItem ((int) i + 1, juce::String (juce::roundToInt (s * 100)) + " %", true,
                      std::abs (s - scale) < 0.001f);
    }
    return menu;
}

void TeskReverbEditor::showSizeMenu()
{
    auto menu = buildSizeMenu();
    menu.setLookAndFeel (&lnf);
    // Aimed at the content, so that the menu takes the window's scale as the other menus do.
    const auto mouse = juce::Desktop::getMousePosition();
    menu.showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&content).withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 }),
        [safe = juce::Component::SafePointer<TeskReverbEditor> (this)] (int result) {
            if (safe != nullptr && result > 0)
                safe->setScale (tui::EditorSize::menuScales[(size_t) result - 1]);
        });
}

void TeskReverbEditor::backgroundClicked (const juce::MouseEvent& e)
{
    // Takes the focus from whatever control had it, so that the undo and redo keys reach the
    // editor.
    grabKeyboardFocus();
    const juce::Rectangle<float> logoAndTitle (20, 14, 170, 40);
    if (e.mods.isPopupMenu() || logoAndTitle.contains (e.position))
        showSizeMenu();
}

bool TeskReverbEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Keys without the command modifier, and letters not handled here, return false so that they
    // can travel on to the parent.
    if (! mods.isCommandDown())
        return false;
    // The key code is used instead of the typed character, which may be a control code while Ctrl
    // is held. Lower-casing makes the comparison independent of Shift, which is then tested
    // separately to tell undo from redo on Z.
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    if (letter == 'z' && ! mods.isShiftDown())
        undo();
    else if (letter == 'z' || letter == 'y')
        redo();
    else
        return false;
    return true;
}

void TeskReverbEditor::layout()
{
    // The ring is placed anew along with the controls. The header has to be laid out before the
    // session buttons, which read the bounds it has just set.
    focusRing.follow (juce::Component::getCurrentlyFocusedComponent());
    layoutHeader();
    layoutSessionButtons();
    layoutBody();
}

void TeskReverbEditor::layoutHeader()
{
    const int w = content.getWidth(), h = content.getHeight();
    juce::Rectangle<int> row (20, 16, std::max (w - 40, 0), std::max (std::min (h, 68) - 32, 0));

    // Each removal narrows the row for the next, so the order of these lines is the order on
    // screen, from both ends inwards. At full height the row is 36 px; the insets of 4 and 3 make
    // the toggle 28 and the update button 30.
    row.removeFromLeft (190); // painted logo and title
    precisionToggle.setBounds (trimmedVertically (row.removeFromRight (76), 4));
    row.removeFromRight (10);
    qualityBox.setBounds (row.removeFromRight (140));
    row.removeFromRight (10);
    updateButton.setBounds (trimmedVertically (row.removeFromRight (110), 3));
    row.removeFromRight (16);

    // The preset group is centred in what is left and stops growing at 480 px. At that width the
    // save button and its gap take 72, the arrows 72 and the insets 12, which leaves 324 for the
    // preset name.
    const int groupWidth = std::min (480, row.getWidth());
    auto group = row.withX (row.getX() + (row.getWidth() - groupWidth) / 2).withWidth (groupWidth);
    saveButton.setBounds (group.removeFromRight (64));
    group.removeFromRight (8);
    presetPrev.setBounds (group.removeFromLeft (36));
    presetNext.setBounds (group.removeFromRight (36));
    presetButton.setBounds (group.withTrimmedLeft (6).withTrimmedRight (6));
}

void TeskReverbEditor::layoutSessionButtons()
{
    // Two small stacks in the header's free spaces: A, B and copy after the
    // title, undo and redo between the preset row and the update notice.
    const int top = presetPrev.getY(), rowHeight = presetPrev.getHeight();
    // A row of 36 px at y 16 gives two halves of 17, the lower one starting at 35, which leaves a
    // gap of 2 px between them.
    const int half = std::max (rowHeight - 2, 0) / 2, lowerY = top + rowHeight - half;
    // Both widths are taken from the neighbouring buttons and clamped at zero, for when the header
    // has no room. Slot B is placed from the right edge, so an odd pixel goes into the gap: a
    // width of 61 gives two buttons of 29 and 3 px between them.
    const int leftX = 184, leftWidth = std::max (presetPrev.getX() - 4 - leftX, 0);
    slotA.setBounds (leftX, top, leftWidth / 2 - 1, half);
    slotB.setBounds (leftX + leftWidth - (leftWidth / 2 - 1), top, leftWidth / 2 - 1, half);
    copyButton.setBounds (leftX, lowerY, leftWidth, half);

    const int rightX = saveButton.getRight() + 4, rightWidth = std::max (updateButton.getX() - 4 - rightX, 0);
    undoButton.setBounds (rightX, top, rightWidth, half);
    redoButton.setBounds (rightX, lowerY, rightWidth, half);
}

void TeskReverbEditor::layoutBody()
{
    const int w = content.getWidth(), h = content.getHeight();
    juce::Rectangle<int> area (20, 72, std::max (w - 40, 0), std::max (h - 92, 0));
    // The area ends 20 px above the bottom of the content; the status line of 18 px uses that
    // margin and so covers no card.
    statusLine.setBounds (area.getX(), area.getBottom() + 1, area.getWidth(), 18);

    auto left = area.removeFromLeft (320);
    spaceCard.setBounds (left.removeFromTop (300));
    left.removeFromTop (16);
    timeCard.setBounds (left);

    area.removeFromLeft (16);
    // The side columns have fixed widths, and the middle one takes what remains after both gaps.
    auto right = area.removeFromRight (300);
    area.removeFromRight (16);
    auto middle = area;

    impulseView.setBounds (middle.removeFromTop (250));
    middle.removeFromTop (16);
    toneCard.setBounds (middle);

    characterCard.setBounds (right.removeFromTop (160));
    right.removeFromTop (16);
    filterCard.setBounds (right.removeFromTop (160));
    right.removeFromTop (16);
    outputCard.setBounds (right);

    { // Space: the room-type row above its knobs
        // Reads the card's bounds, so the cards have to be in place by now; the same goes for the
        // blocks below and for layoutKnobs().
        auto typeRow = cardInterior (spaceCard).removeFromTop (typeRowHeight);
        const auto prev = typeRow.removeFromLeft (34), next = typeRow.removeFromRight (34);
        typePrev.setBounds (prev);
        typeNext.setBounds (next);
        typeBox.setBounds (prev.getRight() + 6, prev.getY(), std::max (typeRow.getWidth() - 12, 0), prev.getHeight());
    }
    { // Tone: the tone view above its row of knobs
        const auto in = cardInterior (toneCard);
        toneView.setBounds (in.getX(), in.getY(), in.getWidth(),
                            std::max (in.getHeight() - toneKnobHeight (in) - 8, 0));
    }
    { // Output: the switches under the knobs, meters on the right
        // The 58 px are two meters of 26 and a gap of 6.
        auto meters = cardInterior (outputCard).removeFromRight (meterWidth);
        inMeter.setBounds (meters.removeFromLeft (26));
        meters.removeFromLeft (6);
        outMeter.setBounds (meters);

        const auto in = outputControls (outputCard);
        const int c = in.getWidth(), s = switchStripHeight (in);
        // Each switch is centred below its knob, using the same halves as the grid in knobArea().
        // With 202 px of controls the halves are 101 wide, so the switches of 56 start at 22 and
        // 123; the 22 px height sits centred in the 24 px strip.
        const int stripY = in.getY() + in.getHeight() - s + (s - 22) / 2;
        dryToggle.setBounds (in.getX() + (c / 2 - 56) / 2, stripY, 56, 22);
        wetToggle.setBounds (in.getX() + c / 2 + ((c - c / 2) - 56) / 2, stripY, 56, 22);
    }
    layoutKnobs();
}

const std::vector<TeskReverbEditor::KnobPlace>& TeskReverbEditor::knobPlaces()
{
    // The number is the knob's position within its card, and the card itself comes from the
    // parameter's info. Within a card the numbers should run from 0 without gaps or repeats, since
    // the grid is sized by the count of knobs. A new knob needs only an entry here.
    static const std::vector<KnobPlace> places {
        { Param::size, 0 },        { Param::width, 1 },    { Param::diffusion, 2 }, { Param::density, 3 },
        { Param::decay, 0, true }, { Param::predelay, 1 }, { Param::attack, 2 },    { Param::spread, 3 },
        { Param::ratioLo, 0 },     { Param::ratioMid, 1 }, { Param::ratioHi, 2 },   { Param::xoverLo, 3 },
        { Param::xoverHi, 4 },     { Param::echoInt, 0 },  { Param::echoSize, 1 },  { Param::modulation, 2 },
        { Param::loCut, 0 },       { Param::hiCut, 1 },    { Param::dryDb, 0 },     { Param::wetDb, 1 },
    };
    return places;
}

tui::Knob& TeskReverbEditor::knob (Param p)
{
    // The parameter must have an entry in knobPlaces(). Room type, quality and the switches have
    // none, and for them the search would end past the last knob.
    const auto& places = knobPlaces();
    const auto found = std::find_if (places.begin(), places.end(), [p] (const KnobPlace& k) { return k.param == p; });
    jassert (found != places.end());
    return *knobs[(size_t) std::distance (places.begin(), found)];
}

const tui::Card& TeskReverbEditor::cardOf (tesk::CardId card) const
{
    switch (card)
    {
        case tesk::CardId::space: return spaceCard;
        case tesk::CardId::time: return timeCard;
        case tesk::CardId::tone: return toneCard;
        case tesk::CardId::character: return characterCard;
        case tesk::CardId::filter: return filterCard;
        // The header has no card of its own, so it shares the fallback, which lets the function
        // return a reference in all cases.
        case tesk::CardId::output:
        case tesk::CardId::header:
        default: return outputCard;
    }
}

void TeskReverbEditor::layoutKnobs()
{
    const auto& places = knobPlaces();
    for (size_t i = 0; i < places.size(); ++i)
    {
        // The count covers the knobs that share this card, whatever their place in the list;
        // knobArea() makes its columns and rows from it.
        const auto card = tesk::paramInfo (places[i].param).card;
        const auto count = std::count_if (places.begin(), places.end(), [card] (const KnobPlace& k) {
            return tesk::paramInfo (k.param).card == card;
        });
        knobs[i]->setBounds (knobArea (card, places[i].slot, (int) count));
    }
}

juce::Rectangle<int> TeskReverbEditor::knobArea (tesk::CardId card, int slot, int count) const
{
    const auto in = cardInterior (cardOf (card));
    if (card == tesk::CardId::time)
    {
        // The big decay knob on the left, one knob above two on the right.
        const auto bounds = timeCard.getBounds();
        // The second half takes the remainder of each division, so odd sizes leave no gap. With a
        // card 320 wide the interior is 288: decay gets 144, the upper right knob 144 and the two
        // lower ones 72 each.
        const int half = in.getWidth() / 2, rightWidth = in.getWidth() - half, x = in.getX() + half;
        const int lowerY = in.getY() + in.getHeight() / 2, lowerHeight = in.getHeight() - in.getHeight() / 2;
        switch (slot)
        {
            // Decay is measured from the card itself, not its interior: 50 px down from the top
            // and ending 26 px above the bottom.
            case 0: return { in.getX(), bounds.getY() + 50, half, std::max (bounds.getHeight() - 76, 0) };
            case 1: return { x, in.getY(), rightWidth, in.getHeight() / 2 };
            case 2: return { x, lowerY, rightWidth / 2, lowerHeight };
            default: return { x + rightWidth / 2, lowerY, rightWidth - rightWidth / 2, lowerHeight };
        }
    }

    // The other cards: a grid over the card's knob area, two columns in the space card, one row elsewhere.
    auto area = in;
    int columns = std::max (count, 1);
    if (card == tesk::CardId::space)
    {
        // Steps over the room-type row and 8 px of space. A card 300 high has 244 inside, so 202
        // remain for the knobs.
        area.removeFromTop (typeRowHeight + 8);
        columns = 2;
    }
    else if (card == tesk::CardId::tone)
        area = area.removeFromBottom (toneKnobHeight (in));
    else if (card == tesk::CardId::output)
    {
        area = outputControls (outputCard);
        area.removeFromBottom (switchStripHeight (area));
    }
    // The row count is rounded up: four knobs in two columns give (4 + 1) / 2 = 2 rows, and slot 3
    // goes to column 1, row 1.
    const int rows = (std::max (count, 1) + columns - 1) / columns, column = slot % columns, row = slot / columns;
    // Multiplying before dividing keeps rounding from adding up. Five columns in 203 px start at
    // 0, 40, 81, 121 and 162, where steps of a rounded 40 would drift to 160.
    return { area.getX() + (column * area.getWidth()) / columns, area.getY() + (row * area.getHeight()) / rows,
             area.getWidth() / columns, area.getHeight() / rows };
}

void TeskReverbEditor::timerCallback()
{
    const auto name = changeMark.mark (audioProcessor.presets.currentName());
    if (presetButton.getButtonText() != name)
        presetButton.setButtonText (name);

    // Ten ticks of 100 ms, so the notices are looked at about once a second.
    if (++updateTick % 10 == 0)
    {
        refreshUpdateNotice();
        refreshMemoryNotice();
    }
    watchFileManager();
    refreshPathStates();

    if (scaleToRemember)
    {
        tui::EditorSize::rememberScale (scale);
        scaleToRemember = false;
    }

    // The remembered size may be too large for the screen the window first shows on.
    if (! fittedToScreen && isShowing())
    {
        // Done once, on the first tick that finds the editor showing, because the screen is not
        // known before. The editor is only ever made smaller here; a window that fits keeps its
        // size and is at most moved.
        fittedToScreen = true;
        if (scaleThatFits (scale) < scale)
            showAt (scale);
        keepWindowOnScreen();
    }
}

void TeskReverbEditor::refreshPathStates()
{
    // An off path's knob keeps working, drawn grey, so that its level can be set before it is switched on.
    tui::LookAndFeel::showPathOff (knob (Param::dryDb).slider, ! dryToggle.getToggleState());
    tui::LookAndFeel::showPathOff (knob (Param::wetDb).slider, ! wetToggle.getToggleState());
}

void TeskReverbEditor::refreshSessionButtons()
{
    // Set without notification, since showing the session's state must not run the buttons' own
    // click handlers.
    slotA.setToggleState (session.activeSlot() == 0, juce::dontSendNotification);
    slotB.setToggleState (session.activeSlot() == 1, juce::dontSendNotification);
    undoButton.setEnabled (session.canUndo());
    redoButton.setEnabled (session.canRedo());
}

void TeskReverbEditor::switchSlot()
{
    session.switchSlot();
    refreshSessionButtons();
}

void TeskReverbEditor::copySlot()
{
    session.copyToOtherSlot();
    refreshSessionButtons();
}

void TeskReverbEditor::undo()
{
    session.undo();
    refreshSessionButtons();
}

void TeskReverbEditor::redo()
{
    session.redo();
    refreshSessionButtons();
}

juce::String TeskReverbEditor::describe (juce::Component& c)
{
    // Controls are recognised by address, and the text is put together when asked for, so it shows
    // the present value. Components not listed below get an empty text.
    for (auto& k : knobs)
        if (&c == k.get())
            return k->label + ": " + k->slider.getTextFromValue (k->slider.getValue())
                   + "  (drag; Shift or Ctrl-drag: fine; double-click or Alt-click: default)";

    const auto onOff = [] (const juce::Button& b) { return b.getToggleState() ? juce::String ("On") : "Off"; };
    const auto slotTip = [this] (int slot) {
        const juce::String name = slot == 0 ? "A" : "B";
        return session.activeSlot() == slot ? "Setting " + name + " (live)"
                                            : "Setting " + name + ": click to compare with it";
    };
    // With the name "Reset" this gives "Undo Reset  (Ctrl+Z)", and with an empty one "Nothing to
    // undo  (Ctrl+Z)".
    const auto step = [] (const juce::String& verb, const juce::String& name, const char* keys) {
        return (name.isEmpty() ? "Nothing to " + verb.toLowerCase() : verb + " " + name) + "  (" + keys + ")";
    };

    if (&c == &typeBox)
        return "Room type: " + typeBox.getText();
    if (&c == &typePrev)
        return "Previous room type";
    if (&c == &typeNext)
        return "Next room type";
    if (&c == &qualityBox)
        return "Processing rate: " + qualityBox.getText();
    if (&c == &precisionToggle)
        return juce::String ("Processing precision: ") + (precisionToggle.getToggleState() ? "64-bit" : "32-bit");
    if (&c == &dryToggle)
        return "Dry signal: " + onOff (dryToggle);
    if (&c == &wetToggle)
        return "Wet signal: " + onOff (wetToggle);
    if (&c == &presetButton)
        return "Preset: " + audioProcessor.presets.currentName() + "  (click for the preset menu)";
    if (&c == &presetPrev)
        return "Previous preset";
    if (&c == &presetNext)
        return "Next preset";
    if (&c == &saveButton)
        return "Save the current settings as a user preset";
    if (&c == &updateButton)
        return updateButton.getTooltip();
    if (&c == &slotA)
        return slotTip (0);
    if (&c == &slotB)
        return slotTip (1);
    if (&c == &copyButton)
        return session.activeSlot() == 0 ? "Copy setting A to B" : "Copy setting B to A";
    if (&c == &undoButton)
        return step ("Undo", session.undoName(), "Ctrl+Z");
    if (&c == &redoButton)
        return step ("Redo", session.redoName(), "Ctrl+Shift+Z or Ctrl+Y");
    if (&c == &impulseView)
    {
        // The value is formatted by the decay knob's own slider, so both tips show it in the same
        // way.
        auto& decay = knob (Param::decay).slider;
        return "Impulse response, decay " + decay.getTextFromValue (decay.getValue())
               + "  (drag sideways to change the decay)";
    }
    if (&c == &toneView)
        return "Band decay times and filters  (drag a bar up or down, a crossover sideways; "
               "double-click or Alt-click: default)";
    if (&c == &inMeter)
        return "Input level";
    if (&c == &outMeter)
        return "Output level";
    if (&c == &content)
        return "Window size: click the logo or right-click the background";
    return {};
}

void TeskReverbEditor::refreshUpdateNotice()
{
    // An empty version means there is nothing to announce and hides the button. The caption is
    // changed only while there is a version to name.
    const auto notice = audioProcessor.updateChecker.newerVersion();
    const bool show = notice.isNotEmpty();
    if (show && updateButton.getButtonText() != "Update " + notice)
        updateButton.setButtonText ("Update " + notice);
    if (updateButton.isVisible() != show)
        updateButton.setVisible (show);
}

void TeskReverbEditor::refreshMemoryNotice()
{
    const auto failure = audioProcessor.memoryFailure();
    // Acts only when the failure text changes, so a message shown later by something else is not
    // overwritten on each poll.
    if (failure == memoryNoticeShown)
        return;
    const auto notice = [] (const juce::String& lacked) { return "The reverb is silent: " + lacked + "."; };
    if (failure.isNotEmpty())
        statusLine.show (notice (failure), 3600000);
    else if (statusLine.shown() == notice (memoryNoticeShown))
        statusLine.show ({});
    memoryNoticeShown = failure;
}

void TeskReverbEditor::stepType (int delta)
{
    auto& parameters = audioProcessor.hostParameters;
    // The parameter is held as a floating-point value and is rounded to an index first. Stepping
    // back from type 0 wraps to the last one, and forward from the last to 0.
    const int current = (int) std::lround (parameters.plain (Param::type));
    parameters.setPlain (Param::type, wrapIndex (current + delta, tesk::numRoomTypes));
}

//==============================================================================
// Preset row

void TeskReverbEditor::stepPreset (int delta)
{
    // Taken in before any index is read, since a new list may number the presets differently.
    audioProcessor.presets.takeBackgroundScan();
    const auto order = menuOrder (audioProcessor.presets.entries());
    if (order.empty())
        return;
    // Finds where the current preset stands in menu order, which differs from its index in the
    // list. One that is not found counts as position 0. In an order of five, stepping on from
    // position 4 wraps to 0.
    const auto at = std::find (order.begin(), order.end(), audioProcessor.presets.currentIndex());
    const int position = at == order.end() ? 0 : (int) (at - order.begin());
    loadPreset (order[(size_t) wrapIndex (position + delta, (int) order.size())]);
}

void TeskReverbEditor::loadPreset (int index)
{
    auto& presets = audioProcessor.presets;
    if (index < 0 || index >= (int) presets.entries().size())
        return;
    // Lives until the function returns and so spans the whole load, under the name the undo tip
    // shows. The name is read only after the range check above.
    const tesk::ScopedStep step (session, "Preset " + presets.entries()[(size_t) index]->name);
    // The mark settles only when the load succeeded; after a failure the status line speaks
    // instead.
    if (presets.load (index))
        changeMark.settle();
    else
        statusLine.show ("The preset \"" + presets.entries()[(size_t) index]->name + "\" cannot be read.");
}

std::vector<TeskReverbEditor::MenuGroup> TeskReverbEditor::menuGroups (const tesk::Presets::List& entries)
{
    MenuGroup factoryTop, userTop;
    // Set here because the loop fills this in only for groups that receive an entry, and the
    // user's top group may stay empty.
    userTop.factory = false;
    std::map<juce::String, MenuGroup> factoryCategories, userCategories;

    // Groups hold indexes into entries, not copies. With 0 factory, 1 user, 2 factory in "Halls"
    // and 3 factory, where only 2 has a category, the groups are {0, 3}, {2} and {1}. The maps put
    // the categories in order of name, and within a group the list's order is kept.
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto& entry = *entries[(size_t) i];
        auto& categories = entry.factory ? factoryCategories : userCategories;
        auto& group = entry.category.isEmpty() ? (entry.factory ? factoryTop : userTop) : categories[entry.category];
        group.factory = entry.factory;
        group.category = entry.category;
        group.entries.push_back (i);
    }

    std::vector<MenuGroup> groups { factoryTop };
    for (auto& [category, group] : factoryCategories)
        groups.push_back (group);
    groups.push_back (userTop);
    for (auto& [category, group] : userCategories)
        groups.push_back (group);
    return groups;
}

std::vector<int> TeskReverbEditor::menuOrder (const tesk::Presets::List& entries)
{
    std::vector<int> order;
    // Uses the same grouping as the menu, so the arrows step through the presets in the order the
    // menu shows them.
    for (const auto& group : menuGroups (entries))
        order.insert (order.end(), group.entries.begin(), group.entries.end());
    return order;
}

juce::PopupMenu TeskReverbEditor::buildPresetMenu (const tesk::Presets::List& entries, int current,
                                                   const juce::StringArray& notes)
{
    juce::PopupMenu menu, userMenu;
    for (const auto& group : menuGroups (entries))
    {
        juce::PopupMenu sub;
        // Presets without a category go straight into the factory or user menu, the others into a
        // submenu of their own. The submenu is attached only once it is full, because addSubMenu()
        // takes it by value and would miss items added later.
        auto& own = group.factory ? menu : userMenu;
        auto& target = group.category.isEmpty() ? own : sub;
        for (const int i : group.entries)
            target.addItem (firstEntryId + i, menuText (entries[(size_t) i]->name), true, i == current);
        if (group.category.isNotEmpty())
            own.addSubMenu (group.category, sub);
    }

    menu.addSeparator();
    // The user menu appears only if it has something in it. The line saying there are none is left
    // out when there are notes, which then explain the absence themselves.
    if (userMenu.getNumItems() > 0)
        menu.addSubMenu ("User", userMenu);
    else if (notes.isEmpty())
        menu.addItem (noUserPresetsId, "User presets: none yet", false);
    for (const auto& note : notes)
        menu.addItem (scanNoteId, note, false);

    menu.addSeparator();
    menu.addItem (loadFileId, "Load preset file...");
    menu.addItem (showFolderId, "Show user preset folder");
    return menu;
}

void TeskReverbEditor::showPresetMenu()
{
    // The list stays as it is while the menu is open, since the menu's ids are indexes into it; the
    // scan started here shows what changed in the folder the next time.
    auto& presets = audioProcessor.presets;
    presets.takeBackgroundScan();
    // Until there is a user list, a single note stands in for the scan's own, so the menu does not
    // claim that no user presets exist.
    const auto notes = presets.hasUserList() ? presets.scanNotes() : juce::StringArray ("Looking for user presets...");
    auto menu = buildPresetMenu (presets.entries(), presets.currentIndex(), notes);
    presets.startBackgroundScan();
    menu.setLookAndFeel (&lnf);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetButton),
                        [safe = juce::Component::SafePointer<TeskReverbEditor> (this)] (int result) {
                            if (safe != nullptr)
                                safe->handlePresetMenuResult (result);
                        });
}

void TeskReverbEditor::handlePresetMenuResult (int result)
{
    // Preset ids are open-ended and tested first, so the fixed command ids have to stay below
    // firstEntryId. A dismissed menu returns 0 and matches nothing.
    if (result >= firstEntryId)
        loadPreset (result - firstEntryId);
    else if (result == loadFileId)
        chooseAndLoadPresetFile();
    else if (result == showFolderId)
        showUserFolder();
}

void TeskReverbEditor::chooseAndLoadPresetFile()
{
    // The nearest folder there is: the preset folder is made only when a preset is saved.
    auto start = tesk::Presets::userFolder();
    // Climbs towards the root, whose parent is itself; the second test ends the loop there.
    while (! start.isDirectory() && start != start.getParentDirectory())
        start = start.getParentDirectory();
    auto chooser = std::make_shared<juce::FileChooser> ("Load preset", start,
                                                        "*" + juce::String (tesk::Presets::fileExtension), true);
    // The callback holds the chooser until it has run; the chooser drops the callback after the call.
    chooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<TeskReverbEditor> (this), chooser] (const juce::FileChooser& fc) {
            // A cancelled chooser gives an empty file, which is ignored.
            if (safe != nullptr && fc.getResult() != juce::File())
                safe->loadPresetFile (fc.getResult());
        });
}

void TeskReverbEditor::showUserFolder()
{
    const auto folder = tesk::Presets::userFolder();
    const auto& path = folder.getFullPathName();
    // The file manager needs the folder to be there.
    if (const auto made = tesk::Presets::createUserFolder(); made.failed())
    {
        statusLine.show ("The preset folder cannot be made: " + path);
        return;
    }
    // xdg-open is run directly, without a shell, and reaped by the timer; the path is shown if it fails.
    const auto opener = juce::File ("/usr/bin/xdg-open");
    // Stays local until it has started, so fileManager only ever holds a process that was
    // launched.
    auto process = std::make_unique<juce::ChildProcess>();
    // Evaluated from left to right: nothing is started while an earlier process is still held or
    // when the tool is missing. The 0 asks for neither of the child's output streams, since
    // nothing here reads them.
    if (fileManager != nullptr || ! opener.existsAsFile()
        || ! process->start (juce::StringArray { opener.getFullPathName(), path }, 0))
    {
        statusLine.show ("User presets: " + path, 60000);
        return;
    }
    fileManager = std::move (process);
}

void TeskReverbEditor::watchFileManager()
{
    // Called on each timer tick and returns without waiting. Once the process has ended, releasing
    // it below lets showUserFolder() start another.
    if (fileManager == nullptr || fileManager->isRunning())
        return;
    if (fileManager->getExitCode() != 0)
        statusLine.show ("No file manager opened. User presets: " + tesk::Presets::userFolder().getFullPathName(),
                         60000);
    fileManager = nullptr;
}

bool TeskReverbEditor::loadPresetFile (const juce::File& file)
{
    // Opened before the load so that whatever the file changes falls within this step.
    const tesk::ScopedStep step (session, "Preset file " + file.getFileNameWithoutExtension());
    if (audioProcessor.presets.loadFile (file).failed())
    {
        statusLine.show ("Not a TeskReverb preset: " + file.getFileName());
        return false;
    }
    changeMark.settle();
    return true;
}

bool TeskReverbEditor::loadStateFile (const juce::File& file)
{
    juce::MemoryBlock data;
    const tesk::ScopedStep step (session, "State " + file.getFileNameWithoutExtension());
    // A state file is small; anything far larger is not one.
    if (file.getSize() > 1 << 20 || ! file.loadFileAsData (data)
        || ! audioProcessor.restoreState (data.getData(), (int) data.getSize()))
    {
        statusLine.show ("Not a TeskReverb state: " + file.getFileName());
        return false;
    }
    changeMark.settle();
    return true;
}

juce::AlertWindow* TeskReverbEditor::openDialog (const juce::String& title, const juce::String& message)
{
    // One pointer serves all the dialogs, so opening one ends the previous with result 0, which
    // its callback treats as cancel.
    if (saveDialog != nullptr)
        saveDialog->exitModalState (0);
    // Nothing in the editor deletes the dialog. The caller has to pass true as the last argument
    // of enterModalState(), which makes the dialog delete itself when dismissed.
    auto* dialog = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
    dialog->setLookAndFeel (&lnf);
    saveDialog = dialog;
    return dialog;
}

void TeskReverbEditor::showSaveDialog (const juce::String& name, const juce::String& problem)
{
    auto* dialog = openDialog ("Save preset", problem.isEmpty() ? "Name:" : "");
    // saveUserPreset() comes back here with the typed name and the reason it was refused, so the
    // user can correct it instead of starting over.
    if (problem.isNotEmpty())
        dialog->addTextBlock (problem);
    dialog->addTextEditor ("name", name, {});
    // The field accepts 8 characters more than the limit, so a name slightly too long is not cut
    // off while typing; judging it is left to saveUserPreset().
    if (auto* field = dialog->getTextEditor ("name"))
        field->setInputRestrictions (tesk::presetname::maxLength + 8);
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Modal callbacks run before the dialog deletes itself, so its text is still there.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe = juce::Component::SafePointer<TeskReverbEditor> (this), dialog] (int result) {
                                     if (safe != nullptr && result == 1)
                                     {
                                         const auto typed = dialog->getTextEditorContents ("name");
                                         // Saving may open another dialog, and openDialog() would
                                         // then end this one from inside its own callback. Posting
                                         // the call lets this dialog finish first; the text is
                                         // copied out because the field will be gone by then.
                                         juce::MessageManager::callAsync ([safe, typed] {
                                             if (safe != nullptr)
                                                 safe->saveUserPreset (typed);
                                         });
                                     }
                                 }),
                             true);

    // The name is ready to be typed over.
    if (auto* field = dialog->getTextEditor ("name"))
    {
        // Only possible after enterModalState() has made the dialog visible, since a component
        // that is not showing cannot take the focus.
        field->grabKeyboardFocus();
        field->selectAll();
    }
}

void TeskReverbEditor::saveUserPreset (const juce::String& name)
{
    juce::StringArray factoryNames;
    for (const auto& entry : audioProcessor.presets.entries())
        if (entry->factory)
            factoryNames.add (entry->name);

    // Trimmed once, so that the check, the file name and any further dialog all use the same text.
    const auto trimmed = name.trim();
    // The name is checked before a path is built from it. After that, an existing file leads to a
    // question, and only a free name is written directly.
    if (const auto problem = tesk::presetname::problemWith (trimmed, factoryNames); problem.isNotEmpty())
        showSaveDialog (trimmed, problem);
    else if (tesk::Presets::userFolder().getChildFile (trimmed + tesk::Presets::fileExtension).exists())
        askToReplace (trimmed);
    else
        writeUserPreset (trimmed);
}

void TeskReverbEditor::askToReplace (const juce::String& name)
{
    auto* dialog = openDialog ("Replace preset", "A user preset called \"" + name + "\" exists. Replace it?");
    dialog->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The preset is written straight from the callback, without posting, because writeUserPreset()
    // opens no further dialog.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe = juce::Component::SafePointer<TeskReverbEditor> (this), name] (int result) {
                                     if (safe != nullptr && result == 1)
                                         safe->writeUserPreset (name);
                                 }),
                             true);
}

void TeskReverbEditor::writeUserPreset (const juce::String& name)
{
    // Success settles the mark; a failure leaves it alone and passes the reported reason on to the
    // status line.
    if (const auto written = audioProcessor.presets.saveUserPreset (name); written.failed())
        statusLine.show ("The preset was not saved: " + written.getErrorMessage());
    else
        changeMark.settle();
}

void TeskReverbEditor::askToResetToDefaults()
{
    auto* dialog =
        openDialog ("Reset to default state", "Set every control to its start-up value? Undo takes it back.");
    dialog->addButton ("Reset", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Nothing is changed until the button with result 1 is chosen. Escape, or another dialog
    // taking this one's place, ends it with 0.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe = juce::Component::SafePointer<TeskReverbEditor> (this)] (int result) {
                                     if (safe != nullptr && result == 1)
                                         safe->resetToDefaults();
                                 }),
                             true);
}

void TeskReverbEditor::resetToDefaults()
{
    auto& presets = audioProcessor.presets;
    // Covers both the loop and the preset load, so the reset is a single step for the undo that
    // the dialog promises.
    const tesk::ScopedStep step (session, "Reset");
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        audioProcessor.hostParameters.setPlain (p, tesk::paramInfo (p).def);
    }
    // Loaded after the defaults, so the start-up preset's values win wherever it sets any. The
    // mark settles only if that load succeeds.
    if (presets.load (presets.indexOf (TeskReverbProcessor::startupPresetName)))
        changeMark.settle();
}
