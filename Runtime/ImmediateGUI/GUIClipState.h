#pragma once

#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"

struct InputEvent;

// One nested clip of a GUI pass.
struct GUIClipEntry
{
    // The visible part of the clip in screen coordinates, before the GUI matrix.
    Rectf screenRect;
    // From the clip's content coordinates to its screen rect's origin; includes what was cut off at
    // the left or top, so content coordinates line up with the unclipped rect.
    Vector2f scrollOffset;
    Vector2f renderOffset;
};

// The nested clip rects of the GUI pass in progress and the GUI matrix. Every change of the top clip
// or of the matrix rewrites the event's mouse position into the top clip's content coordinates, and
// while repainting points the device's projection at it and publishes its visible rect to the GUI
// shaders. Empty outside passes; main thread only. The events passed in are borrowed for the call.
class GUIClipState
{
public:
    GUIClipState();

    // Starts a pass with the event's position as the absolute mouse, the identity matrix and the
    // root clip, which covers everything with content coordinates equal to screen coordinates.
    void BeginOnGUI(InputEvent& event);
    // Ends a pass: reports unbalanced pushes and pops (not for ignored or used events), removes the
    // root and gives the event back its absolute position and delta.
    void EndOnGUI(InputEvent& event);
    // A child clip of rect in the parent's content coordinates; an error without a parent.
    void Push(InputEvent& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset, bool resetOffset);
    // An error, changing nothing, when only the root is left.
    void Pop(InputEvent& event);
    // Refuses, with an error, a matrix that has no inverse.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    // Empties the stack without touching the event or the device: after GUI code failed.
    void Clear() { m_Stack.clear(); }
    // After a behaviour's GUI code threw mid-pass: empties the stack and gives the event back the
    // position and delta it arrived with, so the behaviours after it are not handed the clip
    // coordinates the failed pass left in it.
    void Reapply(InputEvent& event);

    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    // The visible part of the top clip in its own content coordinates.
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsMouseInClip() const { return m_MouseInClip; }
    size_t GetDepth() const { return m_Stack.size(); }
    const GUIClipEntry& GetTopEntry() const { return m_Stack.back(); }

private:
    void ApplyTopEntry(InputEvent& event);
    void RestoreAbsoluteMouse(InputEvent& event) const;
    void LoadRepaintProjection(const GUIClipEntry& entry) const;
    // A screen position through the inverse GUI matrix, as a projective point; (0, 0) where the
    // matrix sends it to infinity.
    Vector2f InverseTransform(const Vector2f& point) const;
    Vector2f Unclip(const Vector2f& point) const;

    std::vector<GUIClipEntry> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMouse{0, 0};
    Vector2f m_AbsoluteLastMouse{0, 0};
    Rectf m_VisibleRect{0, 0, 0, 0};
    bool m_MouseInClip = false;
};

// Publishes a visible rect to the GUI shaders: it becomes the current GUI clip rect, and the device's
// "_GUIClipTextureMatrix" maps it one texel inside the clip texture, whose transparent border then
// hides everything outside. A rect without width or height gets an infinite scale on that axis.
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
