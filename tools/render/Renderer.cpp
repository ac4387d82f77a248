#include "tools/render/Renderer.h"

#include <cmath>
#include <vector>

namespace render
{

namespace
{
/** Index of the last frame of block [0, n) with a sample above the silence level, or -1. */
int lastAudibleFrame (const juce::AudioBuffer<float>& block, int n)
{
    const float* l = block.getReadPointer (0);
    const float* r = block.getReadPointer (1);
    for (int i = n - 1; i >= 0; --i)
        if (std::abs (l[i]) > tailSilence || std::abs (r[i]) > tailSilence)
            return i;
    return -1;
}

/** Holds back tail frames that are below the silence level until a louder
    frame follows; what is still held at the end is the trimmed silence. */
class QuietStretch
{
public:
    void add (const juce::AudioBuffer<float>& block, int start, int n)
    {
        for (int c = 0; c < 2; ++c)
            held[c].insert (held[c].end(), block.getReadPointer (c, start), block.getReadPointer (c, start) + n);
    }

    template <typename Emit>
    bool flushTo (const Emit& emit)
    {
        const auto n = static_cast<int> (held[0].size());
        if (n == 0)
            return true;
        float* channels[2] = { held[0].data(), held[1].data() };
        const juce::AudioBuffer<float> view (channels, 2, n);
        const bool ok = emit (view, 0, n);
        held[0].clear();
        held[1].clear();
        return ok;
    }

private:
    std::vector<float> held[2];
};
} // namespace

void prepareForRender (TeskReverbProcessor& processor, double rate, int blockSize, int inputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.handleUpdateNowIfNeeded();
    processor.prepareToPlay (rate, blockSize);
}

juce::int64 tailFrames (const TeskReverbProcessor& processor, double rate)
{
    return static_cast<juce::int64> (std::ceil (processor.getTailLengthSeconds() * rate));
}

RenderResult renderThrough (TeskReverbProcessor& processor, const RenderPlan& plan, const RenderSource& source,
                            const RenderSink& sink, const RenderProgress& progress)
{
    RenderResult result;
    juce::AudioBuffer<float> block (2, plan.blockSize);
    juce::MidiBuffer midi;
    QuietStretch quiet;

    const juce::int64 total = plan.inputFrames + plan.tailFrames;
    const auto emitFrom = [&] (const juce::AudioBuffer<float>& buffer, int start, int n)
    {
        if (n <= 0)
            return true;
        result.peak = std::max ({ result.peak, buffer.getMagnitude (0, start, n), buffer.getMagnitude (1, start, n) });
        result.frames += n;
        return sink (buffer, start, n);
    };
    const auto emit = [&] (int start, int n) { return emitFrom (block, start, n); };

    for (juce::int64 position = 0; position < total && result.ok; position += plan.blockSize)
    {
        const int n = static_cast<int> (std::min<juce::int64> (plan.blockSize, total - position));
        block.setSize (2, n, false, false, true);
        block.clear();

        const int inputPart = static_cast<int> (juce::jlimit<juce::int64> (0, n, plan.inputFrames - position));
        if (inputPart > 0)
            source (block, position, inputPart);

        processor.processBlock (block, midi);

        if (! plan.trimTail)
            result.ok = emit (0, n);
        else
        {
            result.ok = emit (0, inputPart);
            const int last = lastAudibleFrame (block, n);
            if (last >= inputPart)
            {
                result.ok = result.ok && quiet.flushTo (emitFrom);
                result.ok = result.ok && emit (inputPart, last + 1 - inputPart);
                quiet.add (block, last + 1, n - last - 1);
            }
            else
                quiet.add (block, inputPart, n - inputPart);
        }

        if (progress)
            progress (static_cast<double> (position + n) / static_cast<double> (total));
    }
    return result;
}

juce::AudioBuffer<float> renderImpulse (TeskReverbProcessor& processor, juce::int64 numFrames, int blockSize)
{
    juce::AudioBuffer<float> ir (2, static_cast<int> (numFrames));
    ir.clear();
    RenderPlan plan;
    plan.inputFrames = numFrames;
    plan.tailFrames = 0;
    plan.trimTail = false;
    plan.blockSize = blockSize;

    juce::int64 written = 0;
    renderThrough (
        processor, plan,
        [] (juce::AudioBuffer<float>& block, juce::int64 position, int)
        {
            if (position == 0)
            {
                block.setSample (0, 0, 1.0f);
                block.setSample (1, 0, 1.0f);
            }
        },
        [&] (const juce::AudioBuffer<float>& block, int start, int n)
        {
            for (int c = 0; c < 2; ++c)
                ir.copyFrom (c, static_cast<int> (written), block, c, start, n);
            written += n;
            return true;
        });
    return ir;
}

} // namespace render
