#pragma once

#include <cstdint>
#include <memory>

#include "Platform/UIKit/UITouch.h"

class LowerResBlitTexture;
class MTLCommandBuffer;
class MTLDevice;
class MTLTexture;
struct FinalBlitStateMetal;
struct RenderSurfaceDesc;

// The engine as the shell sees it: every call the shell makes into the player goes through the
// one installed ShellEngine (SetShellEngine). This base class is the engine stand-in used until
// the player is plugged in: it starts no subsystem and runs no player loop, but keeps the state
// the shell relies on between calls (pause state, target frame rate, the screen size and
// orientation requests) and feeds touches to the touch pool. The player overrides what it owns.
class ShellEngine
{
public:
    virtual ~ShellEngine() = default;

    // Life cycle.
    virtual void StartRuntime(int argc, char** argv);
    virtual void StartEngineWithoutGraphics(const char* dataFolder);
    // Creates the graphics device (the stand-in only takes the context as the device would),
    // then tells the shell (ZolvaGfxInitedCallback), starts the motion sensors and resets the
    // touch state.
    virtual void StartEngineGraphics();
    virtual void StartFirstScene() {}
    virtual void RunPlayerLoop() {}
    virtual void ShutdownEngine() {}
    // Also writes the player preferences to disk.
    virtual void PausePlayer(bool paused);
    virtual bool PlayerIsPaused() { return m_Paused; }
    virtual void ChangeFocus(bool focus) {}
    virtual void QueuePauseEvent() {}
    virtual void QueueResumeEvent() {}
    // Finishes the current full-screen movie, when one plays.
    virtual void FinishActiveMovie();
    // Unless paused: the motion sensors, the touches with the mouse emulation, then the game pads.
    virtual void UpdateInputIfRunning();
    virtual void DispatchKeyboardEvents() {}
    virtual void UpdateDisplayList() {}

    // Rendering.
    virtual int CandidateRenderingAPIs(int capacity, int32_t* apis);
    // Makes the pair the OpenGL ES device's back buffer and starts the displays' frame (behind the
    // threaded client only when the pair changed). Without the engine's render surfaces, the
    // stand-in renders into the main display's rendering framebuffer. Under Metal the frame opens
    // on the pair, which starts the displays' frame.
    virtual void StartFrameOnSurfaces(void* colorSurface, void* depthSurface);
    // Under Metal commits the frame's command buffer (EndFrameMetal), when there is one.
    virtual void EndFrameCommit();
    // Makes the recreated pair the device's back buffer and its render target.
    virtual void BindRecreatedSurface(void* colorSurface, void* depthSurface);
    // The copy of a lower-resolution rendering onto the display's system pair, drawn by the
    // device's copy program through BlitTexture; under Metal with the final-blit record
    // (FinalBlitMetal).
    virtual void BlitToSystemSurfaces(void* sourceSurface, void* systemColorSurface, void* systemDepthSurface);
    // The texture the copy draws with; the stand-in has none.
    virtual LowerResBlitTexture* BlitTexture() { return nullptr; }
    virtual void WaitForRenderingDone() {}
    virtual bool ScreenshotPending();
    // Reads the pending screenshot from the bound read framebuffer at the rendering size.
    virtual void CaptureScreenshot();
    // Sets up again, on the back buffer, every camera whose colour target is `colorSurface` or
    // whose depth target is `depthSurface` (a display going away). Under OpenGL ES the GPU is
    // drained first; the stand-in has no cameras.
    virtual void ResetCamerasTargeting(void* colorSurface, void* depthSurface);

    // The Metal side of the display surfaces, filled by the Metal graphics device. The stand-in
    // has no Metal device: it makes no surfaces (null), has no command buffer and copies nothing.
    // The surface arguments are the engine's render-surface records or null; textures are held
    // as long as the surface wraps them.
    // A colour surface over `texture`, resolved into `resolveTexture` when that is not null;
    // `surface` is reused when given.
    virtual void* CreateExternalColorSurfaceMTL(void* surface, const std::shared_ptr<MTLTexture>& texture,
                                                const std::shared_ptr<MTLTexture>& resolveTexture,
                                                const RenderSurfaceDesc& desc);
    // A depth surface over the depth and stencil textures; `surface` is reused when given.
    virtual void* CreateExternalDepthSurfaceMTL(void* surface, const std::shared_ptr<MTLTexture>& depthTexture,
                                                const std::shared_ptr<MTLTexture>& stencilTexture,
                                                const RenderSurfaceDesc& desc);
    // A surface without storage; `surface` is reused (cleared) when given.
    virtual void* CreateDummySurfaceMTL(void* surface, bool colour, const RenderSurfaceDesc& desc);
    // Frees a surface record; the textures it wrapped are only released.
    virtual void DestroyExternalSurfaceMTL(void* surface);
    // Makes the pair the current render target, to read a screenshot from.
    virtual void SetReadSurfacesMTL(void* colorSurface, void* depthSurface);
    // The command buffer of the frame being recorded; null outside a frame. Borrowed.
    virtual MTLCommandBuffer* CurrentCommandBufferMetal();
    // Hands over the frame's command buffer, which the device forgets; null when there is none.
    virtual std::shared_ptr<MTLCommandBuffer> EndFrameMetal();
    // Points the blit texture at the source surface's Metal texture (ZolvaSetBlitTextureSource),
    // fills what the record lacks (the copy's functions, buffers, vertex descriptor, and a new
    // pipeline state when the destination's pixel format is not that of the last destination),
    // remembers the destination and draws the source over it. False when the record could not be
    // completed.
    virtual bool FinalBlitMetal(FinalBlitStateMetal& state, const std::shared_ptr<MTLDevice>& device, void* sourceSurface,
                                void* destination);

    // Settings.
    // The target frame rate as the display link takes it: 30 when 0 or less, at most 60.
    virtual int TargetFrameRate();
    virtual int BackgroundBehaviorSetting() { return m_BackgroundBehavior; }
    virtual int QualityAntiAliasing(int defaultValue) { return defaultValue < 0 ? 0 : defaultValue > 4 ? 4
                                                                                                       : defaultValue; }
    virtual bool IsLinearColorSpace() { return false; }
    virtual int DepthStencilDisabled() { return 0; }
    virtual bool OSAutorotationSetting() { return false; }
    // The accelerometer's sampling rate in Hz (0: off).
    virtual int AccelerometerFrequency() { return m_AccelerometerFrequency; }

    // Screen and orientation.
    virtual void TargetResolutionSize(unsigned& width, unsigned& height);
    virtual void RequestScreenResolution(unsigned width, unsigned height);
    // Stores the size and answers the orientation corrected for the aspect.
    virtual int UpdateScreenSize(unsigned width, unsigned height, int orientation);
    virtual void RenderingSize(int& width, int& height);
    virtual bool OrientationAllowed(int orientation) { return (m_EnabledOrientations >> (orientation - 1)) & 1; }
    virtual int GetRequestedOrientation() { return m_RequestedOrientation == 5 ? m_ScreenOrientation : m_RequestedOrientation; }
    virtual bool AutoRotationRequested() { return m_RequestedOrientation == 5; }

    // Touches (all four callbacks of the main view).
    virtual void ForwardTouches(const UITouchSet& touches, UIEvent* event);

    // The engine-side setters of the state above, as the player's settings and scripts use them.
    // SetTargetFrameRate also tells the shell (ZolvaFramerateChangeCallback) with the raw value.
    void SetTargetFrameRate(int rate);
    void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }
    // Bit (orientation - 1) for each orientation auto-rotation may take; tells the shell to
    // attempt a rotation (ZolvaAttemptRotation).
    void SetEnabledOrientations(unsigned mask);
    void SetBackgroundBehavior(int behavior) { m_BackgroundBehavior = behavior; }
    void SetAccelerometerFrequency(int frequency) { m_AccelerometerFrequency = frequency; }
    void SetRequestedRenderingSize(int width, int height)
    {
        m_RequestedWidth = width;
        m_RequestedHeight = height;
    }
    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }
    int GetScreenOrientation() const { return m_ScreenOrientation; }

protected:
    // One frame's input while the player runs.
    static void UpdateInput();
    // A target frame rate as the display link takes it: 30 when 0 or less, at most 60.
    static int DisplayLinkFrameRate(int rate);

    bool m_Paused = false;
    int m_TargetFrameRate = -1;
    int m_RequestedOrientation = 5;
    unsigned m_EnabledOrientations = 0xF;
    int m_BackgroundBehavior = 0;
    // The project default.
    int m_AccelerometerFrequency = 60;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
    int m_ScreenOrientation = 0;
    int m_RequestedWidth = 0;
    int m_RequestedHeight = 0;
    // The pair last made the back buffer behind the threaded client. Taking the context costs a
    // wait for the render thread, so a frame on the same pair does without; a recreated pair is
    // bound again.
    void* m_BoundColorSurface = nullptr;
    void* m_BoundDepthSurface = nullptr;
};

// Installs the engine the shell calls (not owned; null restores the stand-in).
void SetShellEngine(ShellEngine* engine);
ShellEngine& GetShellEngine();
