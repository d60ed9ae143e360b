/*
 * Gives scripts read access to sprite geometry and lets them read and set a sprite renderer's
 * sprite and set its tint. Each function converts the wrapper to an engine reference and reads or
 * sets one thing on it. Structs travel in two ways: the INTERNAL functions use a pointer supplied
 * by the caller, while the UV and padding queries return a Vector4f by value. AppendSpriteBindings
 * puts all of them in the table that RegisterRendererScriptingBindings registers.
 */
#include "Runtime/Meshes/ScriptBindings/RendererBindings.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Textures/Sprites/Sprite.h"

// Sprite geometry for scripts and for the UI's images, and the sprite and tint of sprite renderers.
namespace
{
Sprite& SpriteOf(ScriptingObject* wrapper)
{
    // Every sprite query starts here. The result is a reference, so the queries do no null test
    // themselves.
    return ScriptingObjectToEngineObject<Sprite>(wrapper);
}

void Sprite_INTERNAL_get_rect(ScriptingObject* self, Rectf* value)
{
    *value = SpriteOf(self).GetRect();
}

float Sprite_get_pixelsPerUnit(ScriptingObject* self)
{
    // The engine method and the script property have different names but mean the same number,
    // which is passed on without conversion.
    return SpriteOf(self).GetPixelsToUnits();
}

ScriptingObject* Sprite_get_texture(ScriptingObject* self)
{
    // The texture comes from the render data, the same source as textureRect below, so the two
    // belong together. The reference is resolved on each call, not cached.
    return GetOrCreateScriptingWrapper(SpriteOf(self).GetRenderData().texture.Resolve());
}

// A sprite packed along its outline shares its rectangle with its neighbours' pixels: there is no
// rectangle to hand out.
void Sprite_INTERNAL_get_textureRect(ScriptingObject* self, Rectf* value)
{
    // This rectangle belongs to the render data, unlike the sprite's own rectangle returned by
    // INTERNAL_get_rect. The packing test has to come before the copy, as the stored rectangle is
    // only meaningful for rectangle packing.
    const SpriteRenderData& renderData = SpriteOf(self).GetRenderData();
    if (renderData.IsPackedTightly())
        RaiseZolvaException("Sprite is not rectangle-packed. TextureRect is invalid.");
    *value = renderData.textureRect;
}

void Sprite_INTERNAL_get_border(ScriptingObject* self, Vector4f* value)
{
    *value = SpriteOf(self).GetBorder();
}

Vector4f Sprites_DataUtility_GetInnerUV(ScriptingObject* sprite)
{
    // Inner UV, outer UV and padding are handed over as the sprite reports them; only the minimum
    // size below is computed in this layer.
    return SpriteOf(sprite).GetInnerUV();
}

Vector4f Sprites_DataUtility_GetOuterUV(ScriptingObject* sprite)
{
    return SpriteOf(sprite).GetOuterUV();
}

Vector4f Sprites_DataUtility_GetPadding(ScriptingObject* sprite)
{
    return SpriteOf(sprite).GetPadding();
}

// Border is (left, bottom, right, top).
void Sprites_DataUtility_Internal_GetMinSize(ScriptingObject* sprite, Vector2f* size)
{
    // Opposite borders add up: x + z is the width and y + w the height. A border of (4, 6, 8, 10)
    // gives a minimum size of (12, 16), and a sprite without borders gives (0, 0).
    const Vector4f& border = SpriteOf(sprite).GetBorder();
    *size = Vector2f(border.x + border.z, border.y + border.w);
}

ScriptingObject* SpriteRenderer_GetSprite_INTERNAL(ScriptingObject* self)
{
    // The renderer holds a reference, not a pointer, so it is resolved at the moment of the call
    // before being wrapped.
    return GetOrCreateScriptingWrapper(ScriptingObjectToEngineObject<SpriteRenderer>(self).GetSprite().Resolve());
}

// A new sprite refreshes the renderer's bounds and texture; the same one changes nothing.
void SpriteRenderer_SetSprite_INTERNAL(ScriptingObject* self, ScriptingObject* sprite)
{
    // The renderer itself must exist, but the sprite may be null: the OrNull conversion turns that
    // into an empty reference, which leaves the renderer with nothing to draw.
    ScriptingObjectToEngineObject<SpriteRenderer>(self).SetSprite(PPtr<Sprite>(ScriptingObjectToEngineObjectOrNull<Sprite>(sprite)));
}

// The tint is read when drawing: bounds and materials stay as they are.
void SpriteRenderer_INTERNAL_set_color(ScriptingObject* self, ColorRGBA* color)
{
    // SetColor copies the value into the renderer, so the script's colour only has to stay valid
    // for the length of this call.
    ScriptingObjectToEngineObject<SpriteRenderer>(self).SetColor(*color);
}
}

void AppendSpriteBindings(InternalCallBindingList& bindings)
{
    // Entries are matched by name, so renaming a function here is harmless while changing its
    // string breaks the script call. A new binding needs both its function above and a line in
    // this table.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Sprite::INTERNAL_get_rect", ScriptingInternalCallEntry<&Sprite_INTERNAL_get_rect>()},
                                        {"ZolvaEngine.Sprite::get_pixelsPerUnit", ScriptingInternalCallEntry<&Sprite_get_pixelsPerUnit>()},
                                        {"ZolvaEngine.Sprite::get_texture", ScriptingInternalCallEntry<&Sprite_get_texture>()},
                                        {"ZolvaEngine.Sprite::INTERNAL_get_textureRect", ScriptingInternalCallEntry<&Sprite_INTERNAL_get_textureRect>()},
                                        {"ZolvaEngine.Sprite::INTERNAL_get_border", ScriptingInternalCallEntry<&Sprite_INTERNAL_get_border>()},
                                        {"ZolvaEngine.Sprites.DataUtility::GetInnerUV", ScriptingInternalCallEntry<&Sprites_DataUtility_GetInnerUV>()},
                                        {"ZolvaEngine.Sprites.DataUtility::GetOuterUV", ScriptingInternalCallEntry<&Sprites_DataUtility_GetOuterUV>()},
                                        {"ZolvaEngine.Sprites.DataUtility::GetPadding", ScriptingInternalCallEntry<&Sprites_DataUtility_GetPadding>()},
                                        {"ZolvaEngine.Sprites.DataUtility::Internal_GetMinSize", ScriptingInternalCallEntry<&Sprites_DataUtility_Internal_GetMinSize>()},
                                        {"ZolvaEngine.SpriteRenderer::GetSprite_INTERNAL", ScriptingInternalCallEntry<&SpriteRenderer_GetSprite_INTERNAL>()},
                                        {"ZolvaEngine.SpriteRenderer::SetSprite_INTERNAL", ScriptingInternalCallEntry<&SpriteRenderer_SetSprite_INTERNAL>()},
                                        {"ZolvaEngine.SpriteRenderer::INTERNAL_set_color", ScriptingInternalCallEntry<&SpriteRenderer_INTERNAL_set_color>()},
                                    });
}
