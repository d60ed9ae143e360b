/*
 * Connects a kit system's outputs to rectangles of a shared atlas set. BindOutput fetches pitch
 * and pointer, SetOutputWritten notes which outputs were filled, and CommitWrittenOutputs turns
 * those notes into upload flags on the set. A non-null output pointer stands for one held use of
 * the set, which rebinding and destruction give back.
 */
#include "Runtime/Lighting/RealtimeGI/AtlasedSystem.h"

#include "Runtime/Lighting/RealtimeGI/AtlasTextureSet.h"
#include "Runtime/Lighting/RealtimeGI/GIRuntimeManager.h"

AtlasedSystem* CreateAtlasedSystem()
{
    return GIKit::New<AtlasedSystem>("Runtime/Lighting/RealtimeGI/AtlasedSystem", __LINE__, "AtlasedSystem");
}

AtlasedSystem::~AtlasedSystem()
{
    for (int32_t type = 0; type < kOutputTypeCount; ++type)
    {
        if (m_AtlasSet != nullptr && m_Outputs[type] != nullptr)
            m_AtlasSet->ReleaseUse();
        m_Outputs[type] = nullptr;
        m_OutputPitch[type] = 0;
        m_OutputWritten[type] = 0;
    }
}

void AtlasedSystem::BindOutput(int32_t outputType, void*)
{
    // A second binding replaces the first; keeping its use would hold the atlas set forever.
    if (m_AtlasSet != nullptr && m_Outputs[outputType] != nullptr)
        m_AtlasSet->ReleaseUse();
    // Cleared before the runtime lookup, so without a runtime the output stays unbound and the
    // destructor gives back no use for it.
    m_Outputs[outputType] = nullptr;
    m_OutputPitch[outputType] = 0;
    GIRuntimeManager* runtime = GetGIRuntimeManager();
    if (runtime == nullptr)
        return;
    GIKey guid;
    guid.words[0] = GetGuid().a;
    guid.words[1] = GetGuid().b;
    m_OutputPitch[outputType] = runtime->GetAtlasRowPitch(guid);
    m_Outputs[outputType] = runtime->GetAtlasOutputPointer(guid, m_AtlasSet, outputType, GetOutputWidth(), GetOutputHeight());
}

void AtlasedSystem::SetOutputWritten(int32_t outputType, bool written)
{
    m_OutputWritten[outputType] = written ? 1 : 0;
}

void AtlasedSystem::CommitWrittenOutputs()
{
    for (int32_t type = 0; type < kOutputTypeCount; ++type)
    {
        if (m_OutputWritten[type] == 0)
            continue;
        // Cleared even without an atlas set, so a later commit does not repeat this write.
        m_OutputWritten[type] = 0;
        if (m_AtlasSet != nullptr)
            m_AtlasSet->uploadFlags[GetAtlasSlotOfOutput(type)] = true;
    }
}
