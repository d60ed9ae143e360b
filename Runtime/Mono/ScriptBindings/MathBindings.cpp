/*
 * Implements the engine side of the managed quaternion, matrix, bounds and spherical harmonics
 * calls, mostly as thin wrappers over the engine's math library. Structures arrive as pointers to
 * the caller's values, while results go back by value, through an output pointer or by changing
 * the caller's object in place. The wrappers add what the library calls leave to them: guards
 * against zero lengths, clamping and fallbacks to the identity rotation. ScriptLookRotation is
 * also open to other engine code, and AppendMathBindings ties each function to its managed name.
 */
#include "Runtime/Mono/ScriptBindings/MathBindings.h"

#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"

bool ScriptLookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf& rotation)
{
    // The first attempt goes into a local, so a failed one cannot disturb the caller's rotation.
    Quaternionf result(0.0f, 0.0f, 0.0f, 1.0f);
    if (LookRotationToQuaternion(forward, up, result))
    {
        rotation = result;
        return true;
    }
    // Written as a negated "greater than" so that a NaN length is refused too; "length <= 1e-5f"
    // would let it through to the division below.
    const float length = Magnitude(forward);
    if (!(length > 1e-5f))
        return false;
    Matrix3x3f matrix;
    // The up vector plays no part in this fallback, so the roll about forward is whatever the
    // shortest-turn matrix gives.
    matrix.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), forward / length);
    MatrixToQuaternion(matrix, rotation);
    return true;
}

namespace
{
// Shared answer for input that has no usable direction or length.
const Quaternionf kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

Quaternionf Quaternion_INTERNAL_CALL_AngleAxis(float angle, Vector3f* axis)
{
    // The axis need not have unit length, since the result divides by its length. One of 1e-6 or
    // shorter has no usable direction and would bring that division close to zero, so it means no
    // rotation.
    const float length = Magnitude(*axis);
    if (length <= 1e-6f)
        return kIdentity;
    // In this order and in single precision, so scripts see the same rounding on every platform.
    const float half = ((angle / 360.0f) * 2.0f) * 3.1415927f * 0.5f;
    // For 180 degrees about (0, 2, 0), half is pi/2 and s is 1, so y becomes 2 * 1 / 2 = 1 and w
    // is about 0: a unit quaternion although the axis was twice unit length.
    const float s = std::sin(half);
    return Quaternionf(axis->x * s / length, axis->y * s / length, axis->z * s / length, std::cos(half));
}

Quaternionf Quaternion_INTERNAL_CALL_LookRotation(Vector3f* forward, Vector3f* up)
{
    // Has to start as the identity, because ScriptLookRotation leaves it alone on failure. Scripts
    // then get a log message and no rotation instead of an exception.
    Quaternionf rotation = kIdentity;
    if (!ScriptLookRotation(*forward, *up, rotation))
        LogMessage("Look rotation viewing vector is zero", 0, "", __LINE__, kLogModeLog, 0);
    return rotation;
}

Quaternionf Quaternion_INTERNAL_CALL_Slerp(Quaternionf* from, Quaternionf* to, float t)
{
    // Keeps the blend between the two ends: 1.5 gives the same result as 1, and -0.2 the same as
    // 0. A NaN fails both comparisons and is passed on as it is.
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    return Slerp(*from, *to, t);
}

// The conjugate: the inverse of a unit quaternion, not divided by the squared length.
Quaternionf Quaternion_INTERNAL_CALL_Inverse(Quaternionf* rotation)
{
    return Quaternionf(-rotation->x, -rotation->y, -rotation->z, rotation->w);
}

Vector3f Quaternion_INTERNAL_CALL_Internal_ToEulerRad(Quaternionf* rotation)
{
    // The angles are taken from a unit quaternion: (0, 0, 0, 2) has length 2 and is scaled by 0.5
    // to (0, 0, 0, 1). A length under 1e-5 becomes the identity, which avoids dividing by zero for
    // a default-initialised managed quaternion.
    const float length = Magnitude(*rotation);
    const Quaternionf normalized = length < 1e-5f ? kIdentity : *rotation * (1.0f / length);
    return QuaternionToEuler(normalized);
}

Quaternionf Quaternion_INTERNAL_CALL_Internal_FromEulerRad(Vector3f* euler)
{
    return EulerToQuaternion(*euler);
}

Matrix4x4f Matrix4x4_INTERNAL_CALL_Inverse(Matrix4x4f* matrix)
{
    Matrix4x4f result;
    Matrix4x4f::Invert_Full(*matrix, result);
    return result;
}

Matrix4x4f Matrix4x4_INTERNAL_CALL_Transpose(Matrix4x4f* matrix)
{
    // Transpose works in place, so it is applied to a copy and the caller's matrix stays as it
    // was.
    Matrix4x4f result = *matrix;
    result.Transpose();
    return result;
}

// Writes into the caller's result matrix and reports whether the inversion succeeded, which the
// Inverse call above does not pass on.
ScriptingBool Matrix4x4_INTERNAL_CALL_Invert(Matrix4x4f* matrix, Matrix4x4f* result)
{
    return ToScriptingBool(Matrix4x4f::Invert_Full(*matrix, *result));
}

ScriptingBool Matrix4x4_get_isIdentity(Matrix4x4f* self)
{
    // Compares with a tolerance of 1e-5, so a matrix with small rounding errors still counts as
    // the identity.
    return ToScriptingBool(self->IsIdentity(1e-5f));
}

Matrix4x4f Matrix4x4_INTERNAL_CALL_TRS(Vector3f* position, Quaternionf* rotation, Vector3f* scale)
{
    Matrix4x4f result;
    result.SetTRS(*position, *rotation, *scale);
    return result;
}

// Plain floats are passed by value, so this call and Perspective take no pointers, unlike the
// calls that receive structures.
Matrix4x4f Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetOrtho(left, right, bottom, top, zNear, zFar);
    return result;
}

Matrix4x4f Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetPerspective(fov, aspect, zNear, zFar);
    return result;
}

ScriptingBool Bounds_INTERNAL_CALL_Internal_Contains(AABB* bounds, Vector3f* point)
{
    return ToScriptingBool(bounds->IsInside(*point));
}

float Bounds_INTERNAL_CALL_Internal_SqrDistance(AABB* bounds, Vector3f* point)
{
    return CalculateSqrDistance(*point, *bounds);
}

// Takes the ray before the bounds, whereas the other bounds calls take the bounds first. The order
// has to agree with the managed declaration, because arguments are matched by position. The
// distance goes out through the caller's pointer.
ScriptingBool Bounds_INTERNAL_CALL_Internal_IntersectRay(Ray* ray, AABB* bounds, float* distance)
{
    return ToScriptingBool(IntersectRayAABB(*ray, *bounds, *distance));
}

Vector3f Bounds_INTERNAL_CALL_Internal_GetClosestPoint(AABB* bounds, Vector3f* point)
{
    Vector3f closest;
    // CalculateClosestPoint also produces the squared distance; it needs somewhere to go but is
    // not returned.
    float sqrDistance = 0.0f;
    CalculateClosestPoint(*point, *bounds, closest, sqrDistance);
    return closest;
}

// The three harmonics calls change the caller's coefficients in place. The two Add calls build on
// what is already there, so clear a set before starting a new sum.
void Rendering_SphericalHarmonicsL2_INTERNAL_CALL_ClearInternal(SphericalHarmonicsL2* sh)
{
    sh->SetZero();
}

void Rendering_SphericalHarmonicsL2_INTERNAL_CALL_AddAmbientLightInternal(ColorRGBA* color, SphericalHarmonicsL2* sh)
{
    sh->AddAmbient(*color);
}

void Rendering_SphericalHarmonicsL2_INTERNAL_CALL_AddDirectionalLightInternal(Vector3f* direction, ColorRGBA* color, SphericalHarmonicsL2* sh)
{
    sh->AddDirectionalLight(*direction, *color);
}
}

void AppendMathBindings(InternalCallBindingList& bindings)
{
    // The text before "::" is the managed class with its namespace, and the whole string has to
    // match the managed declaration exactly, as the lookup is by name. The bindings hold bare
    // pointers, which string literals keep valid for the life of the program. When renaming a
    // call, change the managed declaration and its entry here together.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Bounds::INTERNAL_CALL_Internal_Contains", ScriptingInternalCallEntry<&Bounds_INTERNAL_CALL_Internal_Contains>()},
                                        {"ZolvaEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance", ScriptingInternalCallEntry<&Bounds_INTERNAL_CALL_Internal_SqrDistance>()},
                                        {"ZolvaEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay", ScriptingInternalCallEntry<&Bounds_INTERNAL_CALL_Internal_IntersectRay>()},
                                        {"ZolvaEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint", ScriptingInternalCallEntry<&Bounds_INTERNAL_CALL_Internal_GetClosestPoint>()},
                                        {"ZolvaEngine.Matrix4x4::INTERNAL_CALL_Inverse", ScriptingInternalCallEntry<&Matrix4x4_INTERNAL_CALL_Inverse>()},
                                        {"ZolvaEngine.Matrix4x4::INTERNAL_CALL_Transpose", ScriptingInternalCallEntry<&Matrix4x4_INTERNAL_CALL_Transpose>()},
                                        {"ZolvaEngine.Matrix4x4::INTERNAL_CALL_Invert", ScriptingInternalCallEntry<&Matrix4x4_INTERNAL_CALL_Invert>()},
                                        {"ZolvaEngine.Matrix4x4::get_isIdentity", ScriptingInternalCallEntry<&Matrix4x4_get_isIdentity>()},
                                        {"ZolvaEngine.Matrix4x4::INTERNAL_CALL_TRS", ScriptingInternalCallEntry<&Matrix4x4_INTERNAL_CALL_TRS>()},
                                        {"ZolvaEngine.Matrix4x4::Ortho", ScriptingInternalCallEntry<&Matrix4x4_Ortho>()},
                                        {"ZolvaEngine.Matrix4x4::Perspective", ScriptingInternalCallEntry<&Matrix4x4_Perspective>()},
                                        {"ZolvaEngine.Quaternion::INTERNAL_CALL_AngleAxis", ScriptingInternalCallEntry<&Quaternion_INTERNAL_CALL_AngleAxis>()},
                                        {"ZolvaEngine.Quaternion::INTERNAL_CALL_LookRotation", ScriptingInternalCallEntry<&Quaternion_INTERNAL_CALL_LookRotation>()},
                                        {"ZolvaEngine.Quaternion::INTERNAL_CALL_Slerp", ScriptingInternalCallEntry<&Quaternion_INTERNAL_CALL_Slerp>()},
                                        {"ZolvaEngine.Quaternion::INTERNAL_CALL_Inverse", ScriptingInternalCallEntry<&Quaternion_INTERNAL_CALL_Inverse>()},
                                        {"ZolvaEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", ScriptingInternalCallEntry<&Quaternion_INTERNAL_CALL_Internal_ToEulerRad>()},
                                        {"ZolvaEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", ScriptingInternalCallEntry<&Quaternion_INTERNAL_CALL_Internal_FromEulerRad>()},
                                        {"ZolvaEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_ClearInternal", ScriptingInternalCallEntry<&Rendering_SphericalHarmonicsL2_INTERNAL_CALL_ClearInternal>()},
                                        {"ZolvaEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddAmbientLightInternal", ScriptingInternalCallEntry<&Rendering_SphericalHarmonicsL2_INTERNAL_CALL_AddAmbientLightInternal>()},
                                        {"ZolvaEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddDirectionalLightInternal", ScriptingInternalCallEntry<&Rendering_SphericalHarmonicsL2_INTERNAL_CALL_AddDirectionalLightInternal>()},
                                    });
}
