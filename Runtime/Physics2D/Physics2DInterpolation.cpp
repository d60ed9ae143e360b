/*
 * Copies Box2D body poses into transforms. WriteBackBodyPose writes the simulated pose and stores
 * it in the body's record as the current one; WriteInterpolatedBodyPose starts from that record to
 * write a pose between or beyond steps. Both write through WritePose, which flags the change as
 * physics' own. Sleeping and disabled bodies are skipped, so their transforms stay untouched.
 */
#include "Runtime/Physics2D/Physics2DInterpolation.h"

#include <cmath>

#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// In radians per second; slower spin leaves the rotation as it is.
constexpr float kExtrapolatedSpinThreshold = 1e-5f;

// Takes half the angle, as quaternions do: a 90 degree turn passes pi/4 and gives z and w of about
// 0.707.
Quaternionf ZRotation(float halfAngle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(halfAngle), std::cos(halfAngle));
}

void WritePose(Rigidbody2D& body, Transform& transform, const Vector3f& position, const Quaternionf& rotation)
{
    Physics2DInterpolationRecord& record = body.GetInterpolationRecord();
    // Raised only around the call, so code that runs during the transform change can tell this
    // write from others.
    record.writingTransform = true;
    transform.SetPositionAndRotation(position, rotation);
    record.writingTransform = false;
}
} // namespace

void WriteBackBodyPose(Rigidbody2D& body)
{
    b2Body* box2DBody = body.GetBody();
    GameObject* gameObject = body.GetGameObjectPtr();
    if (box2DBody == nullptr || !box2DBody->IsEnabled() || !box2DBody->IsAwake() || gameObject == nullptr)
        return;
    Transform& transform = *gameObject->GetTransform();

    b2Vec2 position = box2DBody->GetPosition();
    float angle = box2DBody->GetAngle();
    // A non-finite pose would spread into the transform, so the body restarts at the origin
    // without velocity and its joints are made anew from there.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle))
    {
        box2DBody->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
        box2DBody->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!box2DBody->IsFixedRotation())
            box2DBody->SetAngularVelocity(0.0f);
        body.UpdateConstraintJoints(false);
        body.RecreateJoints();
        // Read again so that the code below writes the reset pose, not the non-finite one.
        position = box2DBody->GetPosition();
        angle = box2DBody->GetAngle();
    }

    Vector3f worldPosition;
    Quaternionf worldRotation;
    transform.GetPositionAndRotation(worldPosition, worldRotation);
    const Vector3f newPosition(position.x, position.y, worldPosition.z);
    // Only the rotation about the world z axis follows the body; a tilt about x and y stays. A
    // rotation without tilt is the body's alone.
    Quaternionf newRotation = ZRotation(angle * 0.5f);
    if (worldRotation.x != 0.0f || worldRotation.y != 0.0f)
    {
        // atan2(z, w) is half the present turn about world z. Undoing it and applying the body's
        // angle on the left leaves the tilt: from 30 to 50 degrees, the transform turns by 20.
        const float currentHalfAngle = std::atan2(worldRotation.z, worldRotation.w);
        newRotation = newRotation * Conjugate(ZRotation(currentHalfAngle)) * worldRotation;
    }

    WritePose(body, transform, newPosition, newRotation);
    Physics2DInterpolationRecord& record = body.GetInterpolationRecord();
    record.currentPosition = record.lastWrittenPosition = newPosition;
    record.currentRotation = record.lastWrittenRotation = newRotation;
}

void WriteInterpolatedBodyPose(Rigidbody2D& body, float elapsed, float weight)
{
    b2Body* box2DBody = body.GetBody();
    GameObject* gameObject = body.GetGameObjectPtr();
    Physics2DInterpolationRecord& record = body.GetInterpolationRecord();
    if (box2DBody == nullptr || !box2DBody->IsEnabled() || !record.previousValid || !box2DBody->IsAwake() ||
        gameObject == nullptr)
        return;

    Vector3f position;
    Quaternionf rotation;
    switch (body.GetInterpolation())
    {
        case Rigidbody2D::kExtrapolate:
        {
            const b2Vec2& velocity = box2DBody->GetLinearVelocity();
            // Moves on from the last simulated pose: at velocity (2, 0) and 0.01 elapsed, x grows
            // by 0.02.
            position = record.currentPosition + Vector3f(velocity.x, velocity.y, 0.0f) * elapsed;
            const float spin = box2DBody->GetAngularVelocity();
            rotation = std::fabs(spin) > kExtrapolatedSpinThreshold ? ZRotation(spin * elapsed * 0.5f) * record.currentRotation
                                                                    : record.currentRotation;
            break;
        }
        case Rigidbody2D::kInterpolate:
            // Weight 0 gives the previous pose and 1 the current: from x 0 to 4, a weight of 0.25
            // gives 1.
            position = record.currentPosition * weight + record.previousPosition * (1.0f - weight);
            rotation = Slerp(record.previousRotation, record.currentRotation, weight);
            break;
        default:
            return;
    }

    Transform& transform = *gameObject->GetTransform();
    // Physics has no say over depth, so the transform's present z replaces the computed one.
    position.z = transform.GetPosition().z;
    WritePose(body, transform, position, rotation);
    // The current pose stays unchanged, so the next call starts from the simulated pose and errors
    // do not add up.
    record.lastWrittenPosition = position;
    record.lastWrittenRotation = rotation;
}
