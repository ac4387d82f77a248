/*
 * Runs audio through a processor block by block and hands the output to a sink. prepareForRender
 * has to come first, as it sets the rate and block size the render runs at. renderThrough pulls
 * input from the source, follows it with silence and, when trimming, parks quiet tail frames in a
 * QuietStretch until a louder frame proves the tail goes on. renderImpulse uses the same loop with
 * a one-sample input and no trimming.
 */
#include "tools/render/Renderer.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace render
{

namespace
{
/** Index of the last frame of block [0, n) with a sample above the silence level, or -1. */
int lastAudibleFrame (const juce::AudioBuffer<float>& block, int n)
{
    // Scans backwards, so the first hit is the answer. One loud channel is enough, and a sample
    // exactly at the level counts as silence.
    const float* l = block.getReadPointer (0);
    const float* r = block.getReadPointer (1);
    for (int i = n - 1; i >= 0; --i)
        if (std::abs (l[i]) > tailSilence || std::abs (r[i]) > tailSilence)
            return i;
    return -1;
}

/** Holds back tail frames that are below the silence level until a louder
    frame follows; what is still held at the end is the trimmed silence. The
    first stretch of it stays in memory, the rest waits in an unnamed
    temporary file, so a long quiet tail costs disk, not memory. */
class QuietStretch
{
public:
    QuietStretch() = default;
    ~QuietStretch()
    {
        if (spill != nullptr)
            std::fclose (spill);
    }

    void add (const juce::AudioBuffer<float>& block, int start, int n)
    {
        // With 65000 frames held, a block of 1000 puts 536 in memory and spills 464. The lower
        // bound of 0 matters once the fallback in spillFrames has pushed memory past its limit.
        const int inMemory = std::min (n, std::max (0, memoryFrames - static_cast<int> (held[0].size())));
        for (int c = 0; c < 2; ++c)
            held[c].insert (held[c].end(), block.getReadPointer (c, start), block.getReadPointer (c, start) + inMemory);
        if (inMemory < n)
            spillFrames (block, start + inMemory, n - inMemory);
    }

    template <typename Emit> bool flushTo (const Emit& emit)
    {
        // Memory goes first because it holds the older frames; the spill file is used only once
        // memory is full.
        bool ok = emitHeld (emit);
        if (spilled > 0)
            ok = ok && emitSpilled (emit);
        return ok;
    }

private:
    static constexpr int memoryFrames = 1 << 16;
    static constexpr int chunkFrames = 4096;

    template <typename Emit> bool emitHeld (const Emit& emit)
    {
        const auto n = static_cast<int> (held[0].size());
        if (n == 0)
            return true;
        float* channels[2] = { held[0].data(), held[1].data() };
        // The view refers to the vectors' own data, so they may be cleared only after emit has
        // returned.
        const juce::AudioBuffer<float> view (channels, 2, n);
        const bool ok = emit (view, 0, n);
        held[0].clear();
        held[1].clear();
        return ok;
    }

    template <typename Emit> bool emitSpilled (const Emit& emit)
    {
        std::rewind (spill);
        juce::AudioBuffer<float> chunk (2, chunkFrames);
        std::vector<float> frames (2 * chunkFrames);
        bool ok = true;
        for (juce::int64 left = spilled; left > 0 && ok;)
        {
            const auto n = static_cast<int> (std::min<juce::int64> (chunkFrames, left));
            // A short read counts as failure, and renderThrough then stops with ok false.
            ok = std::fread (frames.data(), sizeof (float) * 2, static_cast<size_t> (n), spill)
                 == static_cast<size_t> (n);
            for (int i = 0; i < n && ok; ++i)
            {
                chunk.setSample (0, i, frames[static_cast<size_t> (2 * i)]);
                chunk.setSample (1, i, frames[static_cast<size_t> (2 * i + 1)]);
            }
            ok = ok && emit (chunk, 0, n);
            left -= n;
        }
        std::rewind (spill);
        spilled = 0;
        return ok;
    }

    // Stores frames as interleaved left and right floats, the layout emitSpilled reads back. The
    // file is created on first need.
    void spillFrames (const juce::AudioBuffer<float>& block, int start, int n)
    {
        if (spill == nullptr && (spill = std::tmpfile()) == nullptr)
        {
            // No temporary file: hold the rest in memory rather than lose it.
            for (int c = 0; c < 2; ++c)
                held[c].insert (held[c].end(), block.getReadPointer (c, start), block.getReadPointer (c, start) + n);
            return;
        }
        // Frames go after the spilled ones; the file is reused from its start after a flush.
        std::fseek (spill, static_cast<long> (spilled * 2 * static_cast<juce::int64> (sizeof (float))), SEEK_SET);
        for (int i = start; i < start + n; ++i)
        {
            const float frame[2] = { block.getSample (0, i), block.getSample (1, i) };
            std::fwrite (frame, sizeof (frame), 1, spill);
        }
        spilled += n;
    }

    std::vector<float> held[2];
    std::FILE* spill = nullptr;
    // Counts frames, not bytes. A flush sets it back to 0 but keeps the file open for the next
    // quiet stretch.
    juce::int64 spilled = 0;
};
} // namespace

// The layout and the non-realtime mode are set before prepareToPlay, so that they are in place
// when the processor prepares.
void prepareForRender (TeskReverbProcessor& processor, double rate, int blockSize, int inputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

juce::int64 tailFrames (const TeskReverbProcessor& processor, double rate)
{
    // Rounds up so a partial last frame is kept: 0.5 s at 11025 Hz is 5512.5, giving 5513 frames.
    return static_cast<juce::int64> (std::ceil (processor.getTailLengthSeconds() * rate));
}

RenderResult renderThrough (TeskReverbProcessor& processor, const RenderPlan& plan, const RenderSource& source,
                            const RenderSink& sink, const RenderProgress& progress)
{
    RenderResult result;
    juce::AudioBuffer<float> block (2, plan.blockSize);
    juce::MidiBuffer midi;
    QuietStretch quiet;

    // Local copies, because a source that ends early moves both the end of the input and the end
    // of the render.
    juce::int64 inputFrames = plan.inputFrames;
    juce::int64 total = inputFrames + plan.tailFrames;
    const auto emitFrom = [&] (const juce::AudioBuffer<float>& buffer, int start, int n) {
        if (n <= 0)
            return true;
        // Only frames bound for the sink count towards peak and frames, so trimmed silence adds to
        // neither.
        result.peak = std::max ({ result.peak, buffer.getMagnitude (0, start, n), buffer.getMagnitude (1, start, n) });
        result.frames += n;
        return sink (buffer, start, n);
    };
    const auto emit = [&] (int start, int n) { return emitFrom (block, start, n); };

    for (juce::int64 position = 0; position < total && result.ok; position += plan.blockSize)
    {
        const int n = static_cast<int> (std::min<juce::int64> (plan.blockSize, total - position));
        // The last block may be shorter; the final argument lets the buffer shrink without a new
        // allocation.
        block.setSize (2, n, false, false, true);
        block.clear();

        int inputPart = static_cast<int> (juce::jlimit<juce::int64> (0, n, inputFrames - position));
        if (inputPart > 0)
        {
            const int delivered = juce::jlimit (0, inputPart, source (block, position, inputPart));
            if (delivered < inputPart) // the input ended early: the tail starts here
            {
                // If 512 frames are asked for at position 1024 and 100 arrive, the input ends at
                // 1124 and the tail starts at index 100 of this block.
                inputFrames = position + delivered;
                total = inputFrames + plan.tailFrames;
                inputPart = delivered;
                block.clear (0, delivered, n - delivered);
                block.clear (1, delivered, n - delivered);
            }
        }

        processor.processBlock (block, midi);

        if (! plan.trimTail)
            result.ok = emit (0, n);
        else
        {
            // Input frames go out however quiet they are. Nothing is held at this point, since
            // holding starts only after the input ends.
            result.ok = emit (0, inputPart);
            // With n 512, inputPart 100 and last 300, the 201 frames from 100 to 300 go out and
            // the remaining 211 are held.
            const int last = lastAudibleFrame (block, n);
            if (last >= inputPart)
            {
                // The held frames are older than this block's tail, so they must reach the sink
                // first.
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
    // Frames still held in quiet are dropped here, which is the trim itself.
    result.inputFrames = inputFrames;
    return result;
}

RenderResult renderImpulse (TeskReverbProcessor& processor, juce::int64 numFrames, int blockSize,
                            const RenderSink& sink)
{
    RenderPlan plan;
    plan.inputFrames = numFrames;
    plan.tailFrames = 0;
    plan.trimTail = false;
    plan.blockSize = blockSize;

    // The source claims all n frames each time, so the input never ends early. It writes only
    // frame 0, as the block arrives cleared.
    return renderThrough (
        processor, plan,
        [] (juce::AudioBuffer<float>& block, juce::int64 position, int n) {
            if (position == 0)
            {
                block.setSample (0, 0, 1.0f);
                block.setSample (1, 0, 1.0f);
            }
            return n;
        },
        sink);
}

} // namespace render
