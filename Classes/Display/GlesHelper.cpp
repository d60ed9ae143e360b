/*
 * Builds, wraps, checks and presents the OpenGL ES buffers behind a display record. A record is
 * built in order: system colour buffer, optional off-screen target and multisampled buffer, depth
 * buffer, then the engine's wrappers, because later steps read the names and formats that earlier
 * ones stored. InitRenderingGLES comes before all of these, as it fills the shared flags they
 * branch on. Each frame, PreparePresentGLES brings the image from the rendering framebuffer to the
 * system framebuffer, and PresentFrameGLES then hands that one to the window. Framebuffer binds go
 * through ZolvaBindFramebufferGLES to keep the engine's device informed.
 */
#include "Classes/Display/GlesHelper.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <cstring>

#include "Classes/Display/CMVideoSampling.h"
#include "Classes/Display/GlesGlue.h"
#include "Classes/Display/MetalHelper.h"
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

// The do-while wrapper makes the macro a single statement, so it can be the unbraced body of an if
// that has an else, as in MakeSystemBufferGLES. __LINE__ expands where the macro is used, so a
// message names the line of the checked call.
#define GLES_CHK(call)                                        \
    do                                                        \
    {                                                         \
        call;                                                 \
        CheckErrorGLES("Classes/Zolva/GlesHelper", __LINE__); \
    } while (0)

namespace
{
// These flags are process-wide, not per display, and start out false. A system buffer made before
// InitRenderingGLES would therefore be an RGBA renderbuffer, and a depth buffer would have 16 bits
// and no stencil.
bool s_Discard = false;
bool s_Multisample = false;
bool s_PackedDepthStencil = false;
bool s_TextureSystemBuffer = false;
bool s_Depth24 = false;

bool HasExtension(const char* name)
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // A null string from GL counts as the extension being absent.
    return extensions && strstr(extensions, name) != nullptr;
}

// A record without a context counts as ES 2: it gets the combined GL_FRAMEBUFFER target and no
// multisampled buffer.
bool IsES3(const ZolvaDisplaySurfaceGLES* surface)
{
    return surface->context && surface->context->GetAPI() > 2;
}

// Releases the texture, the pixel buffer and the cache behind an off-screen target.
void ReleaseTargetCache(ZolvaDisplaySurfaceGLES* s)
{
    // What was made last goes first: the texture, then its pixel buffer, then the cache. Clearing
    // cvTextureCache matters beyond tidiness, because FreeRenderBufferGLES reads a non-null value
    // as the sign that targetColorRT is not its own to delete.
    VideoBufferRelease(static_cast<CacheTexture*>(s->cvTextureCacheTexture));
    VideoBufferRelease(static_cast<PixelBuffer*>(s->cvPixelBuffer));
    VideoBufferRelease(static_cast<TextureCache*>(s->cvTextureCache));
    s->cvTextureCacheTexture = s->cvPixelBuffer = s->cvTextureCache = nullptr;
}

// The target framebuffers are attached to and checked through: ES 2 has no separate draw target.
GLenum DrawTarget(const ZolvaDisplaySurfaceGLES* surface)
{
    return IsES3(surface) ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
}

// Tells the driver that these attachments need not be kept, which can spare it writing them back
// to memory. Their contents are undefined afterwards, so whatever is still needed must have been
// copied out before. On ES 2 the target argument is ignored in favour of GL_FRAMEBUFFER.
void Invalidate(const ZolvaDisplaySurfaceGLES* surface, GLenum target, const GLenum* attachments, GLsizei count)
{
    if (IsES3(surface))
    {
        GLES_CHK(glInvalidateFramebuffer(target, count, attachments));
        return;
    }
    // The device loads the discard extension's entry point in the invalidation's place.
    ApiGLES* api = GetActiveApiGLES();
    // Without a device or the entry point nothing is done. Invalidation is only a hint, so leaving
    // it out costs speed and not correctness.
    if (api && api->gl.glInvalidateFramebuffer)
        GLES_CHK(api->gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments));
}

// Makes the record's context current. Each display shares the engine's one context on this
// platform, so there is no other context to restore afterwards.
class ContextScopeGLES
{
public:
    explicit ContextScopeGLES(GLESContext* context)
    {
        if (context)
            context->MakeCurrent();
    }

private:
    ScopedGraphicsContext m_Owner;
};
}

// Reports the flag alone. MakeRenderBufferGLES also asks for an ES 3 context and more than one
// sample, so true here does not mean that a given record has a multisampled buffer.
bool IsMultisampleSupported()
{
    return s_Multisample;
}

// The flag is shared with OpenGL ES; the other two stay as they are, Metal reads neither.
void EnableMetalMultisampling()
{
    s_Multisample = true;
}

void CheckErrorGLES(const char* file, int line)
{
    // glGetError also clears the error it returns. An error raised by an earlier, unchecked call
    // surfaces at the next checked one, so the line printed may lie after the real cause.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        ConsolePrintf("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
}

void InitRenderingGLES()
{
    const int32_t api = ZolvaSelectedRenderingAPI();
    if (!(api == apiOpenGLES2 || api == apiOpenGLES3))
        PlatformAssertionFailure("Classes/Zolva/GlesHelper", "api == apiOpenGLES2 || api == apiOpenGLES3");
    // Looked up for both versions, since BGRA textures are an extension even to ES 3. The other
    // four abilities are core in ES 3 and are simply switched on there.
    s_TextureSystemBuffer = HasExtension("GL_EXT_texture_format_BGRA8888");
    if (api == apiOpenGLES3)
    {
        s_Discard = s_Multisample = s_PackedDepthStencil = s_Depth24 = true;
        return;
    }
    // On ES 2 each ability stands alone. With GL_OES_depth24 but no packed format, for instance,
    // MakeDepthBufferGLES picks 24-bit depth and attaches no stencil.
    s_Depth24 = HasExtension("GL_OES_depth24");
    s_Discard = HasExtension("GL_EXT_discard_framebuffer");
    s_Multisample = HasExtension("GL_APPLE_framebuffer_multisample");
    s_PackedDepthStencil = HasExtension("GL_OES_packed_depth_stencil");
}

void ZolvaBindFramebufferGLES(int slot, uint32_t framebuffer)
{
    // Through the device's binding cache: a bind it did not see would leave it believing its
    // own framebuffer is still bound, so it would skip its next bind and work on ours.
    // Without separate read and draw targets the device binds both slots at once.
    ApiGLES* api = GetActiveApiGLES();
    if (api)
    {
        GLES_CHK(api->BindFramebuffer(slot == 1 ? kFramebufferRead : kFramebufferDraw, framebuffer));
        return;
    }
    // The stand-in engine has no device: the slot is bound alone.
    GLES_CHK(glBindFramebuffer(slot == 1 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer));
}

// Expects the record's context to be current already, as MakeSystemBufferGLES arranges. Each name
// returns to 0 once deleted, so a repeated call deletes nothing twice.
void FreeSystemBufferGLES(ZolvaDisplaySurfaceGLES* s)
{
    // A frame the window still holds back is copied out of this buffer first.
    if (UIKitBackend* backend = UIApplication::shared().backend())
        backend->FinishPresent();
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
    // GL itself falls back to framebuffer 0 when the bound one is deleted, but the device's
    // binding cache would not notice. Unbinding through the cache first keeps the two in step.
    ZolvaBindFramebufferGLES(0, 0);
    if (s->systemColorRenderbuffer)
    {
        GLES_CHK(glDeleteRenderbuffers(1, &s->systemColorRenderbuffer));
        s->systemColorRenderbuffer = 0;
    }
    if (s->systemColorTexture)
    {
        GLES_CHK(glDeleteTextures(1, &s->systemColorTexture));
        s->systemColorTexture = 0;
    }
    // With neither an off-screen nor a multisampled framebuffer, the depth buffer is attached to
    // the system framebuffer and goes with it. MakeDepthBufferGLES must then run again after a new
    // system buffer is made. Otherwise depth belongs to a framebuffer that stays, and is left
    // alone.
    if (!s->targetFramebuffer && !s->msaaFramebuffer && s->depthRenderbuffer)
    {
        GLES_CHK(glDeleteRenderbuffers(1, &s->depthRenderbuffer));
        s->depthRenderbuffer = 0;
    }
    if (s->systemFramebuffer)
    {
        GLES_CHK(glDeleteFramebuffers(1, &s->systemFramebuffer));
        s->systemFramebuffer = 0;
    }
}

void MakeSystemBufferGLES(ZolvaDisplaySurfaceGLES* s)
{
    ContextScopeGLES scope(s->context);
    FreeSystemBufferGLES(s);
    // Recorded for the texture and the renderbuffer alike. MakeRenderBufferGLES takes it as the
    // format of multisampled storage, so this method has to run before that one.
    s->colorFormat = GL_RGBA8_OES;
    const GLsizei width = static_cast<GLsizei>(s->systemWidth);
    const GLsizei height = static_cast<GLsizei>(s->systemHeight);
    if (s_TextureSystemBuffer)
    {
        GLint saved = 0;
        // The engine may have a texture bound here, so its binding is read first and put back once
        // the new texture is set up.
        GLES_CHK(glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved));
        GLES_CHK(glGenTextures(1, &s->systemColorTexture));
        GLES_CHK(glBindTexture(GL_TEXTURE_2D, s->systemColorTexture));
        // The texture has one level only. GL's default minifying filter expects mipmaps and would
        // leave it incomplete for sampling.
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        GLES_CHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr));
        GLES_CHK(glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved)));
    }
    else
    {
        GLES_CHK(glGenRenderbuffers(1, &s->systemColorRenderbuffer));
        GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, s->systemColorRenderbuffer));
        GLES_CHK(glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height));
    }
    GLES_CHK(glGenFramebuffers(1, &s->systemFramebuffer));
    ZolvaBindFramebufferGLES(0, s->systemFramebuffer);
    if (s->systemColorTexture)
        GLES_CHK(glFramebufferTexture2D(DrawTarget(s), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->systemColorTexture, 0));
    else
        GLES_CHK(glFramebufferRenderbuffer(DrawTarget(s), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->systemColorRenderbuffer));
    // A new buffer shows opaque black rather than whatever the memory held.
    GLES_CHK(glClearColor(0, 0, 0, 1));
    GLES_CHK(glClear(GL_COLOR_BUFFER_BIT));
}

// The test on cvTextureCache has to come before ReleaseTargetCache clears that field, or a cache
// texture's name would be deleted as the record's own. The depth buffer is not touched, though the
// framebuffer it was attached to may go here, so MakeDepthBufferGLES has to follow a rebuild.
void FreeRenderBufferGLES(ZolvaDisplaySurfaceGLES* s)
{
    // A cache texture's name is the cache texture's: it goes when that is released.
    if (s->targetColorRT && !s->cvTextureCache)
        GLES_CHK(glDeleteTextures(1, &s->targetColorRT));
    s->targetColorRT = 0;
    // Both slots are cleared because PreparePresentGLES binds these framebuffers for reading as
    // well as for drawing.
    ZolvaBindFramebufferGLES(0, 0);
    ZolvaBindFramebufferGLES(1, 0);
    ReleaseTargetCache(s);
    for (uint32_t* framebuffer : {&s->targetFramebuffer, &s->msaaFramebuffer})
    {
        if (*framebuffer)
            GLES_CHK(glDeleteFramebuffers(1, framebuffer));
        *framebuffer = 0;
    }
    if (s->msaaColorRenderbuffer)
        GLES_CHK(glDeleteRenderbuffers(1, &s->msaaColorRenderbuffer));
    s->msaaColorRenderbuffer = 0;
}

void MakeRenderBufferGLES(ZolvaDisplaySurfaceGLES* s)
{
    ContextScopeGLES scope(s->context);
    FreeRenderBufferGLES(s);
    const GLsizei width = static_cast<GLsizei>(s->renderWidth);
    const GLsizei height = static_cast<GLsizei>(s->renderHeight);
    const bool multisampled = s_Multisample && s->msaaSamples > 1 && IsES3(s);
    // A target is needed when the sizes differ, when a video texture is asked for, or when samples
    // cannot be resolved straight into the BGRA system texture. With 4 samples, an ES 3 context
    // and both sizes 1920x1080, a system texture leads to a target, while a system renderbuffer
    // takes the resolve directly and none is made.
    if (s->renderWidth != s->systemWidth || s->renderHeight != s->systemHeight || s->useCVTextureCache ||
        (multisampled && s->systemColorTexture))
    {
        if (s->useCVTextureCache)
            s->cvTextureCache = MakeCVTextureCache();
        // If no cache could be made, the field is null and the code below falls back to an
        // ordinary texture of its own.
        if (s->cvTextureCache)
        {
            PixelBuffer* pixelBuffer = nullptr;
            CacheTexture* texture = MakeCVTextureWithNewPixelBuffer(static_cast<TextureCache*>(s->cvTextureCache), width,
                                                                    height, &pixelBuffer);
            s->cvPixelBuffer = pixelBuffer;
            s->cvTextureCacheTexture = texture;
            s->targetColorRT = GetGLTextureFromCVTextureCache(texture);
        }
        GLint saved = 0;
        GLES_CHK(glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved));
        if (!s->cvTextureCache)
            GLES_CHK(glGenTextures(1, &s->targetColorRT));
        GLES_CHK(glBindTexture(GL_TEXTURE_2D, s->targetColorRT));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        // A cache texture already has its pixel buffer's storage; defining an image here would
        // replace it.
        if (!s->cvTextureCache)
            GLES_CHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
        GLES_CHK(glGenFramebuffers(1, &s->targetFramebuffer));
        ZolvaBindFramebufferGLES(0, s->targetFramebuffer);
        GLES_CHK(glFramebufferTexture2D(DrawTarget(s), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->targetColorRT, 0));
        GLES_CHK(glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved)));
    }
    // Multisampled storage needs the ES 3 call on this platform; a record without it gets no
    // multisampled buffer rather than one without storage.
    if (multisampled)
    {
        GLES_CHK(glGenRenderbuffers(1, &s->msaaColorRenderbuffer));
        GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, s->msaaColorRenderbuffer));
        GLES_CHK(glGenFramebuffers(1, &s->msaaFramebuffer));
        ZolvaBindFramebufferGLES(0, s->msaaFramebuffer);
        GLES_CHK(glRenderbufferStorageMultisample(GL_RENDERBUFFER, s->msaaSamples, s->colorFormat, width, height));
        GLES_CHK(glFramebufferRenderbuffer(DrawTarget(s), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->msaaColorRenderbuffer));
    }
}

void FreeDepthBufferGLES(ZolvaDisplaySurfaceGLES* s)
{
    if (s->depthRenderbuffer)
        GLES_CHK(glDeleteRenderbuffers(1, &s->depthRenderbuffer));
    s->depthRenderbuffer = 0;
}

// Runs after MakeRenderBufferGLES, whose msaaFramebuffer decides the kind of storage and whose
// framebuffers decide where depth is attached.
void MakeDepthBufferGLES(ZolvaDisplaySurfaceGLES* s)
{
    ContextScopeGLES scope(s->context);
    FreeDepthBufferGLES(s);
    if (s->noDepthStencil)
        return;
    // ES 2 itself renders only 16-bit depth; 24 bits need one of the two extensions.
    if (s_PackedDepthStencil)
        s->depthFormat = GL_DEPTH24_STENCIL8_OES;
    else
        s->depthFormat = s_Depth24 ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16;
    GLES_CHK(glGenRenderbuffers(1, &s->depthRenderbuffer));
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, s->depthRenderbuffer));
    const GLsizei width = static_cast<GLsizei>(s->renderWidth);
    const GLsizei height = static_cast<GLsizei>(s->renderHeight);
    // Depth must have the same sample count as the colour buffer beside it, or the framebuffer is
    // incomplete.
    if (s->msaaFramebuffer)
        GLES_CHK(glRenderbufferStorageMultisample(GL_RENDERBUFFER, s->msaaSamples, s->depthFormat, width, height));
    else
        GLES_CHK(glRenderbufferStorage(GL_RENDERBUFFER, s->depthFormat, width, height));
    ZolvaBindFramebufferGLES(0, RenderingFramebufferGLES(s));
    GLES_CHK(glFramebufferRenderbuffer(DrawTarget(s), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s->depthRenderbuffer));
    // One packed renderbuffer serves both attachment points. With the depth-only formats there is
    // no stencil to attach.
    if (s_PackedDepthStencil)
        GLES_CHK(glFramebufferRenderbuffer(DrawTarget(s), GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s->depthRenderbuffer));
}

void WrapEngineSurfacesGLES(ZolvaDisplaySurfaceGLES* s)
{
    if (!ZolvaEngineSurfacesAvailableGLES())
        return;
    // Starts from the plain case, in which the engine draws straight into the system framebuffer
    // and one of the two colour names is 0. The branches below then follow the same precedence as
    // RenderingFramebufferGLES.
    GLuint framebuffer = s->systemFramebuffer;
    GLuint texture = s->systemColorTexture;
    GLuint renderbuffer = s->systemColorRenderbuffer;
    if (s->msaaFramebuffer)
    {
        framebuffer = s->msaaFramebuffer;
        renderbuffer = s->msaaColorRenderbuffer;
        // The frame is resolved into the off-screen target when there is one: the copy onto the
        // system buffer draws from that texture.
        texture = s->targetColorRT;
    }
    else if (s->targetFramebuffer)
    {
        framebuffer = s->targetFramebuffer;
        texture = s->targetColorRT;
        renderbuffer = 0;
    }
    const RenderSurfaceDesc rendering{static_cast<int32_t>(s->renderWidth), static_cast<int32_t>(s->renderHeight), 1,
                                      s->msaaSamples, true};
    s->renderColorSurface = ZolvaCreateExternalSurfaceGLES(s->renderColorSurface, true, texture, renderbuffer, s->colorFormat, rendering);
    if (s->depthRenderbuffer)
        s->renderDepthSurface =
            ZolvaCreateExternalSurfaceGLES(s->renderDepthSurface, false, 0, s->depthRenderbuffer, s->depthFormat, rendering);
    else
        s->renderDepthSurface = ZolvaCreateDummySurface(s->renderDepthSurface, false, rendering);
    ZolvaSetFramebufferSurfaces(s->renderColorSurface, s->renderDepthSurface, framebuffer);

    if (s->msaaFramebuffer || s->targetFramebuffer)
    {
        const RenderSurfaceDesc system{static_cast<int32_t>(s->systemWidth), static_cast<int32_t>(s->systemHeight), 1, 1, true};
        s->systemColorBuffer =
            ZolvaCreateExternalSurfaceGLES(s->systemColorBuffer, true, s->systemColorTexture, s->systemColorRenderbuffer,
                                           s->colorFormat, system);
        // The system framebuffer has no depth of its own while the engine renders elsewhere, so a
        // surface without storage completes the pair that PreparePresentGLES insists on.
        s->systemDepthBuffer = ZolvaCreateDummySurface(s->systemDepthBuffer, false, system);
        ZolvaSetFramebufferSurfaces(s->systemColorBuffer, s->systemDepthBuffer, s->systemFramebuffer);
    }
    else
    {
        // Wrappers left from an earlier off-screen target are freed, not just dropped.
        ZolvaDestroyExternalSurface(s->systemColorBuffer);
        ZolvaDestroyExternalSurface(s->systemDepthBuffer);
        s->systemColorBuffer = s->systemDepthBuffer = nullptr;
    }
}

// The pointers must become null, because WrapEngineSurfacesGLES passes the old ones back in to be
// reused.
void FreeEngineSurfacesGLES(ZolvaDisplaySurfaceGLES* s)
{
    ZolvaDestroyExternalSurface(s->renderColorSurface);
    ZolvaDestroyExternalSurface(s->systemColorBuffer);
    s->renderColorSurface = s->systemColorBuffer = nullptr;
    ZolvaDestroyExternalSurface(s->renderDepthSurface);
    ZolvaDestroyExternalSurface(s->systemDepthBuffer);
    s->renderDepthSurface = s->systemDepthBuffer = nullptr;
}

bool CheckFramebufferGLES(ZolvaDisplaySurfaceGLES* s)
{
    ContextScopeGLES scope(s->context);
    // Without a target or multisampled buffer both entries are the same framebuffer, which is then
    // checked twice. On success the system framebuffer is left bound for drawing.
    for (uint32_t framebuffer : {RenderingFramebufferGLES(s), s->systemFramebuffer})
    {
        ZolvaBindFramebufferGLES(0, framebuffer);
        const GLenum status = glCheckFramebufferStatus(DrawTarget(s));
        if (status != GL_FRAMEBUFFER_COMPLETE)
        {
            ErrorStringMsg("OpenGLES framebuffer %u is incomplete (status 0x%04X)", framebuffer, status);
            return false;
        }
    }
    return true;
}

// Multisampled wins over off-screen, and off-screen over system. With all three present the engine
// draws into the multisampled one, and the other two are filled by PreparePresentGLES.
uint32_t RenderingFramebufferGLES(const ZolvaDisplaySurfaceGLES* s)
{
    if (s->msaaFramebuffer)
        return s->msaaFramebuffer;
    return s->targetFramebuffer ? s->targetFramebuffer : s->systemFramebuffer;
}

void PreparePresentGLES(ZolvaDisplaySurfaceGLES* s)
{
    ContextScopeGLES scope(s->context);
    const GLsizei rw = static_cast<GLsizei>(s->renderWidth);
    const GLsizei rh = static_cast<GLsizei>(s->renderHeight);
    if (s->msaaFramebuffer)
    {
        ZolvaBindFramebufferGLES(1, s->msaaFramebuffer);
        ZolvaBindFramebufferGLES(0, s->targetFramebuffer ? s->targetFramebuffer : s->systemFramebuffer);
        // Only colour is resolved, so depth and stencil samples can be dropped before the blit.
        const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        Invalidate(s, GL_READ_FRAMEBUFFER, depthStencil, 2);
        // A multisample resolve needs equal source and destination rectangles. That holds without
        // a target too, since MakeRenderBufferGLES makes one whenever render and system sizes
        // differ.
        GLES_CHK(glBlitFramebuffer(0, 0, rw, rh, 0, 0, rw, rh, GL_COLOR_BUFFER_BIT, GL_NEAREST));
    }
    if (s->screenshotSource && ZolvaScreenshotPending())
    {
        // Taken after the resolve, because a multisampled framebuffer cannot be read back
        // directly, and before the target is copied to the system buffer.
        ZolvaBindFramebufferGLES(1, s->targetFramebuffer ? s->targetFramebuffer : s->systemFramebuffer);
        ZolvaCaptureScreenshot();
    }
    // The delegate is called between the resolve and the copy to the system buffer, while the
    // target still holds the frame.
    if (ZolvaAppController* controller = GetAppController(); controller && controller->renderDelegate())
        controller->renderDelegate()->onFrameResolved();
    if (s->targetColorRT)
    {
        if (ZolvaEngineSurfacesAvailableGLES())
        {
            ContextScopeGLES mainScope(ZolvaMainDisplayContextGLES());
            if (!(s->systemColorBuffer != nullptr && s->systemDepthBuffer != nullptr))
                PlatformAssertionFailure("Classes/Zolva/GlesHelper", "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
            ZolvaBlitToSystemSurfaces(s->renderColorSurface, s->systemColorBuffer, s->systemDepthBuffer);
        }
        else
        {
            // The stand-in engine has no device to draw with: a linear blit of the whole target.
            ZolvaBindFramebufferGLES(1, s->targetFramebuffer);
            ZolvaBindFramebufferGLES(0, s->systemFramebuffer);
            // The sizes may differ here, for example 1280x720 stretched to 1920x1080, hence the
            // linear filter.
            GLES_CHK(glBlitFramebuffer(0, 0, rw, rh, 0, 0, static_cast<GLint>(s->systemWidth),
                                       static_cast<GLint>(s->systemHeight), GL_COLOR_BUFFER_BIT, GL_LINEAR));
        }
    }
    if (s_Discard)
    {
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (s->msaaFramebuffer)
            Invalidate(s, GL_READ_FRAMEBUFFER, all, 3);
        if (s->targetFramebuffer)
        {
            // The target has been copied by now, so its colour may go as well. Anything that wants
            // to read it must do so earlier, as the screenshot and the delegate do.
            ZolvaBindFramebufferGLES(0, s->targetFramebuffer);
            Invalidate(s, GL_DRAW_FRAMEBUFFER, all, 3);
        }
        ZolvaBindFramebufferGLES(0, s->systemFramebuffer);
        // Skipping the first entry leaves depth and stencil; the system colour is the picture
        // about to be presented.
        Invalidate(s, GL_DRAW_FRAMEBUFFER, all + 1, 2);
    }
}

// Relies on PreparePresentGLES having run for this frame, since only the system framebuffer is
// passed on. A record without a context or a system colour buffer is passed over.
void PresentFrameGLES(ZolvaDisplaySurfaceGLES* s)
{
    if (!s->context || !(s->systemColorRenderbuffer || s->systemColorTexture))
        return;
    ContextScopeGLES scope(s->context);
    if (s->systemColorRenderbuffer)
        GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, s->systemColorRenderbuffer));
    // Only the main screen has a window to show frames in here; another screen's frame stays in
    // its buffer.
    ZolvaAppController* controller = GetAppController();
    if (!controller || controller->mainDisplay()->surfaceGLES() != s)
        return;
    UIApplication::shared().PresentFramebuffer(s->systemFramebuffer, s->systemWidth, s->systemHeight);
}
