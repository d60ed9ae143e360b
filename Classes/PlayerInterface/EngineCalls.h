/*
 * Declares a flat function interface through which the shell drives the engine without including
 * the ShellEngine class. Start-up runs from ZolvaStartRuntime through the engine, graphics and
 * first scene calls to ZolvaRunPlayerLoop, which runs one frame per call. Surfaces cross as
 * untyped pointers, and yes-or-no answers come back as int 1 or 0.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "Platform/UIKit/UITouch.h"

// Forward declarations are enough, as these types appear here only behind pointers and references;
// callers that use them need the full headers.
class MTLCommandBuffer;
class MTLTexture;
struct RenderSurfaceDesc;

// The player entry points the shell calls; each forwards to the installed ShellEngine.
void ZolvaStartRuntime(int argc, char** argv);
void ZolvaStartEngineWithoutGraphics(const char* dataFolder);
void ZolvaStartEngineGraphics();
void ZolvaStartFirstScene();
void ZolvaRunPlayerLoop();
void ZolvaShutdownEngine();
void ZolvaPausePlayer(bool paused);
int ZolvaPlayerIsPaused();
void ZolvaChangeFocus(bool focus);
// Under the player's engine this only raises a flag among the pending shell events, whereas
// ZolvaPausePlayer changes the pause state at once.
void ZolvaQueuePauseEvent();
void ZolvaQueueResumeEvent();
void ZolvaFinishActiveMovie();
void ZolvaUpdateInputIfRunning();
void ZolvaDispatchKeyboardEvents();
void ZolvaUpdateDisplayList();
int ZolvaCandidateRenderingAPIs(int capacity, int32_t* apis);
void ZolvaStartFrameOnSurfaces(void* colorSurface, void* depthSurface);
void ZolvaEndFrameCommit();
void ZolvaBindRecreatedSurface(void* colorSurface, void* depthSurface);
void ZolvaBlitToSystemSurfaces(void* sourceSurface, void* systemColorSurface, void* systemDepthSurface);
void ZolvaWaitForRenderingDone();
int ZolvaScreenshotPending();
void ZolvaCaptureScreenshot();
void ZolvaResetCamerasTargeting(void* colorSurface, void* depthSurface);
void* ZolvaCreateExternalColorSurfaceMTL(void* surface, const std::shared_ptr<MTLTexture>& texture,
                                         const std::shared_ptr<MTLTexture>& resolveTexture, const RenderSurfaceDesc& desc);
void* ZolvaCreateExternalDepthSurfaceMTL(void* surface, const std::shared_ptr<MTLTexture>& depthTexture,
                                         const std::shared_ptr<MTLTexture>& stencilTexture, const RenderSurfaceDesc& desc);
void ZolvaSetReadSurfacesMTL(void* colorSurface, void* depthSurface);
// The pointer is borrowed, so the caller must not delete it, and it is null under the base engine.
MTLCommandBuffer* GetCurrentCommandBufferMetal();
int ZolvaTargetFrameRate();
int ZolvaBackgroundBehaviorSetting();
int ZolvaQualityAntiAliasing(int defaultValue);
int ZolvaIsLinearColorSpace();
int ZolvaDepthStencilDisabled();
int ZolvaOSAutorotationSetting();
int ZolvaAccelerometerFrequency();
// Both pointers must be valid, because the results are written through them unconditionally.
void ZolvaTargetResolutionSize(unsigned* width, unsigned* height);
void ZolvaRequestScreenResolution(unsigned width, unsigned height);
int ZolvaUpdateScreenSize(unsigned width, unsigned height, int orientation);
void ZolvaRenderingSize(int* width, int* height);
int ZolvaOrientationAllowed(int orientation);
int ZolvaGetRequestedOrientation();
int ZolvaAutoRotationRequested();
void ZolvaForwardTouchesBegan(const UITouchSet& touches, UIEvent* event);
void ZolvaForwardTouchesMoved(const UITouchSet& touches, UIEvent* event);
void ZolvaForwardTouchesEnded(const UITouchSet& touches, UIEvent* event);
void ZolvaForwardTouchesCancelled(const UITouchSet& touches, UIEvent* event);
