#include "Classes/PlayerInterface/EngineCalls.h"

#include "Classes/PlayerInterface/ShellEngine.h"

void ZolvaStartRuntime(int argc, char** argv) { GetShellEngine().StartRuntime(argc, argv); }
// The player's engine passes the argc and argv it kept in StartRuntime on to the managed runtime
// here, so ZolvaStartRuntime has to run first.
void ZolvaStartEngineWithoutGraphics(const char* dataFolder) { GetShellEngine().StartEngineWithoutGraphics(dataFolder); }
void ZolvaStartEngineGraphics() { GetShellEngine().StartEngineGraphics(); }
void ZolvaStartFirstScene() { GetShellEngine().StartFirstScene(); }
void ZolvaRunPlayerLoop() { GetShellEngine().RunPlayerLoop(); }
void ZolvaShutdownEngine() { GetShellEngine().ShutdownEngine(); }
void ZolvaPausePlayer(bool paused) { GetShellEngine().PausePlayer(paused); }
int ZolvaPlayerIsPaused() { return GetShellEngine().PlayerIsPaused() ? 1 : 0; }
void ZolvaChangeFocus(bool focus) { GetShellEngine().ChangeFocus(focus); }
void ZolvaQueuePauseEvent() { GetShellEngine().QueuePauseEvent(); }
void ZolvaQueueResumeEvent() { GetShellEngine().QueueResumeEvent(); }
void ZolvaFinishActiveMovie() { GetShellEngine().FinishActiveMovie(); }
void ZolvaUpdateInputIfRunning() { GetShellEngine().UpdateInputIfRunning(); }
void ZolvaDispatchKeyboardEvents() { GetShellEngine().DispatchKeyboardEvents(); }
void ZolvaUpdateDisplayList() { GetShellEngine().UpdateDisplayList(); }
// The buffer needs room for capacity entries, as the engine writes into it directly.
int ZolvaCandidateRenderingAPIs(int capacity, int32_t* apis) { return GetShellEngine().CandidateRenderingAPIs(capacity, apis); }
void ZolvaStartFrameOnSurfaces(void* c, void* d) { GetShellEngine().StartFrameOnSurfaces(c, d); }
void ZolvaEndFrameCommit() { GetShellEngine().EndFrameCommit(); }
void ZolvaBindRecreatedSurface(void* c, void* d) { GetShellEngine().BindRecreatedSurface(c, d); }
void ZolvaBlitToSystemSurfaces(void* s, void* c, void* d) { GetShellEngine().BlitToSystemSurfaces(s, c, d); }
void ZolvaWaitForRenderingDone() { GetShellEngine().WaitForRenderingDone(); }
int ZolvaScreenshotPending() { return GetShellEngine().ScreenshotPending() ? 1 : 0; }
void ZolvaCaptureScreenshot() { GetShellEngine().CaptureScreenshot(); }
void ZolvaResetCamerasTargeting(void* c, void* d) { GetShellEngine().ResetCamerasTargeting(c, d); }
// Keep the returned pointer: the player's engine refills the record passed as s, or allocates one
// when s is null, while the base engine returns null.
void* ZolvaCreateExternalColorSurfaceMTL(void* s, const std::shared_ptr<MTLTexture>& t, const std::shared_ptr<MTLTexture>& r,
                                         const RenderSurfaceDesc& desc)
{
    return GetShellEngine().CreateExternalColorSurfaceMTL(s, t, r, desc);
}
void* ZolvaCreateExternalDepthSurfaceMTL(void* s, const std::shared_ptr<MTLTexture>& d, const std::shared_ptr<MTLTexture>& st,
                                         const RenderSurfaceDesc& desc)
{
    return GetShellEngine().CreateExternalDepthSurfaceMTL(s, d, st, desc);
}
void ZolvaSetReadSurfacesMTL(void* c, void* d) { GetShellEngine().SetReadSurfacesMTL(c, d); }
MTLCommandBuffer* GetCurrentCommandBufferMetal() { return GetShellEngine().CurrentCommandBufferMetal(); }
int ZolvaTargetFrameRate() { return GetShellEngine().TargetFrameRate(); }
int ZolvaBackgroundBehaviorSetting() { return GetShellEngine().BackgroundBehaviorSetting(); }
int ZolvaQualityAntiAliasing(int defaultValue) { return GetShellEngine().QualityAntiAliasing(defaultValue); }
int ZolvaIsLinearColorSpace() { return GetShellEngine().IsLinearColorSpace() ? 1 : 0; }
// No conversion to 1 or 0 is needed, as the engine's method already returns an int.
int ZolvaDepthStencilDisabled() { return GetShellEngine().DepthStencilDisabled(); }
int ZolvaOSAutorotationSetting() { return GetShellEngine().OSAutorotationSetting() ? 1 : 0; }
int ZolvaAccelerometerFrequency() { return GetShellEngine().AccelerometerFrequency(); }
// Both pointers are dereferenced before the engine is reached, so neither may be null; the same
// holds for ZolvaRenderingSize.
void ZolvaTargetResolutionSize(unsigned* w, unsigned* h) { GetShellEngine().TargetResolutionSize(*w, *h); }
void ZolvaRequestScreenResolution(unsigned w, unsigned h) { GetShellEngine().RequestScreenResolution(w, h); }
// The result is the orientation to use and can differ from the one passed in: the base engine
// turns 1 into 3 when the width exceeds the height.
int ZolvaUpdateScreenSize(unsigned w, unsigned h, int o) { return GetShellEngine().UpdateScreenSize(w, h, o); }
void ZolvaRenderingSize(int* w, int* h) { GetShellEngine().RenderingSize(*w, *h); }
int ZolvaOrientationAllowed(int o) { return GetShellEngine().OrientationAllowed(o) ? 1 : 0; }
int ZolvaGetRequestedOrientation() { return GetShellEngine().GetRequestedOrientation(); }
int ZolvaAutoRotationRequested() { return GetShellEngine().AutoRotationRequested() ? 1 : 0; }
// All four touch phases end in the same ForwardTouches call, so the engine learns nothing of the
// phase from which entry point was used.
void ZolvaForwardTouchesBegan(const UITouchSet& t, UIEvent* e) { GetShellEngine().ForwardTouches(t, e); }
void ZolvaForwardTouchesMoved(const UITouchSet& t, UIEvent* e) { GetShellEngine().ForwardTouches(t, e); }
void ZolvaForwardTouchesEnded(const UITouchSet& t, UIEvent* e) { GetShellEngine().ForwardTouches(t, e); }
void ZolvaForwardTouchesCancelled(const UITouchSet& t, UIEvent* e) { GetShellEngine().ForwardTouches(t, e); }
