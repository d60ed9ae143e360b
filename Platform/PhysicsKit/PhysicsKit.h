#pragma once

// PhysicsKit: the 3D physics kit the engine's physics manager talks to, over Bullet (single
// precision).
//
// What it implements: one foundation per process holding the engine's allocator and error
// callbacks, the physics object with its materials (at most 65535, the first being the kit's
// default material), the cooking object (its parameters only), and scenes: gravity, bounce
// threshold, flags, the filter shader, the simulation-event callback, the CPU dispatcher, simulate
// and fetch results; static and dynamic actors with box, sphere and capsule shapes, and the bounds
// and raycast of a single geometry; cooked convex and triangle meshes and height fields, shared by
// the shapes that use them; joints (Joints.h), vehicles (Vehicles.h) and cloth (Cloth.h).
//
// Each object's API is in its own header, included here: Foundation.h, Tasks.h, Physics.h,
// Cooking.h, Meshes.h, Scene.h, Filtering.h, Geometry.h, Queries.h and Actors.h.

#include "Platform/PhysicsKit/Actors.h"
#include "Platform/PhysicsKit/Cooking.h"
#include "Platform/PhysicsKit/Filtering.h"
#include "Platform/PhysicsKit/Foundation.h"
#include "Platform/PhysicsKit/Geometry.h"
#include "Platform/PhysicsKit/Meshes.h"
#include "Platform/PhysicsKit/Physics.h"
#include "Platform/PhysicsKit/Queries.h"
#include "Platform/PhysicsKit/Scene.h"
#include "Platform/PhysicsKit/Tasks.h"
