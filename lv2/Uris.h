#pragma once

// The URIs the plug-in publishes besides the standard LV2 ones; all of them
// derive from the plug-in's one URI.

namespace lv2port
{

/** The plug-in's URI. */
constexpr const char* pluginUri = JucePlugin_LV2URI;

/** The editor's X11 UI. */
constexpr const char* uiUri = JucePlugin_LV2URI "#ui";

/** State property: the blob the other formats store. */
constexpr const char* stateBlobUri = JucePlugin_LV2URI "#state";

/** State property: the name of the current preset. */
constexpr const char* presetNameUri = JucePlugin_LV2URI "#presetName";

} // namespace lv2port
