#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/GraphicsDevice/GLES/IncludesGLES.h"

class GfxDeviceGLES;

// Creation flags of a render surface.
enum RenderSurfaceFlags : uint32_t
{
    kSurfaceMipMaps = 0x2,
    kSurfaceSRGB = 0x4,
    kSurfaceShadowMap = 0x8,
    kSurfaceNoStorage = 0x40,
    kSurfaceAutoGenerateMips = 0x80,
};

// A colour or depth surface handed out by the device. The shell and render plug-ins only store
// pointers to it and pass them back.
struct RenderSurfaceBase
{
    uint64_t textureID;  // engine texture ID whose native texture is the storage; 0 for none
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    uint32_t flags;
    uint8_t loadAction;  // 0 none, 2 clear at first bind
    uint8_t storeAction;  // 0 keep, 1 discard at the end of rendering
    bool colorSurface;
    bool backBuffer;
};

// The OpenGL ES form: the storage is the texture of textureID, or a renderbuffer, or nothing.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    GLuint renderbuffer;
    GLenum format;
    int32_t dimension;  // 2 = 2D, 3 = 3D, 4 = cube
};

// What the shell says of a buffer it wraps.
struct RenderSurfaceDesc
{
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    bool backBuffer;
};

// A surface record without storage, of the description's size with 1 sample. `surface` is
// reused (cleared first) when given, else a new record is allocated.
RenderSurfaceGLES* CreateDummyRenderSurfaceGLES(RenderSurfaceGLES* surface, bool colour, const RenderSurfaceDesc& desc);

// A surface over a GL texture (registered under a new texture ID, or the record's own when it
// has one) or a renderbuffer that somebody else made and keeps; `surface` is reused when given.
// The sample count is the smaller of the device's maximum and the description's.
RenderSurfaceGLES* CreateExternalRenderSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceGLES* surface, bool colour,
                                                   GLuint texture, GLuint renderbuffer, GLenum format,
                                                   const RenderSurfaceDesc& desc);

// Frees a record made by either call above: its texture ID leaves the device's map and the
// framebuffer cache forgets the set-ups that use it. The GL objects it stood for are not deleted.
// Without a device (already destroyed) only the record is freed.
void DestroyExternalRenderSurfaceGLES(GfxDeviceGLES* device, RenderSurfaceGLES* surface);

// An attachment set: what a framebuffer renders to.
struct FramebufferSetupGLES
{
    RenderSurfaceBase* color[8];
    RenderSurfaceBase* depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubeFace;
};

// Zeroes the set-up: colour attachment 0 (counted when not null), depth, level 0, face -1.
void InitFramebufferSetupGLES(FramebufferSetupGLES& setup, RenderSurfaceBase* color, RenderSurfaceBase* depth);

// The device's map from attachment sets to framebuffer names. Names recorded here for the
// shell's framebuffers belong to the shell: forgetting them never deletes them.
class FramebufferCacheGLES
{
public:
    // Records (or replaces) the framebuffer of a set-up.
    void SetFramebufferName(const FramebufferSetupGLES& setup, GLuint framebuffer);
    // False when the set-up has no framebuffer.
    bool FindFramebufferName(const FramebufferSetupGLES& setup, GLuint& framebuffer) const;
    // Drops every set-up that uses the surface.
    void Forget(const RenderSurfaceBase* surface);
    size_t GetCount() const { return m_Framebuffers.size(); }

private:
    // Fewer colour attachments first, then the colour pointers in order, the depth pointer,
    // the mip level and the cube face.
    struct SetupLess
    {
        bool operator()(const FramebufferSetupGLES& a, const FramebufferSetupGLES& b) const;
    };
    std::map<FramebufferSetupGLES, GLuint, SetupLess> m_Framebuffers;
};
