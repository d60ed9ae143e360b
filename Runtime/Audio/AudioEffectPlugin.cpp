/*
 * Wraps effect definitions as kit units and keeps the process-wide list of plug-in wrappers.
 * BuildDescription copies a definition into a kit description whose callbacks are the Forward
 * functions; CreateDSP gives each custom unit an effect state as user data, and the Forward
 * functions fetch it from there to call the definition's own callbacks. The wrapper and the states
 * share the description by reference count, while the circular instance list lets a wrapper's
 * destructor find its units. GetAudioEffectPlugins compares the wrapper list by name with what the
 * native source offers, adding and deleting wrappers.
 */
#include "Runtime/Audio/AudioEffectPlugin.h"

#include <cstring>
#include <new>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/DSPTickState.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"

using namespace SoundKit;

namespace
{
constinit HookTable<NativeAudioEffectSource> g_NativeSource;
dynamic_array<AudioEffectPlugin*>* g_Plugins = nullptr;

void FreePluginList(void*)
{
    if (g_Plugins == nullptr)
        return;
    for (AudioEffectPlugin* plugin : *g_Plugins)
        DeleteWithLabel(plugin, kMemAudio);
    DeleteWithLabel(g_Plugins, kMemDynamicArray);
    g_Plugins = nullptr;
}
RuntimeInitCallbacks::Registration g_PluginListCleanup(nullptr, &FreePluginList, 0);

// The zero fill matters: a new description starts with reference count 0, and a new state with no
// flags, ticks or DSP pointer.
void* AllocateZeroed(size_t size)
{
    void* memory = AllocateWithLabel(size, 16, kMemAudio, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory != nullptr)
        std::memset(memory, 0, size);
    return memory;
}

char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(AllocateWithLabel(length, 1, kMemAudio, kAllocateOptionNone, __FILE__, __LINE__));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}

// Drops one reference and frees everything at zero. For a unit made through a temporary wrapper
// the count is 1 with the wrapper, 2 with the unit's state, 1 when the wrapper is destroyed and 0
// when the unit is released.
void ReleaseDescription(AudioEffectDSPDescription* description)
{
    if (--description->referenceCount > 0)
        return;
    for (int index = 0; index < description->kit.numParameters; ++index)
        FreeWithLabel(const_cast<char*>(description->kit.paramDesc[index].description), kMemAudio);
    FreeWithLabel(description->kit.paramDesc, kMemAudio);
    FreeWithLabel(description->definition.paramDefs, kMemAudio);
    FreeWithLabel(description, kMemAudio);
}

// A state linked to itself is an empty list or a state in no list, which lets Unlink work on it
// without a special case.
void LinkSelf(AudioEffectState* state)
{
    state->previous = state;
    state->next = state;
}

// The list is circular, so head->previous is the tail: appending B to head, A gives head, A, B. An
// empty list works alike, as the head is then its own tail.
void Append(AudioEffectState* head, AudioEffectState* state)
{
    state->previous = head->previous;
    state->next = head;
    head->previous->next = state;
    head->previous = state;
}

void Unlink(AudioEffectState* state)
{
    state->previous->next = state->next;
    state->next->previous = state->previous;
    LinkSelf(state);
}

// Gives null once ForwardRelease has cleared the user data; the callers then answer
// kResultInvalidHandle.
AudioEffectState* GetState(DSPState* dspState)
{
    void* userData = nullptr;
    if (dspState->instance->getUserData(&userData) != kResultOK)
        return nullptr;
    return static_cast<AudioEffectState*>(userData);
}

// Before every callback the definer sees the current tick, rate and tick-state flags.
void Refresh(AudioEffectState* state)
{
    DSPTickState& tickState = *state->tickState;
    // Replaces bits 0-1 and keeps the rest: state flags 10 with tick flags 1 become 8 | 1 = 9, so
    // the side-chain flag in bit 3 survives.
    state->flags = (state->flags & ~uint32_t(AudioEffectState::kFlagTickStateMask)) |
                   (tickState.flags.load(std::memory_order_relaxed) & AudioEffectState::kFlagTickStateMask);
    state->currentDSPTick = tickState.tick.load(std::memory_order_relaxed);
    state->sampleRate = uint32_t(tickState.sampleRate.load(std::memory_order_relaxed));
}

Result ToKitResult(int32_t result)
{
    // The kit learns only that the call failed: a definer's result of 3 or -1 becomes
    // kResultPlugin alike.
    return result != 0 ? kResultPlugin : kResultOK;
}

// Runs while CreateDSP is still inside the kit's createDSP, so state->dsp is not yet set when the
// definer's create sees the state.
Result ForwardCreate(DSPState* dspState)
{
    AudioEffectState* state = GetState(dspState);
    if (state == nullptr)
        return kResultInvalidHandle;
    Refresh(state);
    AudioEffectCallback create = state->description->definition.create;
    int32_t result = create != nullptr ? create(state) : 0;
    dspState->plugindata = state;
    return ToKitResult(result);
}

// Ends a state's life, whether the unit is released by its user or by the wrapper's destructor.
// The definer's release runs while the state is still linked and its description alive; its result
// is only reported, and the state is freed even when it fails.
Result ForwardRelease(DSPState* dspState)
{
    AudioEffectState* state = GetState(dspState);
    if (state == nullptr)
        return kResultInvalidHandle;
    dspState->instance->setUserData(nullptr);
    AudioEffectCallback release = state->description->definition.release;
    int32_t result = release != nullptr ? release(state) : 0;
    Unlink(state);
    ReleaseDescription(state->description);
    FreeWithLabel(state, kMemAudio);
    return ToKitResult(result);
}

// Makes no call to Refresh, so the definer sees the tick, rate and flags of the last create or
// read; the position and parameter forwards do the same.
Result ForwardReset(DSPState* dspState)
{
    AudioEffectState* state = GetState(dspState);
    if (state == nullptr)
        return kResultInvalidHandle;
    AudioEffectCallback reset = state->description->definition.reset;
    return ToKitResult(reset != nullptr ? reset(state) : 0);
}

// The tick difference tells whether the side-chain buffer is current. With blocks of 1024, a
// previous tick of 4096 and a current one of 5120 are one block apart, so the buffer is handed
// over as filled and cleared afterwards. If the current tick is 8192 instead, the difference is
// 4096 and the old samples are cleared first.
Result ForwardRead(DSPState* dspState, float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    AudioEffectState* state = GetState(dspState);
    if (state == nullptr)
        return kResultInvalidHandle;
    Refresh(state);
    bool sideChain = state->sideChainBuffer != nullptr && (state->flags & AudioEffectState::kFlagSideChainTarget) != 0;
    size_t sideChainBytes = size_t(length) * size_t(inChannels) * sizeof(float);
    // A side-chain buffer not filled for this block is cleared before use; a filled one is
    // cleared after, ready for the next block.
    bool filledThisBlock = state->currentDSPTick - state->previousDSPTick == length;
    if (sideChain && !filledThisBlock)
        std::memset(state->sideChainBuffer, 0, sideChainBytes);
    AudioEffectProcessCallback process = state->description->definition.process;
    int32_t result = process != nullptr ? process(state, in, out, length, inChannels, outChannels) : 0;
    if (sideChain && filledThisBlock)
        std::memset(state->sideChainBuffer, 0, sideChainBytes);
    state->previousDSPTick = state->currentDSPTick;
    return ToKitResult(result);
}

Result ForwardSetPosition(DSPState* dspState, unsigned position)
{
    AudioEffectState* state = GetState(dspState);
    if (state == nullptr)
        return kResultInvalidHandle;
    AudioEffectSetPositionCallback setPosition = state->description->definition.setPosition;
    return ToKitResult(setPosition != nullptr ? setPosition(state, position) : 0);
}

Result ForwardSetParameter(DSPState* dspState, int index, float value)
{
    AudioEffectState* state = GetState(dspState);
    if (state == nullptr)
        return kResultInvalidHandle;
    AudioEffectSetParameterCallback setParameter = state->description->definition.setParameter;
    return ToKitResult(setParameter != nullptr ? setParameter(state, index, value) : 0);
}

Result ForwardGetParameter(DSPState* dspState, int index, float* value, char* valueText)
{
    AudioEffectState* state = GetState(dspState);
    if (state == nullptr)
        return kResultInvalidHandle;
    AudioEffectGetParameterCallback getParameter = state->description->definition.getParameter;
    return ToKitResult(getParameter != nullptr ? getParameter(state, index, value, valueText) : 0);
}

// Gives null only when the description itself can't be allocated. If either parameter array fails,
// both are freed and the effect is built with no parameters.
AudioEffectDSPDescription* BuildDescription(const AudioEffectDefinition& definition)
{
    auto* description = static_cast<AudioEffectDSPDescription*>(AllocateZeroed(sizeof(AudioEffectDSPDescription)));
    if (description == nullptr)
        return nullptr;
    description->definition = definition;
    int count = definition.paramDefs != nullptr ? int(definition.paramCount) : 0;
    if (count > 0)
    {
        size_t bytes = sizeof(AudioEffectParameterDefinition) * size_t(count);
        auto* parameters = static_cast<AudioEffectParameterDefinition*>(AllocateZeroed(bytes));
        auto* kitParameters = static_cast<DSPParameterDesc*>(AllocateZeroed(sizeof(DSPParameterDesc) * size_t(count)));
        if (parameters != nullptr && kitParameters != nullptr)
        {
            std::memcpy(parameters, definition.paramDefs, bytes);
            for (int index = 0; index < count; ++index)
            {
                const AudioEffectParameterDefinition& source = definition.paramDefs[index];
                DSPParameterDesc& target = kitParameters[index];
                target.min = source.min;
                target.max = source.max;
                target.defaultValue = source.defaultValue;
                std::memcpy(target.name, source.name, sizeof(target.name));
                std::memcpy(target.label, source.unit, sizeof(target.label));
                target.description = CopyText(source.description);
            }
        }
        else
            count = 0;
        description->definition.paramDefs = count > 0 ? parameters : nullptr;
        description->kit.paramDesc = count > 0 ? kitParameters : nullptr;
        if (count == 0)
        {
            FreeWithLabel(parameters, kMemAudio);
            FreeWithLabel(kitParameters, kMemAudio);
        }
    }
    else
        description->definition.paramDefs = nullptr;
    std::memcpy(description->kit.name, definition.name, sizeof(description->kit.name));
    description->kit.name[sizeof(description->kit.name) - 1] = '\0';
    description->kit.channels = 0;
    description->kit.create = &ForwardCreate;
    description->kit.release = &ForwardRelease;
    description->kit.reset = &ForwardReset;
    description->kit.read = &ForwardRead;
    description->kit.setPosition = &ForwardSetPosition;
    description->kit.setParameter = &ForwardSetParameter;
    description->kit.getParameter = &ForwardGetParameter;
    description->kit.numParameters = count;
    return description;
}
} // namespace

AudioEffectPlugin::AudioEffectPlugin(const AudioEffectDefinition& definition, bool keepInstances)
    : m_Description(BuildDescription(definition))
{
    if (m_Description == nullptr)
    {
        m_Error = true;
        return;
    }
    ++m_Description->referenceCount;
    if (keepInstances)
    {
        m_Instances = static_cast<AudioEffectState*>(AllocateZeroed(sizeof(AudioEffectState)));
        if (m_Instances != nullptr)
            LinkSelf(m_Instances);
    }
}

AudioEffectPlugin::~AudioEffectPlugin()
{
    if (m_Instances != nullptr)
    {
        // The kit's release callback unlinks and frees each state.
        for (AudioEffectState* state = m_Instances->next; state != m_Instances;)
        {
            AudioEffectState* next = state->next;
            if (state->dsp != nullptr)
                state->dsp->release();
            state = next;
        }
        FreeWithLabel(m_Instances, kMemAudio);
    }
    if (m_Description != nullptr)
        ReleaseDescription(m_Description);
}

DSP* AudioEffectPlugin::CreateDSP(System* system, void* effectData, float* sideChainBuffer)
{
    DSP* dsp = nullptr;
    // A built-in type needs no definition: the unit gets no effect state, and effectData and
    // sideChainBuffer are not used.
    if (m_BuiltinDSPType != 0)
        return system->createDSPByType(DSPType(m_BuiltinDSPType), &dsp) == kResultOK ? dsp : nullptr;
    if (m_Description == nullptr)
        return nullptr;
    auto* state = static_cast<AudioEffectState*>(AllocateZeroed(sizeof(AudioEffectState)));
    if (state == nullptr)
        return nullptr;
    // The definer's view ends at offset 64, where previous begins; the list links, description and
    // dsp from there on are the engine's.
    state->structSize = 64;
    state->effectData = effectData;
    state->sideChainBuffer = sideChainBuffer;
    state->tickState = &GetDSPTickState();
    state->description = m_Description;
    // The state's own reference keeps the description alive after the wrapper is gone;
    // ForwardRelease gives it back, or the failure path below.
    ++m_Description->referenceCount;
    // The definition holds this flag in bit 0 and the state in bit 3, so it is translated, not
    // copied.
    if ((m_Description->definition.flags & AudioEffectDefinition::kFlagSideChainTarget) != 0)
        state->flags |= AudioEffectState::kFlagSideChainTarget;
    if (m_Instances != nullptr)
        Append(m_Instances, state);
    else
        LinkSelf(state);

    // The kit's create callback finds the state through the new unit's user data.
    m_Description->kit.userData = state;
    Result result = system->createDSP(&m_Description->kit, &dsp);
    if (result == kResultOK && dsp != nullptr)
    {
        state->dsp = dsp;
        return dsp;
    }
    Unlink(state);
    ReleaseDescription(m_Description);
    FreeWithLabel(state, kMemAudio);
    return nullptr;
}

void SetNativeAudioEffectSource(const NativeAudioEffectSource& source)
{
    g_NativeSource.Set(source);
}

// The returned pointer reaches into the list's own storage, so a later call, which may grow or
// reorder the list, can make it stale.
AudioEffectPlugin** GetAudioEffectPlugins(int* count)
{
    *count = 0;
    AudioManager* manager = GetAudioManagerPointer();
    // Only an existing manager with audio disabled ends the call here; with no manager the list is
    // still built.
    if (manager != nullptr && manager->IsAudioDisabled())
        return nullptr;
    if (g_Plugins == nullptr)
    {
        g_Plugins = ZOLVA_NEW(dynamic_array<AudioEffectPlugin*>, kMemDynamicArray)(kMemDynamicArray);
        g_Plugins->reserve(1024);
    }
    dynamic_array<AudioEffectPlugin*>& plugins = *g_Plugins;
    // Marks each wrapper as gone unless it stands for a kit built-in, which no plug-in definition
    // would vouch for.
    for (AudioEffectPlugin* plugin : plugins)
        plugin->m_Seen = plugin->m_BuiltinDSPType != 0;

    int pluginCount = g_NativeSource.Get().count();
    for (int pluginIndex = 0; pluginIndex < pluginCount; ++pluginIndex)
    {
        AudioEffectDefinition** definitions = nullptr;
        int definitionCount = g_NativeSource.Get().getDefinitions(pluginIndex, &definitions);
        for (int index = 0; index < definitionCount; ++index)
        {
            const AudioEffectDefinition& definition = *definitions[index];
            AudioEffectPlugin* match = nullptr;
            // The name is the identity: a match keeps the wrapper with its units and its earlier
            // copy of the definition. A second definition of the same name finds the first one's
            // wrapper, and a wrapper without a description is passed over.
            for (AudioEffectPlugin* plugin : plugins)
                if (plugin->m_Description != nullptr && std::strcmp(plugin->GetDefinition().name, definition.name) == 0)
                {
                    match = plugin;
                    break;
                }
            if (match != nullptr)
                match->m_Seen = true;
            else
                plugins.push_back(ZOLVA_NEW(AudioEffectPlugin, kMemAudio)(definition, true));
        }
    }

    // New wrappers start with m_Seen true and stay. An unseen one is replaced by the last: with B
    // gone, A B C D becomes A D C, and index stays at 1 so that D is checked too. The list's order
    // is therefore not kept.
    for (size_t index = 0; index < plugins.size();)
    {
        if (plugins[index]->m_Seen)
        {
            ++index;
            continue;
        }
        DeleteWithLabel(plugins[index], kMemAudio);
        plugins[index] = plugins.back();
        plugins.pop_back();
    }
    *count = int(plugins.size());
    return plugins.empty() ? nullptr : plugins.data();
}
