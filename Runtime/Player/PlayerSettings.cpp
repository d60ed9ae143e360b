/*
 * Loads, checks and answers for the options stored with the player build, and keeps the
 * process-wide cursor record. One Transfer template describes the stored layout for reading,
 * writing, remapping and type trees; CheckConsistency then brings bad values into range. The
 * default cursor reaches the record by two ways, on waking after a load when a device exists, or
 * from PostInitializeClass. Everything else finds the settings through game-manager slot 0, which
 * may still be empty.
 */
#include "Runtime/Player/PlayerSettings.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// The texture class family the default cursor must belong to.
const int kTextureClassID = 27;
const uint32_t kCursorHotspotMetaFlag = 0x200000;
// The highest orientation the shell accepts, and the one CheckConsistency falls back to.
const int kDefaultScreenOrientationAutorotation = 4;

// Stands for the texture class in the stored reference type ("PPtr<Texture2D>"); the settings
// hold the reference as a plain object reference.
struct Texture2DReference
{
    static const char* GetTypeString() { return "Texture2D"; }
};

// Holds the texture by instance ID rather than by pointer, so the record itself keeps no address
// of an object that may be destroyed.
CursorRecord s_Cursor;
} // namespace

PlayerSettings::PlayerSettings(MemLabelId label) : GlobalGameManager(label) {}

PlayerSettings::~PlayerSettings() = default;

// Applying this twice gives the same as applying it once: 1 becomes 6 and 2 becomes 0, and both 6
// and 0 pass through unchanged. That is why Transfer may run it on an object that was converted
// before.
int ConvertTargetResolution(int value)
{
    if (value == 2)
        return 0;
    if (value == 1)
        return 6;
    return value;
}

template<class TransferFunction>
void PlayerSettings::TransferCursorAndScreen(TransferFunction& transfer)
{
    // A temporary reference of the texture type carries the ID, so that the stored type names a
    // texture while the member stays a plain object reference. Copying the ID back afterwards is
    // what lets a read or a remap reach the member.
    PPtr<Texture2DReference> cursor(defaultCursor.GetInstanceID());
    transfer.Transfer(cursor, "defaultCursor");
    defaultCursor.SetInstanceID(cursor.GetInstanceID());
    transfer.Transfer(cursorHotspot, "cursorHotspot", kCursorHotspotMetaFlag);
    transfer.Align();
}

// The order of these lines and the places of the aligns are the stored layout. A plain stream
// carries no field names, so moving, adding or dropping a line shifts what every later field
// reads. The quoted names matter where data is matched by name, and must keep their exact
// spelling.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetResolution, "targetResolution");
    // Must follow the transfer of the field, because on a read the stored value arrives there: a
    // stored 2 is read as 2 and then kept as 0.
    targetResolution = ConvertTargetResolution(targetResolution);
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    TransferCursorAndScreen(transfer);
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // This field and the next are stored under names with spaces and capitals that differ from the
    // members' names.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    // The 18 bools since the previous align share this one, and the integers after it count on it
    // for their position.
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Align();
    // The same detour through a typed reference as for the default cursor.
    PPtr<Texture2DReference> splash(ps3SplashScreen.GetInstanceID());
    transfer.Transfer(splash, "ps3SplashScreen");
    ps3SplashScreen.SetInstanceID(splash.GetInstanceID());
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(metroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(virtualRealitySupported, "virtualRealitySupported");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectId, "projectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}

// This and the five functions below run the same template with their own transfer type, so a field
// added to Transfer reaches all of them at once and they cannot drift apart.
void PlayerSettings::TransferWrite(NativeStreamWriter& transfer)
{
    // The stored value is the one before conversion; the object keeps its converted value.
    Transfer(transfer);
}
void PlayerSettings::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
void PlayerSettings::TransferRemap(PPtrRemapper& transfer) { Transfer(transfer); }
void PlayerSettings::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void PlayerSettings::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }
void PlayerSettings::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }

void PlayerSettings::CheckConsistency()
{
    // Clamping is silent: a stored rendering path of 7 becomes 3 and one of -1 becomes 0. A bad
    // orientation is logged instead, since it is replaced by a fixed choice and not by the nearest
    // valid value.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 3);
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
    // The shell knows orientations 0 to 4 only and stops the process on any other.
    if (defaultScreenOrientation < 0 || defaultScreenOrientation > kDefaultScreenOrientationAutorotation)
    {
        // Logged before the assignment, so that the message shows the value that was stored.
        ErrorStringMsg("PlayerSettings: defaultScreenOrientation %d is out of range; using autorotation",
                       defaultScreenOrientation);
        defaultScreenOrientation = kDefaultScreenOrientationAutorotation;
    }
}

void PlayerSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Without a device nothing is recorded here; settings loaded that early get their cursor from
    // PostInitializeClass once graphics start.
    if ((int(mode) == 1 || int(mode) == 2) && IsGfxDevice())
        ApplyDefaultCursor();
}

// An unset reference, a texture that does not resolve or an object of another class leaves the
// cursor record as it was. Classes derived from the texture class are accepted.
void PlayerSettings::ApplyDefaultCursor()
{
    Object* texture = defaultCursor.Resolve();
    if (texture != nullptr && texture->IsDerivedFrom(kTextureClassID))
        RecordObjectFloatPair(texture->GetInstanceID(), cursorHotspot);
}

bool PlayerSettings::GetAllowedAutorotation(int index) const
{
    switch (index)
    {
        case 0:
            return allowedAutorotateToPortrait;
        case 1:
            return allowedAutorotateToPortraitUpsideDown;
        case 2:
            return allowedAutorotateToLandscapeRight;
        case 3:
            return allowedAutorotateToLandscapeLeft;
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

int PlayerSettings::GetDesiredColorSpace() const
{
    // A stored 1 on a device without sRGB reads and writes answers 0, while the stored field keeps
    // its 1.
    return GetGraphicsCaps().hasSRGBReadWrite ? m_ActiveColorSpace : 0;
}

void PlayerSettings::RegisterClass()
{
    // The parent's record has to exist before this class names it as its base. Other managers
    // share that parent, so it may be there already and is then not registered again.
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kPlayerSettingsClassID, kGlobalGameManagerClassID, "PlayerSettings", sizeof(PlayerSettings),
                          &Object::ProduceHelper<PlayerSettings>, false);
}

// Hands over the callbacks without creating the class record; that happens when RegisterClass is
// called.
void PlayerSettings::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kPlayerSettingsClassID, &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass,
                                   &PlayerSettings::PostInitializeClass, nullptr);
}

void PlayerSettings::InitializeClass()
{
    // Each entry gives the older stored name first and the current one second, so a stored
    // iPhoneBundleIdentifier still lands in bundleIdentifier. The entries must be in place before
    // the settings are read, which InitializeEngine ensures by calling the class initialisers
    // ahead of the first load.
    RegisterRenamedField("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterRenamedField("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterRenamedField("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterRenamedField("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterRenamedField("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterRenamedField("PlayerSettings", "firstStreamedLevelWithResources", "firstStreamedSceneWithResources");
}

// Reached from InitializeEngineGraphics, after the first load of the managers. With no settings in
// the slot the cursor record stays as it is.
void PlayerSettings::PostInitializeClass()
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->ApplyDefaultCursor();
}

PlayerSettings& GetPlayerSettings()
{
    // Dereferences without a test, so callers must know that the settings are loaded; code that
    // can run earlier uses the pointer form and checks it.
    return *GetPlayerSettingsPtr();
}

PlayerSettings* GetPlayerSettingsPtr()
{
    Object* manager = GetGameManagerAt(kGameManagerSlotPlayerSettings);
    // The class ID is compared before the cast, so an empty slot and an object of another class
    // both answer null.
    return manager != nullptr && manager->GetClassID() == kPlayerSettingsClassID ? static_cast<PlayerSettings*>(manager) : nullptr;
}

int GetActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetDesiredColorSpace() : -1;
}

// Makes the pair both the current and the default cursor. The changed flag is set even when the
// same texture and hot spot are recorded again.
void RecordObjectFloatPair(InstanceID texture, const Vector2f& hotspot)
{
    s_Cursor.currentTexture = texture;
    s_Cursor.currentHotspot = hotspot;
    s_Cursor.defaultTexture = texture;
    s_Cursor.defaultHotspot = hotspot;
    s_Cursor.changed = true;
}

// CleanupEngine calls this after destroying the objects, so the ID of a texture that is gone does
// not linger; a pending change is dropped as well.
void ResetCursorRecord()
{
    s_Cursor = CursorRecord();
}
