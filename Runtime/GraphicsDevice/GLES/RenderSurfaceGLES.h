#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/GraphicsDevice/GLES/IncludesGLES.h"
#include "Runtime/GraphicsDevice/RenderSurface.h"
#include "Runtime/GraphicsDevice/TexEnv.h"

class ApiGLES;
class GfxDeviceGLES;

// The OpenGL ES form: the storage is the texture of textureID, or a renderbuffer, or nothing.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    GLuint renderbuffer;
    GLenum format;
    int32_t dimension; // 2 = 2D, 3 = 3D, 4 = cube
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
// Given both, the renderbuffer is what is rendered to (multisampled) and the texture what it is
// resolved into.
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
    // Copies of the surfaces' load actions, made when a frame begins.
    uint8_t colorLoadAction;
    uint8_t depthLoadAction;
};

// The size and sample count asked of a new surface.
struct RenderSurfaceSize
{
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
};

// Internal format of a render-texture format (0 for the depth and placeholder formats).
GLenum RenderTextureFormatToGLES(int format);
// The render-texture format of a colour storage format; 0 when none matches.
int RenderTextureFormatFromGLES(GLenum internalFormat);
// Storage format of a depth format: 0 none, 2 with stencil (or the best depth-only format),
// anything else 16 bits.
GLenum DepthFormatGLES(int depthFormat);

// Surfaces with storage of their own (a texture of `textureID`, created when its record has no
// GL name, or a new renderbuffer); a dummy flag gives a record without storage. Null only when
// no record could be made.
RenderSurfaceGLES* CreateColorSurfaceGLES(GfxDeviceGLES& device, int format, TextureID textureID, int dimension,
                                          uint32_t flags, const RenderSurfaceSize& size);
RenderSurfaceGLES* CreateDepthSurfaceGLES(GfxDeviceGLES& device, int depthFormat, TextureID textureID, int dimension,
                                          uint32_t flags, const RenderSurfaceSize& size);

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
    // The set-ups that use the surface, with their framebuffers.
    std::vector<std::pair<FramebufferSetupGLES, GLuint>> SetupsUsing(const RenderSurfaceBase* surface) const;
    void Clear() { m_Framebuffers.clear(); }
    size_t GetCount() const { return m_Framebuffers.size(); }
    // Whether two set-ups name the same attachments (load actions aside).
    static bool SameSetup(const FramebufferSetupGLES& a, const FramebufferSetupGLES& b)
    {
        return !SetupLess()(a, b) && !SetupLess()(b, a);
    }

private:
    // Fewer colour attachments first, then the colour pointers in order, the depth pointer,
    // the mip level and the cube face.
    struct SetupLess
    {
        bool operator()(const FramebufferSetupGLES& a, const FramebufferSetupGLES& b) const;
    };
    std::map<FramebufferSetupGLES, GLuint, SetupLess> m_Framebuffers;
};
