#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Camera;

// The VR module's device, reached through GetIVRDevice (null before graphics start-up and without
// the module: callers then render mono). Main thread only; the module replaces the device only at
// the start of a frame.
class IVRDevice
{
public:
    virtual ~IVRDevice() = default;

    // After the device is made, or once graphics start-up finished.
    virtual void AfterGraphicsInit() = 0;
    // Before the device goes, and at quit.
    virtual void BeforeDestroy() = 0;
    // Asks for the device of the current kind to be made again at the next frame start.
    virtual void RecreateCurrent() = 0;
    // The graphics device forwards its three stereo hooks here.
    virtual void StereoHookFirst(int value) = 0;
    virtual void StereoHookSecond(int value) = 0;
    virtual void StereoHookThird(int value) = 0;
    // A stereo camera render begins; the camera is borrowed until EndStereoRender.
    virtual void BeginStereoCameraRender(Camera* camera) = 0;
    // One view and projection whose frustum holds both eyes, for the camera's one cull, and the
    // occlusion query distance of that cull.
    virtual void GetStereoCullingParameters(Camera& camera, Matrix4x4f& worldToCamera, Matrix4x4f& projection,
                                            float& occlusionQueryDistance) = 0;
    // Loaded objects are integrated: with awake modes 2 and 4, mode 3 (scene objects), mode 0.
    virtual void BeforeIntegrateObjects() = 0;
    virtual void BeforeIntegrateSceneObjects() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void BeforeIntegrateFirstObjects() = 0;
    // Eye 0 (left) or 1 (right) of the camera given to BeginStereoCameraRender, after SetupEye: its
    // projection, and its view with the field of view and aspect the camera takes on.
    virtual Matrix4x4f GetEyeProjection(int eye) = 0;
    virtual void GetEyeView(int eye, Matrix4x4f& worldToCamera, float& fieldOfView, float& aspect) = 0;
    // The eye's picture is drawn.
    virtual void EndEye(int eye) = 0;
    // The stereo camera render is over (its eyes drawn, its target back on the screen).
    virtual void EndStereoRender() = 0;
    // Whether the device makes the storage of the render surface's texture itself.
    virtual bool HandlesGfxRequest(uint32_t textureName, void* surface) = 0;
    // Before each eye's render, and once more for eye 0 when both are done.
    virtual void SetupEye(int eye) = 0;
    // After the stereo cull, before the first eye.
    virtual void BeginStereoRender() = 0;
    // Whether a present waits until the previous frame's present was consumed.
    virtual bool ShouldWaitForPresent() = 0;
    // Whether cameras render in stereo.
    virtual bool IsStereoEnabled() = 0;
    // 0 "none", 1 "stereo", 2 "split", 3 "oculus".
    virtual int GetDeviceKind() = 0;
    virtual const char* GetModelName() = 0;
    virtual Vector3f GetHeadPosition() = 0;
    virtual Quaternionf GetHeadRotation() = 0;
};
