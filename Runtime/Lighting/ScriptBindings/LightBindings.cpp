/*
 * Lets scripts read and set a light's colour through two internal calls that turn the script
 * object into the engine's Light and pass the colour by pointer.
 */
#include "Runtime/Lighting/ScriptBindings/LightBindings.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

namespace
{
void Light_INTERNAL_get_color(ScriptingObject* self, ColorRGBA* color)
{
    *color = ScriptingObjectToEngineObject<Light>(self).GetColor();
}

// Refreshes the colour the light renders with.
void Light_INTERNAL_set_color(ScriptingObject* self, ColorRGBA* color)
{
    ScriptingObjectToEngineObject<Light>(self).SetColor(*color);
}

} // namespace

void AppendLightBindings(InternalCallBindingList& bindings)
{
    bindings.push_back({"ZolvaEngine.Light::INTERNAL_get_color", ScriptingInternalCallEntry<&Light_INTERNAL_get_color>()});
    bindings.push_back({"ZolvaEngine.Light::INTERNAL_set_color", ScriptingInternalCallEntry<&Light_INTERNAL_set_color>()});
}

void RegisterLightScriptingBindings()
{
    // Nothing is bound here: this hands over the function that later appends both calls to a
    // binding list.
    AddInternalCallFamilies<&AppendLightBindings>();
}
