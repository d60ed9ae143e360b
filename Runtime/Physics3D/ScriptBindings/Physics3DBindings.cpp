#include "Runtime/Physics3D/ScriptBindings/Physics3DBindings.h"

#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/ManagedRaycastHit.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"

namespace
{
// Directions this short find nothing; others are normalised.
constexpr float kShortestDirection = 1e-5f;

ScriptingBool Physics_INTERNAL_CALL_Internal_Raycast(Vector3f* origin, Vector3f* direction, ManagedRaycastHit* hit,
                                                     float maxDistance, int layerMask)
{
    hit->collider = nullptr;
    const float length = Magnitude(*direction);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!(length > kShortestDirection) || manager == nullptr)
        return 0;
    RaycastHit found;
    if (!manager->Raycast(Ray(*origin, *direction / length), found, maxDistance, layerMask))
        return 0;
    *hit = ManagedRaycastHit{found.point, found.normal, found.faceID, found.distance, found.textureCoord,
                             GetOrCreateScriptingWrapper(found.collider)};
    return 1;
}
} // namespace

void Register_Physics_INTERNAL_CALL_Internal_Raycast()
{
    ScriptingRegisterInternalCall("ZolvaEngine.Physics::INTERNAL_CALL_Internal_Raycast",
                                  ScriptingInternalCallEntry<&Physics_INTERNAL_CALL_Internal_Raycast>());
}

void RegisterPhysics3DBindings()
{
    AddInternalCallRegistration(&Register_Physics_INTERNAL_CALL_Internal_Raycast);
}
