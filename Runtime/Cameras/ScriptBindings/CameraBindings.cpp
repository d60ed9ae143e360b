/*
 * Gives scripts access to cameras and blits: small functions unwrap the script object, call the
 * engine and convert the result, and AppendCameraBindings pairs them with their script names. Both
 * ray tests run through RaycastThroughCamera, which receives the physics module and its query as
 * parameters and has PrepareCameraRayTest build the ray and layer mask. The camera count and the
 * camera list use one counting function, so an array sized by the first fits the second as long as
 * no camera is added in between. The names have no native function behind them until
 * RegisterCameraScriptingBindings has run.
 */
#include "Runtime/Cameras/ScriptBindings/CameraBindings.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoops/Blit.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/Modules/IPhysics2D.h"
#include "Runtime/ObjectModel/Modules/IRaycast.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"

// The camera's settings, conversions and lists for scripts, and the two ray tests through a
// camera that find the object under the mouse.
namespace
{
// Below this a ray test has no length to search: the single-precision epsilon.
const float kMinimumRayDistance = 1.1920929e-07f;
// Layer 2 is the layer ray casts ignore.
const uint32_t kIgnoreRaycastLayerBit = 1u << 2;

Camera& CameraOf(ScriptingObject* wrapper)
{
    // Returns a reference, so callers cannot test for a missing camera. Arguments for which null
    // has a meaning, such as a blit's destination, use the OrNull conversion instead.
    return ScriptingObjectToEngineObject<Camera>(wrapper);
}

float Camera_get_fieldOfView(ScriptingObject* self)
{
    return CameraOf(self).GetFieldOfView();
}

void Camera_set_fieldOfView(ScriptingObject* self, float value)
{
    CameraOf(self).SetFieldOfView(value);
}

float Camera_get_nearClipPlane(ScriptingObject* self)
{
    return CameraOf(self).GetNear();
}

float Camera_get_farClipPlane(ScriptingObject* self)
{
    return CameraOf(self).GetFar();
}

float Camera_get_orthographicSize(ScriptingObject* self)
{
    return CameraOf(self).GetOrthographicSize();
}

void Camera_set_orthographicSize(ScriptingObject* self, float value)
{
    CameraOf(self).SetOrthographicSize(value);
}

ScriptingBool Camera_get_orthographic(ScriptingObject* self)
{
    return ToScriptingBool(CameraOf(self).GetOrthographic());
}

float Camera_get_depth(ScriptingObject* self)
{
    return CameraOf(self).GetDepth();
}

int Camera_get_cullingMask(ScriptingObject* self)
{
    // Scripts see the mask as a signed integer with the same bits, so a mask with all 32 layers
    // set arrives as -1.
    return int(CameraOf(self).GetCullingMask());
}

int Camera_get_eventMask(ScriptingObject* self)
{
    return int(CameraOf(self).GetEventMask());
}

// With the window's origin taken as (0, 0), so the rectangle compares with the mouse position.
void Camera_INTERNAL_get_pixelRect(ScriptingObject* self, Rectf* rect)
{
    *rect = CameraOf(self).GetRenderTargetRect(true);
}

ScriptingObject* Camera_get_targetTexture(ScriptingObject* self)
{
    // The camera holds a PPtr rather than a pointer, so the texture is looked up again on every
    // call.
    return GetOrCreateScriptingWrapper(CameraOf(self).GetTargetTexturePPtr().Resolve());
}

int Camera_get_clearFlags(ScriptingObject* self)
{
    return int(CameraOf(self).GetClearFlags());
}

Vector3f Camera_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObject* self, Vector3f* position)
{
    return CameraOf(self).ScreenToViewportPoint(*position);
}

// Only x and y of the position are used; z has no effect. The result is written through the last
// pointer.
void Camera_INTERNAL_CALL_ScreenPointToRay(ScriptingObject* self, Vector3f* position, Ray* ray)
{
    *ray = CameraOf(self).ScreenPointToRay(position->x, position->y);
}

ScriptingObject* Camera_get_main()
{
    return GetOrCreateScriptingWrapper(FindMainCameraComponent());
}

int CameraCount(const RenderManager* manager)
{
    // Adds both lists, so 2 on-screen cameras and 1 rendering into a texture give 3. Without a
    // manager the count is 0, and GetAllCameras then accepts an array of any length.
    return manager != nullptr ? int(manager->GetOnscreenCameras().size() + manager->GetOffscreenCameras().size()) : 0;
}

int Camera_get_allCamerasCount()
{
    return CameraCount(GetRenderManagerPtr());
}

// On-screen cameras first, then those rendering into textures, each list in its depth order; a
// listed camera that no longer exists leaves a null element.
int Camera_GetAllCameras(ScriptingArray* cameras)
{
    ThrowIfNullHandle(cameras);
    const RenderManager* manager = GetRenderManagerPtr();
    const int count = CameraCount(manager);
    // The length is compared with the count before the first element is stored, so a short array
    // is not left half filled.
    const int length = ScriptingArrayLength(cameras);
    if (length < count)
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    int index = 0;
    if (manager != nullptr)
    {
        // The braces hold the addresses of the two lists, so they are walked in this order without
        // being copied.
        for (const RenderManager::CameraList* list : {&manager->GetOnscreenCameras(), &manager->GetOffscreenCameras()})
        {
            for (InstanceID id : *list)
                ScriptingArraySetRef(cameras, index++, GetOrCreateScriptingWrapper(PPtr<Camera>(id).Resolve()));
        }
    }
    // Clears what an earlier, longer fill may have left. With 3 cameras and 5 elements, 0 to 2 are
    // filled, 3 and 4 become null and the result is 3.
    for (int i = index; i < length; ++i)
        ScriptingArraySetRef(cameras, i, nullptr);
    // Includes listed cameras that no longer exist, so a script has to expect null elements below
    // this number.
    return count;
}

// The normalised ray and the mask a camera's ray test queries with: the camera's culling and
// event masks without the ignore-raycast layer, whatever mask the script passed. False when there
// is no length or direction to search.
bool PrepareCameraRayTest(const Camera& camera, const Ray& ray, float distance, Ray& unitRay, int& layerMask)
{
    // Refuses zero and negative distances as well as tiny ones.
    if (distance < kMinimumRayDistance)
        return false;
    // Tested before the division below, because a zero direction has no unit vector and would
    // produce invalid components.
    const float length = Magnitude(ray.direction);
    if (length <= 1e-5f)
        return false;
    // With a unit direction the distance is a length along the ray, not a multiple of the
    // direction given: (0, 0, 2) becomes (0, 0, 1) and the distance stays as passed.
    unitRay = Ray(ray.origin, ray.direction / length);
    // A layer has to be in both masks to be hit. Culling mask 0x7 and event mask 0xD share 0x5,
    // and taking out layer 2 (bit 0x4) leaves 0x1.
    layerMask = int(camera.GetCullingMask() & camera.GetEventMask() & ~kIgnoreRaycastLayerBit);
    return true;
}

// The game object a physics module's ray test finds through the camera; null without the module,
// a ray to search or a hit.
template<class Physics, class Hit>
ScriptingObject* RaycastThroughCamera(ScriptingObject* self, const Ray& ray, float distance, Physics* physics,
                                      bool (Physics::*query)(const Ray&, float, int, Hit&),
                                      GameObject* (Physics::*hitObject)(const Hit&))
{
    // Physics and Hit are deduced from the member pointers, so the 3D and the 2D module share this
    // path although their hit types differ.
    const Camera& camera = CameraOf(self);
    Ray unitRay;
    int layerMask = 0;
    Hit hit;
    // The order matters: the module is tested before it is called, and the query runs only once
    // unitRay and layerMask have been filled. The hit is read only after the query returned true.
    if (physics == nullptr || !PrepareCameraRayTest(camera, ray, distance, unitRay, layerMask) ||
        !(physics->*query)(unitRay, distance, layerMask, hit))
        return nullptr;
    return GetOrCreateScriptingWrapper((physics->*hitObject)(hit));
}

// The unnamed last parameter is the script's own mask. It is not used, but it has to stay because
// the script side passes it.
ScriptingObject* Camera_INTERNAL_CALL_RaycastTry(ScriptingObject* self, Ray* ray, float distance, int)
{
    return RaycastThroughCamera(self, *ray, distance, GetIRaycast(), &IRaycast::Raycast, &IRaycast::GetHitObject);
}

ScriptingObject* Camera_INTERNAL_CALL_RaycastTry2D(ScriptingObject* self, Ray* ray, float distance, int)
{
    // The 2D query also takes the full three-dimensional ray, so the preparation is the same as
    // for the 3D test.
    return RaycastThroughCamera(self, *ray, distance, GetIPhysics2D(), &IPhysics2D::GetRayIntersection,
                                &IPhysics2D::GetHitGameObject);
}

// Graphics.Blit, the copies image filters make: with the built-in copy material, or with a
// material's pass (every pass for -1), drawn into the destination made active (null: the screen).
void Graphics_Internal_BlitCopy(ScriptingObject* source, ScriptingObject* destination)
{
    BlitCopy(ScriptingObjectToEngineObjectOrNull<Texture>(source), ScriptingObjectToEngineObjectOrNull<RenderTexture>(destination),
             GetShaderGlobalState());
}

void Graphics_Internal_BlitMaterial(ScriptingObject* source, ScriptingObject* destination, ScriptingObject* material, int pass)
{
    // The material is required and taken by reference, while source and destination may be null.
    Material& drawn = ScriptingObjectToEngineObject<Material>(material);
    BlitWithMaterial(ScriptingObjectToEngineObjectOrNull<Texture>(source), ScriptingObjectToEngineObjectOrNull<RenderTexture>(destination),
                     drawn, pass, true, -1, GetShaderGlobalState());
}
} // namespace

void AppendCameraBindings(InternalCallBindingList& bindings)
{
    // Appends to the list and leaves the entries already in it alone. Each row joins a full script
    // name to a native function given as a template argument. The name and the parameter list must
    // match the script's declaration, because Mono makes the call according to that declaration,
    // so a change on one side needs the same change on the other.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Camera::get_fieldOfView", ScriptingInternalCallEntry<&Camera_get_fieldOfView>()},
                                        {"ZolvaEngine.Camera::set_fieldOfView", ScriptingInternalCallEntry<&Camera_set_fieldOfView>()},
                                        {"ZolvaEngine.Camera::get_nearClipPlane", ScriptingInternalCallEntry<&Camera_get_nearClipPlane>()},
                                        {"ZolvaEngine.Camera::get_farClipPlane", ScriptingInternalCallEntry<&Camera_get_farClipPlane>()},
                                        {"ZolvaEngine.Camera::get_orthographicSize", ScriptingInternalCallEntry<&Camera_get_orthographicSize>()},
                                        {"ZolvaEngine.Camera::set_orthographicSize", ScriptingInternalCallEntry<&Camera_set_orthographicSize>()},
                                        {"ZolvaEngine.Camera::get_orthographic", ScriptingInternalCallEntry<&Camera_get_orthographic>()},
                                        {"ZolvaEngine.Camera::get_depth", ScriptingInternalCallEntry<&Camera_get_depth>()},
                                        {"ZolvaEngine.Camera::get_cullingMask", ScriptingInternalCallEntry<&Camera_get_cullingMask>()},
                                        {"ZolvaEngine.Camera::get_eventMask", ScriptingInternalCallEntry<&Camera_get_eventMask>()},
                                        {"ZolvaEngine.Camera::INTERNAL_get_pixelRect", ScriptingInternalCallEntry<&Camera_INTERNAL_get_pixelRect>()},
                                        {"ZolvaEngine.Camera::get_targetTexture", ScriptingInternalCallEntry<&Camera_get_targetTexture>()},
                                        {"ZolvaEngine.Camera::get_clearFlags", ScriptingInternalCallEntry<&Camera_get_clearFlags>()},
                                        {"ZolvaEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", ScriptingInternalCallEntry<&Camera_INTERNAL_CALL_ScreenToViewportPoint>()},
                                        {"ZolvaEngine.Camera::INTERNAL_CALL_ScreenPointToRay", ScriptingInternalCallEntry<&Camera_INTERNAL_CALL_ScreenPointToRay>()},
                                        {"ZolvaEngine.Camera::get_main", ScriptingInternalCallEntry<&Camera_get_main>()},
                                        {"ZolvaEngine.Camera::get_allCamerasCount", ScriptingInternalCallEntry<&Camera_get_allCamerasCount>()},
                                        {"ZolvaEngine.Camera::GetAllCameras", ScriptingInternalCallEntry<&Camera_GetAllCameras>()},
                                        {"ZolvaEngine.Camera::INTERNAL_CALL_RaycastTry", ScriptingInternalCallEntry<&Camera_INTERNAL_CALL_RaycastTry>()},
                                        {"ZolvaEngine.Camera::INTERNAL_CALL_RaycastTry2D", ScriptingInternalCallEntry<&Camera_INTERNAL_CALL_RaycastTry2D>()},
                                        {"ZolvaEngine.Graphics::Internal_BlitCopy", ScriptingInternalCallEntry<&Graphics_Internal_BlitCopy>()},
                                        {"ZolvaEngine.Graphics::Internal_BlitMaterial", ScriptingInternalCallEntry<&Graphics_Internal_BlitMaterial>()},
                                    });
}

void RegisterCameraScriptingBindings()
{
    // Has to run before a script first calls one of these functions, since Mono finds their native
    // code by the registered name.
    AddInternalCallFamilies<&AppendCameraBindings>();
}
