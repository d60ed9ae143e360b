#pragma once

#include <memory>

class GfxDevice;
class MTLCommandQueue;
class MTLDevice;
struct RenderSurfaceBase;

// What the graphics device needs of the application shell. The shell installs its table at
// start-up; until then (and in tests) the defaults describe a headless process whose
// caller made a GL context current itself: no rendering API chosen, the current context
// taken as the device's, always valid, presents nothing.
struct GfxShellInterface
{
    // The rendering API chosen at start-up: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 and 5 further
    // API values, 0 none.
    int (*getSelectedRenderingAPI)();
    // Makes the shell's main GL context for the ES API (2 or 3) current; false without one.
    bool (*createContextGLES)(int esApi);
    bool (*isContextValidGLES)();
    // Whether the context is usable; *reloadResources tells whether GPU resources were lost.
    bool (*handleInvalidContextGLES)(bool* reloadResources);
    // Makes the main context current on the calling thread / no context current.
    bool (*acquireContextForThreadGLES)();
    void (*releaseContextForThreadGLES)();
    // Reports the frame statistics and presents the display surface.
    void (*presentFrameGLES)();
    // The device is about to draw its next frame's first pixels: a present the shell still holds
    // back (a window may show a frame while the next one is prepared) is finished now, first.
    void (*finishPresentGLES)();
    // The device goes away: the shell destroys the copy program it made on this device.
    void (*releaseBlitShaderGLES)(GfxDevice& device);
    // Metal: the device the shell made (null when Metal is not used), the main display's command
    // queue and its colour and depth surfaces (RenderSurfaceMetal), the start of its frame, and
    // the screen size.
    std::shared_ptr<MTLDevice> (*getMetalDevice)();
    MTLCommandQueue* (*getMainDisplayCommandQueueMetal)();
    RenderSurfaceBase* (*getMainDisplayColorSurfaceMetal)();
    RenderSurfaceBase* (*getMainDisplayDepthSurfaceMetal)();
    void (*startFrameRenderingMetal)();
    void (*getScreenSizeMetal)(int* width, int* height);
};

// Null restores the defaults. The table is copied.
void SetGfxShellInterface(const GfxShellInterface* shell);
const GfxShellInterface& GetGfxShellInterface();
