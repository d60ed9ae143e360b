#pragma once

#include <cstdint>
#include <memory>

#include "Classes/Display/DisplayManager.h"
#include "Runtime/GraphicsDevice/Metal/FinalBlitStateMetal.h"

class CAMetalDrawable;
class CAMetalLayer;
class MTLBuffer;
class MTLCommandQueue;
class MTLDevice;
class MTLFunction;
class MTLRenderPipelineState;
class MTLTexture;
class MTLVertexDescriptor;

// The Metal record of a display: the base fields, then the Metal objects behind them. Unlike
// OpenGL ES, the presentable buffer is no fixed object: each frame start takes a new drawable
// from the layer and points the engine's surfaces at its texture. Every pointer is a strong
// reference the record owns; the record itself is owned by its DisplayConnection.
struct ZolvaDisplaySurfaceMTL : ZolvaDisplaySurfaceBase
{
    std::shared_ptr<CAMetalLayer> layer;
    std::shared_ptr<MTLDevice> device;
    std::shared_ptr<MTLCommandQueue> commandQueue;
    // The current frame's drawable and its texture; null between frames.
    std::shared_ptr<CAMetalDrawable> drawable;
    std::shared_ptr<MTLTexture> systemColorTexture;
    // The off-screen target at the rendering size and the multisampled colour texture; null when
    // not needed.
    std::shared_ptr<MTLTexture> targetColorRT;
    std::shared_ptr<MTLTexture> targetAAColorRT;
    std::shared_ptr<MTLTexture> depthTexture;
    std::shared_ptr<MTLTexture> stencilTexture;
    uint32_t colorFormat;
    uint32_t reserved;
};

// The process-wide final-blit record: made on first use, which registers its destruction at exit.
FinalBlitStateMetal& FinalBlitStateMetalInstance();

// Multisampling is supported under Metal (the flag IsMultisampleSupported answers); set once
// the graphics device is initialised.
void EnableMetalMultisampling();

// A zeroed record over the layer (which may be null), with the device and a new command queue of it.
std::unique_ptr<ZolvaDisplaySurfaceMTL> CreateDisplaySurfaceMTL(std::shared_ptr<CAMetalLayer> layer,
                                                                std::shared_ptr<MTLDevice> device);

// The layer's configuration for the record's colour format; the drawable texture is dropped.
void MakeSystemBufferMTL(ZolvaDisplaySurfaceMTL* surface);
void FreeSystemBufferMTL(ZolvaDisplaySurfaceMTL* surface);
// The off-screen target (when the rendering size differs from the system size or a texture cache
// is asked for) and the multisampled colour texture (more than one sample).
void MakeRenderBufferMTL(ZolvaDisplaySurfaceMTL* surface);
void FreeRenderBufferMTL(ZolvaDisplaySurfaceMTL* surface);
// Depth and stencil textures at the rendering size; always made, whatever noDepthStencil says.
void MakeDepthBufferMTL(ZolvaDisplaySurfaceMTL* surface);
void FreeDepthBufferMTL(ZolvaDisplaySurfaceMTL* surface);
// The engine's render surfaces over the record's textures; existing records are reused.
void WrapEngineSurfacesMTL(ZolvaDisplaySurfaceMTL* surface);
void FreeEngineSurfacesMTL(ZolvaDisplaySurfaceMTL* surface);
// Takes the frame's drawable and points the engine's surfaces at its texture. Without a drawable
// the display is skipped this frame; with a drawable that has no texture, the cameras rendering
// into the display are reset to the back buffer.
void FrameStartMTL(ZolvaDisplaySurfaceMTL* surface);
void FrameEndMTL(ZolvaDisplaySurfaceMTL* surface);
// Takes a pending screenshot and copies an off-screen target onto the drawable.
void PreparePresentMTL(ZolvaDisplaySurfaceMTL* surface);
// Presents the drawable through the engine's current command buffer.
void PresentFrameMTL(ZolvaDisplaySurfaceMTL* surface);

// The engine's copy of a rendering surface onto a display's system pair under Metal, drawn with
// the process-wide final-blit record.
void ZolvaBlitToSystemSurfacesMTL(void* sourceSurface, void* systemColorSurface, void* systemDepthSurface);

// Fills the graphics device's Metal entries of the shell interface with the shell's: its Metal
// device, the main display's queue and surfaces, the frame start and the screen size.
void InstallMetalGlue();
