#pragma once

// The editor's size: its 100 % layout, the range and steps of its scale, and
// the scale remembered per user for the next editor that opens (a small file
// in the user's settings folder, apart from the plug-in state).

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace tui::EditorSize
{

constexpr int baseWidth = 1120, baseHeight = 680;
constexpr float minScale = 0.75f, maxScale = 2.0f;

/** The steps of the size menu. */
constexpr std::array<float, 5> menuScales { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

/** scale limited to the allowed range; anything not finite gives 100 %. */
float clampScale (float scale);

/** The largest scale up to wanted at which a window whose frame adds frame to the editor's size fits
    into workArea; never below minScale. */
float fittingScale (float wanted, juce::Rectangle<int> workArea, juce::Point<int> frame);

/** The file the scale is remembered in. */
juce::File settingsFile();

/** The remembered scale, 100 % when none was saved or the file is unreadable. */
float rememberedScale();

/** Saves scale for the next editor; false when the file cannot be written. */
bool rememberScale (float scale);

} // namespace tui::EditorSize
