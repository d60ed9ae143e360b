/*
 * Keeps the event's mouse coordinates, the visible rect and, while repainting, the device's
 * projection in step with the innermost of a stack of nested clips. BeginOnGUI records the
 * absolute mouse and pushes the root. During the pass Push, Pop and SetMatrix change the stack or
 * the matrix and then run ApplyTopEntry, which derives everything afresh from the recorded mouse,
 * so errors do not build up across nested clips. EndOnGUI and Reapply hand the recorded mouse back
 * to the event. The clip rect for the shaders is a single file-level value, shared by every
 * GUIClipState.
 */
#include "Runtime/ImmediateGUI/GUIClipState.h"

#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// "_GUIClipTextureMatrix" in the device's table of built-in matrices.
const int kGUIClipTextureMatrix = 13;

// Far enough out that every pass's drawing lies inside, with content coordinates equal to screen
// coordinates.
const GUIClipEntry kRootEntry = {Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f), Vector2f(10000.0f, 10000.0f), Vector2f(0.0f, 0.0f)};

Rectf s_GUIClipRect(0.0f, 0.0f, 0.0f, 0.0f);

// matrix × (x, y, 0, 1) with the perspective divide; (0, 0) where w vanishes.
Vector2f TransformProjective(const Matrix4x4f& m, const Vector2f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    // The tolerance also catches a w that is merely close to zero, which would throw the point out
    // to a huge coordinate.
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3)) / w,
                    (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3)) / w);
}

// Half up, then truncated; negative sizes are empty.
float WholePixelSize(float size)
{
    // 2.5 gives 3 and 2.4 gives 2, while -3.2 becomes -2.7, truncates to -2 and ends as 0.
    const float rounded = std::trunc(size + 0.5f);
    return rounded > 0.0f ? rounded : 0.0f;
}

void RenderTargetSize(float& width, float& height)
{
    // An active render texture takes precedence over the screen, since the viewport has to span
    // the surface being drawn into.
    if (RenderTexture* target = RenderTexture::GetActive())
    {
        width = float(target->GetDataWidth());
        height = float(target->GetDataHeight());
        return;
    }
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}
} // namespace

GUIClipState::GUIClipState()
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
}

void GUIClipState::BeginOnGUI(InputEvent& event)
{
    m_AbsoluteMouse = event.mousePosition;
    // The previous position is rebuilt from the delta, so RestoreAbsoluteMouse can later recover
    // the delta by subtraction. This works for a scroll wheel too, whose delta is no movement but
    // comes back the same way.
    m_AbsoluteLastMouse = Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
    // Both matrices must be reset before ApplyTopEntry, which sends the mouse through the inverse.
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Stack.clear();
    m_Stack.push_back(kRootEntry);
    ApplyTopEntry(event);
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // A balanced pass ends with just the root. Within a pass the stack gets empty only through
    // Clear or Reapply, because Pop refuses to remove the root.
    if (m_Stack.size() != 1 && event.type != InputEvent::kIgnore && event.type != InputEvent::kUsed)
    {
        if (m_Stack.empty())
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
        else
            ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // Even an unbalanced pass leaves the event as it arrived, so the next behaviour sees the screen
    // position.
    if (!m_Stack.empty())
        m_Stack.pop_back();
    RestoreAbsoluteMouse(event);
}

void GUIClipState::RestoreAbsoluteMouse(InputEvent& event) const
{
    event.mousePosition = m_AbsoluteMouse;
    event.delta = Vector2f(m_AbsoluteMouse.x - m_AbsoluteLastMouse.x, m_AbsoluteMouse.y - m_AbsoluteLastMouse.y);
}

// Reports no imbalance, unlike EndOnGUI, since clips still pushed are expected when GUI code was
// interrupted.
void GUIClipState::Reapply(InputEvent& event)
{
    m_Stack.clear();
    RestoreAbsoluteMouse(event);
}

void GUIClipState::Push(InputEvent& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
                        bool resetOffset)
{
    if (m_Stack.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry parent = m_Stack.back();
    // With a parent at screen x 100 and no scroll, a rect at x -20 and 100 wide spans 80 to 180.
    // It is cut to x 100 and width 80, and the scroll offset becomes -20, so content x 0 still
    // means screen x 80.
    const float left = rect.x + parent.screenRect.x + parent.scrollOffset.x;
    const float top = rect.y + parent.screenRect.y + parent.scrollOffset.y;
    const float right = left + rect.width;
    const float bottom = top + rect.height;

    GUIClipEntry entry;
    entry.scrollOffset = scrollOffset;
    // The part cut off at the parent's left or top edge moves into the scroll offset.
    const float x = std::max(left, parent.screenRect.x);
    if (left < parent.screenRect.x)
        entry.scrollOffset.x += left - parent.screenRect.x;
    const float y = std::max(top, parent.screenRect.y);
    if (top < parent.screenRect.y)
        entry.scrollOffset.y += top - parent.screenRect.y;
    // The outer max keeps the size from going negative: a child wholly outside its parent ends up
    // with width or height 0.
    const float clippedRight = std::max(std::min(right, parent.screenRect.x + parent.screenRect.width), x);
    const float clippedBottom = std::max(std::min(bottom, parent.screenRect.y + parent.screenRect.height), y);
    entry.screenRect = Rectf(x, y, clippedRight - x, clippedBottom - y);
    // A reset makes the clip's placement independent of its parents: in LoadRepaintProjection its
    // screen position cancels out, so with whole scroll offsets and no extra offset content (0, 0)
    // lands on the target's own (0, 0). Otherwise the parent's offset is inherited, which keeps
    // clips nested in a reset one positioned relative to it.
    if (resetOffset)
        entry.renderOffset = Vector2f(entry.scrollOffset.x + x + renderOffset.x, entry.scrollOffset.y + y + renderOffset.y);
    else
        entry.renderOffset = Vector2f(parent.renderOffset.x + renderOffset.x, parent.renderOffset.y + renderOffset.y);
    m_Stack.push_back(entry);
    ApplyTopEntry(event);
}

void GUIClipState::Pop(InputEvent& event)
{
    if (m_Stack.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    ApplyTopEntry(event);
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // The inverse goes into a local first, so a refused matrix leaves both members as a matching
    // pair.
    Matrix4x4f inverse;
    if (!Matrix4x4f::Invert_Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    // Outside a pass there is no clip to apply; the matrix is stored, but BeginOnGUI replaces it
    // with the identity.
    if (!m_Stack.empty())
        ApplyTopEntry(event);
}

Vector2f GUIClipState::InverseTransform(const Vector2f& point) const
{
    return TransformProjective(m_InverseMatrix, point);
}

// The matrix is undone before the clip, because clip rects are kept in coordinates that precede
// it. For a clip at x 100 with scroll -20, screen x 150 under the identity becomes 150 - 100 + 20
// = 70. The stack must not be empty.
Vector2f GUIClipState::Unclip(const Vector2f& point) const
{
    const GUIClipEntry& top = m_Stack.back();
    const Vector2f p = InverseTransform(point);
    return Vector2f(p.x - top.screenRect.x - top.scrollOffset.x, p.y - top.screenRect.y - top.scrollOffset.y);
}

// Needs at least one entry; the callers ensure this before calling.
void GUIClipState::ApplyTopEntry(InputEvent& event)
{
    const GUIClipEntry& top = m_Stack.back();
    event.mousePosition = Unclip(m_AbsoluteMouse);
    const Vector2f mouse = InverseTransform(m_AbsoluteMouse);
    const Rectf& r = top.screenRect;
    // The right and bottom edges are outside, so adjacent clips never both claim the mouse and an
    // empty clip never contains it.
    m_MouseInClip = mouse.x >= r.x && mouse.x < r.x + r.width && mouse.y >= r.y && mouse.y < r.y + r.height;
    // A scroll wheel's delta is the scroll amount, not a movement.
    if (event.type != InputEvent::kScrollWheel)
    {
        // Both positions go through the same conversion, so the delta is in content units: under a
        // GUI matrix that scales by 2, a move of 10 pixels gives 5.
        const Vector2f last = Unclip(m_AbsoluteLastMouse);
        event.delta = Vector2f(event.mousePosition.x - last.x, event.mousePosition.y - last.y);
    }
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, r.width, r.height);
    if (event.type == InputEvent::kRepaint)
    {
        LoadRepaintProjection(top);
        SetGUIClipRect(m_VisibleRect);
    }
}

// Drawing in the clip's content coordinates lands on its pixels of the whole target. The clip's
// origin and scroll go through the GUI matrix scaled by the clip's share of the target, so the
// orthographic part works at the clip's own size.
void GUIClipState::LoadRepaintProjection(const GUIClipEntry& entry) const
{
    // Rounding to whole pixels keeps a clip at a fractional position from blurring its contents.
    const Vector2f origin(std::floor(entry.screenRect.x - entry.renderOffset.x + 0.5f),
                          std::floor(entry.screenRect.y - entry.renderOffset.y + 0.5f));
    const float width = WholePixelSize(entry.screenRect.width);
    const float height = WholePixelSize(entry.screenRect.height);
    float targetWidth, targetHeight;
    RenderTargetSize(targetWidth, targetHeight);
    // A clip 200 wide on a target 800 wide scales by 0.25: content x 40 becomes 10 of 200 units,
    // which over the full viewport is pixel 40 again.
    const Vector2f scale(width / targetWidth, height / targetHeight);

    // Both points carry the GUI matrix's translation, and it cancels between them, so it counts
    // once, through placement. With scale 2, translation 5, origin 30 and no scroll, p is 65 and q
    // is 5; content x 10 maps to 25, and 25 + 65 - 5 = 85, which is 2 × (10 + 30) + 5.
    const Vector2f p = TransformProjective(m_Matrix, origin);
    const Vector2f q = TransformProjective(m_Matrix, Vector2f(-entry.scrollOffset.x, -entry.scrollOffset.y));
    Matrix4x4f placement;
    placement.SetScale(Vector3f(scale.x, scale.y, 1.0f));
    placement.Get(0, 3) = p.x * scale.x;
    placement.Get(1, 3) = p.y * scale.y;
    // Multiplying on the right applies the GUI matrix to the content first and the placement
    // afterwards.
    placement *= m_Matrix;

    GfxDevice& device = GetGfxDevice();
    const int viewport[4] = {0, 0, int(targetWidth), int(targetHeight)};
    device.SetViewport(viewport);
    // Starting at the lower edge with a negative height turns the y axis over, as GUI coordinates
    // grow downwards.
    Matrix4x4f projection = MakePixelOrthoMatrix(Rectf(q.x * scale.x, q.y * scale.y + height, width, -height));
    projection *= placement;
    ApplyPixelCenterOffset(device, false, projection);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}

void SetGUIClipRect(const Rectf& rect)
{
    s_GUIClipRect = rect;
    const float infinity = std::numeric_limits<float>::infinity();
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // The rect's near edge maps to 0.0625 and its far edge to 0.9375. For x 20 and width 80 the
    // scale is 0.0109375 and the offset -0.15625, so 20 gives 0.0625 and 100 gives 0.9375.
    matrix.Get(0, 0) = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    matrix.Get(1, 1) = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    matrix.Get(0, 3) = 0.0625f - rect.x * matrix.Get(0, 0);
    matrix.Get(1, 3) = 0.0625f - rect.y * matrix.Get(1, 1);
    // The third output is the constant 1, whatever z comes in.
    matrix.Get(2, 2) = 0.0f;
    matrix.Get(2, 3) = 1.0f;
    matrix.Get(3, 3) = 1.0f;
    GetGfxDevice().GetBuiltinParamValues().SetMatrix(kGUIClipTextureMatrix, matrix);
}

const Rectf& GetGUIClipRect()
{
    return s_GUIClipRect;
}
