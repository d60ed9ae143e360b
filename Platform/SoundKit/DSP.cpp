/*
 * Runs the DSP graph and implements the calls that edit it. Mixing is pull-based: Process on a
 * unit asks its inputs for the same block, sums them by connection mix, then applies the channel
 * source, group gain, user callback or built-in effect that its role calls for. Links are
 * DSPConnectionObjects listed both in the inputs of the receiving unit and in the outputs of the
 * feeding one. Calls that change links, flags or parameters take system.lock, which also keeps
 * them out of a block being mixed.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/SoundKit/KitObjects.h"

namespace SoundKit
{
namespace
{
DSPUnit& Self(DSP* dsp)
{
    return *static_cast<DSPUnit*>(dsp);
}

// Entry to the calls that take a unit out of the graph: only units a caller created may go,
// since heads belong to their group, channel or system.
Result EnterDetachCall(DSP* dsp, const char* call)
{
    if (Result result = EnterCall(call, "%s", Self(dsp).description.name))
        return result;
    const DSPUnit& unit = Self(dsp);
    if (unit.role != kDSPRoleCustom && unit.role != kDSPRoleBuiltIn)
        return kResultInvalidParam;
    return kResultOK;
}
} // namespace

// Callbacks are handed the address of state, so state.instance is their way back to the unit.
DSPUnit::DSPUnit(SystemObject& system, DSPRole role) : system(system),
                                                       role(role)
{
    state.instance = this;
}

// Frees the effect and the buffers but does not run the user's release callback; that is the work
// of CallRelease.
DSPUnit::~DSPUnit()
{
    DestroyBuiltInEffect(effect);
    KitFree(m_Input, kMemoryDSPBuffer);
    KitFree(m_Output, kMemoryDSPBuffer);
}

// Grows a buffer to count floats and never shrinks it, so after a 2048-float block a 1024-float
// one reuses the memory. Capacity is in floats, not bytes. On failure the pointer and capacity
// stay as they were. Nothing is cleared here; Process fills what it uses.
bool DSPUnit::Reserve(float*& buffer, size_t& capacity, size_t count)
{
    if (count <= capacity)
        return true;
    void* grown = KitRealloc(buffer, count * sizeof(float), kMemoryDSPBuffer);
    if (grown == nullptr)
        return false;
    buffer = static_cast<float*>(grown);
    capacity = count;
    return true;
}

void DSPUnit::CallRelease()
{
    if (m_Released)
        return;
    // Set before the callback runs, so a nested call from inside it returns at once and the
    // callback runs only once.
    m_Released = true;
    if (role == kDSPRoleCustom && description.release != nullptr)
        description.release(&state);
}

// Returns length times channels floats in a buffer the unit owns and overwrites on a later block,
// or null when it has no signal to give, which callers skip.
const float* DSPUnit::Process(unsigned length, int channels, uint64_t block)
{
    // A unit feeding two others is asked twice per block. The second request gets the finished
    // buffer; without this the read callback would run again on the same block.
    if (m_ProcessedBlock == block)
        return m_Output;
    size_t count = size_t(length) * size_t(channels);
    // A cycle cannot be built through the public calls; should one exist it reads as silence.
    if (m_Processing || !Reserve(m_Input, m_InputCapacity, count) || !Reserve(m_Output, m_OutputCapacity, count))
        return nullptr;
    m_ProcessedBlock = block;
    // An inactive unit gives silence and does not pull its inputs, so units reached only through
    // it do not run either. A bypassed unit still mixes its inputs and passes them on.
    if (!active)
    {
        std::memset(m_Output, 0, count * sizeof(float));
        return m_Output;
    }
    m_Processing = true;
    std::memset(m_Input, 0, count * sizeof(float));
    // Copied rather than added, so it has to come before the inputs are summed on top. A null send
    // leaves the cleared buffer as it is.
    if (reverbSend)
        if (const float* send = system.ReverbSendSource(count))
            std::memcpy(m_Input, send, count * sizeof(float));
    for (DSPConnectionObject* connection : inputs)
    {
        const float* in = connection->input->Process(length, channels, block);
        if (in == nullptr)
            continue;
        // Inputs add up without clamping: samples of 0.5 at mix 0.8 and 0.25 at mix 1.0 give 0.65.
        float mix = connection->mix;
        for (size_t index = 0; index < count; ++index)
            m_Input[index] += in[index] * mix;
    }
    // Channel heads work in place on m_Input: with channel->dsp set, the mix gathered from the
    // inputs is shaped, otherwise the channel generates its samples into the buffer.
    if (role == kDSPRoleChannelHead)
    {
        if (channel->dsp != nullptr)
            channel->ShapeUnitOutput(m_Input, length, channels);
        else
            channel->Generate(m_Input, length, channels, system.GetClock());
    }
    else if (role == kDSPRoleGroupHead && !bypass)
    {
        // Mute is a gain of zero applied after the inputs have run, so muting a group does not
        // stop what plays in it. Bypassing the head skips both volume and mute.
        float gain = group->mute ? 0.0f : group->volume;
        for (size_t index = 0; index < count; ++index)
            m_Input[index] *= gain;
    }
    // The output starts as a copy of the input, so a bypassed unit, or one with neither callback
    // nor effect, passes its signal through unchanged.
    std::memcpy(m_Output, m_Input, count * sizeof(float));
    if (role == kDSPRoleCustom && !bypass && description.read != nullptr)
        lastReadResult.store(description.read(&state, m_Input, m_Output, length, channels, channels), std::memory_order_relaxed);
    else if (effect != nullptr && !bypass)
        effect->Process(parameters.data(), m_Input, m_Output, length, channels, system.sampleRate);
    m_Processing = false;
    return m_Output;
}

// Ends the unit for good: the pointer is invalid after a successful call. The callback runs first,
// while the unit still exists and has its links.
Result DSP::release()
{
    if (Result result = EnterDetachCall(this, "DSP::release"))
        return result;
    DSPUnit& self = Self(this);
    SystemObject& system = self.system;
    // Taking the lock waits for a block being mixed, so no read callback runs past this point.
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    self.CallRelease();
    system.SpliceOut(&self);
    system.FreeUnit(&self);
    return kResultOK;
}

// Takes the unit out of the graph but keeps it alive. Cutting the links left after SpliceOut
// leaves it with no inputs or outputs, as ChannelGroup::addDSP requires.
Result DSP::remove()
{
    if (Result result = EnterDetachCall(this, "DSP::remove"))
        return result;
    DSPUnit& self = Self(this);
    SystemObject& system = self.system;
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.SpliceOut(&self);
    while (!self.inputs.empty())
        system.Disconnect(self.inputs.back());
    while (!self.outputs.empty())
        system.Disconnect(self.outputs.back());
    return kResultOK;
}

// Makes target feed this unit. The new link is reported only if connection is not null.
Result DSP::addInput(DSP* target, DSPConnection** connection)
{
    if (Result result = EnterCall("DSP::addInput", "%s", target != nullptr ? Self(target).description.name : ""))
        return result;
    if (target == nullptr)
        return kResultInvalidParam;
    DSPUnit& self = Self(this);
    std::lock_guard<std::recursive_mutex> guard(self.system.lock);
    // If this unit already feeds target, the link would close a loop in which each pulls the
    // other. The test is made under the lock so that the graph cannot change before Connect.
    if (self.system.Reaches(&Self(target), &self))
        return kResultInvalidParam;
    DSPConnectionObject* link = nullptr;
    self.system.Connect(&self, &Self(target), &link);
    if (connection != nullptr)
        *connection = link;
    return kResultOK;
}

// Cuts every link between the two units, in both directions. Finding none still counts as success.
Result DSP::disconnectFrom(DSP* target)
{
    if (Result result = EnterCall("DSP::disconnectFrom"))
        return result;
    if (target == nullptr)
        return kResultInvalidParam;
    DSPUnit& self = Self(this);
    std::lock_guard<std::recursive_mutex> guard(self.system.lock);
    // Goes from the back because Disconnect shortens the list, so no link is skipped. The
    // decrement inside the test keeps the unsigned index from wrapping: three links are visited as
    // 2, 1, 0.
    for (size_t index = self.inputs.size(); index-- > 0;)
        if (self.inputs[index]->input == target)
            self.system.Disconnect(self.inputs[index]);
    for (size_t index = self.outputs.size(); index-- > 0;)
        if (self.outputs[index]->output == target)
            self.system.Disconnect(self.outputs[index]);
    return kResultOK;
}

Result DSP::disconnectAll(bool inputs, bool outputs)
{
    if (Result result = EnterCall("DSP::disconnectAll", "%d, %d", int(inputs), int(outputs)))
        return result;
    DSPUnit& self = Self(this);
    std::lock_guard<std::recursive_mutex> guard(self.system.lock);
    // The plain names are the bool arguments, while self.inputs and self.outputs are the link
    // lists. Each Disconnect shortens its list, which ends the loop.
    while (inputs && !self.inputs.empty())
        self.system.Disconnect(self.inputs.back());
    while (outputs && !self.outputs.empty())
        self.system.Disconnect(self.outputs.back());
    return kResultOK;
}

Result DSP::getNumInputs(int* numInputs)
{
    if (Result result = EnterCall("DSP::getNumInputs"))
        return result;
    if (numInputs == nullptr)
        return kResultInvalidParam;
    *numInputs = int(Self(this).inputs.size());
    return kResultOK;
}

Result DSP::getNumOutputs(int* numOutputs)
{
    if (Result result = EnterCall("DSP::getNumOutputs"))
        return result;
    if (numOutputs == nullptr)
        return kResultInvalidParam;
    *numOutputs = int(Self(this).outputs.size());
    return kResultOK;
}

Result DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    if (Result result = EnterCall("DSP::getInput", "%d", index))
        return result;
    DSPUnit& self = Self(this);
    // Both results are optional and are cleared before the index is checked, so a refused index
    // leaves null rather than an old pointer.
    if (input != nullptr)
        *input = nullptr;
    if (connection != nullptr)
        *connection = nullptr;
    if (index < 0 || size_t(index) >= self.inputs.size())
        return kResultInvalidParam;
    if (input != nullptr)
        *input = self.inputs[index]->input;
    if (connection != nullptr)
        *connection = self.inputs[index];
    return kResultOK;
}

Result DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    if (Result result = EnterCall("DSP::getOutput", "%d", index))
        return result;
    DSPUnit& self = Self(this);
    if (output != nullptr)
        *output = nullptr;
    if (connection != nullptr)
        *connection = nullptr;
    if (index < 0 || size_t(index) >= self.outputs.size())
        return kResultInvalidParam;
    if (output != nullptr)
        *output = self.outputs[index]->output;
    if (connection != nullptr)
        *connection = self.outputs[index];
    return kResultOK;
}

Result DSP::setActive(bool active)
{
    if (Result result = EnterCall("DSP::setActive", "%d", int(active)))
        return result;
    std::lock_guard<std::recursive_mutex> guard(Self(this).system.lock);
    Self(this).active = active;
    return kResultOK;
}

Result DSP::getActive(bool* active)
{
    if (Result result = EnterCall("DSP::getActive"))
        return result;
    if (active == nullptr)
        return kResultInvalidParam;
    *active = Self(this).active;
    return kResultOK;
}

Result DSP::setBypass(bool bypass)
{
    if (Result result = EnterCall("DSP::setBypass", "%d", int(bypass)))
        return result;
    std::lock_guard<std::recursive_mutex> guard(Self(this).system.lock);
    Self(this).bypass = bypass;
    return kResultOK;
}

Result DSP::getBypass(bool* bypass)
{
    if (Result result = EnterCall("DSP::getBypass"))
        return result;
    if (bypass == nullptr)
        return kResultInvalidParam;
    *bypass = Self(this).bypass;
    return kResultOK;
}

// A custom unit's callback decides the result. Without one, a built-in effect is reset, and a unit
// with neither succeeds with nothing to do.
Result DSP::reset()
{
    if (Result result = EnterCall("DSP::reset"))
        return result;
    DSPUnit& self = Self(this);
    std::lock_guard<std::recursive_mutex> guard(self.system.lock);
    if (self.role == kDSPRoleCustom && self.description.reset != nullptr)
        return self.description.reset(&self.state);
    if (self.effect != nullptr)
        self.effect->Reset();
    return kResultOK;
}

Result DSP::setParameter(int index, float value)
{
    if (Result result = EnterCall("DSP::setParameter", "%d, %g", index, value))
        return result;
    DSPUnit& self = Self(this);
    if (index < 0 || size_t(index) >= self.parameters.size())
        return kResultInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(self.system.lock);
    const DSPParameterDesc& parameter = self.description.paramDesc[index];
    // Built-in units take any value within their range; user units refuse one outside it.
    if (self.role == kDSPRoleBuiltIn)
    {
        // Tested before the clamp, which would let NaN through because its comparisons are all
        // false.
        if (std::isnan(value))
            return kResultInvalidParam;
        // With a range of 0 to 1, a value of 1.5 is stored as 1 here, while a custom unit refuses
        // it and keeps its old value.
        value = std::clamp(value, parameter.min, parameter.max);
    }
    else if (value < parameter.min || value > parameter.max)
        return kResultInvalidParam;
    // Stored before the callback is told, so the new value stays even if the callback returns an
    // error.
    self.parameters[index] = value;
    if (self.description.setParameter != nullptr)
        return self.description.setParameter(&self.state, index, value);
    return kResultOK;
}

Result DSP::getParameter(int index, float* value, char* valueText, int valueTextLength)
{
    if (Result result = EnterCall("DSP::getParameter", "%d", index))
        return result;
    DSPUnit& self = Self(this);
    if (index < 0 || size_t(index) >= self.parameters.size())
        return kResultInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(self.system.lock);
    // The callback starts from the stored value, which is also the answer when there is no
    // callback; the text is then empty.
    float current = self.parameters[index];
    // A callback has these 16 bytes for its text, terminator included.
    char text[16] = {};
    if (self.description.getParameter != nullptr)
    {
        // An error returns before value and valueText are written, so the caller's variables stay
        // untouched.
        if (Result got = self.description.getParameter(&self.state, index, &current, text))
            return got;
    }
    if (value != nullptr)
        *value = current;
    if (valueText != nullptr && valueTextLength > 0)
    {
        std::strncpy(valueText, text, size_t(valueTextLength) - 1);
        valueText[valueTextLength - 1] = '\0';
    }
    return kResultOK;
}

Result DSP::getNumParameters(int* numParameters)
{
    if (Result result = EnterCall("DSP::getNumParameters"))
        return result;
    if (numParameters == nullptr)
        return kResultInvalidParam;
    *numParameters = int(Self(this).parameters.size());
    return kResultOK;
}

Result DSP::getInfo(char* name, unsigned* version, int* channels, int* configWidth, int* configHeight)
{
    if (Result result = EnterCall("DSP::getInfo"))
        return result;
    DSPUnit& self = Self(this);
    // Copies the whole array whatever the length of the name, so the caller's buffer must be at
    // least as large as description.name.
    if (name != nullptr)
        std::memcpy(name, self.description.name, sizeof(self.description.name));
    if (version != nullptr)
        *version = self.description.version;
    if (channels != nullptr)
        *channels = self.description.channels;
    if (configWidth != nullptr)
        *configWidth = 0;
    if (configHeight != nullptr)
        *configHeight = 0;
    return kResultOK;
}

Result DSP::getType(DSPType* type)
{
    if (Result result = EnterCall("DSP::getType"))
        return result;
    if (type == nullptr)
        return kResultInvalidParam;
    *type = Self(this).type;
    return kResultOK;
}

Result DSP::setUserData(void* userData)
{
    if (Result result = EnterCall("DSP::setUserData"))
        return result;
    // The pointer is only stored; the unit's destructor does not free what it points to.
    Self(this).userData = userData;
    return kResultOK;
}

Result DSP::getUserData(void** userData)
{
    if (Result result = EnterCall("DSP::getUserData"))
        return result;
    if (userData == nullptr)
        return kResultInvalidParam;
    *userData = Self(this).userData;
    return kResultOK;
}

Result DSP::getSystemObject(System** system)
{
    if (Result result = EnterCall("DSP::getSystemObject"))
        return result;
    if (system == nullptr)
        return kResultInvalidParam;
    *system = &Self(this).system;
    return kResultOK;
}

Result DSPConnection::getInput(DSP** input)
{
    if (Result result = EnterCall("DSPConnection::getInput"))
        return result;
    if (input == nullptr)
        return kResultInvalidParam;
    *input = static_cast<DSPConnectionObject*>(this)->input;
    return kResultOK;
}

Result DSPConnection::getOutput(DSP** output)
{
    if (Result result = EnterCall("DSPConnection::getOutput"))
        return result;
    if (output == nullptr)
        return kResultInvalidParam;
    *output = static_cast<DSPConnectionObject*>(this)->output;
    return kResultOK;
}

// Sets the factor Process applies to this link alone, so one unit can feed two others at different
// levels. At zero the input still runs but adds nothing.
Result DSPConnection::setMix(float volume)
{
    if (Result result = EnterCall("DSPConnection::setMix", "%g", volume))
        return result;
    DSPConnectionObject& self = *static_cast<DSPConnectionObject*>(this);
    std::lock_guard<std::recursive_mutex> guard(self.output->system.lock);
    self.mix = volume;
    return kResultOK;
}

Result DSPConnection::getMix(float* volume)
{
    if (Result result = EnterCall("DSPConnection::getMix"))
        return result;
    if (volume == nullptr)
        return kResultInvalidParam;
    *volume = static_cast<DSPConnectionObject*>(this)->mix;
    return kResultOK;
}
} // namespace SoundKit
