/*
 * Connects script behaviours to a camera's image filters. The installed hook receives a behaviour
 * and an add flag, finds the Camera on the same game object and adds or removes an ImageFilter
 * naming that behaviour. The filter carries a pointer to RenderScriptImage, so running it leads
 * back into the script's method with both textures wrapped as script objects.
 */
#include "Runtime/Cameras/ScriptImageFilters.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoops/ImageFilters.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Calls the behaviour's "OnRenderImage" with the two textures' wrappers (null for the back buffer);
// an escaping exception is logged against the behaviour.
void RenderScriptImage(Behaviour* component, RenderTexture* source, RenderTexture* destination)
{
    auto* behaviour = static_cast<MonoBehaviour*>(component);
    ScriptingMethod* method = behaviour->GetCachedMethod(kScriptMessageRenderImage);
    ScriptingObject* instance = behaviour->GetInstance();
    // With no method or no script instance nothing is invoked, so the destination is left as it
    // was.
    if (method == nullptr || instance == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.logInstanceID = behaviour->GetInstanceID();
    invocation.arguments.AddObject(GetOrCreateScriptingWrapper(source));
    invocation.arguments.AddObject(GetOrCreateScriptingWrapper(destination));
    invocation.Invoke(nullptr);
}

bool MethodHasAttribute(ScriptingMethod* method, ScriptingClass* attribute)
{
    return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute);
}

void UpdateScriptImageFilter(MonoBehaviour& behaviour, bool add)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    // A behaviour whose game object has no Camera is passed over without a message, for adding and
    // removing alike.
    auto* camera = gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentByType(Camera::kClassID)) : nullptr;
    if (camera == nullptr)
        return;
    ImageFilter filter;
    filter.component = &behaviour;
    filter.render = &RenderScriptImage;
    if (!add)
    {
        // The attribute flags are still at their defaults here, so finding the entry to remove
        // cannot depend on them.
        camera->RemoveImageFilter(filter);
        return;
    }
    ScriptingMethod* method = behaviour.GetCachedMethod(kScriptMessageRenderImage);
    // Without the common classes both flags keep their defaults, but the filter is still added.
    if (const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr())
    {
        filter.opaque = MethodHasAttribute(method, classes->imageEffectOpaque);
        filter.transformsToLDR = MethodHasAttribute(method, classes->imageEffectTransformsToLDR);
    }
    camera->AddImageFilter(filter);
}
} // namespace

void InstallScriptImageFilterHook()
{
    SetImageFilterHook(&UpdateScriptImageFilter);
}

void RemoveScriptImageFilterHook()
{
    SetImageFilterHook(nullptr);
}
