#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"

// ZolvaEngine.RaycastHit: the engine's 3D hit record with the collider as a managed reference, as
// the 3D queries write it into managed memory.
struct ManagedRaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID;
    float distance;
    Vector2f textureCoord;
    ScriptingObject* collider;
};
static_assert(sizeof(ManagedRaycastHit) == 48, "ZolvaEngine.RaycastHit is 48 bytes");
