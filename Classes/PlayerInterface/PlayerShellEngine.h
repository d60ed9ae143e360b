#pragma once

#include "Classes/PlayerInterface/AnchorWorkloads.h"
#include "Classes/PlayerInterface/ShellEngine.h"

// The real engine behind the shell's entry points: the registration lists, the engine start-up
// stages with their exits, the player loop, pause, focus and quit, and the settings and screen
// state the shell reads, all from the player.
class PlayerShellEngine : public ShellEngine
{
public:
    // The frame rate a game sets reaches the shell's display link (ZolvaFramerateChangeCallback).
    PlayerShellEngine();
    void StartRuntime(int argc, char** argv) override;
    void StartEngineWithoutGraphics(const char* dataFolder) override;
    void StartEngineGraphics() override;
    void StartFirstScene() override;
    // One frame, then the anchor workload's check (AnchorWorkloads.h).
    void RunPlayerLoop() override;
    void ShutdownEngine() override;
    void PausePlayer(bool paused) override;
    bool PlayerIsPaused() override;
    void ChangeFocus(bool focus) override;
    void QueuePauseEvent() override;
    void QueueResumeEvent() override;
    void UpdateInputIfRunning() override;
    void DispatchKeyboardEvents() override;
    void UpdateDisplayList() override;

    int CandidateRenderingAPIs(int capacity, int32_t* apis) override;
    // Under Metal, the display surfaces are the Metal device's records and its frame opens on them
    // (PlayerShellEngineMetal.cpp).
    void StartFrameOnSurfaces(void* colorSurface, void* depthSurface) override;
    void* CreateExternalColorSurfaceMTL(void* surface, const std::shared_ptr<MTLTexture>& texture,
                                        const std::shared_ptr<MTLTexture>& resolveTexture, const RenderSurfaceDesc& desc) override;
    void* CreateExternalDepthSurfaceMTL(void* surface, const std::shared_ptr<MTLTexture>& depthTexture,
                                        const std::shared_ptr<MTLTexture>& stencilTexture, const RenderSurfaceDesc& desc) override;
    void* CreateDummySurfaceMTL(void* surface, bool colour, const RenderSurfaceDesc& desc) override;
    void DestroyExternalSurfaceMTL(void* surface) override;
    void SetReadSurfacesMTL(void* colorSurface, void* depthSurface) override;
    MTLCommandBuffer* CurrentCommandBufferMetal() override;
    std::shared_ptr<MTLCommandBuffer> EndFrameMetal() override;
    bool FinalBlitMetal(FinalBlitStateMetal& state, const std::shared_ptr<MTLDevice>& device, void* sourceSurface,
                        void* destinationSurface) override;
    void BindRecreatedSurface(void* colorSurface, void* depthSurface) override;
    // The screen manager's.
    LowerResBlitTexture* BlitTexture() override;

    int TargetFrameRate() override;
    int BackgroundBehaviorSetting() override;
    bool IsLinearColorSpace() override;
    int DepthStencilDisabled() override;
    bool OSAutorotationSetting() override;
    int AccelerometerFrequency() override;

    void RequestScreenResolution(unsigned width, unsigned height) override;
    int UpdateScreenSize(unsigned width, unsigned height, int orientation) override;
    void RenderingSize(int& width, int& height) override;
    bool OrientationAllowed(int orientation) override;
    int GetRequestedOrientation() override;
    bool AutoRotationRequested() override;

private:
    int m_Argc = 0;
    char** m_Argv = nullptr;
    bool m_FramePresented = false;
    AnchorWorkload m_AnchorWorkload = AnchorWorkload::kNone;
};

// Installs the player's engine with SetShellEngine (it runs the project's registration lists
// when the runtime starts); call once before ZolvaStartRuntime.
void InstallPlayerShellEngine();
