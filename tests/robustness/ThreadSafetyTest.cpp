// The audio thread and the message thread at once, the way a host runs them:
// the audio thread takes the processor's callback lock around processBlock and
// plays silence while processing is suspended; the message thread loads
// presets, moves parameters, saves and restores the state, asks for the tail
// length and flips "quality" and "precision", which the audio thread then
// switches over to.
// Also a host thread restoring the state while the editor reads the preset name,
// and a host thread reading and choosing programs while the editor rebuilds the
// preset list from scans and saved presets.
// Run in the ThreadSanitizer build, any data race between them is reported.

#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace robustness
{
namespace
{
using tesk::Param;
using Clock = std::chrono::steady_clock;

constexpr int block = 128;

/** The host's audio thread: blocks of noise, host automation now and then. */
class AudioThread
{
public:
    explicit AudioThread (TeskReverbProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<long> blocks { 0 }, silentBlocks { 0 };
    std::atomic<bool> nonFinite { false };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        juce::Random random (99);
        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);

            if (blocks % 40 == 39)
                automate (random);

            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                if (processor.isSuspended())
                {
                    buffer.clear();
                    ++silentBlocks;
                }
                else
                {
                    processor.processBlock (buffer, midi);
                }
            }

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        nonFinite = true;
            ++blocks;
            std::this_thread::yield();
        }
    }

    /** Host automation arrives on the audio thread, "quality" and "precision" included. */
    void automate (juce::Random& random)
    {
        const auto p = static_cast<Param> (random.nextInt (tesk::numParams));
        auto& parameter = hostParameter (processor, p);
        parameter.setValue (random.nextFloat());
        parameter.sendValueChangedMessageToListeners (parameter.getValue());
    }

    TeskReverbProcessor& processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

TEST (ThreadSafety, MessageThreadWorkWhileTheAudioThreadProcesses)
{
    ProcessorRig rig;
    auto& processor = rig.processor;
    rig.prepare (48000.0, block, block);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    juce::Random random (7);
    long actions = 0;

    {
        AudioThread audio (processor);
        // At least three seconds and 200 processed blocks; re-allocations under a
        // sanitizer keep the audio thread suspended for long stretches.
        const auto start = Clock::now();
        const auto processed = [&audio] { return audio.blocks - audio.silentBlocks; };
        while ((Clock::now() < start + std::chrono::seconds (3) || processed() < 200)
               && Clock::now() < start + std::chrono::seconds (60))
        {
            switch (random.nextInt (7))
            {
                case 0:
                    if (! processor.presets.entries().empty())
                        processor.presets.load (random.nextInt (static_cast<int> (processor.presets.entries().size())));
                    break;
                case 1:
                    hostParameter (processor, static_cast<Param> (random.nextInt (tesk::numParams)))
                        .setValueNotifyingHost (random.nextFloat());
                    break;
                case 2:
                    hostParameter (processor, random.nextBool() ? Param::quality : Param::precision)
                        .setValueNotifyingHost (random.nextFloat());
                    break;
                case 3: processor.getStateInformation (saved); break;
                case 4: processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize())); break;
                case 5:
                    // Hosts ask for the tail from the message thread at any time.
                    EXPECT_GT (processor.getTailLengthSeconds(), 0.0);
                    break;
                default:
                    // What the editor's meters do.
                    for (auto* peaks : { &processor.inputPeaks(), &processor.outputPeaks() })
                        for (auto& peak : *peaks)
                            peak.exchange (0.0f);
                    break;
            }
            ++actions;
            // Whatever the processor posts to the message thread runs here.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        EXPECT_FALSE (audio.nonFinite.load());
        EXPECT_GE (processed(), 200) << "the audio thread hardly ever processed: " << audio.blocks << " blocks, "
                                     << audio.silentBlocks << " silent";
        RecordProperty ("blocks", static_cast<int> (audio.blocks.load()));
    }
    RecordProperty ("actions", static_cast<int> (actions));
}

TEST (ThreadSafety, StateRestoredOnAHostThreadWhileTheEditorReadsThePresetName)
{
    // Hosts restore the state on a thread of their own while the editor's timer
    // (here this thread) shows the preset name and the host asks for the program name.
    ProcessorRig rig;
    auto& processor = rig.processor;
    // Two factory presets' names: a restored name makes its preset the host's current program.
    const juce::String names[] = { processor.presets.entries()[1]->name, processor.presets.entries()[2]->name };
    juce::MemoryBlock blobs[2];
    for (int i = 0; i < 2; ++i)
    {
        processor.presets.setCurrent (i + 1, names[i]);
        processor.getStateInformation (blobs[i]);
    }
    const auto known = [&names] (const juce::String& name) { return name == names[0] || name == names[1]; };

    std::atomic<bool> restoring { true };
    std::thread host ([&] {
        for (int i = 0; i < 400; ++i)
        {
            const auto& blob = blobs[i % 2];
            processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        }
        restoring = false;
    });

    long reads = 0, unknown = 0;
    do
    {
        unknown += known (processor.presets.currentName()) ? 0 : 1;
        unknown += known (processor.getProgramName (processor.getCurrentProgram())) ? 0 : 1;
        ++reads;
    } while (restoring);
    host.join();

    EXPECT_EQ (unknown, 0) << "of " << reads << " reads";
    EXPECT_EQ (processor.presets.currentName(), names[1]);
    RecordProperty ("reads", static_cast<int> (reads));
}

TEST (ThreadSafety, ProgramsReadOnAHostThreadWhileThePresetListIsRebuilt)
{
    // A VST3 host asks for program names and sets the program on a thread of its own while the
    // message thread takes in the editor's background scans and saves user presets.
    ProcessorRig rig;
    auto& processor = rig.processor;
    auto& presets = processor.presets;
    const int programs = processor.getNumPrograms();
    ASSERT_GT (programs, 1);
    juce::StringArray factoryNames;
    for (int i = 0; i < programs; ++i)
        factoryNames.add (processor.getProgramName (i));

    std::atomic<bool> rebuilding { true };
    std::atomic<long> hostCalls { 0 }, wrongNames { 0 };
    std::thread host ([&] {
        juce::Random random (3);
        while (rebuilding)
        {
            const int count = processor.getNumPrograms();
            const int index = random.nextInt (count);
            wrongNames += processor.getProgramName (index) == factoryNames[index] ? 0 : 1;
            if (random.nextInt (4) == 0)
                processor.setCurrentProgram (index);
            ++hostCalls;
        }
    });

    for (int round = 0; round < 60; ++round)
    {
        if (round % 3 == 0)
        {
            EXPECT_TRUE (presets.saveUserPreset ("Saved " + juce::String ((round / 3) % 9)).wasOk());
        }
        presets.startBackgroundScan();
        while (! presets.takeBackgroundScan())
            std::this_thread::yield();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    rebuilding = false;
    host.join();

    EXPECT_EQ (wrongNames, 0) << "of " << hostCalls << " host calls";
    EXPECT_EQ (presets.entries().size(), static_cast<size_t> (programs) + 9);
    RecordProperty ("hostCalls", static_cast<int> (hostCalls.load()));
}

} // namespace
} // namespace robustness
