#pragma once

// The 25 host parameters, made from the parameter table: a choice, a switch or
// a float over the row's curve, each showing the table's text and reading what
// a user types with the same parser as everything else.

#include "engine/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tesk
{

/** The host parameter of p, as its table row describes it. */
std::unique_ptr<juce::RangedAudioParameter> makeHostParameter (Param p);

/** The 25 host parameters, in table order. */
juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout();

} // namespace tesk
