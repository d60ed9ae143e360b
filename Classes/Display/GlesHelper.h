#pragma once

#include <cstdint>

#include "Classes/Display/DisplayManager.h"

class GLESContext;

// The OpenGL ES record of a display: the base fields, then the GL objects behind them.
// On this platform there is no drawable layer: the presentable colour buffer is an ordinary
// renderbuffer of the system size, or a BGRA texture (see MakeSystemBufferGLES). Presenting
// copies it to the window (when there is one); headless, the frame stays in it for read-back.
struct ZolvaDisplaySurfaceGLES : ZolvaDisplaySurfaceBase
{
    void* layer;
    GLESContext* context;
    uint32_t systemFramebuffer;
    uint32_t systemColorRenderbuffer;
    uint32_t systemColorTexture;
    uint32_t targetFramebuffer;
    uint32_t targetColorRT;
    uint32_t msaaFramebuffer;
    uint32_t msaaColorRenderbuffer;
    uint32_t depthRenderbuffer;
    uint32_t colorFormat;
    uint32_t depthFormat;
};

// Binds a framebuffer to slot 0 (draw) or 1 (read), through the graphics device's binding cache
// once a device exists, so the device always knows what the shell bound.
void ZolvaBindFramebufferGLES(int slot, uint32_t framebuffer);

// The system colour buffer is a BGRA texture where the context makes BGRA textures
// (EXT_texture_format_BGRA8888), else an RGBA renderbuffer: Mesa's software rasteriser
// takes its fast paths (whole rectangles, 8-bit spans) only into BGRA colour buffers, and OpenGL
// ES makes no BGRA renderbuffers. A multisampled buffer resolves only into one of its own format,
// so a multisampling display then resolves into an RGBA off-screen target (MakeRenderBufferGLES).
void MakeSystemBufferGLES(ZolvaDisplaySurfaceGLES* surface);
void FreeSystemBufferGLES(ZolvaDisplaySurfaceGLES* surface);
void MakeRenderBufferGLES(ZolvaDisplaySurfaceGLES* surface);
void FreeRenderBufferGLES(ZolvaDisplaySurfaceGLES* surface);
void MakeDepthBufferGLES(ZolvaDisplaySurfaceGLES* surface);
void FreeDepthBufferGLES(ZolvaDisplaySurfaceGLES* surface);
// The engine's render surfaces over the record's buffers: the rendering colour and depth pair
// (bound to the framebuffer the engine renders into) and, when the engine renders elsewhere
// (off-screen target or multisampled buffer), the system pair (bound to the system
// framebuffer); else the system pair is null. Existing records are reused. Nothing is made
// without the engine's OpenGL ES device.
void WrapEngineSurfacesGLES(ZolvaDisplaySurfaceGLES* surface);
void FreeEngineSurfacesGLES(ZolvaDisplaySurfaceGLES* surface);
// Whether the rendering and system framebuffers are complete; logs an error naming the status
// of the first that is not.
bool CheckFramebufferGLES(ZolvaDisplaySurfaceGLES* surface);
// The framebuffer the engine renders the frame into.
uint32_t RenderingFramebufferGLES(const ZolvaDisplaySurfaceGLES* surface);
// Resolves multisampling, takes a pending screenshot, copies an off-screen target onto the
// system buffer and discards what is not presented.
void PreparePresentGLES(ZolvaDisplaySurfaceGLES* surface);
void PresentFrameGLES(ZolvaDisplaySurfaceGLES* surface);
// Prints "OpenGLES error 0x%04X in %s:%i\n" when GL reports an error; nothing else happens.
void CheckErrorGLES(const char* file, int line);
