/*
 * Exposes canvases, canvas groups, canvas renderers and rect-transform helpers to scripts as
 * internal calls. A script call arrives at a small free function, which turns the script object
 * into its engine object, forwards to the engine method and converts the result back into a type
 * scripts can hold. The vertex setters do more: they find the elements inside a managed list or
 * array and limit the count before the renderer reads them. AppendUIBindings pairs each function
 * with the script method name it answers to, and RegisterUIScriptingBindings must run before
 * scripts can reach these functions by those names.
 */
#include "Runtime/UI/ScriptBindings/UIBindings.h"

#include <algorithm>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/DefaultUIMaterials.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace
{
// Yields a reference, so the Canvas callers below chain straight into a method with no null branch
// of their own. Arguments that may legitimately be null use ScriptingObjectToEngineObjectOrNull
// instead.
Canvas& CanvasOf(ScriptingObject* self)
{
    return ScriptingObjectToEngineObject<Canvas>(self);
}

CanvasGroup& GroupOf(ScriptingObject* self)
{
    return ScriptingObjectToEngineObject<CanvasGroup>(self);
}

CanvasRenderer& RendererOf(ScriptingObject* self)
{
    return ScriptingObjectToEngineObject<CanvasRenderer>(self);
}

// The mode crosses as its bare number, so renumbering the native values would change what scripts
// read.
int32_t Canvas_get_renderMode(ScriptingObject* self)
{
    return CanvasOf(self).GetRenderMode();
}

// Boolean results pass through ToScriptingBool because the signature the script runtime calls uses
// ScriptingBool, not the C++ bool.
ScriptingBool Canvas_get_isRootCanvas(ScriptingObject* self)
{
    return ToScriptingBool(CanvasOf(self).IsRootCanvas());
}

// Engine objects leave as script wrappers, never as raw native pointers; the default material
// getters below do the same.
ScriptingObject* Canvas_get_worldCamera(ScriptingObject* self)
{
    return GetOrCreateScriptingWrapper(CanvasOf(self).GetCamera());
}

float Canvas_get_scaleFactor(ScriptingObject* self)
{
    return CanvasOf(self).GetScaleFactor();
}

// The value is handed on exactly as the script gave it; any limit on the factor has to come from
// Canvas itself.
void Canvas_set_scaleFactor(ScriptingObject* self, float value)
{
    CanvasOf(self).SetScaleFactor(value);
}

float Canvas_get_referencePixelsPerUnit(ScriptingObject* self)
{
    return CanvasOf(self).GetReferencePixelsPerUnit();
}

void Canvas_set_referencePixelsPerUnit(ScriptingObject* self, float value)
{
    CanvasOf(self).SetReferencePixelsPerUnit(value);
}

ScriptingBool Canvas_get_pixelPerfect(ScriptingObject* self)
{
    return ToScriptingBool(CanvasOf(self).GetPixelPerfect());
}

// A canvas outside the manager's list (a nested one that does not override sorting) answers the
// list's size.
int32_t Canvas_get_renderOrder(ScriptingObject* self)
{
    const Canvas& canvas = CanvasOf(self);
    const CanvasManager* manager = GetCanvasManagerPtr();
    // With no manager there is no list to search, so the answer is 0 and not a list size.
    return manager != nullptr ? manager->GetRenderOrder(canvas) : 0;
}

// The sorting values are stored in 16 bits and reach scripts sign-extended.
int32_t Canvas_get_sortingOrder(ScriptingObject* self)
{
    return CanvasOf(self).GetSortingOrder();
}

// Reads the value the canvas has cached; nothing is looked up again here.
int32_t Canvas_get_cachedSortingLayerValue(ScriptingObject* self)
{
    return CanvasOf(self).GetCachedSortingLayerValue();
}

// Takes no self because the script method is static: the material is shared by the UI and belongs
// to no particular canvas.
ScriptingObject* Canvas_GetDefaultCanvasMaterial()
{
    return GetOrCreateScriptingWrapper(GetDefaultUIMaterial());
}

ScriptingObject* Canvas_GetDefaultCanvasTextMaterial()
{
    return GetOrCreateScriptingWrapper(GetDefaultUITextMaterial());
}

ScriptingBool CanvasGroup_get_interactable(ScriptingObject* self)
{
    return ToScriptingBool(GroupOf(self).GetInteractable());
}

ScriptingBool CanvasGroup_get_blocksRaycasts(ScriptingObject* self)
{
    return ToScriptingBool(GroupOf(self).GetBlocksRaycasts());
}

// Reports only this group's own flag; no parent group is visited here.
ScriptingBool CanvasGroup_get_ignoreParentGroups(ScriptingObject* self)
{
    return ToScriptingBool(GroupOf(self).GetIgnoreParentGroups());
}

// The colour comes by pointer, which is why the registered name carries the INTERNAL_CALL prefix.
// The renderer is resolved first, then the pointer is checked before it is read.
void CanvasRenderer_INTERNAL_CALL_SetColor(ScriptingObject* self, const ColorRGBA* color)
{
    CanvasRenderer& renderer = RendererOf(self);
    renderer.SetColor(*ThrowIfNullPointer(color));
}

// Unlike the setter, this passes the colour by value, so there is no pointer to check and the
// registered name has no prefix.
ColorRGBA CanvasRenderer_GetColor(ScriptingObject* self)
{
    return RendererOf(self).GetColor();
}

// Any nonzero ScriptingBool counts as true, so a 2 sets the mask just as a 1 does.
void CanvasRenderer_set_isMask(ScriptingObject* self, ScriptingBool isMask)
{
    RendererOf(self).SetIsMask(isMask != 0);
}

// Both arguments may be null and reach the renderer as null pointers, so a script can set a
// material without a texture.
void CanvasRenderer_SetMaterial(ScriptingObject* self, ScriptingObject* material, ScriptingObject* texture)
{
    RendererOf(self).SetMaterial(ScriptingObjectToEngineObjectOrNull<Material>(material),
                                 ScriptingObjectToEngineObjectOrNull<Texture>(texture));
}

// The list's backing array and count, found by the list's field names as the text generator's
// fillers find them. The count is held to the array's length: the renderer copies by memory.
void CanvasRenderer_SetVerticesInternal(ScriptingObject* self, ScriptingObject* list)
{
    CanvasRenderer& renderer = RendererOf(self);
    if (list == nullptr)
    {
        // A null list is a request for no geometry: it replaces the old vertices with an empty
        // set.
        renderer.SetVertices(nullptr, 0);
        return;
    }
    // The fields are looked up on the class of the object actually passed, because their offsets
    // belong to that class.
    ScriptingClass* listClass = ScriptingObjectGetClass(list);
    ScriptingField* itemsField = GetListItemsField(listClass);
    ScriptingField* sizeField = ScriptingClassGetField(listClass, "_size");
    if (itemsField == nullptr || sizeField == nullptr)
    {
        // The wrong kind of object is reported and the renderer is also emptied, so it does not go
        // on showing vertices from an earlier call.
        ErrorStringMsg("CanvasRenderer.SetVertices: the vertex list of class %s is not a System.Collections.Generic.List",
                       ScriptingClassGetName(listClass));
        renderer.SetVertices(nullptr, 0);
        return;
    }
    // Field offsets are added to the address of the object itself, so they must be counted from
    // its start.
    char* listData = reinterpret_cast<char*>(list);
    ScriptingArray* items = *reinterpret_cast<ScriptingArray**>(listData + ScriptingFieldGetOffset(itemsField));
    const int32_t size = *reinterpret_cast<int32_t*>(listData + ScriptingFieldGetOffset(sizeField));
    // A list's array is usually longer than its contents: size 6 in an array of 8 gives 6. Should
    // the size exceed the array, say 6 against a length of 4, the result is 4.
    const int count = std::min(size, ScriptingArrayLength(items));
    // Covers an empty list and a negative size, and leaves before the address of element 0 is
    // taken from an array that may have no elements.
    if (count <= 0)
    {
        renderer.SetVertices(nullptr, 0);
        return;
    }
    // The elements are read in place as UIVertex with that type's size as the stride, so the
    // script-side vertex struct must keep the same fields, order and size as the native one.
    renderer.SetVertices(static_cast<const UIVertex*>(ScriptingArrayElementAddress(items, 0, int(sizeof(UIVertex)))), count);
}

// The array counterpart of SetVerticesInternal: the script supplies the array and the count
// directly, so no field lookup is needed. An array of 4 with size 10 gives 4 vertices; a size of 0
// or -1 empties the renderer.
void CanvasRenderer_SetVerticesInternalArray(ScriptingObject* self, ScriptingArray* vertices, int32_t size)
{
    CanvasRenderer& renderer = RendererOf(self);
    const int count = std::min(size, ScriptingArrayLength(vertices));
    if (count <= 0)
    {
        renderer.SetVertices(nullptr, 0);
        return;
    }
    renderer.SetVertices(static_cast<const UIVertex*>(ScriptingArrayElementAddress(vertices, 0, int(sizeof(UIVertex)))), count);
}

void CanvasRenderer_Clear(ScriptingObject* self)
{
    RendererOf(self).Clear();
}

int32_t CanvasRenderer_get_absoluteDepth(ScriptingObject* self)
{
    return RendererOf(self).GetAbsoluteDepth();
}

// The rectangle and the camera may be null and are passed on as such; the point is required, since
// it is dereferenced here.
ScriptingBool RectTransformUtility_RectangleContainsScreenPoint(ScriptingObject* rect, const Vector2f* screenPoint,
                                                                ScriptingObject* camera)
{
    return ToScriptingBool(RectTransformUtility::RectangleContainsScreenPoint(
        ScriptingObjectToEngineObjectOrNull<RectTransform>(rect), *ThrowIfNullPointer(screenPoint),
        ScriptingObjectToEngineObjectOrNull<Camera>(camera)));
}

// The result goes back through output and not as a return value, so both output and point must be
// valid pointers. The second argument is resolved as a plain Transform, while the rectangle
// functions beside it ask for a RectTransform.
void RectTransformUtility_PixelAdjustPoint(const Vector2f* point, ScriptingObject* transform, ScriptingObject* canvas,
                                           Vector2f* output)
{
    *ThrowIfNullPointer(output) =
        RectTransformUtility::PixelAdjustPoint(*ThrowIfNullPointer(point), ScriptingObjectToEngineObjectOrNull<Transform>(transform),
                                               ScriptingObjectToEngineObjectOrNull<Canvas>(canvas));
}

// Returns the rectangle by value, so it needs no output pointer and is registered without the
// INTERNAL_CALL prefix.
Rectf RectTransformUtility_PixelAdjustRect(ScriptingObject* rect, ScriptingObject* canvas)
{
    return RectTransformUtility::PixelAdjustRect(ScriptingObjectToEngineObjectOrNull<RectTransform>(rect),
                                                 ScriptingObjectToEngineObjectOrNull<Canvas>(canvas));
}

} // namespace

// Adds to the end of the list and leaves entries from other binding families in place. Each string
// must match the script class and method exactly; a new function above stays unreachable until it
// gets a row here.
void AppendUIBindings(InternalCallBindingList& bindings)
{
    // The function address is a template argument, so each entry is generated for one function and
    // its exact signature.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Canvas::get_renderMode", ScriptingInternalCallEntry<&Canvas_get_renderMode>()},
                                        {"ZolvaEngine.Canvas::get_isRootCanvas", ScriptingInternalCallEntry<&Canvas_get_isRootCanvas>()},
                                        {"ZolvaEngine.Canvas::get_worldCamera", ScriptingInternalCallEntry<&Canvas_get_worldCamera>()},
                                        {"ZolvaEngine.Canvas::get_scaleFactor", ScriptingInternalCallEntry<&Canvas_get_scaleFactor>()},
                                        {"ZolvaEngine.Canvas::set_scaleFactor", ScriptingInternalCallEntry<&Canvas_set_scaleFactor>()},
                                        {"ZolvaEngine.Canvas::get_referencePixelsPerUnit", ScriptingInternalCallEntry<&Canvas_get_referencePixelsPerUnit>()},
                                        {"ZolvaEngine.Canvas::set_referencePixelsPerUnit", ScriptingInternalCallEntry<&Canvas_set_referencePixelsPerUnit>()},
                                        {"ZolvaEngine.Canvas::get_pixelPerfect", ScriptingInternalCallEntry<&Canvas_get_pixelPerfect>()},
                                        {"ZolvaEngine.Canvas::get_renderOrder", ScriptingInternalCallEntry<&Canvas_get_renderOrder>()},
                                        {"ZolvaEngine.Canvas::get_sortingOrder", ScriptingInternalCallEntry<&Canvas_get_sortingOrder>()},
                                        {"ZolvaEngine.Canvas::get_cachedSortingLayerValue", ScriptingInternalCallEntry<&Canvas_get_cachedSortingLayerValue>()},
                                        {"ZolvaEngine.Canvas::GetDefaultCanvasMaterial", ScriptingInternalCallEntry<&Canvas_GetDefaultCanvasMaterial>()},
                                        {"ZolvaEngine.Canvas::GetDefaultCanvasTextMaterial", ScriptingInternalCallEntry<&Canvas_GetDefaultCanvasTextMaterial>()},
                                        {"ZolvaEngine.CanvasGroup::get_interactable", ScriptingInternalCallEntry<&CanvasGroup_get_interactable>()},
                                        {"ZolvaEngine.CanvasGroup::get_blocksRaycasts", ScriptingInternalCallEntry<&CanvasGroup_get_blocksRaycasts>()},
                                        {"ZolvaEngine.CanvasGroup::get_ignoreParentGroups", ScriptingInternalCallEntry<&CanvasGroup_get_ignoreParentGroups>()},
                                        {"ZolvaEngine.CanvasRenderer::INTERNAL_CALL_SetColor", ScriptingInternalCallEntry<&CanvasRenderer_INTERNAL_CALL_SetColor>()},
                                        {"ZolvaEngine.CanvasRenderer::GetColor", ScriptingInternalCallEntry<&CanvasRenderer_GetColor>()},
                                        {"ZolvaEngine.CanvasRenderer::set_isMask", ScriptingInternalCallEntry<&CanvasRenderer_set_isMask>()},
                                        {"ZolvaEngine.CanvasRenderer::SetMaterial", ScriptingInternalCallEntry<&CanvasRenderer_SetMaterial>()},
                                        {"ZolvaEngine.CanvasRenderer::SetVerticesInternal", ScriptingInternalCallEntry<&CanvasRenderer_SetVerticesInternal>()},
                                        {"ZolvaEngine.CanvasRenderer::SetVerticesInternalArray", ScriptingInternalCallEntry<&CanvasRenderer_SetVerticesInternalArray>()},
                                        {"ZolvaEngine.CanvasRenderer::Clear", ScriptingInternalCallEntry<&CanvasRenderer_Clear>()},
                                        {"ZolvaEngine.CanvasRenderer::get_absoluteDepth", ScriptingInternalCallEntry<&CanvasRenderer_get_absoluteDepth>()},
                                        {"ZolvaEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                                         ScriptingInternalCallEntry<&RectTransformUtility_RectangleContainsScreenPoint>()},
                                        {"ZolvaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint", ScriptingInternalCallEntry<&RectTransformUtility_PixelAdjustPoint>()},
                                        {"ZolvaEngine.RectTransformUtility::PixelAdjustRect", ScriptingInternalCallEntry<&RectTransformUtility_PixelAdjustRect>()},
                                    });
}

// Hands over the appending function, not a finished list, so the rows are produced by
// AddInternalCallFamilies.
void RegisterUIScriptingBindings()
{
    AddInternalCallFamilies<&AppendUIBindings>();
}
