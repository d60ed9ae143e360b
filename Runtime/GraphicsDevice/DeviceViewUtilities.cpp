/*
 * Turns rectangles and planes into device matrices and shader values. The loaders build an
 * orthographic matrix, shift it by half a pixel where the device asks for that, set it, and finish
 * by recomputing the camera clip planes from what the device then holds. The two scope classes
 * copy matrices out of the device when constructed and write them back when destroyed, also ending
 * with the clip planes. That update comes last because it reads the projection and view back from
 * the device.
 */
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"

#include <climits>
#include <cmath>

#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"

namespace
{
// Float-to-int conversion is undefined for NaN and outside the int range, so both are settled
// before truncating.
int TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= double(INT_MIN))
        return INT_MIN;
    if (value >= double(INT_MAX))
        return INT_MAX;
    return int(value);
}

// floor(v) as truncation after pulling a negative value down by just under one.
int FloorToPixel(float value)
{
    double v = value;
    // Truncation rounds towards zero, so negatives need the extra step: -2.3 becomes about -3.3
    // and gives -3, while -2.0 becomes just above -3 and still gives -2.
    if (v < 0.0)
        v -= double(0.99999994f);
    return TruncateToInt(v);
}

// An edge that lies left of (or below) zero ends at pixel 0.
int EdgeToPixel(float value)
{
    return value > 0.0f ? TruncateToInt(value) : 0;
}

int ClampedDifference(int high, int low)
{
    // The subtraction is done in 64 bits because the two edges may have been clamped to opposite
    // ends of the int range.
    const long long difference = (long long)high - (long long)low;
    return difference > INT_MAX ? INT_MAX : difference < INT_MIN ? INT_MIN
                                                                 : int(difference);
}

Matrix4x4f IdentityMatrix()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

Plane NormalisedPlane(float a, float b, float c, float d)
{
    // The distance is divided by the same length as the normal, so the plane itself does not move.
    const float length = std::sqrt(a * a + b * b + c * c);
    return Plane(Vector3f(a / length, b / length, c / length), d / length);
}
} // namespace

RectInt RoundRectToPixels(const Rectf& rect)
{
    RectInt result;
    result.x = FloorToPixel(rect.x + 0.5f);
    result.y = FloorToPixel(rect.y + 0.5f);
    // The far edge is rounded, not the width, so rectangles that share an edge also share its
    // pixel. With x = 10.4 and width = 5.2, the left edge is 10, the right edge is 16 and the
    // width is 6.
    const int right = EdgeToPixel(rect.x + rect.width + 0.5f);
    const int top = EdgeToPixel(rect.y + rect.height + 0.5f);
    result.width = ClampedDifference(right, result.x);
    result.height = ClampedDifference(top, result.y);
    return result;
}

Matrix4x4f MakePixelOrthoMatrix(const Rectf& rect)
{
    Matrix4x4f matrix;
    matrix.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    return matrix;
}

void ApplyPixelCenterOffset(const GfxDevice& device, bool flipOffset, Matrix4x4f& matrix)
{
    if (!device.UsesHalfTexelOffset())
        return;
    const float dx = 0.5f;
    // The vertical direction of the shift depends on whether a render texture is active.
    float dy = device.GetActiveRenderTexture() != nullptr ? 0.5f : -0.5f;
    if (flipOffset)
        dy = -dy;
    // Column 3 holds the translation and the diagonal holds the scale, so this moves the image by
    // half a unit of the rect. For a rect 800 wide the scale is 2 / 800 = 0.0025 and the shift
    // 0.00125.
    matrix.Get(0, 3) -= dx * matrix.Get(0, 0);
    matrix.Get(1, 3) -= dy * matrix.Get(1, 1);
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool loadIdentityView, bool flipOffset)
{
    Matrix4x4f matrix = MakePixelOrthoMatrix(rect);
    ApplyPixelCenterOffset(device, flipOffset, matrix);
    device.SetProjectionMatrix(matrix);
    if (loadIdentityView)
        device.SetViewMatrix(IdentityMatrix());
    UpdateDeviceCameraClipPlanes(device);
}

void LoadFullScreenOrthoMatrix(int flags, GfxDevice& device, float nearPlane, float farPlane)
{
    float dx = 0.0f, dy = 0.0f;
    if (device.UsesHalfTexelOffset() && (flags & 1) == 0)
    {
        int viewport[4];
        device.GetViewport(viewport);
        const float sign = device.GetActiveRenderTexture() != nullptr ? 1.0f : -1.0f;
        // The projection spans 0..1 over the viewport, so one pixel is 1 / width: 800 pixels give
        // a shift of 0.000625. An empty viewport gets no shift, which avoids dividing by zero.
        dx = viewport[2] > 0 ? sign * 0.5f / float(viewport[2]) : 0.0f;
        dy = viewport[3] > 0 ? sign * 0.5f / float(viewport[3]) : 0.0f;
    }
    Matrix4x4f matrix;
    matrix.SetOrtho(dx, 1.0f + dx, dy, 1.0f + dy, nearPlane, farPlane);
    device.SetProjectionMatrix(matrix);
    // The view change resets the world matrix on the real devices; setting it too keeps a quad drawn
    // here in place on any device.
    const Matrix4x4f identity = IdentityMatrix();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    UpdateDeviceCameraClipPlanes(device);
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    // Row r of the matrix is (m(r,0), m(r,1), m(r,2), m(r,3)).
    const auto row = [&m](int r, int c) { return m.Get(r, c); };
    for (int axis = 0; axis < 3; ++axis)
    {
        // A point is inside when -w <= x <= w, so w + x >= 0 gives the left plane and w - x >= 0
        // the right one; y and z work the same way.
        planes[axis * 2] = NormalisedPlane(row(3, 0) + row(axis, 0), row(3, 1) + row(axis, 1),
                                           row(3, 2) + row(axis, 2), row(3, 3) + row(axis, 3));
        planes[axis * 2 + 1] = NormalisedPlane(row(3, 0) - row(axis, 0), row(3, 1) - row(axis, 1),
                                               row(3, 2) - row(axis, 2), row(3, 3) - row(axis, 3));
    }
}

void UpdateDeviceCameraClipPlanes(GfxDevice& device)
{
    Matrix4x4f viewProjection = device.GetDeviceProjectionMatrix();
    // The view is multiplied in on the right and so applies first, which makes the extracted
    // planes world-space ones.
    viewProjection *= device.GetViewMatrix();
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
    {
        values.SetVector(kShaderVecCameraWorldClipPlanes0 + i,
                         Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance));
    }
}

DeviceMatrixState::DeviceMatrixState(GfxDevice& device)
    : m_Device(device),
      m_View(device.GetViewMatrix()),
      m_World(device.GetWorldMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

DeviceMatrixState::~DeviceMatrixState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    // The world matrix goes last because setting the view can reset it.
    m_Device.SetWorldMatrix(m_World);
    UpdateDeviceCameraClipPlanes(m_Device);
}

DeviceViewProjectionState::DeviceViewProjectionState(GfxDevice& device)
    : m_Device(device),
      m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjectionState::~DeviceViewProjectionState()
{
    // The world matrix is not saved here, and setting the view can reset it, so code that draws
    // after this scope must set its own.
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    UpdateDeviceCameraClipPlanes(m_Device);
}
