/*
 * Runs one folder scan on its own thread from construction until the destructor cancels and joins
 * it.
 */
#include "plugin/PresetScanWorker.h"

namespace tesk
{

PresetScanWorker::PresetScanWorker (const juce::File& folder, const PresetScanLimits& limits, int startGeneration)
    : generation (startGeneration), worker ([this, folder, limits] {
          result = scanPresetFolder (folder, limits, cancelled);
          // Stored after result, with release, so an owner seeing finished() true also sees the
          // whole result.
          done.store (true, std::memory_order_release);
      })
{
}

PresetScanWorker::~PresetScanWorker()
{
    cancelled.store (true, std::memory_order_relaxed);
    worker.join();
}

} // namespace tesk
