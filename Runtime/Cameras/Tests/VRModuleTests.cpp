/*
 * Drives the VR module through the hooks it installs: the graphics start-up events make the
 * device, and the frame-start hook makes it again after a request. The null device gives no sign
 * of being replaced, so the tests fill three player loop entries and see whether they are cleared,
 * which happens when a device is made again. The hook tables are process-wide, so the fixture
 * saves and restores what it found.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/Culling/VRDevice.h"
#include "Runtime/Cameras/Culling/VRModule.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
// Does nothing; its address only marks a loop entry as set.
void VRTestLoopHook()
{
}

// The module started as the engine starts it; each test ends with its clean-up.
class VRModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetIVRDevice(), nullptr);
        // Saved before the module starts, because starting it installs its own hooks.
        m_SavedLoop = GetPlayerLoopCallbacks();
        m_SavedPause = GetPlayerSubsystemHooks().setVRPaused;
        VRModule_Initialize(nullptr);
    }
    void TearDown() override
    {
        // Cleans up before restoring, so the module cannot overwrite the saved hooks.
        VRModule_Cleanup(nullptr);
        EXPECT_EQ(GetIVRDevice(), nullptr);
        SetPlayerLoopCallbacks(m_SavedLoop);
        SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::setVRPaused, m_SavedPause));
    }

    // Raises the two start-up events in engine order; the device exists only after this.
    static void StartGraphics()
    {
        GetGlobalCallbacks().beforeGfxDeviceCreate.Invoke();
        GetGlobalCallbacks().afterEngineGraphicsInit.Invoke();
    }
    static void FrameStart() { GetPlayerLoopCallbacks().vrFrameStart(); }
    // A device's own loop entries are left in place until the device is made again.
    static void HookDeviceEntries()
    {
        PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
        loop.afterLateUpdateA = &VRTestLoopHook;
        loop.afterLateUpdateB = &VRTestLoopHook;
        loop.endOfFrame = &VRTestLoopHook;
        SetPlayerLoopCallbacks(loop);
    }
    // True only when all three entries are back to unset, the sign that the device was made again.
    static bool DeviceEntriesCleared()
    {
        const HookTable<PlayerLoopCallbacks>& loop = GetPlayerLoopCallbacksTable();
        return !loop.IsSet(&PlayerLoopCallbacks::afterLateUpdateA) &&
               !loop.IsSet(&PlayerLoopCallbacks::afterLateUpdateB) && !loop.IsSet(&PlayerLoopCallbacks::endOfFrame);
    }

private:
    PlayerLoopCallbacks m_SavedLoop{};
    void (*m_SavedPause)(bool) = nullptr;
};
} // namespace

TEST_F(VRModuleTest, NoDeviceBeforeGraphicsStartUpThenTheNullDeviceKeepsStereoOff)
{
    EXPECT_EQ(GetIVRDevice(), nullptr);
    // The hook is already installed here, but no request is waiting.
    FrameStart();
    EXPECT_EQ(GetIVRDevice(), nullptr) << "nothing to re-create without a request";
    StartGraphics();
    IVRDevice* device = GetIVRDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<VRDeviceNull*>(device), nullptr);
    // Cameras ask this before they take the stereo path: the null device keeps them mono.
    EXPECT_FALSE(device->IsStereoEnabled());
    EXPECT_EQ(device->GetDeviceKind(), 0);
    EXPECT_STREQ(device->GetModelName(), "");
    EXPECT_TRUE(device->ShouldWaitForPresent());
    EXPECT_FALSE(device->HandlesGfxRequest(1, nullptr));
    const Vector3f head = device->GetHeadPosition();
    EXPECT_EQ(head, Vector3f(0.0f, 0.0f, 0.0f));
    const Quaternionf rotation = device->GetHeadRotation();
    EXPECT_EQ(rotation.w, 1.0f);
    device->BeginStereoCameraRender(nullptr);
    EXPECT_EQ(static_cast<VRDevice*>(device)->GetStereoCamera(), nullptr);
}

TEST_F(VRModuleTest, RequestsForKindFourOrTheCurrentKindWithoutForceChangeNothing)
{
    StartGraphics();
    HookDeviceEntries();
    // Kind 4 is ignored even with force set, while the current kind 0 is ignored only because
    // force is not set.
    RequestVRDeviceKind(4, true);
    FrameStart();
    RequestVRDeviceKind(0, false);
    FrameStart();
    EXPECT_FALSE(DeviceEntriesCleared()) << "the device was made again";

    // Another kind is a request: the null device serves it.
    RequestVRDeviceKind(2, false);
    FrameStart();
    EXPECT_TRUE(DeviceEntriesCleared());
    ASSERT_NE(GetIVRDevice(), nullptr);
    // Kind 2 was asked for, yet the new device is again the null device and reports kind 0.
    EXPECT_EQ(GetIVRDevice()->GetDeviceKind(), 0);
}

TEST_F(VRModuleTest, AForcedRequestRecreatesTheDeviceAtTheNextUnpausedFrameStart)
{
    StartGraphics();
    HookDeviceEntries();
    // A pause holds the request back without dropping it, so the first frame start after the pause
    // serves it.
    GetPlayerSubsystemHooks().setVRPaused(true);
    RequestVRDeviceKind(0, true);
    FrameStart();
    EXPECT_FALSE(DeviceEntriesCleared()) << "paused: the request waits";
    GetPlayerSubsystemHooks().setVRPaused(false);
    FrameStart();
    EXPECT_TRUE(DeviceEntriesCleared());
    ASSERT_NE(GetIVRDevice(), nullptr);

    // Done: the next frame start keeps the new device.
    HookDeviceEntries();
    FrameStart();
    EXPECT_FALSE(DeviceEntriesCleared());
}

TEST_F(VRModuleTest, AQualityChangeOfTheScreenRecreatesTheCurrentDevice)
{
    StartGraphics();
    HookDeviceEntries();
    ASSERT_NE(GetQualitySettingsTargets().recreateVRDevice, nullptr);
    // This hook only places the request; the device is made again at the next frame start.
    GetQualitySettingsTargets().recreateVRDevice();
    FrameStart();
    EXPECT_TRUE(DeviceEntriesCleared());
}

TEST_F(VRModuleTest, CleanupDestroysTheDeviceAndTakesTheHooksAway)
{
    StartGraphics();
    ASSERT_NE(GetIVRDevice(), nullptr);
    VRModule_Cleanup(nullptr);
    EXPECT_EQ(GetIVRDevice(), nullptr);
    // An empty table supplies the default entry, so equality means the module's hook is gone.
    EXPECT_EQ(GetPlayerLoopCallbacks().vrFrameStart, HookTable<PlayerLoopCallbacks>().Get().vrFrameStart);
    EXPECT_EQ(GetQualitySettingsTargets().recreateVRDevice, nullptr);
    GetGlobalCallbacks().beforeGfxDeviceCreate.Invoke();
    EXPECT_EQ(GetIVRDevice(), nullptr) << "no hook left to make a device";
    // Starts the module again, so that the clean-up in TearDown has a started module to work on.
    VRModule_Initialize(nullptr);
}
