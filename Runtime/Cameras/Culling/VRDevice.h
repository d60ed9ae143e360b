#pragma once

#include "Runtime/ObjectModel/Modules/IVRDevice.h"

// The base of the VR devices: keeps the camera being rendered in stereo and answers as a device
// that takes over nothing of the graphics device. The VR module owns the one device and replaces
// it at frame starts.
class VRDevice : public IVRDevice
{
public:
    void AfterGraphicsInit() override {}
    void BeforeDestroy() override {}
    // Forced re-creation with the current kind, at the next unpaused frame start.
    void RecreateCurrent() override;
    void StereoHookFirst(int) override {}
    void StereoHookSecond(int) override {}
    void StereoHookThird(int) override {}
    void BeginStereoCameraRender(Camera* camera) override { m_StereoCamera = camera; }
    void BeforeIntegrateObjects() override {}
    void BeforeIntegrateSceneObjects() override {}
    void SetPaused(bool) override {}
    void BeforeIntegrateFirstObjects() override {}
    // Only asked while stereo is on; the identity otherwise.
    Matrix4x4f GetEyeProjection(int eye) override;
    void EndStereoRender() override {}
    bool HandlesGfxRequest(uint32_t, void*) override { return false; }
    void SetupEye(int) override {}
    void BeginStereoRender() override {}
    bool ShouldWaitForPresent() override { return true; }
    Vector3f GetHeadPosition() override { return Vector3f(0.0f, 0.0f, 0.0f); }
    Quaternionf GetHeadRotation() override { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    // Borrowed; null until a stereo camera render began.
    Camera* GetStereoCamera() const { return m_StereoCamera; }

private:
    Camera* m_StereoCamera = nullptr;
};

// The device of this system: stereo stays off, so cameras render mono and the graphics device
// presents as without a device. It serves every requested kind.
class VRDeviceNull final : public VRDevice
{
public:
    bool IsStereoEnabled() override { return false; }
    int GetDeviceKind() override { return 0; }
    const char* GetModelName() override { return ""; }
};
