#pragma once

#include "Runtime/CoreServices/Math/Matrix4x4.h"

class GfxDevice;
struct Plane;
struct Rectf;

// Helpers every drawing path uses to talk to the device in pixels and frusta: pixel rounding,
// pixel-exact and full-screen orthographic projections, frustum planes of a matrix, the camera clip
// planes the shaders read, and scopes that put the device's matrices back. Every matrix these load
// updates the camera clip planes too. Main thread; nothing passed in is retained.

// A rectangle of whole pixels, {x, y, width, height} as the device's viewport takes it.
struct RectInt
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectInt& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// Left and bottom round to the nearest pixel (halves up); the right and top edges round likewise but
// never below 0. Non-finite values read as 0 and values beyond the int range are clamped to it.
RectInt RoundRectToPixels(const Rectf& rect);

// Orthographic projection over the rect with near -1 and far 100.
Matrix4x4f MakePixelOrthoMatrix(const Rectf& rect);
// Shifts a projection that maps whole pixels by half a pixel on devices that need it, so pixel
// centres land on pixel centres (the other way in y with flipOffset); nothing on other devices.
void ApplyPixelCenterOffset(const GfxDevice& device, bool flipOffset, Matrix4x4f& matrix);
// Loads MakePixelOrthoMatrix of the rect as the projection, shifted by half a texel on devices that
// need it (the other way with flipOffset); with loadIdentityView the view becomes the identity too.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool loadIdentityView, bool flipOffset);
// Loads an orthographic projection over 0..1 in x and y and identity view and world matrices. On a
// device that needs a half-texel offset the projection is shifted by half a pixel of the current
// viewport unless flags bit 0 is set.
void LoadFullScreenOrthoMatrix(int flags, GfxDevice& device, float nearPlane, float farPlane);

// The six frustum planes of a projection (or view-projection) matrix, normalised, in the order left,
// right, bottom, top, near, far.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);
// Writes the world planes of the device's projection and view into "zolva_CameraWorldClipPlanes0"
// to "5", so shaders see planes matching the loaded matrices.
void UpdateDeviceCameraClipPlanes(GfxDevice& device);

// Saves the device's view, world and projection matrices; restores projection, view and world, in
// that order, when it goes, then the camera clip planes. The device must outlive the scope.
class DeviceMatrixState
{
public:
    explicit DeviceMatrixState(GfxDevice& device);
    ~DeviceMatrixState();
    DeviceMatrixState(const DeviceMatrixState&) = delete;
    DeviceMatrixState& operator=(const DeviceMatrixState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_World, m_Projection;
};

// The lighter scope: saves view and projection; restores projection then view, then the camera clip
// planes. The device must outlive the scope.
class DeviceViewProjectionState
{
public:
    explicit DeviceViewProjectionState(GfxDevice& device);
    ~DeviceViewProjectionState();
    DeviceViewProjectionState(const DeviceViewProjectionState&) = delete;
    DeviceViewProjectionState& operator=(const DeviceViewProjectionState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};
