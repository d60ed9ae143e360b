#pragma once

#include <cstddef>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"

// One vertex of UI and text geometry. The managed UI library passes these as raw memory and the
// canvas batches store them as their vertex stream, so the layout is fixed: 60 bytes, packed, in
// this order.
struct UIVertex
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, -1.0f);
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    Vector2f uv0 = Vector2f(0.0f, 0.0f);
    Vector2f uv1 = Vector2f(0.0f, 0.0f);
    Vector4f tangent = Vector4f(1.0f, 0.0f, 0.0f, -1.0f);
};

static_assert(sizeof(UIVertex) == 60, "UIVertex is shared as 60-byte records");
static_assert(offsetof(UIVertex, position) == 0);
static_assert(offsetof(UIVertex, normal) == 12);
static_assert(offsetof(UIVertex, color) == 24);
static_assert(offsetof(UIVertex, uv0) == 28);
static_assert(offsetof(UIVertex, uv1) == 36);
static_assert(offsetof(UIVertex, tangent) == 44);
