#pragma once

#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kPlayerSettingsClassID = 129
};

// The aspect ratios a desktop build may offer; carried through loading unchanged.
struct AspectRatios
{
    bool fourThree = true;
    bool fiveFour = true;
    bool sixteenTen = true;
    bool sixteenNine = true;
    bool others = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fourThree, "4:3");
        transfer.Transfer(fiveFour, "5:4");
        transfer.Transfer(sixteenTen, "16:10");
        transfer.Transfer(sixteenNine, "16:9");
        transfer.Transfer(others, "Others");
        transfer.Align();
    }
};

// The options chosen when the player was built. One layout serves every target platform, so
// most fields are only carried; loaded from "mainData" into game-manager slot 0 and read-only
// afterwards.
class PlayerSettings : public GlobalGameManager
{
public:
    explicit PlayerSettings(MemLabelId label);
    ~PlayerSettings() override;

    int GetClassIDVirtual() const override { return kPlayerSettingsClassID; }
    // Out-of-range rendering path and colour space are clamped.
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "PlayerSettings"; }
    // Version 7.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // 0 portrait, 1 upside down, 2 landscape right, 3 landscape left; any other index logs
    // "orientation out of range" and answers false.
    bool GetAllowedAutorotation(int index) const;
    // The stored colour space only where the device can render linear; else gamma (0).
    int GetDesiredColorSpace() const;
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }

    static void RegisterClass();
    static void InstallClassCallbacks();
    static void InitializeClass();
    static void PostInitializeClass();

    bool AndroidProfiler = false;
    int defaultScreenOrientation = 4;
    int targetDevice = 2;
    int targetResolution = 0;
    int accelerometerFrequency = 60;
    std::string companyName;
    std::string productName;
    PPtr<Object> defaultCursor;
    Vector2f cursorHotspot{0, 0};
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    int defaultScreenWidthWeb = 960;
    int defaultScreenHeightWeb = 600;
    int m_RenderingPath = 1;
    int m_MobileRenderingPath = 1;
    int m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_Stereoscopic3D = false;
    int iosShowActivityIndicatorOnLoading = -1;
    int androidShowActivityIndicatorOnLoading = -1;
    int iosAppInBackgroundBehavior = 0;
    int displayResolutionDialog = 1;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool disableDepthAndStencilBuffers = false;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
    bool submitAnalytics = true;
    bool usePlayerLog = true;
    bool bakeCollisionMeshes = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = false;
    int macFullscreenMode = 2;
    int d3d9FullscreenMode = 1;
    int d3d11FullscreenMode = 1;
    unsigned int xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    int xboxOneResolution = 0;
    PPtr<Object> ps3SplashScreen;
    int videoMemoryForVertexBuffers = 0;
    int psp2PowerMode = 0;
    bool psp2AcquireBGM = true;
    AspectRatios m_SupportedAspectRatios;
    std::string bundleIdentifier = "com.Company.ProductName";
    std::string bundleVersion = "1.0";
    std::vector<PPtr<Object>> preloadedAssets;
    bool metroEnableIndependentInputSource = false;
    bool metroEnableLowLatencyPresentationAPI = false;
    bool xboxOneDisableKinectGpuReservation = false;
    bool virtualRealitySupported = false;
    std::string cloudProjectId;
    std::string projectId;
    std::string projectName;
    std::string organizationId;
    bool cloudEnabled = false;

private:
    template<class TransferFunction>
    void TransferCursorAndScreen(TransferFunction& transfer);
    void ApplyDefaultCursor();
};

// Slot 0; GetPlayerSettingsPtr is null before "mainData" is loaded.
PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtr();
// The active colour space, -1 while there are no player settings.
int GetActiveColorSpace();

// The process-wide cursor: the texture's instance ID and its hot spot, as current and default.
struct CursorRecord
{
    InstanceID currentTexture = 0;
    Vector2f currentHotspot{0, 0};
    InstanceID defaultTexture = 0;
    Vector2f defaultHotspot{0, 0};
    bool changed = false;
};
void RecordObjectFloatPair(InstanceID texture, const Vector2f& hotspot);
void ResetCursorRecord();

// The default of a converted target resolution: 2 becomes 0 and 1 becomes 6.
int ConvertTargetResolution(int value);
