/*
 * Keeps each light's rendered shadow map under the light's instance ID until Clear; an entry found
 * here spares rendering the map again, and Clear hands the textures back to the temporary pool.
 */
#include "Runtime/Lighting/Shadows/ShadowMapCache.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
int32_t KeyOf(const Light* light)
{
    return light != nullptr ? light->GetInstanceID() : 0;
}
} // namespace

ShadowMapCache* ShadowMapCache::Create()
{
    return ZOLVA_NEW(ShadowMapCache, kMemShadow)();
}

void ShadowMapCache::Destroy(ShadowMapCache* cache)
{
    ZOLVA_DELETE(cache, kMemShadow);
}

CachedShadowMap* ShadowMapCache::Find(const Light* light)
{
    auto it = m_Maps.find(KeyOf(light));
    return it != m_Maps.end() ? &it->second : nullptr;
}

void ShadowMapCache::Insert(const CachedShadowMap& record, const Light* light)
{
    m_Maps.emplace(KeyOf(light), record);
}

void ShadowMapCache::Clear()
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    for (auto& entry : m_Maps)
    {
        // Without a pool the entries are still dropped; an entry may also hold no texture at all.
        if (entry.second.shadowMap != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(entry.second.shadowMap);
    }
    m_Maps.clear();
}
