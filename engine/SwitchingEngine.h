#pragma once

#include "engine/Engine.h"
#include "engine/Params.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tesk
{

/** The reverb as its owner drives it: two prepared Engines for every quality and precision. A
    change the network cannot glide through (room type, quality, precision, a big step of a
    parameter whose glide still steps in the network, or many steps at once, as a preset load or
    an A/B switch brings) moves the input over to an idle engine set to the new values, from silence,
    in a short fade, while the engine that played before rings out on what it had (its input
    faded out), for a while and then faded away. No step enters either network, so nothing
    clicks, and the tail goes on. Any other move, in every call or in steps, as automation or a
    dragged control brings it, glides as the engine glides it (see ParameterGlide). Every change
    is taken at the start of a process() call or where a fade ends, and the fades count frames,
    so the output depends on the input and the calls alone, whatever the speed of the host.
    Nothing here allocates or locks after prepare().

    An engine that has rung out is cleared in slices over the calls that follow, a bounded share
    of each, and is free again once clear. One that has played holds the pages it wrote; it is
    traded, while idle and clear, for a fresh one a housekeeping thread makes, which frees the
    old one. Both are silent and take the same values, so what is heard never depends on when
    that thread runs. */
class SwitchingEngine
{
public:
    /** The input's move from one engine to the other, seconds. */
    static constexpr double fadeSeconds = 0.02;

    /** How long the engine that played before may ring out, seconds, before it is faded away. */
    static constexpr double ringSeconds = 0.5;

    /** The fade that ends a ringing engine, seconds; one that makes way for the next switch ends in fadeSeconds. */
    static constexpr double endSeconds = 0.2;

    /** Bytes of an engine's lines cleared per frame processed, after its ring-out. */
    static constexpr std::size_t clearBytesPerFrame = 4096;

    /** How often the housekeeping thread looks for engines to free, seconds. */
    static constexpr double housekeepingSeconds = 0.25;

    /** Steps of at least this many parameters that were still before, in one call, are switched rather than glided. */
    static constexpr int manyChanges = 3;

    /** A step of at least this share of a parameter's range (of an octave, for a frequency) in one
        call, after a call in which it stayed, is switched rather than glided where the glide
        still steps in the network (see stepsInTheNetwork). */
    static constexpr double bigStep = 0.05;

    /** Steps below this share (or octave) never count toward manyChanges. */
    static constexpr double tinyStep = 1e-5;

    /** Who calls releaseMemory(): a thread of the engine's own, started by prepare(), or the owner. */
    enum class Housekeeping
    {
        background,
        byCaller
    };

    explicit SwitchingEngine (Housekeeping housekeeping = Housekeeping::background);
    ~SwitchingEngine();
    SwitchingEngine (const SwitchingEngine&) = delete;
    SwitchingEngine& operator= (const SwitchingEngine&) = delete;

    /** Stores plain value x of p (dry level and switch ignored); it plays from the next process(). */
    void setParameter (Param p, double x);

    /** The value stored for p, as engineValue() gives it. */
    double parameter (Param p) const { return wanted[p]; }

    /** How long the output may ring on after the input stops, seconds; safe from any thread. */
    double tailLengthSeconds() const { return tail.load (std::memory_order_relaxed); }

    /** Prepares two engines for every quality and precision at the host rate and block size. Allocates. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Clears all audio history and ends any switch in flight, the stored values taken at once. */
    void reset();

    /** Processes numSamples frames of two channels (wet only); in and out may be the same buffers. */
    void process (const float* const* in, float* const* out, int numSamples);

    /** Off the audio thread, never while prepare() runs: frees the engines process() handed back and
        makes the fresh ones it asked for. Safe beside process(); allocates. */
    void releaseMemory();

    /** The engine that takes the input now. */
    const Engine& active() const { return *current->engine; }

    /** True while an engine that played before still rings out. */
    bool switching() const { return phase != Phase::playing; }

    /** True while an engine that has rung out is still being cleared. */
    bool clearing() const;

    /** True when moving p from one stored value to another is switched rather than glided. */
    static bool jumps (Param p, double from, double to);

    /** True for the values whose glide still moves the network in steps it can be heard taking
        (delays by whole samples, element counts, gains once per mapping): a big step of one of
        them is switched. */
    static bool stepsInTheNetwork (Param p);

private:
    /** Where a switch stands: one engine plays; the input moves over to the new one; the one of
        before rings out on what it had; its output fades away. */
    enum class Phase
    {
        playing,
        moving,
        ringing,
        ending
    };

    /** What one engine does. */
    enum class Use
    {
        idle, // clear, free to take the input
        playing, // takes the input
        ringing, // rings out beside the one that plays
        clearing // has rung out: its lines are cleared a slice per call
    };

    struct Member
    {
        std::unique_ptr<Engine> engine;
        Use use = Use::idle;
        bool touched = false; // has run since it was made: may hold pages
    };

    /** The two engines of one quality and precision: one plays while the other rings out or waits. */
    struct EnginePair
    {
        std::array<Member, 2> members;
    };

    static constexpr int numSettings = 6; // three qualities, two precisions

    std::array<EnginePair, numSettings> pairs;
    Member* current = nullptr;
    Member* ringing = nullptr; // the engine that played before, while it rings out
    Phase phase = Phase::playing;
    int phaseDone = 0; // frames of the phase processed
    int phaseLength = 1; // frames the phase lasts (moving and ending)
    int rung = 0; // frames the ringing engine has run since the move began

    double wanted[numParams];
    double seen[numParams]; // wanted as the last call found it
    bool movedLastCall[numParams] = {};
    bool anyMovedLastCall = false;
    bool setSinceLastCall = false; // a value was set since the last call noted them
    bool stepped[numParams] = {}; // changed after a call in which it stayed, not yet given to an engine
    bool changed = false; // wanted differs from what the playing engine was last given
    bool heard = false; // audible input has reached the playing engine since it was reset
    bool prepared = false;
    double hostRate = 48000;
    int hostBlock = 512;
    int fadeFrames = 1, ringFrames = 1, endFrames = 1;
    std::vector<float> inCopy[2], ringBuffer[2];
    std::atomic<double> tail { 0 };

    // The trade of an idle engine that has played for a fresh one: process() names the member in
    // spareWanted, releaseMemory() makes the spare, process() puts it in and hands back the old one.
    std::atomic<int> spareWanted { -1 };
    std::atomic<Engine*> spare { nullptr };
    std::atomic<Engine*> retired { nullptr };
    std::mutex housekeepingLock; // one releaseMemory() at a time
    const Housekeeping housekeeping;
    std::thread housekeeper;
    std::mutex housekeeperLock;
    std::condition_variable housekeeperWake;
    bool housekeeperStops = false;

    /** The quality and precision the stored values ask for, as an index into pairs. */
    int wantedSetting() const;
    /** The quality and precision of a pair's engines. */
    static int settingQuality (int setting) { return setting % 3; }
    static double settingBits (int setting) { return setting < 3 ? 32.0 : 64.0; }
    /** The index of m's pair, and of m as one of all the engines. */
    int settingOf (const Member& m) const;
    int indexOf (const Member& m) const;
    Member& memberAt (int index);
    /** An idle engine of the pair for setting, or null while both are busy. */
    Member* idleMember (int setting);
    /** Makes m the one that takes the input. */
    void makeCurrent (Member& m);
    void publishTail();

    /** Notes which parameters stepped since the last call and which keep moving. */
    void noteCall();
    /** Looks at the stored values: glides them on, or starts (or prepares the way for) a switch. */
    void takeChanges();
    /** True when the stored values differ from the playing engine's in a way it cannot glide. */
    bool needsSwitch() const;
    /** Hands every stored value but quality and precision to the engine. */
    void giveValues (Engine& target);
    /** Takes the stored values at once where nothing but silence has reached the playing engine:
        it has no tail to ring out. */
    void restartSilently();
    /** Moves the input over to an idle engine set to the stored values, the one before ringing out. */
    void beginSwitch();
    /** Begins the fade that ends the ringing engine, over length frames. */
    void beginEnding (int length);
    /** The ringing engine is gone: it is cleared over the calls that follow. */
    void endSwitch();
    /** Of n frames, how many the switch may run up to its next event. */
    int switchStep (int n) const;
    /** Runs m frames (see switchStep) while an engine rings out. */
    void processSwitch (const float* const* in, float* const* out, int m);
    /** Moves the switch on to its next phase where the frames of this one are done. */
    void advancePhase();
    /** Clears a slice of every engine that has rung out, for a call of numSamples frames. */
    void clearRungOut (int numSamples);
    /** Puts in a spare engine made by releaseMemory(), or asks for one. */
    void tradeForSpare();
    /** Starts and stops the housekeeping thread. */
    void startHousekeeper();
    void stopHousekeeper();
    /** Frees the spare and the retired engine, for a fresh prepare() or the end. */
    void dropTrade();
    /** Raised-cosine gain rising from 0 to 1 over `length` frames, at frame k. */
    static float riseAt (int k, int length);
};

} // namespace tesk
