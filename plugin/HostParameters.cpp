/*
 * Keeps, beside each JUCE parameter, the exact double it was last set from, and serves that double
 * while the parameter's normalised float still equals the one recorded with it. Message-thread
 * edits run beginGesture, dragTo and endGesture, and store tells the host as it writes.
 * Audio-thread moves use the same store silently and leave a flag in unheard, which notifyMoved
 * later turns into listener calls. Both routes, and changes reported to the listener, reach
 * follow, which refreshes the value the audio thread plays.
 */
#include "plugin/HostParameters.h"

#include "plugin/HostValue.h"
#include "plugin/ShortestDecimal.h"

#include <cmath>
#include <limits>

namespace tesk
{

namespace
{
// NaN equals nothing, itself included, so plain cannot match a slot marked with it.
constexpr float noneKept = std::numeric_limits<float>::quiet_NaN();
} // namespace

HostParameters::HostParameters (juce::AudioProcessorValueTreeState& state, std::atomic<bool>& moved)
    : parametersMoved (moved)
{
    for (int i = 0; i < numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        auto* parameter = state.getParameter (paramInfo (p).id);
        jassert (parameter != nullptr); // the layout makes all of them
        params[index (p)] = parameter;
        exactAt[index (p)] = noneKept;
        // Filled before listening starts, so hostValue is right even if no change ever arrives.
        host[index (p)] = parameter->convertFrom0to1 (parameter->getValue());
        parameter->addListener (this);
    }
}

HostParameters::~HostParameters()
{
    // An update posted by notifyMovedSoon must not run once the members it reads are gone.
    cancelPendingUpdate();
    for (auto* parameter : params)
        parameter->removeListener (this);
}

double HostParameters::plain (Param p) const
{
    const auto i = index (p);
    const float at = exactAt[i].load();
    const double kept = exact[i].load();
    const float now = params[i]->getValue();
    // exactAt is NaN while a writer is between setting exact and the parameter, so a torn pair never matches.
    if (now == at && exactAt[i].load() == at)
        return kept;
    return plainOfNormalised (p, now);
}

double HostParameters::plainOfNormalised (Param p, float n) const
{
    const auto& target = parameter (p);
    const double held = target.convertFrom0to1 (n);
    if (paramInfo (p).kind != Kind::continuous)
        return plainFromHost (p, held);
    const auto& info = paramInfo (p);
    // The range test matters because the curves clamp: at n = 1 a value above the maximum would
    // convert back to 1 as well.
    return shortestDecimal (held, [&] (double v) {
        return v >= info.min && v <= info.max && target.convertTo0to1 (static_cast<float> (v)) == n;
    });
}

double HostParameters::settable (Param p, double v) const
{
    const auto clamped = std::isfinite (v) ? juce::jlimit (paramInfo (p).min, paramInfo (p).max, v) : paramInfo (p).min;
    switch (paramInfo (p).kind)
    {
        case Kind::choice: return std::round (clamped);
        // Going to the host's 0 or 1 and back lands any value between the two ends on one of them.
        case Kind::toggle: return plainFromHost (p, hostFromPlain (p, clamped));
        case Kind::continuous:
        default: return clamped;
    }
}

float HostParameters::normalisedOf (Param p, double v) const
{
    return parameter (p).convertTo0to1 (static_cast<float> (hostFromPlain (p, v)));
}

// Must equal bit for bit what getValue returns after the set, because plain compares the two
// floats for equality.
float HostParameters::heldAfterSetting (Param p, float n) const
{
    // What the framework's parameters keep of normalised n: a switch keeps n, the others a plain float.
    const auto& target = parameter (p);
    return paramInfo (p).kind == Kind::toggle ? n : target.convertTo0to1 (target.convertFrom0to1 (n));
}

void HostParameters::store (Param p, double v, bool notify)
{
    const auto i = index (p);
    auto& target = *params[i];
    const float n = normalisedOf (p, v);
    exactAt[i] = noneKept;
    exact[i] = v;
    exactAt[i] = heldAfterSetting (p, n); // before the set, so that listeners it calls read v already
    if (notify)
        target.setValueNotifyingHost (n);
    else
        target.setValue (n);
    // setValue calls no listeners, so a silent store has to refresh the played value itself.
    follow (p);
}

void HostParameters::setPlain (Param p, double v)
{
    beginGesture (p);
    dragTo (p, v);
    endGesture (p);
}

void HostParameters::beginGesture (Param p) { parameter (p).beginChangeGesture(); }

void HostParameters::dragTo (Param p, double v) { store (p, settable (p, v), true); }

void HostParameters::endGesture (Param p) { parameter (p).endChangeGesture(); }

void HostParameters::moveFromAudioThread (Param p, double v)
{
    const double target = settable (p, v);
    if (plain (p) == target)
        return;
    store (p, target, false);
    // Raised after the store, so a notifyMoved that sees the flag also reads the new value.
    unheard[index (p)] = true;
}

void HostParameters::notifyMoved()
{
    for (int i = 0; i < numParams; ++i)
        if (unheard[static_cast<size_t> (i)].exchange (false))
        {
            auto& target = parameter (static_cast<Param> (i));
            target.sendValueChangedMessageToListeners (target.getValue());
        }
}

void HostParameters::announceAll()
{
    for (auto& flag : unheard)
        flag = true;
}

void HostParameters::keepExact (Param p, double v)
{
    const auto i = index (p);
    exactAt[i] = noneKept;
    exact[i] = settable (p, v);
    // Ties v to whatever the parameter holds now, so calling this before the parameter is set
    // would pair v with the old position.
    exactAt[i] = params[i]->getValue();
}

void HostParameters::follow (Param p)
{
    auto& target = parameter (p);
    host[index (p)] = target.convertFrom0to1 (target.getValue());
    // Written after host with release order, so a thread that acquires the flag sees the new
    // value.
    parametersMoved.store (true, std::memory_order_release);
}

int HostParameters::paramOfIndex (int parameterIndex) const
{
    for (int i = 0; i < numParams; ++i)
        if (params[static_cast<size_t> (i)]->getParameterIndex() == parameterIndex)
            return i;
    return -1;
}

void HostParameters::parameterValueChanged (int parameterIndex, float)
{
    if (const int i = paramOfIndex (parameterIndex); i >= 0)
        follow (static_cast<Param> (i));
}

} // namespace tesk
