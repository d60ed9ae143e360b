/*
 * Tests for the cache that keeps one shadow map record per light: inserting, finding, and handing
 * the textures back to the temporary pool on clearing. A texture belongs to the cache only once
 * its record has been accepted.
 */
#include "Runtime/Lighting/Shadows/Tests/ShadowTestSupport.h"

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Lighting/Shadows/ShadowMapCache.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
// Owns a cache for one test.
struct CacheHolder
{
    ShadowMapCache* cache = ShadowMapCache::Create();
    ~CacheHolder()
    {
        // Clear comes first, while the cache still exists, and returns the textures it holds to
        // the pool.
        cache->Clear();
        ShadowMapCache::Destroy(cache);
    }
};
} // namespace

class ShadowMapCacheTest : public ShadowTest
{
protected:
    // The texture counts as in use until it is released, either by the cache that accepted it or
    // by the test.
    RenderTexture* TakeTexture() { return GetTempRenderTextureManager()->GetTempBuffer(16, 16, 1, 0, 0, 0, 1); }
};

TEST_F(ShadowMapCacheTest, ASecondInsertKeepsTheFirst)
{
    CacheHolder holder;
    Light& light = MakeLight(Light::kSpot);
    CachedShadowMap first;
    first.cascadeCount = 2;
    first.splitDistances = Vector4f(1, 2, 3, 4);
    CachedShadowMap second;
    second.cascadeCount = 4;
    holder.cache->Insert(first, &light);
    holder.cache->Insert(second, &light);
    EXPECT_EQ(1u, holder.cache->GetCount());
    const CachedShadowMap* found = holder.cache->Find(&light);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(2, found->cascadeCount);
    EXPECT_FLOAT_EQ(3.0f, found->splitDistances.z);
    // A light that was never inserted finds nothing, even with another record present.
    EXPECT_EQ(nullptr, holder.cache->Find(&MakeLight(Light::kPoint)));
}

TEST_F(ShadowMapCacheTest, ANullLightUsesKeyZero)
{
    CacheHolder holder;
    CachedShadowMap record;
    record.cascadeCount = 3;
    // Before the insert a null light is simply not found; afterwards it works like any other key.
    EXPECT_EQ(nullptr, holder.cache->Find(nullptr));
    holder.cache->Insert(record, nullptr);
    ASSERT_NE(nullptr, holder.cache->Find(nullptr));
    EXPECT_EQ(3, holder.cache->Find(nullptr)->cascadeCount);
}

TEST_F(ShadowMapCacheTest, ClearReleasesEachTextureOnce)
{
    TempRenderTextureManager& pool = *GetTempRenderTextureManager();
    // Baseline for the counts below, so textures already in use elsewhere do not matter.
    const size_t inUse = pool.GetInUseCount();
    CacheHolder holder;
    LogCapture log;
    // Clearing an empty cache does nothing.
    holder.cache->Clear();
    Light& a = MakeLight(Light::kSpot);
    Light& b = MakeLight(Light::kPoint);
    CachedShadowMap withMap;
    withMap.shadowMap = TakeTexture();
    ASSERT_NE(nullptr, withMap.shadowMap);
    holder.cache->Insert(withMap, &a);
    // A dropped second insert keeps its texture with its owner.
    CachedShadowMap duplicate;
    duplicate.shadowMap = TakeTexture();
    holder.cache->Insert(duplicate, &a);
    // A record without a texture, which Clear has to pass over.
    holder.cache->Insert(CachedShadowMap(), &b);
    EXPECT_EQ(inUse + 2, pool.GetInUseCount());
    holder.cache->Clear();
    EXPECT_EQ(0u, holder.cache->GetCount());
    // Two were taken and one came back: the dropped duplicate still belongs to the test, which
    // releases it below.
    EXPECT_EQ(inUse + 1, pool.GetInUseCount());
    // A second Clear finds no records, so the texture is not released twice.
    holder.cache->Clear();
    EXPECT_EQ(inUse + 1, pool.GetInUseCount());
    pool.ReleaseTempBuffer(duplicate.shadowMap);
    EXPECT_EQ("", LogCapture::Text());
}
