/*
 * Drives a real reverb processor from the host's side. prepare() sets the buffer to its largest
 * size first, the fill functions then resize it within that storage, and peak() measures what
 * processing left in it. Parameter changes go through the host parameter and notify its listeners.
 */
#include "ProcessorRig.h"

#include <cmath>

namespace robustness
{

juce::RangedAudioParameter& hostParameter (TeskReverbProcessor& processor, tesk::Param p)
{
    auto* parameter = (&processor.hostParameters.parameter (p));
    jassert (parameter != nullptr);
    return *parameter;
}

void ProcessorRig::prepare (double sampleRate, int preparedBlock, int hostMaxBlock)
{
    buffer.setSize (2, hostMaxBlock);
    processor.setRateAndBufferSizeDetails (sampleRate, preparedBlock);
    processor.prepareToPlay (sampleRate, preparedBlock);
}

void ProcessorRig::set (tesk::Param p, double plain)
{
    auto& parameter = hostParameter (processor, p);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (plain)));
}

void ProcessorRig::setNormalised (tesk::Param p, float v) { hostParameter (processor, p).setValueNotifyingHost (v); }

void ProcessorRig::fillNoise (int n, float peakLevel)
{
    // The last argument keeps the existing storage when it is large enough, so n up to the
    // hostMaxBlock given to prepare() allocates nothing.
    buffer.setSize (2, n, false, false, true);
    std::uniform_real_distribution<float> noise (-peakLevel, peakLevel);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, noise (random));
}

void ProcessorRig::fillSilence (int n)
{
    buffer.setSize (2, n, false, false, true);
    buffer.clear();
}

float ProcessorRig::peak() const
{
    float m = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample (c, i);
            // std::max (m, NaN) would return m and hide the NaN; returning infinity makes an
            // upper-bound check fail instead.
            if (! std::isfinite (x))
                return std::numeric_limits<float>::infinity();
            m = std::max (m, std::abs (x));
        }
    return m;
}

} // namespace robustness
