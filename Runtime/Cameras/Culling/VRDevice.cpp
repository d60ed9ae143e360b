/*
 * Takes a copy of the camera's view and projection when its stereo render begins and answers the
 * culling and eye queries from that copy, so both eyes agree even if the camera moves meanwhile.
 */
#include "Runtime/Cameras/Culling/VRDevice.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Culling/VRModule.h"

void VRDevice::RecreateCurrent()
{
    // This only raises a request, so the device is not destroyed inside its own method. Force is
    // needed because the kind asked for equals the current one.
    RequestVRDeviceKind(GetDeviceKind(), true);
}

void VRDevice::BeginStereoCameraRender(Camera* camera)
{
    m_StereoCamera = camera;
    m_CameraWorldToCamera.SetIdentity();
    m_CameraProjection.SetIdentity();
    if (camera != nullptr)
    {
        m_CameraWorldToCamera = camera->GetWorldToCameraMatrix();
        m_CameraProjection = camera->GetProjectionMatrix();
    }
}

void VRDevice::GetStereoCullingParameters(Camera&, Matrix4x4f& worldToCamera, Matrix4x4f& projection,
                                          float& occlusionQueryDistance)
{
    worldToCamera = m_CameraWorldToCamera;
    projection = m_CameraProjection;
    occlusionQueryDistance = 0.0f;
}

Matrix4x4f VRDevice::GetEyeProjection(int)
{
    return m_CameraProjection;
}

void VRDevice::GetEyeView(int, Matrix4x4f& worldToCamera, float& fieldOfView, float& aspect)
{
    worldToCamera = m_CameraWorldToCamera;
    // Without a stereo camera, fieldOfView and aspect keep whatever the caller put there.
    if (m_StereoCamera != nullptr)
    {
        fieldOfView = m_StereoCamera->GetFieldOfView();
        aspect = m_StereoCamera->GetAspect();
    }
}
