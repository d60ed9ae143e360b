#pragma once

// The internal calls of the managed 2D physics API (ZolvaEngine.Physics2D, Rigidbody2D, Collider2D).
// Each Register_ function binds one call with the managed runtime (now when it runs, else when it
// starts); RegisterPhysics2DBindings adds all of them to the runtime's start-up list. The calls run
// on the main thread, where scripts run.

void Register_Physics2D_INTERNAL_CALL_Internal_Raycast();
void Register_Physics2D_INTERNAL_CALL_RaycastAll();
void Register_Rigidbody2D_INTERNAL_set_velocity();
void Register_Rigidbody2D_set_isKinematic();
void Register_Rigidbody2D_INTERNAL_CALL_AddForce();
void Register_Collider2D_get_attachedRigidbody();

// Call once before the managed runtime starts.
void RegisterPhysics2DBindings();
