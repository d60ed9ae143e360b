/*
 * Connects script-side renderer calls to engine objects. Each function turns the script wrapper it
 * receives into an engine reference, forwards to one method and, where the result is an object,
 * wraps it again for the script. AppendRendererBindings pairs the functions with the names scripts
 * call them by, and RegisterRendererScriptingBindings hands that table and the sprite table to the
 * scripting runtime. No state is kept here: everything read or changed lives in the renderer.
 */
#include "Runtime/Meshes/ScriptBindings/RendererBindings.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"

#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Shaders/Material.h"

// The materials and sorting of renderers, the blend-shape weights of skinned ones, and the gizmo
// calls, which draw nothing in the player.
namespace
{
Renderer& RendererOf(ScriptingObject* wrapper)
{
    // Yields a reference, so the functions below have no null case of their own. Arguments that
    // may be null go through the OrNull conversion instead.
    return ScriptingObjectToEngineObject<Renderer>(wrapper);
}

// Scripts run in play mode: the renderer's own copy is made without complaint.
ScriptingObject* InstantiatedMaterialWrapper(Renderer& renderer, int index)
{
    // Reading a material this way can change the renderer, because the slot may receive its own
    // instance; get_sharedMaterial below does not go through this path.
    return GetOrCreateScriptingWrapper(renderer.GetInstantiatedMaterial(index, true));
}

ScriptingObject* Renderer_get_material(ScriptingObject* self)
{
    // The single-material property stands for slot 0; the other slots are reached through
    // get_materials.
    return InstantiatedMaterialWrapper(RendererOf(self), 0);
}

ScriptingObject* Renderer_get_sharedMaterial(ScriptingObject* self)
{
    // Resolves the reference the renderer holds without instantiating, so a script that edits the
    // result edits the material that other renderers may be using too.
    return GetOrCreateScriptingWrapper(RendererOf(self).GetSharedMaterial().Resolve());
}

void Renderer_set_sharedMaterial(ScriptingObject* self, ScriptingObject* material)
{
    // A null script argument is accepted and becomes an empty reference, which is passed on like
    // any other material.
    RendererOf(self).SetSharedMaterial(PPtr<Material>(ScriptingObjectToEngineObjectOrNull<Material>(material)));
}

ScriptingArray* Renderer_get_materials(ScriptingObject* self)
{
    Renderer& renderer = RendererOf(self);
    // Sized up front with one entry per material slot, so the array index a script sees is the
    // slot index. A renderer without materials gives an empty array.
    std::vector<ScriptingObject*> wrappers(size_t(renderer.GetMaterialCount()));
    // Each slot goes through the instantiating path, so one read of the property covers the whole
    // renderer, not just the slot the script is after.
    for (size_t i = 0; i < wrappers.size(); ++i)
        wrappers[i] = InstantiatedMaterialWrapper(renderer, int(i));
    ScriptingManager* manager = GetScriptingManagerPtr();
    // The script array needs an element type, looked up by the material's class ID. Without a
    // scripting manager a null class is passed on.
    ScriptingClass* elementClass = manager != nullptr ? manager->GetClassForClassID(Material::kClassID) : nullptr;
    return ScriptingArrayFromObjects(wrappers.data(), int(wrappers.size()), elementClass);
}

int Renderer_get_sortingLayerID(ScriptingObject* self)
{
    return RendererOf(self).GetSortingLayerID();
}

int Renderer_get_sortingOrder(ScriptingObject* self)
{
    return RendererOf(self).GetSortingOrder();
}

float SkinnedMeshRenderer_GetBlendShapeWeight(ScriptingObject* self, int index)
{
    // The index goes through as the script gave it; no range is checked at this level. The setter
    // below does the same with index and weight.
    return ScriptingObjectToEngineObject<SkinnedMeshRenderer>(self).GetBlendShapeWeight(index);
}

void SkinnedMeshRenderer_SetBlendShapeWeight(ScriptingObject* self, int index, float value)
{
    ScriptingObjectToEngineObject<SkinnedMeshRenderer>(self).SetBlendShapeWeight(index, value);
}

// The three gizmo functions ignore their arguments but must stay in the table below, so that
// scripts calling them still find an entry.
void Gizmos_INTERNAL_CALL_DrawLine(Vector3f*, Vector3f*)
{
}

void Gizmos_INTERNAL_CALL_DrawWireSphere(Vector3f*, float)
{
}

void Gizmos_INTERNAL_set_color(ColorRGBA*)
{
}
}

void AppendRendererBindings(InternalCallBindingList& bindings)
{
    // Appends at the end, keeping what other families have already put in the list. Each string
    // must match the class and method name declared on the script side, and the function's
    // signature must match that declaration.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Renderer::get_material", ScriptingInternalCallEntry<&Renderer_get_material>()},
                                        {"ZolvaEngine.Renderer::get_sharedMaterial", ScriptingInternalCallEntry<&Renderer_get_sharedMaterial>()},
                                        {"ZolvaEngine.Renderer::set_sharedMaterial", ScriptingInternalCallEntry<&Renderer_set_sharedMaterial>()},
                                        {"ZolvaEngine.Renderer::get_materials", ScriptingInternalCallEntry<&Renderer_get_materials>()},
                                        {"ZolvaEngine.Renderer::get_sortingLayerID", ScriptingInternalCallEntry<&Renderer_get_sortingLayerID>()},
                                        {"ZolvaEngine.Renderer::get_sortingOrder", ScriptingInternalCallEntry<&Renderer_get_sortingOrder>()},
                                        {"ZolvaEngine.SkinnedMeshRenderer::GetBlendShapeWeight", ScriptingInternalCallEntry<&SkinnedMeshRenderer_GetBlendShapeWeight>()},
                                        {"ZolvaEngine.SkinnedMeshRenderer::SetBlendShapeWeight", ScriptingInternalCallEntry<&SkinnedMeshRenderer_SetBlendShapeWeight>()},
                                        {"ZolvaEngine.Gizmos::INTERNAL_CALL_DrawLine", ScriptingInternalCallEntry<&Gizmos_INTERNAL_CALL_DrawLine>()},
                                        {"ZolvaEngine.Gizmos::INTERNAL_CALL_DrawWireSphere", ScriptingInternalCallEntry<&Gizmos_INTERNAL_CALL_DrawWireSphere>()},
                                        {"ZolvaEngine.Gizmos::INTERNAL_set_color", ScriptingInternalCallEntry<&Gizmos_INTERNAL_set_color>()},
                                    });
}

void RegisterRendererScriptingBindings()
{
    // The sprite table is defined in another source file but registered here, so one call covers
    // both families.
    AddInternalCallFamilies<&AppendRendererBindings, &AppendSpriteBindings>();
}
