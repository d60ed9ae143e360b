#pragma once

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

// Euler angles are radians (x, y, z) applied Z first, then X, then Y.

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q);
Quaternionf EulerToQuaternion(const Vector3f& radians);
Vector3f QuaternionToEuler(const Quaternionf& q);
// Angles wrapped into [-0.0001, 2π - 0.0001]. False at a pole of the pitch, where z is 0.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& radians);

// Columns x = normalised(up × forward), y = forward × x, z = forward. False for a degenerate input:
// a zero forward or an up parallel to it writes the identity; a non-orthonormal result writes nothing.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& m);
// On false q is left untouched.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& q);

// Takes the short way round.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
float AngularDistance(const Quaternionf& q1, const Quaternionf& q2);

// Row-major rotation taking unit vector from onto unit vector to.
void FromToRotation(const float from[3], const float to[3], float out[3][3]);

void OrthoNormalize(Vector3f& u, Vector3f& v);
Vector3f OrthoNormalVectorFast(const Vector3f& n);
// Normalises vectors whose squared length would overflow or underflow; (0, 1, 0) with
// invLength 0 for a vector of near-zero components.
Vector3f NormalizeRobust(const Vector3f& v, float& invLength);
