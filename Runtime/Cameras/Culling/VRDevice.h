#pragma once

#include "Runtime/ObjectModel/Modules/IVRDevice.h"

// The base of the VR devices: keeps the camera being rendered in stereo and answers as a device
// that takes over nothing of the graphics device. The VR module owns the one device and replaces
// it at frame starts.
class VRDevice : public IVRDevice
{
public:
    VRDevice()
    {
        m_CameraWorldToCamera.SetIdentity();
        m_CameraProjection.SetIdentity();
    }

    void AfterGraphicsInit() override {}
    void BeforeDestroy() override {}
    // Forced re-creation with the current kind, at the next unpaused frame start.
    void RecreateCurrent() override;
    void StereoHookFirst(int) override {}
    void StereoHookSecond(int) override {}
    void StereoHookThird(int) override {}
    // Keeps the camera and its own view and projection, which the defaults below answer with.
    void BeginStereoCameraRender(Camera* camera) override;
    // The camera's own view and projection, without an occlusion query distance.
    void GetStereoCullingParameters(Camera& camera, Matrix4x4f& worldToCamera, Matrix4x4f& projection,
                                    float& occlusionQueryDistance) override;
    void BeforeIntegrateObjects() override {}
    void BeforeIntegrateSceneObjects() override {}
    void SetPaused(bool) override {}
    void BeforeIntegrateFirstObjects() override {}
    // The stereo camera's own projection and view for both eyes, as they were when its stereo
    // render began: a device that only turns stereo on draws the camera's picture twice.
    Matrix4x4f GetEyeProjection(int eye) override;
    void GetEyeView(int eye, Matrix4x4f& worldToCamera, float& fieldOfView, float& aspect) override;
    void EndEye(int) override {}
    void EndStereoRender() override { m_StereoCamera = nullptr; }
    bool HandlesGfxRequest(uint32_t, void*) override { return false; }
    void SetupEye(int) override {}
    void BeginStereoRender() override {}
    bool ShouldWaitForPresent() override { return true; }
    Vector3f GetHeadPosition() override { return Vector3f(0.0f, 0.0f, 0.0f); }
    Quaternionf GetHeadRotation() override { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    // Borrowed; null outside a stereo camera render.
    Camera* GetStereoCamera() const { return m_StereoCamera; }

private:
    Camera* m_StereoCamera = nullptr;
    Matrix4x4f m_CameraWorldToCamera;
    Matrix4x4f m_CameraProjection;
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
