#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKitTextures.h"
#include "Runtime/ObjectModel/PPtr.h"

class Cubemap;

// Exposes one GI cube map's CPU pixels to the kit face by face and uploads them on Apply. Owns
// the cube map: releasing the updater destroys it. The face pointers are taken once, so the
// cube map's pixels are neither re-allocated nor shared again while the updater lives.
class ZolvaGPUCubeMapTextureUpdater final : public GIKit::IGpuTextureUpdater
{
public:
    ZolvaGPUCubeMapTextureUpdater(Cubemap& cubemap, int32_t cubeMapId);
    ~ZolvaGPUCubeMapTextureUpdater() override;

    void Release() override;
    void* GetFaceData(int32_t face) override { return m_Faces[face]; }
    int32_t GetRowPitch() const override { return m_RowPitch; }
    int32_t GetMipCount() const override { return m_MipCount; }
    // Uploads without rebuilding mip maps and keeps the CPU copy.
    void Apply() override;
    bool HasCubeMapId(int32_t id) const override { return m_CubeMapId == id; }

    Cubemap* GetCubemap() const;

private:
    PPtr<Cubemap> m_Cubemap;
    void* m_Faces[6] = {};
    int32_t m_RowPitch = 0;
    int32_t m_MipCount = 0;
    int32_t m_CubeMapId = 0;
};

// The kit's handle on a GI cube map; owns its updater.
class ZolvaGPUTexture final : public GIKit::IGpuTexture
{
public:
    explicit ZolvaGPUTexture(ZolvaGPUCubeMapTextureUpdater* updater) : m_Updater(updater) {}
    ~ZolvaGPUTexture() override;

    void Release() override;
    GIKit::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    ZolvaGPUCubeMapTextureUpdater* m_Updater;
};

// The engine's texture source for the GI kit: RGBA32 cube maps with a full mip chain for the
// kit's dynamic cube maps; the other kinds are not provided (null). Lives as long as the GI
// runtime; the textures it gives belong to the kit, which releases them.
class ZolvaGPUTextureAllocator final : public GIKit::IGpuTextureAllocator
{
public:
    // Logs "Error allocating texture for dynamic cubemap." and returns null when the cube map
    // cannot be made.
    GIKit::IGpuTexture* CreateCubeMapTexture(int32_t faceSize, int32_t cubeMapId) override;
};
