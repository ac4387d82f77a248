#include "engine/SwitchingEngine.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <chrono>
#include <system_error>

namespace tesk
{

namespace
{
constexpr double pi = 3.14159265358979323846;

int framesOf (double seconds, double rate) { return std::max (1, static_cast<int> (std::lround (seconds * rate))); }

} // namespace

SwitchingEngine::SwitchingEngine (Housekeeping mode) : housekeeping (mode)
{
    for (int i = 0; i < numParams; ++i)
        wanted[i] = seen[i] = paramInfo (static_cast<Param> (i)).def;
    for (int setting = 0; setting < numSettings; ++setting)
        for (auto& m : pairs[static_cast<size_t> (setting)].members)
        {
            m.engine = std::make_unique<Engine>();
            m.engine->setParameter (Param::quality, settingQuality (setting));
            m.engine->setParameter (Param::precision, settingBits (setting));
        }
    makeCurrent (pairs[static_cast<size_t> (wantedSetting())].members[0]);
}

SwitchingEngine::~SwitchingEngine()
{
    stopHousekeeper();
    dropTrade();
}

int SwitchingEngine::wantedSetting() const
{
    return static_cast<int> (wanted[Param::quality]) + (meansSixtyFourBit (wanted[Param::precision]) ? 3 : 0);
}

int SwitchingEngine::indexOf (const Member& m) const
{
    const auto* first = &pairs[0].members[0];
    return static_cast<int> (&m - first);
}

int SwitchingEngine::settingOf (const Member& m) const { return indexOf (m) / 2; }

SwitchingEngine::Member& SwitchingEngine::memberAt (int index)
{
    return pairs[static_cast<size_t> (index / 2)].members[static_cast<size_t> (index % 2)];
}

SwitchingEngine::Member* SwitchingEngine::idleMember (int setting)
{
    for (auto& m : pairs[static_cast<size_t> (setting)].members)
        if (m.use == Use::idle)
            return &m;
    return nullptr;
}

void SwitchingEngine::makeCurrent (Member& m)
{
    current = &m;
    m.use = Use::playing;
    m.touched = true;
    publishTail();
}

void SwitchingEngine::publishTail() { tail.store (current->engine->tailLengthSeconds(), std::memory_order_relaxed); }

bool SwitchingEngine::clearing() const
{
    for (const auto& pair : pairs)
        for (const auto& m : pair.members)
            if (m.use == Use::clearing)
                return true;
    return false;
}

bool SwitchingEngine::jumps (Param p, double from, double to)
{
    if (p == Param::type || Engine::reallocatesFor (p))
        return from != to;
    if (! stepsInTheNetwork (p))
        return false;
    return stepBetween (p, from, to) >= bigStep;
}

bool SwitchingEngine::stepsInTheNetwork (Param p)
{
    // The engine glides every other value at a bounded pace, and the wet gain glides on its own.
    constexpr Param stepping[] = { Param::size, Param::density };
    return std::find (std::begin (stepping), std::end (stepping), p) != std::end (stepping);
}

void SwitchingEngine::setParameter (Param p, double x)
{
    if (! Engine::takes (p))
        return;
    const double value = engineValue (p, x);
    if (value == wanted[p])
        return;
    wanted[p] = value;
    changed = true;
    setSinceLastCall = true;
    if (! prepared) // nothing plays yet: the engines take it as their start-up value
    {
        for (auto& pair : pairs)
            for (auto& m : pair.members)
                giveValues (*m.engine);
        current->use = Use::idle;
        makeCurrent (pairs[static_cast<size_t> (wantedSetting())].members[0]);
        changed = false;
    }
}

void SwitchingEngine::giveValues (Engine& target)
{
    for (int i = 0; i < numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        stepped[i] = false;
        // Quality and precision pick the engine: they are never handed to one once it is prepared.
        if (Engine::takes (p) && ! Engine::reallocatesFor (p) && target.parameter (p) != wanted[p])
            target.setParameter (p, wanted[p]);
    }
}

void SwitchingEngine::noteCall()
{
    // seen equals wanted after every call, so with nothing set and nothing moving last call the loop would change nothing.
    if (! setSinceLastCall && ! anyMovedLastCall)
        return;
    anyMovedLastCall = false;
    for (int i = 0; i < numParams; ++i)
    {
        const bool moves = wanted[i] != seen[i];
        if (moves && ! movedLastCall[i])
            stepped[i] = true;
        movedLastCall[i] = moves;
        anyMovedLastCall = anyMovedLastCall || moves;
        seen[i] = wanted[i];
    }
    setSinceLastCall = false;
}

void SwitchingEngine::prepare (double sampleRate, int maxBlockSize)
{
    stopHousekeeper();
    dropTrade();
    for (auto& pair : pairs)
        for (auto& m : pair.members)
        {
            giveValues (*m.engine);
            m.engine->prepare (sampleRate, maxBlockSize);
            m.use = Use::idle;
            m.touched = false;
        }
    const auto& any = *pairs[0].members[0].engine;
    hostRate = any.hostRate();
    hostBlock = any.hostBlockLimit();
    for (int ch = 0; ch < 2; ++ch)
    {
        inCopy[ch].assign (static_cast<size_t> (hostBlock), 0.0f);
        ringBuffer[ch].assign (inCopy[ch].size(), 0.0f);
    }
    fadeFrames = framesOf (fadeSeconds, hostRate);
    ringFrames = framesOf (ringSeconds, hostRate);
    endFrames = framesOf (endSeconds, hostRate);
    makeCurrent (pairs[static_cast<size_t> (wantedSetting())].members[0]);
    ringing = nullptr;
    phase = Phase::playing;
    heard = false;
    changed = false;
    prepared = true;
    startHousekeeper();
}

void SwitchingEngine::reset()
{
    if (! prepared)
        return;
    ringing = nullptr;
    phase = Phase::playing;
    heard = false;
    for (auto& pair : pairs)
        for (auto& m : pair.members)
            if (m.use != Use::idle)
            {
                m.engine->reset(); // every line written over at once
                m.use = Use::idle;
            }
    current->use = Use::idle;
    Member& next = changed ? *idleMember (wantedSetting()) : *current;
    giveValues (*next.engine);
    next.engine->restartOnValues();
    changed = false;
    makeCurrent (next);
}

bool SwitchingEngine::needsSwitch() const
{
    if (wantedSetting() != settingOf (*current))
        return true;
    const auto& playing = *current->engine;
    if (playing.parameter (Param::type) != wanted[Param::type])
        return true;
    int differing = 0;
    for (int i = 0; i < numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        // A host's float rounding (a step of a few ulps) is no step of a control.
        if (! Engine::takes (p) || ! stepped[i] || stepBetween (p, playing.parameter (p), wanted[p]) < tinyStep)
            continue;
        if (jumps (p, playing.parameter (p), wanted[p]))
            return true;
        ++differing;
    }
    return differing >= manyChanges;
}

void SwitchingEngine::restartSilently()
{
    Member* next = wantedSetting() == settingOf (*current) ? current : idleMember (wantedSetting());
    if (next == nullptr)
        return; // both engines of that pair are busy: the change waits until one is clear
    const bool slept = current->engine->asleep();
    giveValues (*next->engine);
    next->engine->restartFromSilence();
    changed = false;
    if (next != current)
    {
        current->engine->restartFromSilence(); // its lines hold only zeros: it is free at once
        current->use = Use::idle;
    }
    if (slept)
        next->engine->fallAsleep();
    makeCurrent (*next);
    if (phase == Phase::ringing)
        beginEnding (fadeFrames); // as for any change that comes while one rings: it makes way
}

void SwitchingEngine::beginSwitch()
{
    Member* next = idleMember (wantedSetting());
    if (next == nullptr)
        return; // both engines of that pair are busy: the switch waits until one is clear
    giveValues (*next->engine);
    next->engine->restartOnValues();
    changed = false;
    heard = false;
    if (current->engine->asleep())
    {
        current->use = Use::clearing;
        next->engine->fallAsleep(); // nothing rings on: the new network, silent, sleeps on
    }
    else
    {
        ringing = current;
        ringing->use = Use::ringing;
        phase = Phase::moving;
        phaseDone = rung = 0;
        phaseLength = fadeFrames;
    }
    makeCurrent (*next);
}

void SwitchingEngine::beginEnding (int length)
{
    phase = Phase::ending;
    phaseDone = 0;
    phaseLength = length;
}

void SwitchingEngine::endSwitch()
{
    ringing->use = Use::clearing;
    ringing = nullptr;
    phase = Phase::playing;
}

void SwitchingEngine::takeChanges()
{
    if (! changed)
        return;
    if (! needsSwitch())
    {
        giveValues (*current->engine); // glided as the engine glides any change
        changed = false;
    }
    else if (! heard)
    {
        restartSilently();
    }
    else if (phase == Phase::playing)
    {
        beginSwitch();
    }
    else if (phase == Phase::ringing)
    {
        beginEnding (fadeFrames); // the engine ringing out makes way, and the switch follows its end
    }
}

float SwitchingEngine::riseAt (int k, int length)
{
    return static_cast<float> (0.5 - 0.5 * std::cos (pi * k / length));
}

int SwitchingEngine::switchStep (int n) const
{
    const int m = std::min (n, hostBlock);
    return std::min (m, phase == Phase::ringing ? ringFrames - rung : phaseLength - phaseDone);
}

void SwitchingEngine::processSwitch (const float* const* in, float* const* out, int m)
{
    float* const copy[2] = { inCopy[0].data(), inCopy[1].data() };
    float* const ring[2] = { ringBuffer[0].data(), ringBuffer[1].data() };
    for (int ch = 0; ch < 2; ++ch)
        std::copy (in[ch], in[ch] + m, copy[ch]);

    // The input moves over: it falls to zero into the engine ringing out and rises into the new one.
    for (int i = 0; i < m; ++i)
    {
        const float g = phase == Phase::moving ? riseAt (phaseDone + i, fadeFrames) : 1.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            ring[ch][i] = (1.0f - g) * copy[ch][i];
            out[ch][i] = g * copy[ch][i];
        }
    }
    ringing->engine->process (ring, ring, m);
    current->engine->process (out, out, m);
    for (int i = 0; i < m; ++i)
    {
        const float g = phase == Phase::ending ? 1.0f - riseAt (phaseDone + i, phaseLength) : 1.0f;
        for (int ch = 0; ch < 2; ++ch)
            out[ch][i] += g * ring[ch][i];
    }
    phaseDone += m;
    rung += m;
    advancePhase();
}

void SwitchingEngine::advancePhase()
{
    if (phase == Phase::moving && phaseDone == fadeFrames)
    {
        phase = Phase::ringing;
        phaseDone = 0;
    }
    if ((phase == Phase::ending && phaseDone == phaseLength) || (phase != Phase::moving && ringing->engine->asleep()))
        endSwitch();
    else if (phase == Phase::ringing && rung >= ringFrames)
        beginEnding (endFrames);
}

void SwitchingEngine::clearRungOut (int numSamples)
{
    const std::size_t bytes = clearBytesPerFrame * static_cast<std::size_t> (numSamples);
    for (auto& pair : pairs)
        for (auto& m : pair.members)
            if (m.use == Use::clearing && m.engine->clearSome (bytes))
                m.use = Use::idle;
}

void SwitchingEngine::tradeForSpare()
{
    if (retired.load() != nullptr)
        return; // the last trade is not done until the one before has gone
    if (Engine* fresh = spare.load())
    {
        // The engine asked for may have been taken up again since: its pair's other one may do.
        Member* m = &memberAt (spareWanted.load());
        if (m->use != Use::idle)
            m = idleMember (settingOf (*m));
        if (m != nullptr && ! m->touched)
            m = nullptr;
        retired.store (m != nullptr ? m->engine.release() : fresh);
        if (m != nullptr)
        {
            m->engine.reset (fresh);
            m->touched = false;
        }
        spareWanted.store (-1);
        spare.store (nullptr);
        return;
    }
    if (spareWanted.load() >= 0)
        return;
    for (const auto& pair : pairs)
        for (const auto& m : pair.members)
            if (m.use == Use::idle && m.touched)
            {
                spareWanted.store (indexOf (m));
                return;
            }
}

void SwitchingEngine::releaseMemory()
{
    const std::lock_guard<std::mutex> lock (housekeepingLock);
    delete retired.exchange (nullptr);
    if (spare.load() != nullptr)
        return;
    const int wantedIndex = spareWanted.load();
    if (wantedIndex < 0)
        return;
    try
    {
        auto fresh = std::make_unique<Engine>();
        fresh->setParameter (Param::quality, settingQuality (wantedIndex / 2));
        fresh->setParameter (Param::precision, settingBits (wantedIndex / 2));
        fresh->prepare (hostRate, hostBlock);
        spare.store (fresh.release());
    }
    catch (const std::bad_alloc&)
    {
        // Without the memory for a fresh engine the played one keeps its pages; a later call tries again.
    }
}

void SwitchingEngine::dropTrade()
{
    delete spare.exchange (nullptr);
    delete retired.exchange (nullptr);
    spareWanted.store (-1);
}

void SwitchingEngine::startHousekeeper()
{
    if (housekeeping != Housekeeping::background)
        return;
    housekeeperStops = false;
    try
    {
        housekeeper = std::thread ([this] {
            std::unique_lock<std::mutex> lock (housekeeperLock);
            const auto period = std::chrono::duration<double> (housekeepingSeconds);
            while (! housekeeperWake.wait_for (lock, period, [this] { return housekeeperStops; }))
                releaseMemory();
        });
    }
    catch (const std::system_error&)
    {
        // No thread to be had (the system's limit on threads or memory): the engines play as ever,
        // only those that have played keep their pages until the next prepare.
    }
}

void SwitchingEngine::stopHousekeeper()
{
    if (! housekeeper.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock (housekeeperLock);
        housekeeperStops = true;
    }
    housekeeperWake.notify_all();
    housekeeper.join();
}

void SwitchingEngine::process (const float* const* in, float* const* out, int numSamples)
{
    if (! prepared)
    {
        current->engine->process (in, out, numSamples); // passes the input through, as an unprepared engine does
        return;
    }
    noteCall();
    clearRungOut (numSamples);
    for (int done = 0; done < numSamples;)
    {
        takeChanges();
        const float* const inRest[2] = { in[0] + done, in[1] + done };
        float* const outRest[2] = { out[0] + done, out[1] + done };
        const int rest = numSamples - done;
        if (phase == Phase::playing)
        {
            heard = heard || SilenceGate::firstAudible (inRest, rest) < rest; // judged before the run: in may be out
            current->engine->process (inRest, outRest, rest);
            break;
        }
        const int m = switchStep (rest);
        heard = heard || SilenceGate::firstAudible (inRest, m) < m;
        processSwitch (inRest, outRest, m);
        done += m;
    }
    tradeForSpare();
    publishTail();
}

} // namespace tesk
