#pragma once

#include <cstdint>

class GfxDevice;
class GLESContext;
class LowerResBlitTexture;
struct RenderSurfaceDesc;

// The OpenGL ES glue between the engine's GLES graphics device and the shell: the context the
// device renders with, its validity checks and the frame presentation with its statistics. The
// device reaches it through its shell interface (InstallGLESGlue). Everything runs on the
// thread that owns the device. The platform's context class already carries the name
// GLESContext, so the context operations are the static members of GLESContextGlue.
class GLESContextGlue
{
public:
    // Remembers the shell's main context, asks the shell for the screen size (which creates the
    // main display's surface record) and makes that record's context current. False when the
    // shell has no main context yet; the device's initialisation then fails.
    static bool Create();
    static bool IsValid() { return true; }
    // Contexts are never lost on this platform: true, with *reloadResources false.
    static bool HandleInvalid(bool* reloadResources);
    // Makes the rendering context (the main display's) current, looking it up first when it is
    // not known yet. False when there is none.
    static bool AcquireForThread();
    // Makes no context current on the calling thread.
    static void ReleaseForThread();
};

// Takes the graphics context for the calling thread for its scope while a threaded device client
// renders on its render thread (which lets it go once every command before has run); does nothing
// on the direct device or on the thread that already owns the context.
class ScopedGraphicsContext
{
public:
    ScopedGraphicsContext();
    ~ScopedGraphicsContext();
    ScopedGraphicsContext(const ScopedGraphicsContext&) = delete;
    ScopedGraphicsContext& operator=(const ScopedGraphicsContext&) = delete;

private:
    bool m_Taken;
};

// The main context remembered by GLESContextGlue::Create; null before.
GLESContext* GetEngineMainGLESContext();
// Fills the frame statistics (the player loop's timings and the device's counters) and hands
// them to the shell's present handler, which presents the displays.
void GLESPresentFrame();
// Makes the glue the graphics device's shell interface, with the shell's selected rendering API.
void InstallGLESGlue();
// Forgets the remembered contexts (a new launch in the same process, as tests do).
void ResetGLESGlue();

// The engine's render surfaces over the shell's buffers. They exist only with the engine's
// OpenGL ES device: without one (the shell's stand-in engine) these answer null and do nothing.
// The surface arguments are RenderSurfaceBase records or null.
bool ZolvaEngineSurfacesAvailableGLES();
// A colour or depth surface over a GL texture or renderbuffer the shell keeps; `surface` is
// reused when given.
void* ZolvaCreateExternalSurfaceGLES(void* surface, bool colour, uint32_t texture, uint32_t renderbuffer, uint32_t format,
                                     const RenderSurfaceDesc& desc);
// A surface without storage; `surface` is reused (cleared) when given.
void* ZolvaCreateDummySurface(void* surface, bool colour, const RenderSurfaceDesc& desc);
// Frees a surface record (the GL object it stands for stays the shell's).
void ZolvaDestroyExternalSurface(void* surface);
// Records in the device that the colour and depth pair is rendered through that framebuffer.
void ZolvaSetFramebufferSurfaces(void* colour, void* depth, uint32_t framebuffer);

// Makes the colour and depth pair the device's back buffer, rendered through the framebuffer
// recorded for the pair (ZolvaSetFramebufferSurfaces). False, with nothing changed, without the
// engine's device or such a framebuffer.
bool ZolvaSetBackBufferSurfacesGLES(void* colour, void* depth);
// Renders into the device's own records of its back buffer (not the display's, which the
// display frees when it recreates them).
void ZolvaRenderToBackBufferGLES(GfxDevice& device);
// Draws the source surface's texture over the system pair with the device's copy program. The
// blit texture is pointed at the source's GL texture first (ZolvaSetBlitTextureSource); the
// device renders to its back buffer again afterwards. False, with an error logged, when there
// is nothing to copy from.
bool ZolvaBlitToSystemSurfacesGLES(void* source, void* systemColour, void* systemDepth, LowerResBlitTexture* blitTexture);
// Destroys the copy program when it was made on this device (the device is going away).
void ReleaseBlitShaderGLES(GfxDevice& device);
