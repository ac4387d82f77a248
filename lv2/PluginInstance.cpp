#include "lv2/PluginInstance.h"

#include "editor/PluginEntry.h"
#include "lv2/Features.h"
#include "lv2/Uris.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <limits>

using tesk::Param;

namespace lv2port
{
PluginInstance::PluginInstance (double sampleRate, const LV2_Feature* const* features) : rate (sampleRate)
{
    map = static_cast<LV2_URID_Map*> (featureData (features, LV2_URID__map));
    if (map != nullptr)
        readBlockLengths (features);

    // The processor's timers and asynchronous updates run on the message
    // thread; it waits at a safe point while they are set up here.
    const juce::MessageManagerLock messageThreadWaits;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    reverb = std::make_unique<TeskReverbProcessor> (&makeTeskEditor);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    takenOver.fill (std::numeric_limits<float>::quiet_NaN());
    startTimer (10);
}

PluginInstance::~PluginInstance()
{
    // The host's thread is not the message thread: a timer callback or an
    // asynchronous update may have begun there just as stopTimer returns.
    // The message thread waits at a safe point while the processor goes.
    const juce::MessageManagerLock messageThreadWaits;
    stopTimer();
    reverb.reset();
}

void PluginInstance::readBlockLengths (const LV2_Feature* const* features)
{
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    if (options == nullptr)
        return;

    const auto intType = urid (LV2_ATOM__Int);
    const auto maxKey = urid (LV2_BUF_SIZE__maxBlockLength);
    const auto nominalKey = urid (LV2_BUF_SIZE__nominalBlockLength);
    int maxLength = 0, nominalLength = 0;
    for (auto* o = options; o->key != 0; ++o)
        if (o->type == intType && o->size == sizeof (int32_t) && o->value != nullptr)
        {
            const auto v = *static_cast<const int32_t*> (o->value);
            if (o->key == maxKey)
                maxLength = v;
            else if (o->key == nominalKey)
                nominalLength = v;
        }

    // Larger blocks than announced still work: the processor splits them.
    if (maxLength > 0)
        maxBlock = maxLength;
    else if (nominalLength > 0)
        maxBlock = nominalLength;
}

void PluginInstance::connect (uint32_t index, void* data)
{
    if (index == audioInLeft || index == audioInRight)
        audioIn[index - audioInLeft] = static_cast<const float*> (data);
    else if (index == audioOutLeft || index == audioOutRight)
        audioOut[index - audioOutLeft] = static_cast<float*> (data);
    else if (index == latency)
        latencyOut = static_cast<float*> (data);
    else if (const auto p = paramAtPort (index))
        controls[static_cast<size_t> (*p)] = static_cast<const float*> (data);
}

bool PluginInstance::reserveMemory()
{
    reverb->setRateAndBufferSizeDetails (rate, maxBlock);
    reverb->prepareToPlay (rate, maxBlock);
    return reverb->memoryFailure().isEmpty();
}

void PluginInstance::activate()
{
    // The engine starts at the host's values rather than gliding to them from the start-up preset.
    applyControlPorts();
    reverb->setRateAndBufferSizeDetails (rate, maxBlock);
    reverb->prepareToPlay (rate, maxBlock);
}

void PluginInstance::deactivate() { reverb->releaseResources(); }

void PluginInstance::applyControlPorts()
{
    if (retakeAll.load (std::memory_order_relaxed) && retakeAll.exchange (false))
        takenOver.fill (std::numeric_limits<float>::quiet_NaN());

    // Most runs move nothing: the port values gathered (an unconnected port as it was) and
    // compared at once.
    std::array<float, tesk::numParams> now;
    for (size_t i = 0; i < controls.size(); ++i)
        now[i] = controls[i] != nullptr ? *controls[i] : takenOver[i];
    if (now == takenOver)
        return;

    // Only a port value that changed is handed on: a parameter the editor
    // moved keeps its value until the host's port follows. The change plays in
    // this very block; its listeners hear of it on the message thread.
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const float v = now[i];
        if (controls[i] == nullptr || v == takenOver[i])
            continue;
        takenOver[i] = v;
        const auto p = static_cast<Param> (i);
        reverb->hostParameters.moveFromAudioThread (p, plainOfPort (p, v));
    }
}

void PluginInstance::notifyPortChanges()
{
    const juce::ScopedLock lock (notifying);
    reverb->hostParameters.notifyMoved();
}

void PluginInstance::run (uint32_t n)
{
    applyControlPorts();
    if (latencyOut != nullptr)
        *latencyOut = static_cast<float> (reverb->getLatencySamples());
    if (audioOut[0] == nullptr || audioOut[1] == nullptr || n == 0)
        return;

    // The processor reads every input before it writes an output: the host may connect the
    // four buffers in any arrangement, in place or not, without a copy here.
    const float* const in[2] = { audioIn[0], audioIn[1] };
    float* const out[2] = { audioOut[0], audioOut[1] };
    const juce::ScopedLock lock (reverb->getCallbackLock());
    if (reverb->isSuspended())
        for (auto* channel : out)
            std::fill_n (channel, n, 0.0f);
    else
        reverb->process (in, out, static_cast<int> (n));
}

LV2_State_Status PluginInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    notifyPortChanges();
    juce::MemoryBlock blob;
    reverb->getStateInformation (blob);
    const auto name = reverb->presets.currentName().toStdString();
    const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;

    auto status = store (handle, urid (stateBlobUri), blob.getData(), blob.getSize(), urid (LV2_ATOM__Chunk), flags);
    if (status == LV2_STATE_SUCCESS)
        status = store (handle, urid (presetNameUri), name.c_str(), name.size() + 1, urid (LV2_ATOM__String), flags);
    return status;
}

LV2_State_Status PluginInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;

    // The blob brings back everything at once; a preset carries its name only.
    if (const auto* blob = retrieve (handle, urid (stateBlobUri), &size, &type, &flags);
        blob != nullptr && type == urid (LV2_ATOM__Chunk)
        && size <= static_cast<size_t> (std::numeric_limits<int>::max()))
        reverb->setStateInformation (blob, static_cast<int> (size));

    if (const auto* name = static_cast<const char*> (retrieve (handle, urid (presetNameUri), &size, &type, &flags));
        name != nullptr && type == urid (LV2_ATOM__String) && size > 0)
        reverb->presets.showName (juce::String::fromUTF8 (name, static_cast<int> (strnlen (name, size))));

    // What plays is what the host shows: its port values apply again at the next run.
    retakeAll = true;
    return LV2_STATE_SUCCESS;
}

} // namespace lv2port
