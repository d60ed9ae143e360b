#include "Runtime/Cameras/Culling/VRDevice.h"

#include "Runtime/Cameras/Culling/VRModule.h"

void VRDevice::RecreateCurrent()
{
    RequestVRDeviceKind(GetDeviceKind(), true);
}

Matrix4x4f VRDevice::GetEyeProjection(int)
{
    Matrix4x4f projection;
    projection.SetIdentity();
    return projection;
}
