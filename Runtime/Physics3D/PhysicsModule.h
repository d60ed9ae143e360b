#pragma once

#include "Runtime/ObjectModel/Modules/IPhysics.h"

// The 3D physics module as other subsystems reach it; one between the module's initialisation and
// clean-up, under the memory label "Physics".
class PhysicsModule final : public IPhysics
{
public:
    void SetRigidbodyState(Component& rigidbody, const RigidbodyState& state) override;
    void GetRigidbodyState(const Component& rigidbody, RigidbodyState& state) override;
    Vector3f GetRigidbodyVelocity(const Component& rigidbody) override;
    Vector3f GetGravity() override;
    void SetCapsuleColliderHeight(Component& capsule, float height) override;
    ScriptingObject* CreateScriptCollision(const CollisionRecord& record) override;
    int GetColliderMaterial(const Component& collider) override;
};

void* PhysicsModule_Initialize(void* previous);
void* PhysicsModule_Cleanup(void* previous);
