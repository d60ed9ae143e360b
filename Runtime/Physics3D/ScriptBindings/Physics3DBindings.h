#pragma once

// The internal calls of the managed 3D physics API that the physics module answers. Each Register_
// function binds one call with the managed runtime; RegisterPhysics3DBindings adds them to the
// runtime's start-up list after the calls of a world without 3D colliders, which they replace. The
// calls run on the main thread, where scripts run.

void Register_Physics_INTERNAL_CALL_Internal_Raycast();

// Call once before the managed runtime starts, after the runtime's own bindings.
void RegisterPhysics3DBindings();
