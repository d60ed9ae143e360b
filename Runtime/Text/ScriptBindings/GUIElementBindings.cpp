/*
 * Connects the script classes GUITexture, GUILayer and GUIText to their engine objects. Each
 * binding turns the script object into its engine counterpart and forwards the call, with colours,
 * rectangles and positions travelling through pointers rather than as return values or by-value
 * arguments. AppendGUIElementBindings pairs the functions with their managed names for the
 * caller's list; nothing is kept here between calls.
 */
#include "Runtime/Text/ScriptBindings/TextBindings.h"

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Components/GUILayer.h"
#include "Runtime/Text/Components/GUIText.h"
#include "Runtime/Text/Components/GUITexture.h"
#include "Runtime/Textures/Texture.h"

using TextRendering::GUILayer;
using TextRendering::GUIText;
using TextRendering::GUITexture;

namespace
{
// The result is written into storage the caller provides, so color must point to a valid
// ColorRGBA.
void GUITexture_INTERNAL_get_color(ScriptingObject* self, ColorRGBA* color)
{
    *color = ScriptingObjectToEngineObject<GUITexture>(self).GetColor();
}

void GUITexture_INTERNAL_set_color(ScriptingObject* self, ColorRGBA* color)
{
    ScriptingObjectToEngineObject<GUITexture>(self).SetColor(*color);
}

void GUITexture_set_texture(ScriptingObject* self, ScriptingObject* texture)
{
    // Unlike self, the texture goes through the conversion that allows null, so a script can pass
    // null to clear it.
    ScriptingObjectToEngineObject<GUITexture>(self).SetTexture(ScriptingObjectToEngineObjectOrNull<Texture>(texture));
}

void GUITexture_INTERNAL_get_pixelInset(ScriptingObject* self, Rectf* inset)
{
    *inset = ScriptingObjectToEngineObject<GUITexture>(self).GetPixelInset();
}

void GUITexture_INTERNAL_set_pixelInset(ScriptingObject* self, Rectf* inset)
{
    ScriptingObjectToEngineObject<GUITexture>(self).SetPixelInset(*inset);
}

// The screen position's z plays no part.
ScriptingObject* GUILayer_INTERNAL_CALL_HitTest(ScriptingObject* self, Vector3f* position)
{
    return GetOrCreateScriptingWrapper(ScriptingObjectToEngineObject<GUILayer>(self).HitTestPoint(position->x, position->y));
}

// The text's material, its own copy made on first access so that changing it leaves other texts
// alone; the built-in "Font.mat" stands in when the text has no material at all.
ScriptingObject* GUIText_get_material(ScriptingObject* self)
{
    GUIText& text = ScriptingObjectToEngineObject<GUIText>(self);
    // The fallback is chosen before the copy is made, so a text without a material gets an
    // instance based on "Font.mat" and goes through the same steps as the others.
    Material* material = text.GetMaterial();
    if (material == nullptr)
        material = static_cast<Material*>(GetBuiltinResourceManager().GetResource(Material::kClassID, "Font.mat"));
    // The text's instance ID is passed along to tell whose copy this is.
    Material* instance = Material::GetInstantiatedMaterial(material, text.GetInstanceID(), false);
    // Getting the same pointer back means the text already holds this material and nothing needs
    // storing. A different one is stored in the text, so that the text draws with the material the
    // script is about to change.
    if (instance != material)
        text.SetMaterial(instance);
    return GetOrCreateScriptingWrapper(instance);
}
} // namespace

// Adds to the end of the list and leaves earlier entries in place. Each name has to spell the
// managed namespace, class and method exactly, because the text is what ties a script's
// declaration to the function beside it; a new binding needs both a function above and a row here.
void AppendGUIElementBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.GUITexture::INTERNAL_get_color", ScriptingInternalCallEntry<&GUITexture_INTERNAL_get_color>()},
                                        {"ZolvaEngine.GUITexture::INTERNAL_set_color", ScriptingInternalCallEntry<&GUITexture_INTERNAL_set_color>()},
                                        {"ZolvaEngine.GUITexture::set_texture", ScriptingInternalCallEntry<&GUITexture_set_texture>()},
                                        {"ZolvaEngine.GUITexture::INTERNAL_get_pixelInset", ScriptingInternalCallEntry<&GUITexture_INTERNAL_get_pixelInset>()},
                                        {"ZolvaEngine.GUITexture::INTERNAL_set_pixelInset", ScriptingInternalCallEntry<&GUITexture_INTERNAL_set_pixelInset>()},
                                        {"ZolvaEngine.GUILayer::INTERNAL_CALL_HitTest", ScriptingInternalCallEntry<&GUILayer_INTERNAL_CALL_HitTest>()},
                                        {"ZolvaEngine.GUIText::get_material", ScriptingInternalCallEntry<&GUIText_get_material>()},
                                    });
}
