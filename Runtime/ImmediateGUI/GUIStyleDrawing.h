#pragma once

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"

struct GUIContent;
struct GUIStyle;
struct GUIStyleState;
namespace TextRendering
{
struct TextMeshGenerator;
}

// Drawing and measuring with a style record. The record belongs to the scripting bridge, which
// stores it whether or not this GUI is built; its operations live here, with the state, clip stack
// and resources they use. Text goes through the text module (GetITextRendering): without it there
// is no text and text sizes are 0. Main thread only; drawing belongs inside a repaint pass, whose
// clip stack gives the visible rect. Nothing passed in is retained.

// The state a control shows: its hover, focused or active look (of the "on" set when on) when the
// situation calls for it and that state has a background, else its normal look; the normal
// look whatever the flags while the GUI is disabled, except that an "on" control keeps its on-normal
// look when that has a background.
const GUIStyleState& GetGUIStyleState(const GUIStyle& style, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);

// Where the image and the text of a content go inside contentRect (rects of zero width when a part
// is absent), for the style's image position, alignment and content offset.
struct GUIContentPlacement
{
    Rectf imageRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Rectf textRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // The size the parts take together; an image left of or above text may be scaled down to fit.
    Vector2f contentSize = Vector2f(0.0f, 0.0f);
};
GUIContentPlacement PlaceGUIContent(const GUIStyle& style, const Rectf& contentRect, const Vector2f& imageSize,
                                    const Vector2f& textSize);

// What one draw of a style puts on screen, worked out before anything is drawn.
struct GUIStyleDrawPlan
{
    // False when the rect lies entirely above or below the visible rect: nothing is drawn.
    bool visible = false;
    const GUIStyleState* state = nullptr;
    // The rect snapped to whole pixels (halves up), the fixed width and height replacing its own.
    Rectf rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // The background, extended by the overflow; drawn only when the state has a background.
    Rectf backgroundRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    ColorRGBA backgroundColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBA contentColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBA textColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    // The text module's record for the text; null when there is no text to draw. Valid this frame.
    TextRendering::TextMeshGenerator* generator = nullptr;
    GUIContentPlacement placement;
    // Set when clipping is on and the content does not fit: the content is drawn cut to clipRect,
    // which is published instead of the visible rect (and then nothing is drawn when it is empty).
    bool clipped = false;
    Rectf clipRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
};
GUIStyleDrawPlan PlanGUIStyleDraw(const GUIStyle& style, const Rectf& rect, const GUIContent& content, bool isHover,
                                  bool isActive, bool on, bool hasKeyboardFocus);

// Draws the plan: background, then content.
void DrawGUIStyle(const GUIStyle& style, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive,
                  bool on, bool hasKeyboardFocus);
// The same with the flags taken from the GUI state for the control: hover while the mouse is in the
// rect (which also marks the mouse used when it is in the clip), active while it holds the mouse,
// focused while it has the keyboard.
void DrawGUIStyleWithControlID(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int controlID, bool on);
// A label: drawn with every flag off, during a repaint only.
void DoGUIStyleLabel(const GUIStyle& style, const Rectf& rect, const GUIContent& content);

// The size the content needs with padding; the fixed width and height replace what they set.
Vector2f CalcGUIStyleSize(const GUIStyle& style, const GUIContent& content);
// The height the content needs at width, with padding.
float CalcGUIStyleHeight(const GUIStyle& style, const GUIContent& content, float width);
// The narrowest and widest the content may be laid out, with padding. Without the text module (and
// no fixed width) neither is written.
void CalcGUIStyleMinMaxWidth(const GUIStyle& style, const GUIContent& content, float& minWidth, float& maxWidth);
// The height of one line of the style's font at the style's font size; 0 without a font.
float GetGUIStyleLineHeight(const GUIStyle& style);
// Where the caret before character index stands when the content is drawn into rect; (0, 0)
// without text.
Vector2f GetGUIStyleCursorPixelPosition(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int index);
