/*
 * Keeps the caster culls of a camera cull, found by light index, and ties the lifetime of each one
 * to its job. A cull waits for its fence before its lists and its visibility buffer go away.
 */
#include "Runtime/Cameras/Culling/ShadowCullData.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Modules/IUmbra.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

ShadowCasterCull::ShadowCasterCull()
{
    for (dynamic_array<int32_t>& list : indices)
        list.set_memory_label(kMemShadow);
    // Points into this object itself, so a cull must not move; the owner therefore stores
    // pointers, which stay valid when its array grows.
    params.results = &results;
}

ShadowCasterCull::~ShadowCasterCull()
{
    // The job may still be writing the index lists, so the wait comes before anything is freed.
    if (!fence.IsEmpty())
        SyncFence(fence);
    if (casterVisibility != nullptr)
    {
        if (IUmbra* umbra = GetIUmbra())
            umbra->DestroyShadowCullingBuffer(casterVisibility, kMemShadow);
    }
}

ShadowCasterCulls::ShadowCasterCulls() : m_Culls(kMemShadow)
{
}

ShadowCasterCulls::~ShadowCasterCulls()
{
    Clear();
}

ShadowCasterCull& ShadowCasterCulls::Add(int32_t activeLightIndex)
{
    ShadowCasterCull* cull = ZOLVA_NEW(ShadowCasterCull, kMemShadow)();
    cull->activeLightIndex = activeLightIndex;
    m_Culls.push_back(cull);
    return *cull;
}

ShadowCasterCull* ShadowCasterCulls::Find(int32_t activeLightIndex) const
{
    for (ShadowCasterCull* cull : m_Culls)
    {
        if (cull->activeLightIndex == activeLightIndex)
            return cull;
    }
    return nullptr;
}

void ShadowCasterCulls::SyncFences()
{
    for (ShadowCasterCull* cull : m_Culls)
    {
        if (!cull->fence.IsEmpty())
            SyncFence(cull->fence);
    }
}

void ShadowCasterCulls::Clear()
{
    // Deleting a cull runs its destructor, which waits for that cull's job.
    for (ShadowCasterCull* cull : m_Culls)
        ZOLVA_DELETE(cull, kMemShadow);
    m_Culls.clear();
}
