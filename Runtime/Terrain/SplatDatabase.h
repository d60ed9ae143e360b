#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicArray.h"

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class TerrainData;

// One texture layer of a terrain.
struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);
    Vector4f specularMetallic = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    float smoothness = 0.0f;

    static const char* GetTypeString() { return "SplatPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(tileOffset, "tileOffset");
        transfer.Transfer(specularMetallic, "specularMetallic");
        transfer.Transfer(smoothness, "smoothness");
    }
};

// The texture layers of a TerrainData and the alphamaps that blend them (one per four layers);
// embedded in and owned by the TerrainData. It owns the base map (every layer blended, for distant
// patches) and its companion texture of blended metallic or specular colour; both are made without
// an instance ID, so that a bake may run on the loading thread, and are registered on the main
// thread. Problems are logged with the TerrainData as context.
class SplatDatabase
{
public:
    // The largest side a texture may have.
    enum
    {
        kLargestTextureSize = 16384
    };

    explicit SplatDatabase(TerrainData* owner) : m_Owner(owner) {}
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    void AwakeOnLoadingThread();
    void AwakeAfterLoad();
    // An alphamap for every four layers that lacks one: the first all weight on layer 0, the
    // others zero.
    void CreateMissingAlphamaps();
    // A new alphamap of the alphamap resolution filled with colour; null for a resolution no
    // texture can have.
    Texture2D* CreateAlphamapTexture(const ColorRGBA32& colour);
    Texture2D* GetAlphamapTexture(int index) const;
    // The layer weights, texel-major: the layer count of bytes per alphamap texel.
    void GetAlphamaps(dynamic_array<uint8_t>& weights);
    // Bakes the base map and its companion; on the loading thread only when every texture it
    // reads is loaded already.
    void RecalculateBasemap(bool onLoadingThread);
    void UpdateBasemapIfDirty();
    // The registered base map, baked again first when the active colour space changed; null
    // before it is registered.
    Texture2D* GetBasemap();
    Texture2D* GetBaseMetallicTexture() const;
    void SetBaseMetallic(bool metallic);
    void SetSmoothnessInAlpha(bool smoothnessInAlpha);
    bool IsBaseMapDirty() const { return m_BaseMapDirty; }
    void RegisterBaseMaps();
    void DestroyBaseMaps();

    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    std::vector<SplatPrototype>& GetSplatPrototypes() { return m_Splats; }
    const std::vector<PPtr<Texture2D>>& GetAlphaTextures() const { return m_AlphaTextures; }
    std::vector<PPtr<Texture2D>>& GetAlphaTextures() { return m_AlphaTextures; }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    void SetAlphamapResolution(int resolution) { m_AlphamapResolution = resolution; }
    void SetBaseMapResolution(int resolution) { m_BaseMapResolution = resolution; }
    int GetColorSpace() const { return m_ColorSpace; }
    bool GetMaterialRequiresMetallic() const { return m_MaterialRequiresMetallic; }
    bool GetMaterialRequiresSmoothness() const { return m_MaterialRequiresSmoothness; }
    TerrainData* GetOwner() const { return m_Owner; }

    static const char* GetTypeString() { return "SplatDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_MaterialRequiresMetallic, "m_MaterialRequiresMetallic");
        transfer.Transfer(m_MaterialRequiresSmoothness, "m_MaterialRequiresSmoothness");
        transfer.Align();
    }

private:
    InstanceID GetOwnerID() const;
    bool EnsureBaseTexture(Texture2D*& texture, int size);

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    Texture2D* m_BaseMap = nullptr;
    Texture2D* m_BaseMetallicMap = nullptr;
    TerrainData* m_Owner;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    int32_t m_ColorSpace = -1;
    bool m_MaterialRequiresMetallic = true;
    bool m_MaterialRequiresSmoothness = true;
    bool m_BaseMapDirty = true;
};
