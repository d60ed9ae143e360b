#pragma once

#include <cstdint>

// Creation flags of a render surface.
enum RenderSurfaceFlags : uint32_t
{
    kSurfaceMipMaps = 0x2,
    kSurfaceSRGB = 0x4,
    kSurfaceShadowMap = 0x8,
    kSurfaceDepthOption = 0x20,
    kSurfaceNoStorage = 0x40,
    kSurfaceAutoGenerateMips = 0x80,
    kSurfaceResolveTarget = 0x200,
};

// Load and store actions a surface carries until the next target switch consumes them.
enum RenderSurfaceLoadAction : uint8_t
{
    kSurfaceLoadKeep = 0,
    kSurfaceLoadClear = 2
};
enum RenderSurfaceStoreAction : uint8_t
{
    kSurfaceStoreKeep = 0,
    kSurfaceStoreDiscard = 1
};

// A colour or depth surface handed out by the device. Engine code and the shell only store
// pointers to it and pass them back; each back end extends the record with its storage.
struct RenderSurfaceBase
{
    uint64_t textureID; // engine texture ID whose native texture is the storage; 0 for none
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    uint32_t flags;
    uint8_t loadAction;
    uint8_t storeAction;
    bool colorSurface;
    bool backBuffer;
};

// What SetRenderTargets is asked to render to.
struct RenderTargetSetup
{
    RenderSurfaceBase* color[8];
    RenderSurfaceBase* depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubeFace; // -1 none
    uint32_t flags;
    uint8_t colorLoadAction[8];
    uint8_t colorStoreAction[8];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;
};

// Pixels the device reads back into: rows bottom first, `format` a TextureFormat.
struct ReadbackImageDesc
{
    uint8_t* data;
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    int32_t format;
};
