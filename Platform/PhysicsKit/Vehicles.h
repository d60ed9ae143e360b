#pragma once

// PhysicsKit vehicles: wheels without drive on a dynamic chassis actor, over the chassis's Bullet
// body (Bullet's own raycast vehicle has a fixed tire model). Each wheel casts its suspension ray
// (batched, through a pre-filter), presses its spring and damper on the chassis at its force
// point, and takes its tire forces from the vehicle's tire force function; its spin follows the
// tire's torque, its inertia and its damping.
//
// A wheel's centre sits at its centre offset from the chassis's centre of mass (in the chassis
// frame) when the suspension is at rest; it travels along the travel direction between the
// maximum compression (against it) and the maximum droop. The suspension ray starts at the centre
// at maximum compression and reaches the tire's bottom at maximum droop. At rest the spring holds
// the wheel's sprung mass against gravity; compression (jounce) adds spring strength x jounce and
// damper rate x jounce speed.
//
// Slips: longitudinal (spin x radius - forward speed) / max(|forward speed|, the minimum
// longitudinal slip denominator), lateral atan2(sideways speed, |forward speed|); forward is the
// chassis's z axis and sideways its x axis, both on the contact plane. The tire function gets them
// with the wheel's radius and the tire load (the suspension force).
//
// Main thread only, between steps.

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace PhysicsKit
{
constexpr uint32_t kMaxVehicleWheels = 20;

struct VehicleSuspensionData
{
    float springStrength = 0.0f;
    float springDamperRate = 0.0f;
    float maxCompression = 0.3f;
    float maxDroop = 0.1f;
    float sprungMass = 0.0f;
    float camberAtRest = 0.0f;
    float camberAtMaxCompression = 0.0f;
    float camberAtMaxDroop = 0.0f;
};

struct VehicleWheelData
{
    float radius = 0.0f;
    float width = 0.0f;
    float mass = 20.0f;
    float moi = 0.0f;
    float dampingRate = 0.25f;
    float maxBrakeTorque = 1500.0f;
    float maxHandBrakeTorque = 0.0f;
    float maxSteer = 0.0f;
    float toeAngle = 0.0f;
};

// The kit's own tire model's data; the vehicle's tire force function replaces that model.
struct VehicleTireData
{
    float latStiffX = 2.0f;
    float latStiffY = 17.95f;
    float longitudinalStiffnessPerUnitGravity = 1000.0f;
    float camberStiffnessPerUnitGravity = 5.7295775f;
    float frictionVsSlipGraph[3][2] = {{0.0f, 1.0f}, {0.1f, 1.0f}, {1.0f, 1.0f}};
    uint32_t type = 0;
};

struct VehicleTireLoadFilterData
{
    float minNormalisedLoad = 0.0f;
    float maxNormalisedLoad = 10.0f;
    float maxFilteredNormalisedLoad = 10.0f;
};

// The tire forces of a wheel from its slips (shader data: the wheel's tire data pointer).
using VehicleTireForceFunction = void (*)(const void* shaderData, float longitudinalSlip, float lateralSlip, float radius,
                                          float tireLoad, float& wheelTorque, float& longitudinalForce,
                                          float& lateralForce, float& aligningMoment);

// What a wheel found in the last update.
struct WheelQueryResult
{
    bool isInAir = true;
    RigidActor* tireContactActor = nullptr;
    Shape* tireContactShape = nullptr;
    int32_t tireSurfaceType = -1;
    Vec3 tireContactPoint;
    Vec3 tireContactNormal;
    float suspJounce = 0.0f;
    float suspSpringForce = 0.0f;
    float tireLoad = 0.0f;
    float longitudinalSlip = 0.0f;
    float lateralSlip = 0.0f;
    Transform localPose;
};

struct VehicleWheelQueryRecord
{
    WheelQueryResult* results = nullptr;
    uint32_t count = 0;
};

// The settings of a vehicle's wheels; a wheel slot is enabled until disabled.
class VehicleWheelsSimData
{
public:
    explicit VehicleWheelsSimData(uint32_t wheelCount);
    uint32_t getNbWheels() const { return m_WheelCount; }
    const VehicleSuspensionData& getSuspensionData(uint32_t wheel) const { return m_Wheels[wheel].suspension; }
    void setSuspensionData(uint32_t wheel, const VehicleSuspensionData& data) { m_Wheels[wheel].suspension = data; }
    const VehicleWheelData& getWheelData(uint32_t wheel) const { return m_Wheels[wheel].wheel; }
    void setWheelData(uint32_t wheel, const VehicleWheelData& data) { m_Wheels[wheel].wheel = data; }
    const VehicleTireData& getTireData(uint32_t wheel) const { return m_Wheels[wheel].tire; }
    void setTireData(uint32_t wheel, const VehicleTireData& data) { m_Wheels[wheel].tire = data; }
    Vec3 getSuspTravelDirection(uint32_t wheel) const { return m_Wheels[wheel].travelDirection; }
    void setSuspTravelDirection(uint32_t wheel, const Vec3& direction) { m_Wheels[wheel].travelDirection = direction; }
    Vec3 getWheelCentreOffset(uint32_t wheel) const { return m_Wheels[wheel].centreOffset; }
    void setWheelCentreOffset(uint32_t wheel, const Vec3& offset) { m_Wheels[wheel].centreOffset = offset; }
    Vec3 getSuspForceAppPointOffset(uint32_t wheel) const { return m_Wheels[wheel].suspensionForcePoint; }
    void setSuspForceAppPointOffset(uint32_t wheel, const Vec3& offset) { m_Wheels[wheel].suspensionForcePoint = offset; }
    Vec3 getTireForceAppPointOffset(uint32_t wheel) const { return m_Wheels[wheel].tireForcePoint; }
    void setTireForceAppPointOffset(uint32_t wheel, const Vec3& offset) { m_Wheels[wheel].tireForcePoint = offset; }
    FilterData getSceneQueryFilterData(uint32_t wheel) const { return m_Wheels[wheel].queryFilter; }
    void setSceneQueryFilterData(uint32_t wheel, const FilterData& data) { m_Wheels[wheel].queryFilter = data; }
    int32_t getWheelShapeMapping(uint32_t wheel) const { return m_Wheels[wheel].shapeMapping; }
    void setWheelShapeMapping(uint32_t wheel, int32_t shape) { m_Wheels[wheel].shapeMapping = shape; }
    void enableWheel(uint32_t wheel) { m_Wheels[wheel].disabled = false; }
    void disableWheel(uint32_t wheel) { m_Wheels[wheel].disabled = true; }
    bool getIsWheelDisabled(uint32_t wheel) const { return m_Wheels[wheel].disabled; }
    // Below the threshold forward speed the update takes stepsBelow sub-steps, else stepsAbove.
    void setSubStepCount(float thresholdSpeed, uint32_t stepsBelow, uint32_t stepsAbove);
    void getSubStepCount(float& thresholdSpeed, uint32_t& stepsBelow, uint32_t& stepsAbove) const;
    void setMinLongSlipDenominator(float denominator) { m_MinLongSlipDenominator = denominator; }
    float getMinLongSlipDenominator() const { return m_MinLongSlipDenominator; }
    void setTireLoadFilterData(const VehicleTireLoadFilterData& data) { m_TireLoadFilter = data; }
    const VehicleTireLoadFilterData& getTireLoadFilterData() const { return m_TireLoadFilter; }
    // Copies wheel source of from into wheel target of this.
    void copy(const VehicleWheelsSimData& from, uint32_t source, uint32_t target) { m_Wheels[target] = from.m_Wheels[source]; }

private:
    struct Wheel
    {
        VehicleSuspensionData suspension;
        VehicleWheelData wheel;
        VehicleTireData tire;
        Vec3 travelDirection{0.0f, -1.0f, 0.0f};
        Vec3 centreOffset;
        Vec3 suspensionForcePoint;
        Vec3 tireForcePoint;
        FilterData queryFilter;
        int32_t shapeMapping = -1;
        bool disabled = false;
    };
    Wheel m_Wheels[kMaxVehicleWheels];
    uint32_t m_WheelCount;
    float m_SubStepThreshold = 5.0f;
    uint32_t m_SubStepsBelow = 3;
    uint32_t m_SubStepsAbove = 1;
    float m_MinLongSlipDenominator = 4.0f;
    VehicleTireLoadFilterData m_TireLoadFilter;
};

// Wheels without drive: they roll freely under their tires' forces.
class VehicleNoDrive : public KitObject
{
public:
    // Null for no wheel or more than kMaxVehicleWheels.
    static VehicleNoDrive* allocate(uint32_t wheelCount);
    void free();
    // Takes the chassis actor and the wheels' settings; false, reported, without a dynamic actor.
    bool setup(Physics& physics, RigidDynamic& actor, const VehicleWheelsSimData& simData);
    // Spins stopped, no slips.
    void setToRestState();
    RigidDynamic* getRigidDynamicActor() const { return m_Actor; }
    uint32_t getNbWheels() const { return m_SimData.getNbWheels(); }
    VehicleWheelsSimData& getWheelsSimData() { return m_SimData; }
    const VehicleWheelsSimData& getWheelsSimData() const { return m_SimData; }

    float getWheelRotationSpeed(uint32_t wheel) const { return m_Spin[wheel]; }
    void setWheelRotationSpeed(uint32_t wheel, float speed) { m_Spin[wheel] = speed; }
    float getWheelRotationAngle(uint32_t wheel) const { return m_Angle[wheel]; }
    void setWheelRotationAngle(uint32_t wheel, float angle) { m_Angle[wheel] = angle; }
    const void* getTireForceShaderData(uint32_t wheel) const { return m_TireData[wheel]; }
    void setTireForceShaderData(uint32_t wheel, const void* data) { m_TireData[wheel] = data; }
    void setTireForceShaderFunction(VehicleTireForceFunction function) { m_TireFunction = function; }
    VehicleTireForceFunction getTireForceShaderFunction() const { return m_TireFunction; }
    void* getWheelUserData(uint32_t wheel) const { return m_UserData[wheel]; }
    void setWheelUserData(uint32_t wheel, void* data) { m_UserData[wheel] = data; }

private:
    friend struct VehicleUpdate;
    explicit VehicleNoDrive(uint32_t wheelCount) : m_SimData(wheelCount) {}
    ~VehicleNoDrive() = default;

    VehicleWheelsSimData m_SimData;
    RigidDynamic* m_Actor = nullptr;
    float m_Spin[kMaxVehicleWheels] = {};
    float m_Angle[kMaxVehicleWheels] = {};
    const void* m_TireData[kMaxVehicleWheels] = {};
    void* m_UserData[kMaxVehicleWheels] = {};
    VehicleTireForceFunction m_TireFunction = nullptr;
    // The last suspension raycasts, per wheel.
    RaycastHit m_Hits[kMaxVehicleWheels];
    bool m_HitFound[kMaxVehicleWheels] = {};
};

// Friction per (tire type, surface type); the engine's tire function does not read it.
class VehicleDrivableSurfaceToTireFrictionPairs : public KitObject
{
public:
    static VehicleDrivableSurfaceToTireFrictionPairs* allocate(uint32_t tireTypes, uint32_t surfaceTypes);
    void release();
    void setTypePairFriction(uint32_t surfaceType, uint32_t tireType, float friction);
    float getTypePairFriction(uint32_t surfaceType, uint32_t tireType) const;
    uint32_t getNbTireTypes() const { return m_TireTypes; }
    uint32_t getNbSurfaceTypes() const { return m_SurfaceTypes; }

private:
    VehicleDrivableSurfaceToTireFrictionPairs(uint32_t tireTypes, uint32_t surfaceTypes, float* friction)
        : m_TireTypes(tireTypes),
          m_SurfaceTypes(surfaceTypes),
          m_Friction(friction)
    {
    }
    ~VehicleDrivableSurfaceToTireFrictionPairs() = default;
    uint32_t m_TireTypes;
    uint32_t m_SurfaceTypes;
    float* m_Friction;
};

// A raycast result slot of a batch query.
struct RaycastQueryResult
{
    RaycastHit block;
    bool hasBlock = false;
};

// Decides per shape met whether a batched ray may hit it, from the ray's and the shape's query
// filter data (the shape's collider lies in words 1 and 3).
using BatchQueryPreFilterShader = QueryHitType (*)(const FilterData& queryData, const FilterData& shapeData);

// Raycasts in one scene into a buffer of results, at most its capacity per execution.
class BatchQuery : public KitObject
{
public:
    static BatchQuery* create(Scene& scene, RaycastQueryResult* results, uint32_t capacity, BatchQueryPreFilterShader shader);
    void release();
    uint32_t getCapacity() const { return m_Capacity; }
    Scene& getScene() const { return m_Scene; }
    // The nearest blocking hit into slot index (below the capacity).
    void raycast(uint32_t index, const Vec3& origin, const Vec3& unitDirection, float distance, const FilterData& data);
    RaycastQueryResult* getResults() const { return m_Results; }

private:
    BatchQuery(Scene& scene, RaycastQueryResult* results, uint32_t capacity, BatchQueryPreFilterShader shader)
        : m_Scene(scene),
          m_Results(results),
          m_Capacity(capacity),
          m_Shader(shader)
    {
    }
    ~BatchQuery() = default;
    Scene& m_Scene;
    RaycastQueryResult* m_Results;
    uint32_t m_Capacity;
    BatchQueryPreFilterShader m_Shader;
};

// The suspension rays of every enabled wheel of the vehicles, in order, into the batch query's
// results (wheels past its capacity cast none and count as in the air).
void VehicleSuspensionRaycasts(BatchQuery& query, uint32_t vehicleCount, VehicleNoDrive* const* vehicles);
// Suspension, tire forces and spins of every enabled wheel over dt, into the query records.
void VehicleUpdates(float dt, const Vec3& gravity, const VehicleDrivableSurfaceToTireFrictionPairs& frictionPairs,
                    uint32_t vehicleCount, VehicleNoDrive* const* vehicles, VehicleWheelQueryRecord* records);
// Masses on the wheels (positions relative to the centre of mass) that balance the total mass
// about the centre of mass across the gravity axis (0 x, 1 y, 2 z): the least-norm balance, which
// may hold negative masses.
void VehicleComputeSprungMasses(uint32_t wheelCount, const Vec3* positions, const Vec3& centreOfMass, float totalMass,
                                uint32_t gravityAxis, float* sprungMasses);
} // namespace PhysicsKit
