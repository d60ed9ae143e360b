#pragma once

#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"

class Light;
class RenderTexture;

// A light's shadow map as one camera render produced it, with what receivers read back.
struct CachedShadowMap
{
    // A temporary render texture, owned by the cache while the entry exists.
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f shadowMatrices[4];
    // Split distances 0 to 3, then the last one.
    Vector4f splitDistances = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    float lastSplitDistance = 0.0f;
    // Centre and squared radius per cascade.
    Vector4f splitSpheres[4] = {};
    int32_t cascadeCount = 1;
};

// One camera's shadow maps of the render in progress, by light, so a light's map is rendered once
// per camera render (both eyes of a stereo camera share it). Made and freed with the camera and
// emptied when its render ends. Main thread.
class ShadowMapCache
{
public:
    static ShadowMapCache* Create();
    // Frees the cache; its textures must have been released with Clear. Null accepted.
    static void Destroy(ShadowMapCache* cache);

    // The light's entry (a null light has key 0), or null.
    CachedShadowMap* Find(const Light* light);
    // Keeps a copy of record under the light's key unless the key has an entry already.
    void Insert(const CachedShadowMap& record, const Light* light);
    // Returns each entry's texture to the temporary pool, then empties the cache.
    void Clear();
    size_t GetCount() const { return m_Maps.size(); }

private:
    ShadowMapCache() = default;

    std::map<int32_t, CachedShadowMap, std::less<int32_t>, stl_allocator<std::pair<const int32_t, CachedShadowMap>, kMemShadowId>>
        m_Maps;
};
