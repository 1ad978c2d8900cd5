#include "plugin/PluginProcessor.h"

#include <cmath>

// The processor's settings session: the A/B slots and the undo history of the editor's changes.
// Message thread (the state calls may come from the host's state thread); never the audio thread.

namespace params = halvane::params;

namespace
{
const juce::Identifier kPresetNameAttribute { "presetName" };
const juce::Identifier kProgramIndexAttribute { "programIndex" };
const juce::Identifier kParameterIdAttribute { "id" };
const juce::Identifier kParameterValueAttribute { "value" };

// In the saved state: the active slot's letter as a root attribute, and the other slot as a child
// element of the root with the parameters' layout ("PARAM" children) and the preset it shows.
const juce::Identifier kActiveSlotAttribute { "activeSlot" };
const juce::String kSlotTag { "SLOT" };
const juce::Identifier kSlotNameAttribute { "name" };

juce::String slotLetter (int slot) { return slot == 1 ? "B" : "A"; }
} // namespace

//==============================================================================
halvane::PlainValues HalvaneProcessor::captureValues() const noexcept
{
    halvane::PlainValues values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = plainValues[i].read();
    return values;
}

halvane::SlotSettings HalvaneProcessor::captureActiveSlot() const
{
    halvane::SlotSettings slot;
    slot.values = captureValues();
    for (size_t i = 0; i < slot.presetValues.size(); ++i)
        slot.presetValues[i] = loadedPresetValues[i].load (std::memory_order_relaxed);
    slot.presetName = getPresetName();
    slot.program = currentProgram.load (std::memory_order_relaxed);
    return slot;
}

halvane::SessionSettings HalvaneProcessor::captureSession() const
{
    const auto active = captureActiveSlot();
    halvane::SessionSettings session;
    session.presetValues = active.presetValues;
    session.presetName = active.presetName;
    session.program = active.program;
    session.activeSlot = getActiveSlot();
    const juce::SpinLock::ScopedLockType lock (slotLock);
    session.otherSlot = otherSlot;
    return session;
}

void HalvaneProcessor::applySession (const halvane::SessionSettings& session)
{
    for (size_t i = 0; i < loadedPresetValues.size(); ++i)
        loadedPresetValues[i].store (session.presetValues[i], std::memory_order_relaxed);
    setPresetName (session.presetName);
    currentProgram.store (session.program, std::memory_order_relaxed);
    activeSlot.store (session.activeSlot, std::memory_order_relaxed);
    const juce::SpinLock::ScopedLockType lock (slotLock);
    otherSlot = session.otherSlot;
}

void HalvaneProcessor::applyPlainValues (const halvane::PlainValues& targets,
                                         const std::array<bool, params::count>& touched)
{
    // The parameters convert plain values to their normalised form and snap them to their interval.
    const juce::ScopedValueSetter<bool> ownWrites (applyingSettings, true);
    const ScopedParameterWrite write (*this);
    auto& parameters = getParameters();
    for (size_t i = 0; i < targets.size(); ++i)
    {
        if (! touched[i] || plainValues[i].read() == targets[i])
            continue;
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[static_cast<int> (i)]);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (targets[i]));
        parameter->endChangeGesture();
    }
}

//==============================================================================
void HalvaneProcessor::selectSlot (int slot)
{
    if ((slot != 0 && slot != 1) || slot == getActiveSlot())
        return;

    const auto left = captureActiveSlot();
    halvane::SlotSettings chosen;
    {
        const juce::SpinLock::ScopedLockType lock (slotLock);
        chosen = otherSlot;
    }

    std::array<bool, params::count> all {};
    all.fill (true);
    applyPlainValues (chosen.values, all);

    halvane::SessionSettings session;
    session.presetValues = chosen.presetValues;
    session.presetName = chosen.presetName;
    session.program = chosen.program;
    session.activeSlot = slot;
    session.otherSlot = left;
    applySession (session);
}

void HalvaneProcessor::copyActiveSlotToOther()
{
    const auto active = captureActiveSlot();
    const juce::SpinLock::ScopedLockType lock (slotLock);
    otherSlot = active;
}

halvane::SlotSettings HalvaneProcessor::getSlotSettings (int slot) const
{
    if (slot == getActiveSlot())
        return captureActiveSlot();
    const juce::SpinLock::ScopedLockType lock (slotLock);
    return otherSlot;
}

//==============================================================================
void HalvaneProcessor::writeOtherSlot (juce::XmlElement& root) const
{
    const int active = getActiveSlot();
    halvane::SlotSettings other;
    {
        const juce::SpinLock::ScopedLockType lock (slotLock);
        other = otherSlot;
    }

    root.setAttribute (kActiveSlotAttribute, slotLetter (active));
    auto* slot = root.createNewChildElement (kSlotTag);
    slot->setAttribute (kSlotNameAttribute, slotLetter (1 - active));
    if (other.presetName.isNotEmpty())
        slot->setAttribute (kPresetNameAttribute, other.presetName);
    slot->setAttribute (kProgramIndexAttribute, other.program);
    for (size_t i = 0; i < other.values.size(); ++i)
    {
        auto* param = slot->createNewChildElement ("PARAM");
        param->setAttribute (kParameterIdAttribute, juce::String (params::kParameters[i].id));
        param->setAttribute (kParameterValueAttribute, static_cast<double> (other.values[i]));
    }
}

void HalvaneProcessor::restoreSlots (const juce::XmlElement& root)
{
    // The parameters are already the active slot's. A state without the other slot (written
    // before A/B existed, or by a host that made it up) makes both slots the same.
    const auto* slotXml = root.getChildByName (kSlotTag);
    const int active = slotXml != nullptr && root.getStringAttribute (kActiveSlotAttribute).trim().equalsIgnoreCase ("B") ? 1 : 0;

    auto other = captureActiveSlot();
    if (slotXml != nullptr)
    {
        // Each parameter takes its value from the slot's "PARAM" child with its id, or its default;
        // values out of range are clamped and snapped as the parameter would hold them.
        auto& parameters = getParameters();
        for (size_t i = 0; i < other.values.size(); ++i)
        {
            const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (parameters[static_cast<int> (i)]);
            float normalised = parameter->getDefaultValue();
            if (const auto* param = slotXml->getChildByAttribute (kParameterIdAttribute.toString(), params::kParameters[i].id))
            {
                const auto text = param->getStringAttribute (kParameterValueAttribute);
                const auto value = text.getDoubleValue();
                if (text.isNotEmpty() && std::isfinite (value))
                    normalised = parameter->convertTo0to1 (static_cast<float> (value));
            }
            other.values[i] = parameter->convertFrom0to1 (normalised);
        }
        other.presetValues = other.values;
        other.presetName = slotXml->getStringAttribute (kPresetNameAttribute);
        other.program = slotXml->getIntAttribute (kProgramIndexAttribute, 0);
    }

    activeSlot.store (active, std::memory_order_relaxed);
    const juce::SpinLock::ScopedLockType lock (slotLock);
    otherSlot = other;
}

//==============================================================================
HalvaneProcessor::EditStep::EditStep (HalvaneProcessor& owner) : processor (owner)
{
    processor.beginHistoryStep (true);
}

HalvaneProcessor::EditStep::~EditStep()
{
    processor.endHistoryStep();
}

void HalvaneProcessor::GestureRecorder::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // The editor's gestures come on the message thread; the ones our own writes open (presets,
    // A/B, undo) are inside a step of their own or none.
    if (parameterIndex < 0 || parameterIndex >= params::count || processor.applyingSettings
        || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    auto& open = processor.openGestures[static_cast<size_t> (parameterIndex)];
    if (gestureIsStarting)
    {
        ++open;
        processor.beginHistoryStep (false);
        processor.gestured[static_cast<size_t> (parameterIndex)] = true;
    }
    else if (open > 0)
    {
        --open;
        processor.endHistoryStep();
    }
}

void HalvaneProcessor::beginHistoryStep (bool wholeSet)
{
    if (historyDepth++ == 0)
    {
        valuesBeforeStep = captureValues();
        sessionBeforeStep = captureSession();
        gestured.fill (false);
        historyWholeSet = false;
    }
    historyWholeSet = historyWholeSet || wholeSet;
}

void HalvaneProcessor::endHistoryStep()
{
    if (historyDepth == 0 || --historyDepth > 0)
        return;

    // Only what the step itself changed: within a gesture, the gestured parameters (the host may
    // move others meanwhile); within an EditStep, every parameter.
    halvane::SettingsHistory::Step step;
    const auto after = captureValues();
    for (size_t i = 0; i < after.size(); ++i)
        if ((historyWholeSet || gestured[i]) && after[i] != valuesBeforeStep[i])
            step.changes.push_back ({ static_cast<int> (i), valuesBeforeStep[i], after[i] });

    step.sessionAfter = captureSession();
    step.sessionChanged = step.sessionAfter != sessionBeforeStep;
    step.sessionBefore = sessionBeforeStep;
    history.push (std::move (step));
}

void HalvaneProcessor::applyHistoryStep (const halvane::SettingsHistory::Step& step, bool forwards)
{
    halvane::PlainValues targets {};
    std::array<bool, params::count> touched {};
    for (const auto& change : step.changes)
    {
        targets[static_cast<size_t> (change.parameter)] = forwards ? change.after : change.before;
        touched[static_cast<size_t> (change.parameter)] = true;
    }
    applyPlainValues (targets, touched);
    if (step.sessionChanged)
        applySession (forwards ? step.sessionAfter : step.sessionBefore);
}

void HalvaneProcessor::undo()
{
    if (historyDepth > 0)
        return;
    if (const auto* step = history.stepToUndo())
        applyHistoryStep (*step, false);
}

void HalvaneProcessor::redo()
{
    if (historyDepth > 0)
        return;
    if (const auto* step = history.stepToRedo())
        applyHistoryStep (*step, true);
}
