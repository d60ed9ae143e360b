/*
 * Chooses the GL framebuffer that draws go to and puts off binding it until it is needed. The
 * default set-up describes the back buffer, the pending one is the latest request and the current
 * one is what GL was last switched to. SetRenderTargets flushes the current set-up's discards,
 * records the request and finds or builds its framebuffer; BindPendingRenderTarget later binds it,
 * sends changed rectangles and carries out load actions. Those actions live in surface records
 * that set-ups share by pointer, so a change through one set-up shows in the others. Grabs and
 * read-back use the current set-up, not the pending one.
 */
#include "Runtime/GraphicsDevice/GLES/FramebufferManagerGLES.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/TextureFormatsGLES.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/TextureFormatServices.h"

namespace
{
// Unchecked downcast: the surface has to be a RenderSurfaceGLES. Null stays null, which
// GetOrCreateFramebuffer relies on to skip empty slots.
RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}

// Null counts as "not a dummy", so callers that go on to dereference the surface test for null
// themselves.
bool IsDummy(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceNoStorage) != 0;
}

// Compares by address. Pass a real surface: null would match a set-up whose depth slot is empty.
bool Uses(const FramebufferSetupGLES& setup, const RenderSurfaceBase* surface)
{
    return setup.depth == surface ||
           std::find(setup.color, setup.color + setup.colorCount, surface) != setup.color + setup.colorCount;
}

// Looks at colour 0 and depth because those are the two attachments whose clear
// BindPendingRenderTarget carries out.
bool HasLoadActions(const FramebufferSetupGLES& setup)
{
    return (setup.color[0] != nullptr && setup.color[0]->loadAction != kSurfaceLoadKeep) ||
           (setup.depth != nullptr && setup.depth->loadAction != kSurfaceLoadKeep);
}

bool IsFloatFormat(GLenum format)
{
    switch (format)
    {
        case GL_R16F:
        case GL_R32F:
        case GL_RG16F:
        case GL_RG32F:
        case GL_RGBA32F:
        case GL_RGB32F:
        case GL_RGBA16F:
        case GL_RGB16F:
            return true;
        default:
            return false;
    }
}

// True for formats that hold depth and stencil in one image, so the same texture or renderbuffer
// can serve both attachment points.
bool IsPackedDepthStencil(GLenum format)
{
    return format == GL_DEPTH_STENCIL || format == GL_DEPTH24_STENCIL8 || format == GL_DEPTH32F_STENCIL8;
}

// Bytes per pixel of the image formats read-back accepts; 0 for the others.
int ReadbackBytesPerPixel(int format)
{
    switch (format)
    {
        case 1:
            return 1;
        case 3:
            return 3;
        case 4:
        case 5:
            return 4;
        case 6:
        case 20:
            return 16;
        case 7:
            return 2;
        case 17:
            return 8;
        default:
            return 0;
    }
}
}

// kPlatformFramebufferGLES stands for the platform's own framebuffer, whose real GL name is not
// known yet. kDeletedNameGLES in m_PlatformFramebuffer means that name has not been captured;
// MakeSetupCurrent does so on the first switch away.
FramebufferManagerGLES::FramebufferManagerGLES(GfxDeviceGLES& device)
    : m_Device(device),
      m_DefaultFramebuffer(kPlatformFramebufferGLES),
      m_CurrentFramebuffer(kPlatformFramebufferGLES),
      m_PendingFramebuffer(kPlatformFramebufferGLES),
      m_PlatformFramebuffer(kDeletedNameGLES),
      m_SentViewport{},
      m_SentScissor{},
      m_Viewport{},
      m_Scissor{},
      m_Bound(false)
{
    Init(kPlatformFramebufferGLES);
}

FramebufferManagerGLES::~FramebufferManagerGLES() = default;

// Puts the three set-ups back on the back buffer without touching GL. m_Bound is left alone, so a
// caller that needs a fresh bind clears it itself, as Forget does.
void FramebufferManagerGLES::Init(GLuint framebuffer)
{
    for (RenderSurfaceGLES* record : {&m_BackBufferColor, &m_BackBufferDepth})
    {
        // Zeroing leaves width and height at 0, which SetRenderTargets reads as "size unknown" and
        // so keeps the viewport it has. The fields assigned below are the ones that need something
        // other than zero.
        memset(static_cast<void*>(record), 0, sizeof(*record));
        record->samples = 1;
        record->depth = 1;
        record->backBuffer = true;
        record->dimension = kTexDim2D;
    }
    m_BackBufferColor.colorSurface = true;
    // The set-up refers to the two records inside this object, so their addresses have to stay
    // valid for as long as the set-ups are in use.
    InitFramebufferSetupGLES(m_Default, &m_BackBufferColor, &m_BackBufferDepth);
    m_DefaultFramebuffer = framebuffer;
    m_Pending = m_Default;
    m_Current = m_Default;
    m_PendingFramebuffer = framebuffer;
    m_CurrentFramebuffer = framebuffer;
}

// A null colour or depth leaves that record as it was. Set-ups that were on the old default follow
// to the new one; a pending or current off-screen set-up is left untouched.
void FramebufferManagerGLES::SetBackBuffer(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth,
                                           GLuint framebuffer)
{
    // Both comparisons have to come before m_Default is rebuilt, since afterwards a set-up equal
    // to the old default could no longer be recognised.
    const bool pendingIsDefault = FramebufferCacheGLES::SameSetup(m_Pending, m_Default);
    const bool currentIsDefault = FramebufferCacheGLES::SameSetup(m_Current, m_Default);
    if (color != nullptr)
        m_BackBufferColor = *color;
    if (depth != nullptr)
        m_BackBufferDepth = *depth;
    InitFramebufferSetupGLES(m_Default, &m_BackBufferColor, &m_BackBufferDepth);
    m_DefaultFramebuffer = framebuffer;
    if (pendingIsDefault)
    {
        m_Pending = m_Default;
        m_PendingFramebuffer = framebuffer;
        m_Bound = false;
    }
    if (currentIsDefault)
    {
        m_Current = m_Default;
        // Whatever GL has bound, the next bind of the default set-up must reach the new name.
        m_CurrentFramebuffer = framebuffer;
        m_Bound = false;
    }
}

FramebufferSetupGLES* FramebufferManagerGLES::Slot(SlotKind kind)
{
    return kind == kSlotDefault ? &m_Default : kind == kSlotPending ? &m_Pending
                                                                    : &m_Current;
}

const FramebufferSetupGLES* FramebufferManagerGLES::Slot(SlotKind kind) const
{
    return kind == kSlotDefault ? &m_Default : kind == kSlotPending ? &m_Pending
                                                                    : &m_Current;
}

// Turns the platform marker into the captured GL name. Before a capture the result is
// kDeletedNameGLES, which BindFramebufferName takes as "nothing to bind".
GLuint FramebufferManagerGLES::ResolveName(GLuint framebuffer) const
{
    if (framebuffer != kPlatformFramebufferGLES)
        return framebuffer;
    return m_PlatformFramebuffer;
}

// Uses the binding tracked by the API wrapper and asks the driver just when that is unknown, which
// avoids a glGet that may stall.
GLuint FramebufferManagerGLES::BoundDrawFramebuffer() const
{
    ApiGLES& api = m_Device.GetApi();
    const GLuint bound = api.GetFramebufferBinding(kFramebufferDraw);
    if (bound != kDeletedNameGLES)
        return bound;
    GLint name = 0;
    api.gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &name);
    return GLuint(name);
}

// Gives a name that can be handed to GL, in place of the platform marker. While the marker is
// current, the answer is whatever is bound for drawing, so it has to be asked before another
// framebuffer is bound.
GLuint FramebufferManagerGLES::CurrentGLFramebuffer() const
{
    return m_CurrentFramebuffer != kPlatformFramebufferGLES ? m_CurrentFramebuffer : BoundDrawFramebuffer();
}

void FramebufferManagerGLES::BindFramebufferName(GLuint framebuffer)
{
    const GLuint name = ResolveName(framebuffer);
    if (name != kDeletedNameGLES)
        m_Device.GetApi().BindFramebuffer(kFramebufferDraw, name);
}

// Records the request and resolves its framebuffer, but leaves the new target unbound. The
// viewport and scissor are reset to the size of the new surface, so a custom rectangle has to be
// set after this call.
void FramebufferManagerGLES::SetRenderTargets(const FramebufferSetupGLES& setup)
{
    // Has to run first, while the outgoing set-up is still the bound one: glInvalidateFramebuffer
    // acts on the framebuffer bound at that moment.
    FlushDiscards();
    m_Pending = setup;
    m_Bound = false;
    // A back buffer the platform did not describe keeps the viewport it was given.
    const RenderSurfaceBase* sized = setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    if (sized != nullptr && sized->width > 0 && sized->height > 0)
    {
        const int rect[4] = {0, 0, sized->width, sized->height};
        memcpy(m_Viewport, rect, sizeof(rect));
        memcpy(m_Scissor, rect, sizeof(rect));
    }
    // Creating the framebuffer here puts that cost at the request; the later bind just uses the
    // stored name.
    m_PendingFramebuffer = GetOrCreateFramebuffer(m_Pending);
}

void FramebufferManagerGLES::SetRenderTargetsKind(SlotKind kind, bool markClear)
{
    // A copy, because the slot may be m_Pending itself, which SetRenderTargets overwrites. The
    // surface pointers in it are still shared, so the load actions set below land on the real
    // surfaces.
    FramebufferSetupGLES setup = *Slot(kind);
    if (markClear)
    {
        if (setup.color[0] != nullptr)
            setup.color[0]->loadAction = kSurfaceLoadClear;
        if (setup.depth != nullptr)
            setup.depth->loadAction = kSurfaceLoadClear;
        setup.colorLoadAction = kSurfaceLoadClear;
        setup.depthLoadAction = kSurfaceLoadClear;
    }
    SetRenderTargets(setup);
}

// Switches GL to a slot at once, without performing load actions or touching m_Bound; callers
// handle both. With kSlotCurrent it binds the current set-up again, which ResolveDepthInto uses
// after its blit.
void FramebufferManagerGLES::MakeSetupCurrent(SlotKind kind)
{
    ApiGLES& api = m_Device.GetApi();
    // The pending name was already worked out by SetRenderTargets; the other slots go through the
    // default test and the cache.
    const GLuint framebuffer = kind == kSlotPending ? m_PendingFramebuffer : GetOrCreateFramebuffer(*Slot(kind));
    if (kind != kSlotCurrent)
        m_Current = *Slot(kind);
    // Leaving the platform's own framebuffer: remember it so that coming back binds it again.
    if (framebuffer != kPlatformFramebufferGLES && m_CurrentFramebuffer == kPlatformFramebufferGLES)
        m_PlatformFramebuffer = CurrentGLFramebuffer();
    // Must follow the capture above: once this holds the new name, CurrentGLFramebuffer would
    // return it and not the platform framebuffer that is still bound.
    m_CurrentFramebuffer = framebuffer;
    BindFramebufferName(framebuffer);

    if (GetGraphicsCaps().gles.hasDrawBuffers && api.gl.glDrawBuffers != nullptr && framebuffer != 0 &&
        framebuffer != kPlatformFramebufferGLES && m_Current.colorCount > 0)
    {
        // Room for eight colour attachments, so colorCount must not go above 8. Draw buffers are
        // state of the framebuffer object, and framebuffer 0 does not accept GL_COLOR_ATTACHMENTi
        // names, hence the test for 0 above.
        GLenum buffers[8];
        for (int i = 0; i < m_Current.colorCount; ++i)
            buffers[i] = IsDummy(m_Current.color[i]) ? GL_NONE : GLenum(GL_COLOR_ATTACHMENT0 + i);
        api.gl.glDrawBuffers(m_Current.colorCount, buffers);
    }
    SendViewportAndScissor(true);
}

// Compares the wanted rectangles with the last ones sent. With onlyChanged, going from one 512x512
// target to another sends nothing, while a following 256x256 target sends both. With false both
// are sent regardless.
void FramebufferManagerGLES::SendViewportAndScissor(bool onlyChanged)
{
    ApiGLES& api = m_Device.GetApi();
    if (!onlyChanged || memcmp(m_Viewport, m_SentViewport, sizeof(m_Viewport)) != 0)
    {
        api.gl.glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
        memcpy(m_SentViewport, m_Viewport, sizeof(m_Viewport));
    }
    if (!onlyChanged || memcmp(m_Scissor, m_SentScissor, sizeof(m_Scissor)) != 0)
    {
        api.gl.glScissor(m_Scissor[0], m_Scissor[1], m_Scissor[2], m_Scissor[3]);
        memcpy(m_SentScissor, m_Scissor, sizeof(m_Scissor));
    }
}

// The set-up is const but the surfaces it points to are not: this changes the shared records, and
// so the other set-ups that hold the same surfaces.
void FramebufferManagerGLES::KeepColorAttachments(const FramebufferSetupGLES& setup)
{
    for (int i = 0; i < setup.colorCount; ++i)
    {
        if (setup.color[i] != nullptr)
            setup.color[i]->loadAction = kSurfaceLoadKeep;
    }
}

// The point where a request reaches GL. It binds the pending set-up, clears where a load action
// asks for it, and finishes the mip chain of the colour surface just left.
void FramebufferManagerGLES::BindPendingRenderTarget()
{
    if (m_FinishShellPresent)
    {
        // Cleared before the call, so a nested bind from inside the shell callback would not
        // finish the same present twice.
        m_FinishShellPresent = false;
        GetGfxShellInterface().finishPresentGLES();
    }
    // Set once the pending set-up is the one in GL, which makes repeated calls cheap. Code that
    // changes the target clears it to force the work below.
    if (m_Bound)
        return;
    // Has to be read now, since MakeSetupCurrent replaces m_Current with the pending set-up.
    RenderSurfaceBase* previous = m_Current.color[0];
    MakeSetupCurrent(kSlotPending);

    RenderSurfaceBase* color = m_Current.color[0];
    RenderSurfaceBase* depth = m_Current.depth;
    const bool clearColor = color != nullptr && color->loadAction == kSurfaceLoadClear;
    const bool clearDepth = depth != nullptr && depth->loadAction == kSurfaceLoadClear;
    if (clearColor || clearDepth)
    {
        // The old contents are about to be overwritten, so on devices that ask for it they are
        // invalidated first. Bit 0 of the mask stands for colour 0.
        const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
        if (gles.useInvalidateBeforeClear)
            InvalidateAttachments(clearColor ? 1u : 0u, clearDepth);
        if (gles.clearOnLoad)
        {
            int flags = 0;
            if (clearColor)
                flags |= kGfxClearColor;
            // Depth and stencil share the depth surface's single load action, so a depth clear
            // wipes both.
            if (clearDepth)
                flags |= kGfxClearDepth | kGfxClearStencil;
            m_Device.ClearOnLoad(flags);
        }
        if (depth != nullptr)
            depth->loadAction = kSurfaceLoadKeep;
    }
    // Binding consumes every attachment's pending action: one left pending on a later attachment
    // would wipe that surface when it is bound again as another set-up's colour 0.
    KeepColorAttachments(m_Current);

    // Both flags are needed: the surface must have a mip chain and must ask for it to be filled
    // automatically. Binding the same colour surface again, for instance with another depth
    // surface, does not count as leaving it, so nothing is generated then.
    const uint32_t generateOnEnd = kSurfaceMipMaps | kSurfaceAutoGenerateMips;
    if (previous != nullptr && previous != color && (previous->flags & generateOnEnd) == generateOnEnd)
    {
        const RenderSurfaceGLES* finished = AsGLES(previous);
        const GLuint texture = m_Device.GetNativeTextureID(TextureID(finished->textureID));
        if (IsValidNameGLES(texture))
        {
            m_Device.BindTexture(texture, finished->dimension, 0, 4);
            m_Device.GetApi().gl.glGenerateMipmap(m_Device.GetApi().GetTranslate().TextureTarget(finished->dimension));
        }
    }
    m_Bound = true;
}

// Cancels clears still waiting on the pending set-up. It has to be called before
// BindPendingRenderTarget, which would already have carried them out.
void FramebufferManagerGLES::DropLoadActions()
{
    KeepColorAttachments(m_Pending);
    if (m_Pending.depth != nullptr)
        m_Pending.depth->loadAction = kSurfaceLoadKeep;
}

// Clears the pending target, binding it first if needed. Requests for an attachment that is
// missing or has no storage are dropped from the flags, not treated as errors.
void FramebufferManagerGLES::Clear(int flags, const float color[4], float depth, uint32_t stencil)
{
    // Taken from m_Pending, which the bind below makes current. For a 1024x768 target the test
    // that follows matches a viewport of {0, 0, 1024, 768}; a viewport of {0, 0, 512, 768} leaves
    // the load actions in place, because the clear would not reach the whole surface.
    RenderSurfaceBase* target = m_Pending.color[0];
    RenderSurfaceBase* depthSurface = m_Pending.depth;
    // A full-target clear makes the clear-on-load redundant.
    if (GetGraphicsCaps().gles.clearOnLoad && target != nullptr && m_Viewport[0] == 0 && m_Viewport[1] == 0 &&
        m_Viewport[2] == target->width && m_Viewport[3] == target->height)
    {
        // Has to happen before BindPendingRenderTarget, which would otherwise clear the same
        // pixels a first time.
        KeepColorAttachments(m_Pending);
        if (depthSurface != nullptr)
            depthSurface->loadAction = kSurfaceLoadKeep;
    }
    BindPendingRenderTarget();

    const bool depthUsable = depthSurface != nullptr && !IsDummy(depthSurface);
    int clearFlags = 0;
    if ((flags & kGfxClearColor) && target != nullptr && !IsDummy(target))
        clearFlags |= kGfxClearColor;
    if ((flags & kGfxClearDepth) && depthUsable)
        clearFlags |= kGfxClearDepth;
    if ((flags & kGfxClearStencil) && depthUsable)
    {
        // Stencil is cleared when the format is known to carry it. A back buffer is let through
        // regardless, as its record may not hold a format.
        const GLenum format = AsGLES(depthSurface)->format;
        if (depthSurface->backBuffer || IsPackedDepthStencil(format) || format == 0x84FA)
            clearFlags |= kGfxClearStencil;
    }
    m_Device.ClearBuffers(clearFlags, color, depth, stencil);
}

// While the target is not bound yet, the rectangle is just stored and MakeSetupCurrent sends it
// with the bind; sending it now would apply it to the framebuffer being left.
void FramebufferManagerGLES::SetViewport(const int rect[4])
{
    memcpy(m_Viewport, rect, sizeof(m_Viewport));
    if (!m_Bound)
        return;
    m_Device.GetApi().gl.glViewport(rect[0], rect[1], rect[2], rect[3]);
    memcpy(m_SentViewport, rect, sizeof(m_SentViewport));
}

// Follows the same deferral as SetViewport: stored at once, sent now only when the pending target
// is already bound.
void FramebufferManagerGLES::SetScissor(const int rect[4])
{
    memcpy(m_Scissor, rect, sizeof(m_Scissor));
    if (!m_Bound)
        return;
    m_Device.GetApi().gl.glScissor(rect[0], rect[1], rect[2], rect[3]);
    memcpy(m_SentScissor, rect, sizeof(m_SentScissor));
}

// Tells GL that the contents of the bound attachments are no longer needed. Bit i of colorFlags
// stands for colour i, so 5 (binary 101) names colours 0 and 2. Does nothing where the device has
// no glInvalidateFramebuffer.
void FramebufferManagerGLES::InvalidateAttachments(uint32_t colorFlags, bool depth)
{
    ApiGLES& api = m_Device.GetApi();
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer || api.gl.glInvalidateFramebuffer == nullptr)
        return;
    // Framebuffer 0 takes GL_COLOR, GL_DEPTH and GL_STENCIL, while framebuffer objects take
    // attachment names. The real GL name is tested, since a platform's own framebuffer can have a
    // name other than 0.
    const bool system = CurrentGLFramebuffer() == 0;
    // Ten entries cover the worst case: eight colours, depth and stencil.
    GLenum attachments[10];
    GLsizei count = 0;
    for (int i = 0; i < 8; ++i)
    {
        if (colorFlags & (1u << i))
            attachments[count++] = system ? GL_COLOR : GLenum(GL_COLOR_ATTACHMENT0 + i);
    }
    if (depth)
    {
        attachments[count++] = system ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        attachments[count++] = system ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    }
    if (count > 0)
        api.gl.glInvalidateFramebuffer(api.GetTranslate().FramebufferTarget(kFramebufferDraw), count, attachments);
}

// Carries out the discards marked on the current set-up's surfaces. Each mark is put back to keep
// as it is collected, so a discard takes effect once and does not hit the surface again the next
// time it is rendered to.
void FramebufferManagerGLES::FlushDiscards()
{
    uint32_t colorFlags = 0;
    for (int i = 0; i < m_Current.colorCount; ++i)
    {
        RenderSurfaceBase* surface = m_Current.color[i];
        if (surface != nullptr && surface->storeAction == kSurfaceStoreDiscard)
        {
            surface->storeAction = kSurfaceStoreKeep;
            colorFlags |= 1u << i;
        }
    }
    bool depth = false;
    if (m_Current.depth != nullptr && m_Current.depth->storeAction == kSurfaceStoreDiscard)
    {
        m_Current.depth->storeAction = kSurfaceStoreKeep;
        depth = true;
    }
    if (colorFlags != 0 || depth)
        InvalidateAttachments(colorFlags, depth);
}

// Returns the framebuffer for a set-up: the default's name, a cached one, or a new one built from
// the attachments and then cached. The draw binding is restored after building, so callers see no
// change of target.
GLuint FramebufferManagerGLES::GetOrCreateFramebuffer(const FramebufferSetupGLES& setup)
{
    if (FramebufferCacheGLES::SameSetup(setup, m_Default))
        return m_DefaultFramebuffer;
    GLuint framebuffer = 0;
    if (m_Cache.FindFramebufferName(setup, framebuffer))
        return framebuffer;

    ApiGLES& api = m_Device.GetApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Asks GL if the tracked binding is unknown, because a real name is needed for the restore at
    // the end.
    const GLuint previous = BoundDrawFramebuffer();
    api.gl.glGenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(kFramebufferDraw, framebuffer);
    const GLenum target = api.GetTranslate().FramebufferTarget(kFramebufferDraw);

    std::vector<std::string> labels;
    for (int i = 0; i < setup.colorCount; ++i)
    {
        const RenderSurfaceGLES* surface = AsGLES(setup.color[i]);
        if (surface == nullptr)
            continue;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + GLenum(i);
        const GLuint texture = m_Device.GetNativeTextureID(TextureID(surface->textureID));
        // A surface with a valid texture and a format is attached as a texture; otherwise its
        // renderbuffer is used.
        if (IsValidNameGLES(texture) && surface->format != 0)
        {
            int level = setup.mipLevel;
            if (!caps.gles.canRenderToMipLevels && level != 0)
            {
                WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
                level = 0;
            }
            if (surface->dimension == kTexDimCube)
            {
                // Keeps the face within the six consecutive cube map targets: 7 becomes 5 and -1
                // becomes 0.
                const int face = std::clamp(setup.cubeFace, 0, 5);
                api.gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face), texture,
                                              level);
            }
            else if (surface->samples >= 2 && caps.gles.hasRenderToMultisampledTexture &&
                     api.gl.glFramebufferTexture2DMultisampleEXT != nullptr)
                api.gl.glFramebufferTexture2DMultisampleEXT(target, attachment, GL_TEXTURE_2D, texture, level,
                                                            surface->samples);
            else
                api.gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, level);
            if (!IsDummy(surface))
                labels.push_back(api.GetObjectLabel(kObjectLabelTexture, texture));
        }
        else
        {
            // A renderbuffer of 0 leaves the slot without an attachment. Where the device needs
            // it, the draw buffer is then set to GL_NONE on this framebuffer, which is the one
            // bound here.
            api.gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface->renderbuffer);
            if (surface->renderbuffer == 0 && caps.gles.needsDrawBufferNone && api.gl.glDrawBuffer != nullptr)
                api.gl.glDrawBuffer(GL_NONE);
            if (!IsDummy(surface) && surface->renderbuffer != 0)
                labels.push_back(api.GetObjectLabel(kObjectLabelRenderbuffer, surface->renderbuffer));
        }
    }

    if (const RenderSurfaceGLES* depth = AsGLES(setup.depth))
    {
        const bool packed = caps.hasStencil && IsPackedDepthStencil(depth->format);
        const GLuint texture = m_Device.GetNativeTextureID(TextureID(depth->textureID));
        if (IsValidNameGLES(texture))
        {
            api.gl.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            // The stencil point is written in both cases. Texture 0 detaches it when the format
            // has no stencil or the device cannot take stencil from a depth texture.
            api.gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                          caps.hasStencilInDepthTexture && packed ? texture : 0, 0);
            labels.push_back(api.GetObjectLabel(kObjectLabelTexture, texture));
        }
        else
        {
            api.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            api.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                             packed ? depth->renderbuffer : 0);
            if (!IsDummy(depth) && depth->renderbuffer != 0)
                labels.push_back(api.GetObjectLabel(kObjectLabelRenderbuffer, depth->renderbuffer));
        }
    }

    // Name the framebuffer after its storage when every attachment carries the same name.
    if (caps.gles.hasDebugLabel && !labels.empty() && !labels[0].empty() &&
        std::all_of(labels.begin(), labels.end(), [&](const std::string& label) { return label == labels[0]; }))
        api.ObjectLabel(kObjectLabelFramebuffer, framebuffer, labels[0].c_str());

    // The new framebuffer was bound just for attaching; drawing goes back to where it was before
    // the name is handed out.
    api.BindFramebuffer(kFramebufferDraw, previous);
    m_Cache.SetFramebufferName(setup, framebuffer);
    return framebuffer;
}

// The one-surface set-up goes through the same cache as render targets, so repeated calls reuse
// one framebuffer and DestroySurface finds it when the surface goes away.
GLuint FramebufferManagerGLES::FramebufferForColor(RenderSurfaceGLES* surface)
{
    FramebufferSetupGLES setup;
    InitFramebufferSetupGLES(setup, surface, nullptr);
    return GetOrCreateFramebuffer(setup);
}

GLuint FramebufferManagerGLES::FramebufferForDepth(RenderSurfaceGLES* surface)
{
    FramebufferSetupGLES setup;
    InitFramebufferSetupGLES(setup, nullptr, surface);
    return GetOrCreateFramebuffer(setup);
}

// Removes a surface in dependency order: the framebuffers that refer to it, the set-ups that use
// it, its GL storage, then the record. With freeRecord the record is deleted and the caller's
// pointer is dead afterwards; without it the record stays with the caller. Null is ignored.
void FramebufferManagerGLES::DestroySurface(RenderSurfaceGLES* surface, bool freeRecord)
{
    if (surface == nullptr)
        return;
    ApiGLES& api = m_Device.GetApi();
    const GLenum target = api.GetTranslate().FramebufferTarget(kFramebufferDraw);
    for (const auto& [setup, name] : m_Cache.SetupsUsing(surface))
    {
        GLuint framebuffer = name;
        if (IsValidNameGLES(framebuffer))
        {
            // The attachments can be detached only while this framebuffer is bound, so the binding
            // is borrowed. It is not restored when it was unknown or was the framebuffer being
            // deleted.
            const GLuint previous = api.GetFramebufferBinding(kFramebufferDraw);
            api.BindFramebuffer(kFramebufferDraw, framebuffer);
            for (int i = 0; i < setup.colorCount; ++i)
                api.gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + GLenum(i), GL_TEXTURE_2D, 0, 0);
            if (setup.depth != nullptr)
            {
                api.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
                api.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            }
            if (previous != kDeletedNameGLES && previous != framebuffer)
                api.BindFramebuffer(kFramebufferDraw, previous);
            api.DeleteFramebuffer(framebuffer);
        }
    }
    // The names in these entries have just been deleted; left in the cache, a later lookup would
    // hand out a dead framebuffer.
    m_Cache.Forget(surface);

    // Both answers are needed before the branches below start replacing m_Pending and m_Current.
    const bool pending = Uses(m_Pending, surface);
    const bool current = Uses(m_Current, surface);
    if (pending)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        if (current)
        {
            // Switches directly and not through SetRenderTargets, whose FlushDiscards would work
            // on m_Current while that still refers to the dying surface.
            m_Pending = m_Default;
            m_PendingFramebuffer = GetOrCreateFramebuffer(m_Default);
            MakeSetupCurrent(kSlotPending);
            m_Bound = true;
        }
        else
            SetRenderTargets(m_Default);
    }
    else if (current)
    {
        // The pending set-up does not use the surface, so it can take over at once, which rids
        // m_Current of the pointer.
        MakeSetupCurrent(kSlotPending);
        m_Bound = true;
    }

    // The storage goes last, when neither a cached framebuffer nor a set-up refers to it any more.
    // An ID of 0 means the surface has no texture.
    if (surface->textureID != 0)
        m_Device.DeleteTexture(TextureID(surface->textureID));
    api.DeleteRenderbuffer(surface->renderbuffer);
    if (freeRecord)
        ZOLVA_DELETE(surface, kMemGfxDevice);
}

// For surfaces whose storage belongs to someone else: unlike DestroySurface, it deletes neither
// the texture, the renderbuffer nor the record, and just drops references to them.
void FramebufferManagerGLES::ForgetExternalSurface(const RenderSurfaceGLES* surface)
{
    m_Cache.Forget(surface);
    // No GL call: the owner may be tearing its objects down; the next bind sends the default.
    if (Uses(m_Pending, surface))
    {
        m_Pending = m_Default;
        m_PendingFramebuffer = m_DefaultFramebuffer;
        m_Bound = false;
    }
    if (Uses(m_Current, surface))
    {
        m_Current = m_Default;
        m_CurrentFramebuffer = m_DefaultFramebuffer;
        m_Bound = false;
    }
}

// Marks the contents as not needed; no GL call happens here. The store mark is picked up by
// FlushDiscards, for example when SetRenderTargets leaves the surface. On mobile GPUs, which are
// mostly tile based, the next load becomes a clear, so old contents need not be read back into
// tile memory.
void FramebufferManagerGLES::DiscardContents(RenderSurfaceGLES* surface)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    surface->storeAction = Uses(m_Pending, surface) && caps.gles.hasInvalidateFramebuffer ? kSurfaceStoreDiscard
                                                                                          : kSurfaceStoreKeep;
    surface->loadAction = caps.isMobileGPU ? kSurfaceLoadClear : kSurfaceLoadKeep;
}

// Returns a render texture format number, with 0 for no target, a dummy or a back buffer layout
// not listed below. The numbering differs from the image formats in ReadPixels: 6 here is a
// 5-5-5-1 target, while ReadbackBytesPerPixel gives 16 bytes for its 6.
int FramebufferManagerGLES::CurrentRenderTargetFormat() const
{
    const RenderSurfaceGLES* target = AsGLES(m_Current.color[0]);
    if (target == nullptr || IsDummy(target))
        return 0;
    if (!target->backBuffer)
        return RenderTextureFormatFromGLES(target->format);
    // The back buffer is recognised by its channel sizes: 5, 6, 5 and 0 bits give 4, whereas 8, 8,
    // 8 and 8 match no case and give 0.
    const ApiGLES::FramebufferInfo info = m_Device.GetApi().GetFramebufferInfo();
    const int bits[4] = {info.redBits, info.greenBits, info.blueBits, info.alphaBits};
    const auto is = [&](int r, int g, int b, int a) { return bits[0] == r && bits[1] == g && bits[2] == b && bits[3] == a; };
    if (is(4, 4, 4, 4))
        return 5;
    if (is(5, 6, 5, 0))
        return 4;
    if (is(5, 5, 5, 1))
        return 6;
    return 0;
}

// Says whether the source has to be blitted or resolved before its pixels can be copied. A float
// format on just one side forces this even for a single-sampled source. Pass a null destination
// when multisampling is the sole concern, as ReadPixels does.
bool FramebufferManagerGLES::NeedsResolve(const RenderSurfaceGLES* source, const RenderSurfaceGLES* destination)
{
    if (destination != nullptr && GetGraphicsCaps().gles.hasBlitFramebuffer &&
        IsFloatFormat(source->format) != IsFloatFormat(destination->format))
        return true;
    if (!source->backBuffer)
        return source->samples > 1;
    // The back buffer's record need not reflect the samples the platform chose, so GL is asked.
    // GL_SAMPLE_BUFFERS describes the bound draw framebuffer, so the answer holds while the back
    // buffer is bound.
    GLint sampleBuffers = 0;
    m_Device.GetApi().gl.glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    return sampleBuffers > 0;
}

// Makes a single-sampled 2D surface of the target's size. The caller owns it and releases it with
// DestroySurface(temporary, true). For a back buffer the format comes from the current target, so
// that has to be the one being resolved.
RenderSurfaceGLES* FramebufferManagerGLES::CreateResolveTemporary(const RenderSurfaceGLES& target)
{
    const int format = target.backBuffer ? CurrentRenderTargetFormat() : RenderTextureFormatFromGLES(target.format);
    const RenderSurfaceSize size{target.width, target.height, 1, 1};
    return CreateColorSurfaceGLES(m_Device, format, m_Device.CreateTextureID(), kTexDim2D, 0, size);
}

// Copies a rectangle of the current colour target to the destination's origin. A grab of the whole
// target that needs a resolve goes straight into the destination; a partial one resolves to a
// temporary first. Without a current colour target nothing happens.
void FramebufferManagerGLES::GrabIntoSurface(RenderSurfaceGLES* destination, int x, int y, int width, int height)
{
    RenderSurfaceGLES* target = AsGLES(m_Current.color[0]);
    if (target == nullptr)
        return;
    ApiGLES& api = m_Device.GetApi();
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const GLuint previousDraw = CurrentGLFramebuffer();
    GLuint readFramebuffer = previousDraw;
    RenderSurfaceGLES* temporary = nullptr;
    if (NeedsResolve(target, destination) && (gles.hasMultisampleApple || gles.hasBlitFramebuffer) &&
        target->width > 0 && target->height > 0)
    {
        if (x == 0 && y == 0 && width == target->width && height == target->height)
        {
            // Depth is not part of the grab, so a waiting depth discard is carried out ahead of
            // the resolve. Resetting the mark stops FlushDiscards from repeating it. Colour
            // discards have to wait until after the resolve, which still reads those pixels.
            if (m_Current.depth != nullptr && m_Current.depth->storeAction == kSurfaceStoreDiscard)
            {
                m_Current.depth->storeAction = kSurfaceStoreKeep;
                InvalidateAttachments(0, true);
            }
            api.ResolveFramebuffer(readFramebuffer, FramebufferForColor(destination), width, height, 0);
            FlushDiscards();
            return;
        }
        // The whole target is resolved, not just the rectangle, so x and y keep their meaning in
        // the copy below.
        temporary = CreateResolveTemporary(*target);
        const GLuint resolved = FramebufferForColor(temporary);
        api.ResolveFramebuffer(readFramebuffer, resolved, target->width, target->height, 0);
        readFramebuffer = resolved;
    }
    api.BindFramebuffer(kFramebufferRead, readFramebuffer);
    m_Device.BindTexture(m_Device.GetNativeTextureID(TextureID(destination->textureID)), kTexDim2D, 0, 4);
    // Source position is (x, y), destination position (0, 0): a grab of 200x100 at (100, 50) fills
    // the destination's first 200 columns and 100 rows.
    api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    api.BindFramebuffer(kFramebufferDraw, previousDraw);
    // Done after the copy, which reads from the temporary's framebuffer.
    if (temporary != nullptr)
        DestroySurface(temporary, true);
}

// Uses the source's size for the resolve, so the destination is expected to have the same
// dimensions.
void FramebufferManagerGLES::ResolveInto(RenderSurfaceGLES* source, RenderSurfaceGLES* destination)
{
    m_Device.GetApi().ResolveFramebuffer(FramebufferForColor(source), FramebufferForColor(destination), source->width,
                                         source->height, 0);
}

// Copies depth from the current framebuffer into the given surface, and does nothing on devices
// without framebuffer blits.
void FramebufferManagerGLES::ResolveDepthInto(RenderSurfaceGLES* depth)
{
    if (!GetGraphicsCaps().gles.hasBlitFramebuffer)
        return;
    // The depth framebuffer may be created here, but GetOrCreateFramebuffer restores the draw
    // binding, so both arguments come out the same in whichever order they are evaluated.
    m_Device.GetApi().BlitFramebuffer(CurrentGLFramebuffer(), FramebufferForDepth(depth), 0, 0, 0, depth->width,
                                      depth->height, 0, 0, depth->width, depth->height, 1);
    // The blit may leave other framebuffers bound, so the current set-up is bound again for the
    // draws that follow.
    MakeSetupCurrent(kSlotCurrent);
}

// Reads a rectangle of the current colour target into image memory, directly when GL's own read
// format matches the image and otherwise through a temporary buffer and a conversion. Returns
// false for an unsupported image format, before GL is touched, and when a conversion is needed but
// no services are installed.
bool FramebufferManagerGLES::ReadPixels(const ReadbackImageDesc& image, int x, int y, int width, int height,
                                        int destinationX, int destinationY)
{
    ApiGLES& api = m_Device.GetApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int bytesPerPixel = ReadbackBytesPerPixel(image.format);
    if (bytesPerPixel == 0)
        return false;
    const HookTable<TextureFormatServices>& services = GetTextureFormatServicesTable();

    const GLuint previousDraw = CurrentGLFramebuffer();
    const GLuint previousRead = api.GetFramebufferBinding(kFramebufferRead);
    GLuint readFramebuffer = previousDraw;
    RenderSurfaceGLES* temporary = nullptr;
    const RenderSurfaceGLES* target = AsGLES(m_Current.color[0]);
    if (target != nullptr && target->width > 0 && target->height > 0 && NeedsResolve(target, nullptr))
    {
        // Works on a copy, so the default format filled in for a surface without one does not end
        // up in the real record.
        RenderSurfaceGLES sized = *target;
        if (sized.format == 0)
            sized.format = GL_RGBA8;
        temporary = CreateResolveTemporary(sized);
        const GLuint resolved = FramebufferForColor(temporary);
        api.ResolveFramebuffer(readFramebuffer, resolved, target->width, target->height, 0);
        readFramebuffer = resolved;
    }
    api.BindFramebuffer(kFramebufferRead, readFramebuffer);
    // Rows are packed without padding: 5 pixels of 3 bytes make 15 bytes, which GL's default
    // alignment of 4 would stretch to 16. The setting stays at 1 afterwards.
    api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);

    GLenum wantedFormat = 0, wantedType = 0;
    // Format 5 keeps both values at 0, which match no GL read format, so it takes the converting
    // path.
    if (image.format != 5)
    {
        const GLenum internalFormat = InternalFormatGLES(image.format, false);
        wantedFormat = ExternalFormatGLES(internalFormat);
        wantedType = ComponentTypeGLES(internalFormat);
    }
    GLint readFormat = 0, readType = 0;
    // GL answers these two for the framebuffer bound for reading, so they have to come after the
    // bind above.
    api.gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    api.gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);

    bool succeeded = true;
    // Address of the first pixel written. With 1024 bytes per row, 4 bytes per pixel and a
    // destination of (10, 2) the offset is 2 * 1024 + 10 * 4 = 2088. The 64-bit arithmetic keeps
    // large images from overflowing int.
    uint8_t* destination =
        image.data + int64_t(destinationY) * image.rowBytes + int64_t(destinationX) * bytesPerPixel;
    // An ES 2 level device on an ES 3 context is told GL_HALF_FLOAT, not its own GL_HALF_FLOAT_OES:
    // either names half floats, which only a float read takes.
    const bool halfRead = GLenum(readType) == caps.gles.halfFloatType || GLenum(readType) == GL_HALF_FLOAT ||
                          GLenum(readType) == GL_HALF_FLOAT_OES;
    const bool halfIntoFloat = halfRead && image.format == 20;
    // A rectangle narrower than the image goes through the temporary even if the formats match:
    // glReadPixels packs rows back to back, so 64 pixels of 4 bytes would put row 1 at byte 256
    // when a 256 pixel wide image has it at 1024.
    const bool viaTemporary = (GLenum(readFormat) != wantedFormat || GLenum(readType) != wantedType ||
                               image.width > width) &&
                              !halfIntoFloat;
    const bool floatRead = GLenum(readType) == GL_FLOAT && caps.isDesktopGL && image.format == 17;
    if (viaTemporary && !floatRead)
    {
        const bool floatSource = halfRead || GLenum(readType) == GL_FLOAT;
        // A float source bound for a format that can hold floats is read as format 20, so its
        // values do not pass through a 4-byte pixel first. A 64x32 read then takes 32768 bytes,
        // against 8192 with format 4.
        const int temporaryFormat =
            floatSource && (image.format == 6 || image.format == 17 || image.format == 20) ? 20 : 4;
        const GLenum temporaryInternal = InternalFormatGLES(temporaryFormat, false);
        const int temporaryBytes = ReadbackBytesPerPixel(temporaryFormat);
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(temporaryBytes));
        api.gl.glReadPixels(x, y, width, height, ExternalFormatGLES(temporaryInternal),
                            ComponentTypeGLES(temporaryInternal), pixels.data());
        // Records the failure and carries on instead of returning, so the bindings are still
        // restored and the temporary destroyed. The image memory is not written in this case.
        if (services.IsEmpty())
        {
            ErrorString("ReadPixels: no texture format services are installed; nothing is read");
            succeeded = false;
        }
        // Converts one row at a time, since rows are tightly packed in the temporary but rowBytes
        // apart in the image.
        for (int row = 0; succeeded && row < height; ++row)
            services.Get().convertImage(width, 1, temporaryFormat, pixels.data() + size_t(row) * width * temporaryBytes,
                                        image.format, destination + int64_t(row) * image.rowBytes);
    }
    else
        api.gl.glReadPixels(x, y, width, height, wantedFormat, wantedType, destination);

    // An unknown earlier read binding cannot be restored, so it is left as it is.
    if (previousRead != kDeletedNameGLES)
        api.BindFramebuffer(kFramebufferRead, previousRead);
    api.BindFramebuffer(kFramebufferDraw, previousDraw);
    if (temporary != nullptr)
        DestroySurface(temporary, true);
    return succeeded;
}

// For use when GL's viewport and scissor can no longer be assumed to match what was sent. With the
// sent values zeroed, the next SendViewportAndScissor sees a rectangle of non-zero size as changed
// and sends it.
void FramebufferManagerGLES::ResetState()
{
    memset(m_SentViewport, 0, sizeof(m_SentViewport));
    memset(m_SentScissor, 0, sizeof(m_SentScissor));
    // Rendering to the platform's framebuffer while nothing else was bound needs no bind: the
    // viewport and scissor reach GL at once.
    m_Bound = m_PendingFramebuffer == kPlatformFramebufferGLES && m_CurrentFramebuffer == kPlatformFramebufferGLES &&
              m_PlatformFramebuffer == kDeletedNameGLES && FramebufferCacheGLES::SameSetup(m_Pending, m_Current) &&
              !HasLoadActions(m_Pending);
}

// Drops the captured name, for when it may no longer be right. Until MakeSetupCurrent captures one
// again, binding the platform's framebuffer makes no GL call.
void FramebufferManagerGLES::ForgetPlatformFramebuffer()
{
    m_PlatformFramebuffer = kDeletedNameGLES;
}

// Returns to the state after construction, apart from the stored and sent rectangles. Init zeroes
// the back buffer records, so a size given through SetBackBuffer is lost and has to be supplied
// again.
void FramebufferManagerGLES::Forget()
{
    m_Cache.Clear();
    m_PlatformFramebuffer = kDeletedNameGLES;
    m_Bound = false;
    Init(kPlatformFramebufferGLES);
}
