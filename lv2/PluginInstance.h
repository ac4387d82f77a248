#pragma once

// One LV2 instance of the plug-in: the processor, its message thread, the
// host's ports and the state extension.

#include "lv2/MessageLoop.h"
#include "lv2/PortLayout.h"
#include "plugin/PluginProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>

namespace lv2port
{

class PluginInstance : private juce::Timer
{
public:
    /** Makes the processor for the host's rate; null-free features list as the host passes it. */
    PluginInstance (double sampleRate, const LV2_Feature* const* features);
    ~PluginInstance() override;

    /** Connects port index to the host's buffer. */
    void connect (uint32_t index, void* data);

    /** Prepares the processor for the host's rate and block length once, so that the instance has all
        its memory from the start; false (the reason logged) when it cannot have it. */
    bool reserveMemory();

    /** Prepares the processor for the host's rate and block length; silent if its memory cannot be had. */
    void activate();

    /** Lets the processor release what it holds while the host does not run it. */
    void deactivate();

    /** Takes the control ports over into the parameters, then processes n samples. */
    void run (uint32_t n);

    /** Stores the state blob and the preset name through the host (which needs the host's urid:map). */
    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);

    /** Restores what save stored; the host's control ports then apply again at the next run. */
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    /** The processor the editor shows. */
    TeskReverbProcessor& processor() { return *reverb; }

    /** The processor's parameter behind control port p. */
    juce::RangedAudioParameter& parameter (tesk::Param p) { return reverb->hostParameters.parameter (p); }

private:
    void applyControlPorts();
    void notifyPortChanges();
    void timerCallback() override { notifyPortChanges(); }
    void readBlockLengths (const LV2_Feature* const* features);
    LV2_URID urid (const char* uri) const { return map->map (map->handle, uri); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    MessageThreadUser messageThread;
    std::unique_ptr<TeskReverbProcessor> reverb;

    LV2_URID_Map* map = nullptr;
    double rate;
    int maxBlock = 4096;

    std::array<const float*, 2> audioIn {};
    std::array<float*, 2> audioOut {};
    std::array<const float*, tesk::numParams> controls {};
    /** The port values last handed to the parameters; NaN: hand over at the next run. */
    std::array<float, tesk::numParams> takenOver {};
    std::atomic<bool> retakeAll { true };
    juce::CriticalSection notifying;
    float* latencyOut = nullptr;
};

} // namespace lv2port
