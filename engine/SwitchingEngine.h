#pragma once

#include "engine/Engine.h"
#include "engine/Params.h"

#include <array>
#include <atomic>
#include <memory>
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
    so the output depends on the input and the calls alone, whatever the speed of the host. Nothing here allocates or locks after prepare(). */
class SwitchingEngine
{
public:
    /** The input's move from one engine to the other, seconds. */
    static constexpr double fadeSeconds = 0.02;

    /** How long the engine that played before may ring out, seconds, before it is faded away. */
    static constexpr double ringSeconds = 0.5;

    /** The fade that ends a ringing engine, seconds; one that makes way for the next switch ends in fadeSeconds. */
    static constexpr double endSeconds = 0.2;

    /** Steps of at least this many parameters that were still before, in one call, are switched rather than glided. */
    static constexpr int manyChanges = 3;

    /** A step of at least this share of a parameter's range (of an octave, for a frequency) in one
        call, after a call in which it stayed, is switched rather than glided where the glide
        still steps in the network (see stepsInTheNetwork). */
    static constexpr double bigStep = 0.05;

    /** Steps below this share (or octave) never count toward manyChanges. */
    static constexpr double tinyStep = 1e-5;

    SwitchingEngine();

    /** Stores plain value x of p (dry level and switch ignored); it plays from the next process(). */
    void setParameter (Param p, double x);

    /** The value stored for p, as engineValue() gives it. */
    double parameter (Param p) const { return wanted[p]; }

    /** How long the output may ring on after the input stops, seconds; safe from any thread. */
    double tailLengthSeconds() const;

    /** Prepares two engines for every quality and precision at the host rate and block size. Allocates. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Clears all audio history and ends any switch in flight, the stored values taken at once. */
    void reset();

    /** Processes numSamples frames of two channels (wet only); in and out may be the same buffers. */
    void process (const float* const* in, float* const* out, int numSamples);

    /** The engine that takes the input now. */
    const Engine& active() const { return *engines[static_cast<size_t> (current)]; }

    /** True while an engine that played before still rings out. */
    bool switching() const { return ringing >= 0; }

    /** True when moving p from one stored value to another is switched rather than glided. */
    static bool jumps (Param p, double from, double to);

    /** True for the values whose glide still moves the network in steps it can be heard taking
        (delays by whole samples, element counts, gains once per mapping): a big step of one of
        them is switched. */
    static bool stepsInTheNetwork (Param p);

private:
    static constexpr int numSettings = 6; // three qualities, two precisions
    static constexpr int numEngines = 2 * numSettings;

    std::array<std::unique_ptr<Engine>, numEngines> engines;
    double wanted[numParams];
    double seen[numParams]; // wanted as the last call found it
    bool movedLastCall[numParams] = {};
    bool stepped[numParams] = {}; // changed after a call in which it stayed, not yet given to an engine
    bool changed = false; // wanted differs from what the playing engine was last given
    bool heard = false; // audible input has reached the playing engine since it was reset
    bool prepared = false;
    int current = 0;
    int ringing = -1; // the engine that played before, while it rings out
    std::atomic<int> published { 0 }; // current, for tailLengthSeconds() on other threads
    int fadeFrames = 1, ringFrames = 1, endFrames = 1;
    int moved = 0; // frames of the input's move processed
    int rung = 0; // frames the ringing engine has run since the move began
    int ended = -1; // frames of the ringing engine's end fade processed, -1 before it starts
    int endLength = 1; // frames of that fade
    std::vector<float> inCopy[2], ringBuffer[2];

    /** The first of the two engines made for the stored quality and precision. */
    int firstEngineForWanted() const;
    /** Makes engine index the one that takes the input, for every thread to see. */
    void makeCurrent (int index);
    Engine& engine (int index) { return *engines[static_cast<size_t> (index)]; }

    /** Notes which parameters stepped since the last call and which keep moving. */
    void noteCall();
    /** Looks at the stored values: glides them on, or starts (or prepares the way for) a switch. */
    void takeChanges();
    /** True when the stored values differ from the playing engine's in a way it cannot glide. */
    bool needsSwitch() const;
    /** Hands every stored value but quality and precision to the engine. */
    void giveValues (Engine& target);
    /** Sets an idle engine of the stored quality and precision to the stored values, from silence, and returns it. */
    int readyIdleEngine();
    /** Makes that engine take the input, the one before ringing out. */
    void beginSwitch();
    /** Runs up to n frames while an engine rings out; returns the frames taken (up to the next event). */
    int processRinging (const float* const* in, float* const* out, int n);
    /** Raised-cosine gain rising from 0 to 1 over `length` frames, at frame k. */
    static float riseAt (int k, int length);
};

} // namespace tesk
