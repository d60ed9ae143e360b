#pragma once

// The internal calls of the managed 3D physics API that the physics module answers. Each Register_
// function binds one call with the managed runtime; RegisterPhysics3DBindings adds them to the
// runtime's start-up list after the calls of a world without 3D colliders, which they replace. The
// calls run on the main thread, where scripts run; a null or destroyed receiver raises the managed
// null-reference exception.

void Register_Physics_INTERNAL_CALL_Internal_Raycast();
void Register_Physics_INTERNAL_CALL_Internal_CapsuleCast();
void Register_Physics_INTERNAL_CALL_RaycastAll();
void Register_Rigidbody_INTERNAL_set_velocity();
void Register_Rigidbody_get_useGravity();
void Register_Rigidbody_set_useGravity();
void Register_Rigidbody_get_isKinematic();
void Register_Rigidbody_set_isKinematic();
void Register_Rigidbody_set_freezeRotation();
void Register_Rigidbody_INTERNAL_get_position();
void Register_Rigidbody_INTERNAL_CALL_MovePosition();
void Register_Rigidbody_INTERNAL_CALL_MoveRotation();
void Register_Collider_INTERNAL_get_bounds();
void Register_Collider_INTERNAL_CALL_Internal_Raycast();

// Call once before the managed runtime starts, after the runtime's own bindings.
void RegisterPhysics3DBindings();
