// GfxDeviceGLES: render surfaces, render targets, resolves and read-back.
#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/TextureGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
// Creates render surfaces, selects render targets and copies their contents, with m_Framebuffers
// doing the GL work. SetRenderTargets hands over a requested set-up, and the getters answer from
// the pending slot, so they report the latest request whether or not GL has it bound yet.
// Resolves, grabs and ReadbackImage therefore call BindPendingRenderTarget first, and those that
// write to a texture issue a framebuffer barrier before that. AsGLES is an unchecked downcast, so
// surfaces passed in must be of the GLES type.
RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}
}

// Gives the texture a GL name if it has none yet. No storage is allocated here; the name alone is
// returned.
GLuint GfxDeviceGLES::EnsureTextureName(TextureID texture, int dimension)
{
    TextureGLES& record = GetOrCreateTexture(texture);
    if (!IsValidNameGLES(record.name))
        record.name = m_Api.GenTexture(dimension);
    return record.name;
}

RenderSurfaceBase* GfxDeviceGLES::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                           int depth, int dimension, int format, uint32_t flags)
{
    const RenderSurfaceSize size{width, height, depth, samples};
    return CreateColorSurfaceGLES(*this, format, texture, dimension, flags, size);
}

RenderSurfaceBase* GfxDeviceGLES::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                           int dimension, int depthFormat, uint32_t flags)
{
    // Depth surfaces have a fixed depth of 1, while colour surfaces take theirs from the caller.
    const RenderSurfaceSize size{width, height, 1, samples};
    return CreateDepthSurfaceGLES(*this, depthFormat, texture, dimension, flags, size);
}

// Null is ignored. The caller's pointer is cleared, but other copies of it are left dangling.
void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    m_Framebuffers.DestroySurface(AsGLES(surface), true);
    surface = nullptr;
}

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    FramebufferSetupGLES requested;
    // Slots from colorCount upwards stay null, so a set-up without colour targets has a null
    // color[0], which ReadbackImage tests for.
    memset(&requested, 0, sizeof(requested));
    // Keeps the loop inside the array: -1 becomes 0 and 12 becomes 8.
    requested.colorCount = std::clamp(setup.colorCount, 0, 8);
    for (int i = 0; i < requested.colorCount; ++i)
    {
        requested.color[i] = setup.color[i];
        // The caller handed the surfaces' pending actions over in the set-up; they are carried
        // out when the surfaces are bound and left.
        if (RenderSurfaceBase* surface = setup.color[i])
        {
            // The higher of the pending and the new value is kept, so a request already waiting on
            // the surface is not lowered. This happens even when the set-up proves unchanged
            // below.
            surface->loadAction = std::max(surface->loadAction, setup.colorLoadAction[i]);
            surface->storeAction = std::max(surface->storeAction, setup.colorStoreAction[i]);
        }
    }
    requested.depth = setup.depth;
    if (setup.depth != nullptr)
    {
        setup.depth->loadAction = std::max(setup.depth->loadAction, setup.depthLoadAction);
        setup.depth->storeAction = std::max(setup.depth->storeAction, setup.depthStoreAction);
    }
    requested.mipLevel = setup.mipLevel;
    requested.cubeFace = setup.cubeFace;
    m_ActiveCubeFace = setup.cubeFace;
    // An unchanged request ends here and is not counted as a target change. The surface actions
    // and the active cube face have been updated by then.
    if (FramebufferCacheGLES::SameSetup(requested, m_Framebuffers.GetSetup(FramebufferManagerGLES::kSlotPending)))
        return;
    ++m_Stats.renderTargetChanges;
    m_Framebuffers.SetRenderTargets(requested);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    // Null surfaces pass this test on purpose and are reported by the next one, which gives them
    // their own message.
    if (source != nullptr && destination != nullptr && (!source->colorSurface || !destination->colorSurface))
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const RenderSurfaceGLES* multisampled = AsGLES(source);
    // The source must own a renderbuffer and the destination a valid GL texture. The null tests
    // come first, so neither pointer is read when null.
    if (source == nullptr || destination == nullptr || multisampled->renderbuffer == 0 ||
        !IsValidNameGLES(GetNativeTextureID(TextureID(destination->textureID))))
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    IssueFramebufferBarrierFor(TextureID(destination->textureID));
    m_Framebuffers.BindPendingRenderTarget();
    m_Framebuffers.ResolveInto(AsGLES(source), AsGLES(destination));
}

// The surface itself stays alive and the caller's pointer is left as it is, unlike in
// DestroyRenderSurface.
void GfxDeviceGLES::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface != nullptr)
        m_Framebuffers.DiscardContents(AsGLES(surface));
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (depth == nullptr || !IsValidNameGLES(GetNativeTextureID(TextureID(depth->textureID))))
        return;
    IssueFramebufferBarrierFor(TextureID(depth->textureID));
    // ResolveDepthInto receives just the destination, so this call settles which target is bound
    // when it runs.
    m_Framebuffers.BindPendingRenderTarget();
    m_Framebuffers.ResolveDepthInto(AsGLES(depth));
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    const FramebufferSetupGLES& setup = m_Framebuffers.GetSetup(FramebufferManagerGLES::kSlotPending);
    // An index outside the current colour count gives null, so callers may probe slots freely.
    return index >= 0 && index < setup.colorCount ? setup.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return m_Framebuffers.GetSetup(FramebufferManagerGLES::kSlotPending).depth;
}

int GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return m_Framebuffers.GetSetup(FramebufferManagerGLES::kSlotPending).colorCount;
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!GetGraphicsCaps().gles.hasDebugLabel || surface == nullptr || (surface->flags & kSurfaceNoStorage))
        return;
    // Without a texture ID the surface's image lives in a renderbuffer, so that object gets the
    // label instead.
    if (surface->textureID == 0)
    {
        const GLuint renderbuffer = AsGLES(surface)->renderbuffer;
        if (IsValidNameGLES(renderbuffer))
            m_Api.ObjectLabel(kObjectLabelRenderbuffer, renderbuffer, name);
        return;
    }
    const GLuint texture = GetNativeTextureID(TextureID(surface->textureID));
    if (IsValidNameGLES(texture))
        m_Api.ObjectLabel(kObjectLabelTexture, texture, name);
}

bool GfxDeviceGLES::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    // glReadPixels reads from the read framebuffer, so it is pointed at the one being drawn to.
    // The buffer needs four bytes per pixel: 100x50 takes 20000 bytes.
    m_Api.BindFramebuffer(kFramebufferRead, m_Api.GetFramebufferBinding(kFramebufferDraw));
    m_Api.gl.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

bool GfxDeviceGLES::ReadbackImage(const ReadbackImageDesc& image, int left, int bottom, int width, int height,
                                  int destinationX, int destinationY)
{
    if (destinationX < 0 || destinationY < 0 || image.data == nullptr)
        return false;
    // Clip to the target (when its size is known) and to the image, so GL never reads outside
    // the surface and nothing is written past the image.
    if (left < 0)
    {
        // Cutting the left edge moves the destination by the same amount: left -10, width 100 and
        // destinationX 0 become 0, 90 and 10.
        width += left;
        destinationX -= left;
        left = 0;
    }
    if (bottom < 0)
    {
        height += bottom;
        destinationY -= bottom;
        bottom = 0;
    }
    // The pending slot is consulted because that target is bound below, before the read.
    const RenderSurfaceBase* target = m_Framebuffers.GetSetup(FramebufferManagerGLES::kSlotPending).color[0];
    if (target != nullptr && target->width > 0 && target->height > 0)
    {
        // With a target 64 wide and left at 40, a width of 90 shrinks to 24.
        width = std::min(width, target->width - left);
        height = std::min(height, target->height - bottom);
    }
    width = std::min(width, image.width - destinationX);
    height = std::min(height, image.height - destinationY);
    // A rectangle clipped to nothing counts as success, and the image is left unchanged.
    if (width <= 0 || height <= 0)
        return true;
    m_Framebuffers.BindPendingRenderTarget();
    return m_Framebuffers.ReadPixels(image, left, bottom, width, height, destinationX, destinationY);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                                          int height)
{
    // Only a surface with a texture of its own can take the copy.
    if (color == nullptr || color->textureID == 0 || (color->flags & kSurfaceNoStorage))
        return;
    IssueFramebufferBarrierFor(TextureID(color->textureID));
    m_Framebuffers.BindPendingRenderTarget();
    m_Framebuffers.GrabIntoSurface(AsGLES(color), x, y, width, height);
}

int GfxDeviceGLES::GetDefaultRTFormat() const
{
    const int format = m_Framebuffers.CurrentRenderTargetFormat();
    // The current target's format serves as an index into the support table; format 0 is the
    // fallback when it is unsupported.
    return GetGraphicsCaps().supportsRenderTextureFormat[format] ? format : 0;
}

int GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    // Format 2 is preferred where supported; otherwise the choice is the same as for the ordinary
    // default.
    if (GetGraphicsCaps().supportsRenderTextureFormat[2])
        return 2;
    return GetDefaultRTFormat();
}
