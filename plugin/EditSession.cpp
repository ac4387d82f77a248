/*
 * Records editing steps as pairs of full snapshots and replays them for undo and redo. A step
 * opens with beginStep, from a gesture or a ScopedStep, and closes when the matching endStep
 * brings the depth back to 0; finishStep then keeps it only if something differs. Undo and redo
 * move a position through the list and hand the before or after snapshot to restore.
 */
#include "plugin/EditSession.h"

namespace tesk
{

EditSession::EditSession (HostParameters& hostParameters, Presets& library)
    : parameters (hostParameters), presets (library)
{
    for (int i = 0; i < tesk::numParams; ++i)
        parameters.parameter (static_cast<Param> (i)).addListener (this);
}

EditSession::~EditSession()
{
    for (int i = 0; i < tesk::numParams; ++i)
        parameters.parameter (static_cast<Param> (i)).removeListener (this);
}

EditSession::Values EditSession::liveValues() const
{
    Values v {};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = parameters.plain (static_cast<Param> (i));
    return v;
}

EditSession::Slot EditSession::liveSlot() const
{
    return { true, liveValues(), presets.currentIndex(), presets.currentName() };
}

EditSession::Snapshot EditSession::capture() const
{
    return { liveValues(), slots, active, presets.currentIndex(), presets.currentName() };
}

void EditSession::setValue (int index, double plain)
{
    const auto p = static_cast<Param> (index);
    // An equal value is not set again, so undo, redo and slot switches pass on only real changes.
    if (parameters.plain (p) != plain)
        parameters.setPlain (p, plain);
}

void EditSession::restore (const Snapshot& s, const std::bitset<tesk::numParams>& touched)
{
    // Gestures arriving while this flag is set are ignored by parameterGestureChanged, so
    // replaying a step does not record a new one.
    const juce::ScopedValueSetter<bool> quiet (replaying, true);
    for (int i = 0; i < tesk::numParams; ++i)
        if (touched[(size_t) i])
            setValue (i, s.live[(size_t) i]);
    slots = s.slots;
    active = s.active;
    presets.setCurrent (s.presetIndex, s.presetName);
}

void EditSession::switchSlot()
{
    // Opened before the slots change, so that the step's first snapshot still holds them as they
    // were.
    const ScopedStep step (*this, active == 0 ? "Switch to B" : "Switch to A");
    slots[(size_t) active] = liveSlot();
    active = 1 - active;
    // An empty slot takes the live settings, so the first switch changes which slot is active but
    // no parameter.
    if (! slots[(size_t) active].filled)
        slots[(size_t) active] = liveSlot();
    const auto& target = slots[(size_t) active];
    for (int i = 0; i < tesk::numParams; ++i)
        if (! tesk::paramInfo (static_cast<Param> (i)).mix)
            setValue (i, target.values[(size_t) i]);
    presets.setCurrent (target.presetIndex, target.presetName);
}

void EditSession::copyToOtherSlot()
{
    const ScopedStep step (*this, active == 0 ? "Copy A to B" : "Copy B to A");
    slots[(size_t) (1 - active)] = liveSlot();
}

juce::String EditSession::undoName() const { return canUndo() ? steps[position - 1].name : juce::String(); }
juce::String EditSession::redoName() const { return canRedo() ? steps[position].name : juce::String(); }

void EditSession::undo()
{
    if (! canUndo() || depth > 0)
        return;
    // With three steps done, undo restores the before snapshot of steps[2] and leaves position at
    // 2; redo would then use that same entry's after snapshot.
    const auto& step = steps[--position];
    restore (step.before, step.touched);
    changed();
}

void EditSession::redo()
{
    if (! canRedo() || depth > 0)
        return;
    const auto& step = steps[position++];
    restore (step.after, step.touched);
    changed();
}

void EditSession::beginStep (const juce::String& name)
{
    // Only the outermost call names the step and takes the snapshot. Gestures inside a group join
    // it, and their own names are dropped.
    if (depth++ == 0)
    {
        pending.name = name;
        pending.before = capture();
        pending.touched.reset();
    }
}

void EditSession::endStep()
{
    // An end without a counted start does nothing at depth 0, for instance when a gesture began
    // before onChange was set.
    if (depth > 0 && --depth == 0)
        finishStep();
}

void EditSession::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Gestures come from the editor's controls and the preset library on the
    // message thread; the history is never touched from anywhere else.
    if (! juce::MessageManager::existsAndIsCurrentThread() || replaying || onChange == nullptr)
        return;

    const int i = parameters.paramOfIndex (parameterIndex);
    if (i < 0)
        return;
    if (gestureIsStarting)
    {
        beginStep (parameters.parameter (static_cast<Param> (i)).getName (64));
        pending.touched.set ((size_t) i);
    }
    else
    {
        endStep();
    }
}

void EditSession::finishStep()
{
    pending.after = capture();
    const auto& b = pending.before;
    const auto& a = pending.after;
    const auto sameSlot = [] (const Slot& x, const Slot& y) {
        return x.filled == y.filled && x.values == y.values && x.presetName == y.presetName;
    };
    bool differs = ! sameSlot (b.slots[0], a.slots[0]) || ! sameSlot (b.slots[1], a.slots[1]) || b.active != a.active
                   || b.presetName != a.presetName || b.presetIndex != a.presetIndex;

    // Only the parameters changed with a gesture belong to the step, not what automation moved meanwhile.
    for (size_t i = 0; i < (size_t) tesk::numParams; ++i)
        differs = differs || (pending.touched[i] && b.live[i] != a.live[i]);
    if (! differs)
        return;

    // A new step discards the undone ones: with five steps and position 3, the last two go. At the
    // limit the oldest entry is erased too, so position is taken from the new size.
    steps.resize (position);
    if (steps.size() == maxSteps)
        steps.erase (steps.begin());
    steps.push_back (pending);
    position = steps.size();
    changed();
}

void EditSession::changed()
{
    if (onChange)
        onChange();
}

} // namespace tesk
