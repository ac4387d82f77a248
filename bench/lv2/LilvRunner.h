#pragma once

// Any LV2 plug-in through Debian's lilv, driven as a bare host drives it: every
// audio input fed, every control port at its default, atom ports given empty
// sequences, and run() called in blocks with nothing else in the loop.

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench
{

/** A lilv world that has loaded every bundle on LV2_PATH (or the system's). */
class LilvSession
{
public:
    /** Loads the bundles on LV2_PATH (or the system's); with a bundle folder, that bundle alone. */
    explicit LilvSession (const std::string& bundle = {});
    ~LilvSession();
    LilvSession (const LilvSession&) = delete;
    LilvSession& operator= (const LilvSession&) = delete;

    /** The plug-in with that URI, or null when no bundle has it. */
    const LilvPlugin* find (const std::string& uri) const;

    LilvWorld* world() const { return lilv; }
    LV2_URID_Map map { this, &LilvSession::mapUri };

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle, const char*);
    ::LilvWorld* lilv = nullptr;
    std::map<std::string, LV2_URID> ids;
};

/** Pink noise (white noise through Paul Kellet's economy filter), two independent channels,
    the same on every run. */
std::vector<float> pinkNoise (std::size_t frames, uint32_t seed);

/** One activated instance with stereo audio ports connected to buffers of maxBlock frames. */
class LilvRunner
{
public:
    /** Instantiates at rate, announcing maxBlock as the host's largest block; throws when it cannot. */
    LilvRunner (LilvSession&, const LilvPlugin*, double rate, int maxBlock);
    ~LilvRunner();
    LilvRunner (const LilvRunner&) = delete;
    LilvRunner& operator= (const LilvRunner&) = delete;

    /** Connects the inputs to the host's own buffers, as a host that plays from its memory does. */
    void feed (const float* left, const float* right);

    /** One run() of n frames. */
    void run (uint32_t n);

    std::vector<float> in[2], out[2];

private:
    void clearAtomPorts();
    // The worker a peer may require, run at once on the calling thread (nothing here schedules work).
    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle, uint32_t size, const void* data);
    LV2_Worker_Schedule schedule { this, &LilvRunner::scheduleWork };

    LilvSession& world;
    LilvInstance* instance = nullptr;
    int32_t blockLength;
    std::vector<float> controls;
    std::vector<std::vector<uint64_t>> atomBuffers; // 8-byte aligned, as atoms need
    std::vector<bool> atomIsInput;
    std::vector<uint32_t> inputPorts, atomPorts;
    LV2_URID sequenceType = 0, chunkType = 0;
};

/** Thread CPU seconds consumed since an arbitrary start (CLOCK_THREAD_CPUTIME_ID). */
double threadSeconds();

} // namespace bench
