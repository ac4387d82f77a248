#pragma once

// One scan of the user preset folder on a worker thread of its own, so that
// the editor never waits on a slow or huge folder.

#include "plugin/PresetFolderScan.h"

#include <atomic>
#include <thread>

namespace tesk
{

class PresetScanWorker
{
public:
    /** Starts scanning folder within limits; generation tells the owner which list the scan was asked for. */
    PresetScanWorker (const juce::File& folder, const PresetScanLimits& limits, int generation);

    /** Cancels the scan and waits for the worker. */
    ~PresetScanWorker();

    /** True once the scan is done and its result may be taken. */
    bool finished() const { return done.load (std::memory_order_acquire); }

    /** The finished scan, moved out; only after finished(). */
    PresetScan take() { return std::move (result); }

    const int generation;

private:
    std::atomic<bool> cancelled { false };
    std::atomic<bool> done { false };
    PresetScan result; ///< the worker's until done is set, then the owner's
    std::thread worker; ///< last, so that it starts when everything it uses is there

    JUCE_DECLARE_NON_COPYABLE (PresetScanWorker)
};

} // namespace tesk
