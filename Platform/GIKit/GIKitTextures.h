#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKitBase.h"

namespace GIKit
{
// Exposes a host texture's CPU storage to the kit and uploads it when the kit has written it.
class IGpuTextureUpdater : public IReleasable
{
public:
    // The top-level pixels of a cube-map face (0..5); the kit writes its output texels there.
    virtual void* GetFaceData(int32_t face) = 0;
    virtual int32_t GetRowPitch() const = 0;
    // -1: the texture has no slices.
    virtual int32_t GetSlicePitch() const { return -1; }
    virtual int32_t GetMipCount() const = 0;
    // Hands what the kit wrote to the graphics device.
    virtual void Apply() = 0;
    virtual bool HasCubeMapId(int32_t id) const = 0;
};

// The kit's handle on one host texture.
class IGpuTexture : public IReleasable
{
public:
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

// Where the kit's textures come from. A host provides the kinds it supports; the others answer
// null and the kit reports that it cannot allocate them.
class IGpuTextureAllocator : public NonCopyable
{
public:
    virtual ~IGpuTextureAllocator() = default;
    virtual IGpuTexture* CreateIrradianceTexture(int32_t /*width*/, int32_t /*height*/) { return nullptr; }
    virtual IGpuTexture* CreateDirectionalIrradianceTexture(int32_t /*width*/, int32_t /*height*/) { return nullptr; }
    virtual IGpuTexture* CreateCubeMapTexture(int32_t /*faceSize*/, int32_t /*cubeMapId*/) { return nullptr; }
    virtual IGpuTexture* CreateProbeVolumeTexture(int32_t /*width*/, int32_t /*height*/, int32_t /*depth*/) { return nullptr; }
};
} // namespace GIKit
