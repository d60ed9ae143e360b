// Conversions between a camera's screen, viewport, camera and world spaces.
#include "Runtime/Cameras/Camera.h"

#include <cmath>

#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"

namespace
{
// Maps points between world, screen, viewport and camera space, and derives rays and plane widths
// from those maps. WorldToScreenPoint and ScreenToWorldPoint do the matrix work and undo each
// other over the same pixel-rounded rectangle; the ray, width and world-viewport methods go
// through them. Screen and viewport points carry in z the distance from the camera along its
// forward direction, not a depth-buffer value. A failed world or screen conversion gives the zero
// vector and reports through the optional ok flag.
constexpr float kProjectionEpsilon = 1e-7f;

Vector4f Multiply(const Matrix4x4f& m, const Vector4f& v)
{
    return Vector4f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3) * v.w,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3) * v.w,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3) * v.w,
                    m.Get(3, 0) * v.x + m.Get(3, 1) * v.y + m.Get(3, 2) * v.z + m.Get(3, 3) * v.w);
}

// A last row of (0, 0, 0, 1) keeps w at 1, so no perspective divide takes place.
// ScreenToWorldPoint uses this to tell parallel view lines from ones that meet at the camera.
bool IsAffine(const Matrix4x4f& m)
{
    return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
}

void Report(bool* ok, bool value)
{
    if (ok != nullptr)
        *ok = value;
}
} // namespace

RectInt Camera::GetRenderTargetPixelRect() const
{
    return RoundRectToPixels(GetRenderTargetRect(true));
}

Vector3f Camera::GetForward() const
{
    return Normalize(GetCameraToWorldMatrix().MultiplyVector3(Vector3f(0.0f, 0.0f, -1.0f)));
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& world, bool* ok) const
{
    const Vector4f clip = Multiply(GetWorldToClipMatrix(), Vector4f(world.x, world.y, world.z, 1.0f));
    // The test is negated so that a NaN w fails too; a plain "less or equal" would let it through
    // to the divides.
    if (!(std::fabs(clip.w) > kProjectionEpsilon))
    {
        Report(ok, false);
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    const RectInt rect = GetRenderTargetPixelRect();
    Report(ok, true);
    // Clip -1..1 becomes the pixel rectangle: with x = 0 and width = 800, clip.x / clip.w = 0.5
    // gives 1.5 * 800 * 0.5 = 600.
    return Vector3f(float(rect.x) + (clip.x / clip.w + 1.0f) * float(rect.width) * 0.5f,
                    float(rect.y) + (clip.y / clip.w + 1.0f) * float(rect.height) * 0.5f,
                    Dot(world - GetPosition(), GetForward()));
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& screen, bool* ok) const
{
    const RectInt rect = GetRenderTargetPixelRect();
    const float ndcX = (screen.x - float(rect.x)) * 2.0f / float(rect.width) - 1.0f;
    const float ndcY = (screen.y - float(rect.y)) * 2.0f / float(rect.height) - 1.0f;
    Matrix4x4f clipToWorld;
    Matrix4x4f::Invert_Full(GetWorldToClipMatrix(), clipToWorld);
    // Clip depth 0.95 just picks one point on the pixel's view line; its own depth is measured
    // below and then replaced by screen.z.
    const Vector4f q = Multiply(clipToWorld, Vector4f(ndcX, ndcY, 0.95f, 1.0f));
    if (!(std::fabs(q.w) > kProjectionEpsilon))
    {
        Report(ok, false);
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    const Vector3f point(q.x / q.w, q.y / q.w, q.z / q.w);
    const Vector3f position = GetPosition();
    const Vector3f forward = GetForward();
    const float depth = Dot(point - position, forward);
    // The perspective case divides by this depth, so a point level with the camera cannot be
    // scaled.
    if (!(std::fabs(depth) > 1e-6f))
    {
        Report(ok, false);
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    Report(ok, true);
    // Parallel view lines: slide along forward by the missing distance.
    if (IsAffine(clipToWorld))
        return point + forward * (screen.z - depth);
    // View lines through the camera: scale the offset. A point at depth 20 and a screen.z of 5
    // give a factor of 0.25.
    return position + (point - position) * (screen.z / depth);
}

float Camera::GetNearPlaneWidth() const
{
    const RectInt rect = GetRenderTargetPixelRect();
    const float y = float(rect.y);
    const Vector3f left = ScreenToWorldPoint(Vector3f(float(rect.x), y, GetNear()));
    const Vector3f right = ScreenToWorldPoint(Vector3f(float(rect.x + rect.width), y, GetNear()));
    return Magnitude(right - left);
}

Ray Camera::ScreenPointToRay(float x, float y) const
{
    bool ok = false;
    const Vector3f nearPoint = ScreenToWorldPoint(Vector3f(x, y, m_NearClip), &ok);
    // Callers get a usable ray even on failure: from the camera position along world +z.
    if (!ok)
        return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    if (m_Orthographic)
        return Ray(nearPoint, GetForward());
    // A second point 1000 units deeper on the same pixel fixes the direction of a perspective ray,
    // which starts at the near plane and not at the camera.
    const Vector3f farPoint = ScreenToWorldPoint(Vector3f(x, y, m_NearClip + 1000.0f), &ok);
    if (!ok)
        return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    return Ray(nearPoint, Normalize(farPoint - nearPoint));
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& world) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(world));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& screen) const
{
    const Rectf rect = GetRenderTargetRect(true);
    return Vector3f((screen.x - rect.x) / rect.width, (screen.y - rect.y) / rect.height, screen.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& viewport) const
{
    const Rectf rect = GetRenderTargetRect(true);
    return ScreenToWorldPoint(
        Vector3f(rect.x + viewport.x * rect.width, rect.y + viewport.y * rect.height, viewport.z));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& viewport) const
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(GetProjectionMatrix(), inverse);
    const Vector4f p = Multiply(inverse, Vector4f(2.0f * viewport.x - 1.0f, 2.0f * viewport.y - 1.0f,
                                                  2.0f * (viewport.z - m_NearClip) / m_FarClip - 1.0f, 1.0f));
    if (!(std::fabs(p.w) > kProjectionEpsilon))
        return Vector3f(0.0f, 0.0f, viewport.z);
    return Vector3f(p.x / p.w, p.y / p.w, viewport.z);
}

float Camera::GetFarPlaneWorldWidth() const
{
    const RectInt rect = GetRenderTargetPixelRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f(float(rect.x), float(rect.y), m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(float(rect.x + rect.width), float(rect.y), m_FarClip));
    return Magnitude(right - left);
}
