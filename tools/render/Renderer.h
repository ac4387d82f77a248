#pragma once

#include "plugin/PluginProcessor.h"

#include <functional>

namespace render
{

/** Sets the bus layout (mono or stereo in, stereo out), lets the processor take
    over "quality" and "precision", and prepares it for rate and block size. */
void prepareForRender (TeskReverbProcessor& processor, double rate, int blockSize, int inputChannels);

/** What to run through a prepared processor: inputFrames of input, then
    tailFrames of silence; with trimTail the tail ends at its last sample above
    -90 dBFS. */
struct RenderPlan
{
    juce::int64 inputFrames = 0;
    juce::int64 tailFrames = 0;
    bool trimTail = true;
    int blockSize = 512;
};

/** Fills input frames [position, position + numSamples) into channels 0 and 1
    of block (already cleared) from index 0; returns how many the input still
    had (fewer than numSamples ends the input there and the tail follows). */
using RenderSource = std::function<int (juce::AudioBuffer<float>& block, juce::int64 position, int numSamples)>;

/** Takes numSamples finished output frames from block, starting at start; false stops the render. */
using RenderSink = std::function<bool (const juce::AudioBuffer<float>& block, int start, int numSamples)>;

/** Called after every block with the fraction done. */
using RenderProgress = std::function<void (double fraction)>;

struct RenderResult
{
    bool ok = true; ///< false when the sink refused a block
    juce::int64 frames = 0; ///< frames handed to the sink
    juce::int64 inputFrames = 0; ///< input frames the source delivered
    float peak = 0; ///< largest absolute output sample
};

/** Level below which the end of a tail counts as silence: -90 dBFS. */
constexpr float tailSilence = 3.1622777e-5f;

/** Runs plan through processor in blocks of plan.blockSize (the processor must be prepared with it). */
RenderResult renderThrough (TeskReverbProcessor& processor, const RenderPlan& plan, const RenderSource& source,
                            const RenderSink& sink, const RenderProgress& progress = {});

/** The processor's tail length in frames at rate (after prepareForRender). */
juce::int64 tailFrames (const TeskReverbProcessor& processor, double rate);

/** Renders the response of a prepared processor to a unit impulse on both
    input channels, numFrames long, untrimmed, block by block into sink. */
RenderResult renderImpulse (TeskReverbProcessor& processor, juce::int64 numFrames, int blockSize,
                            const RenderSink& sink);

} // namespace render
