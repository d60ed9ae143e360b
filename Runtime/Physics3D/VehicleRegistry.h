#pragma once

// The process's kit vehicles under the wheel colliders: their registry, the suspension raycasts
// and the vehicle update run before each scene step, the raycast pre-filter that keeps a wheel
// from hitting its own vehicle, and the data made with each dynamics scene. Main thread only.

#include <cstdint>

#include "Platform/PhysicsKit/Vehicles.h"

// Registers a vehicle with its wheel-query record; answers its index.
int AddVehicle(PhysicsKit::VehicleNoDrive& vehicle, const PhysicsKit::VehicleWheelQueryRecord& record);
// The last vehicle moves into the freed index and its Rigidbody is told.
void RemoveVehicle(PhysicsKit::VehicleNoDrive& vehicle, int index);
// Rewrites the filter data of changed vehicles, grows the raycast buffer, and runs the suspension
// raycasts and the vehicle update over dt.
void UpdateVehicles(float dt);
// A wheel never hits its own vehicle, a trigger, an ignored layer or pair, or a shape whose
// collisions are off.
PhysicsKit::QueryHitType VehicleRaycastPreFilter(const PhysicsKit::FilterData& queryData, const PhysicsKit::FilterData& shapeData);

// With each dynamics scene: room for 256 vehicles, a raycast buffer of 128 wheels, one tire type
// on one surface type. The release frees the vehicles too.
void PrepareVehicleData(PhysicsKit::Scene& scene);
void ReleaseVehicleData();

// For tests: the registered vehicles, the wheel count and the raycast buffer's capacity.
uint32_t GetVehicleCount();
PhysicsKit::VehicleNoDrive* GetVehicle(int index);
uint32_t GetVehicleWheelCount();
uint32_t GetVehicleRaycastCapacity();
