/*
 * Turns a wheel's settings into one slot of a kit vehicle that all wheels under the same Rigidbody
 * share. Create finds the body and either reuses a disabled slot or has GrowVehicle replace the
 * vehicle with one a wheel larger; SetupWheel then fills the slot. From then on setters and
 * transform changes write through AttachedVehicle, which yields null while the wheel holds no
 * slot, so values set earlier just wait in the fields. ReleaseShape gives the slot back, and the
 * last wheel to leave frees the vehicle. During the vehicle update the kit calls ComputeTireForce,
 * which reads the friction curves straight from the component.
 */
#include "Runtime/Physics3D/WheelCollider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/VehicleRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(WheelCollider)

namespace
{
// Floor for scaled lengths, so a zero scale or a zero setting still gives the kit a positive
// value.
constexpr float kMinScaled = 1e-5f;
constexpr float kMinMass = 1e-5f;
constexpr float kMinDampingRate = 0.001f;
const PhysicsKit::Vec3 kTravelDirection{0.0f, -1.0f, 0.0f};

// Yields null for the ignored body as well, so the search in Create moves on to the parent.
Rigidbody* BodyOn(GameObject* gameObject, Rigidbody* ignored)
{
    if (gameObject == nullptr)
        return nullptr;
    auto* body = static_cast<Rigidbody*>(gameObject->QueryComponentExactType(kRigidbodyClassID));
    return body != ignored ? body : nullptr;
}

// Zero counts as positive, so the result is never zero.
float Sign(float value)
{
    return value < 0.0f ? -1.0f : 1.0f;
}

// Half of mass times radius squared, as for a solid cylinder: radius 0.5 and mass 20 give 2.5.
float MomentOfInertia(float radius, float mass)
{
    return radius * radius * mass * 0.5f;
}

// An actor that is in no scene is left alone, since waking only makes sense for a simulated one.
void WakeActor(Rigidbody& body)
{
    if (PhysicsKit::RigidDynamic* actor = body.GetActor(); actor != nullptr && actor->getScene() != nullptr)
        actor->wakeUp();
}
} // namespace

// Expects a slip of zero or more; ComputeTireForce passes absolute values. Stiffness is not
// applied here but by the caller.
float WheelFrictionCurve::Evaluate(float slip) const
{
    if (slip < m_ExtremumSlip)
    {
        // The cubic reaches 1 with zero slope at u = 1, so the curve meets the next piece without
        // a kink. With an extremum of 1.0 at slip 0.4, slip 0.2 gives u = 0.5 and 0.625. An
        // extremum slip of zero never gets here with a non-negative slip, so there is no division
        // by zero.
        const float u = slip / m_ExtremumSlip;
        return m_ExtremumValue * (u + u * u - u * u * u);
    }
    if (slip < m_AsymptoteSlip)
    {
        // The first test has failed and the second has passed, so the divisor is positive. The
        // blend is flat at both ends: falling from 1.0 at slip 0.4 to 0.5 at slip 0.8, slip 0.6
        // gives 0.75.
        const float u = (slip - m_ExtremumSlip) / (m_AsymptoteSlip - m_ExtremumSlip);
        return m_ExtremumValue + (m_AsymptoteValue - m_ExtremumValue) * (3.0f * u * u - 2.0f * u * u * u);
    }
    return m_AsymptoteValue;
}

WheelCollider::WheelCollider(MemLabelId label) : Collider(label)
{
    m_SuspensionSpring = JointSpring();
    m_ForwardFriction = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    m_SidewaysFriction = {0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
}

// Writes the fields directly and leaves the kit alone, unlike Reset, which uses the setters so
// that an attached vehicle follows.
void WheelCollider::SetDefaults()
{
    Collider::SetDefaults();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Radius = 0.5f;
    m_SuspensionSpring = {35000.0f, 4500.0f, 0.5f};
    m_SuspensionDistance = 0.3f;
    m_ForceAppPointDistance = 0.0f;
    m_Mass = 20.0f;
    m_WheelDampingRate = 0.25f;
    m_ForwardFriction = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    m_SidewaysFriction = {0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    m_Enabled = true;
}

void WheelCollider::Reset()
{
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    SetRadius(0.5f);
    SetSuspensionSpring({35000.0f, 4500.0f, 0.5f});
    SetSuspensionDistance(0.3f);
    SetForceAppPointDistance(0.0f);
    SetMass(20.0f);
    SetWheelDampingRate(0.25f);
    SetForwardFriction({0.4f, 1.0f, 0.8f, 0.5f, 1.0f});
    SetSidewaysFriction({0.2f, 1.0f, 0.5f, 0.75f, 1.0f});
}

void WheelCollider::CheckConsistency()
{
    Component::CheckConsistency();
    // Inside this range neither of the two shares that WriteTravel takes from the suspension
    // distance is negative.
    m_SuspensionSpring.targetPosition = std::clamp(m_SuspensionSpring.targetPosition, 0.0f, 1.0f);
}

// The vehicle's slot holds a pointer to this component, so the slot is cleared while the component
// still exists.
void WheelCollider::CleanupBeforeDestroy()
{
    ReleaseShape();
    Collider::CleanupBeforeDestroy();
}

void WheelCollider::Deactivate(int mode)
{
    Collider::Deactivate(mode);
    ReleaseShape();
}

void WheelCollider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Every value reaches the kit again, as its setter would bring it.
    UpdateKit([this](PhysicsKit::VehicleNoDrive& vehicle) {
        WriteOffsets(vehicle);
        WriteTravel(vehicle);
        WriteWheelData(vehicle);
    });
    Collider::AwakeAfterLoad(mode);
}

Vector3f WheelCollider::LossyScale() const
{
    return GetGameObject().GetTransform()->GetWorldScale();
}

// Only the vertical world scale counts, and its sign is dropped: radius 0.5 under a scale of -2
// gives 1.
float WheelCollider::GetScaledRadius() const
{
    return std::max(std::fabs(m_Radius * LossyScale().y), kMinScaled);
}

float WheelCollider::GetScaledSuspensionDistance() const
{
    return std::max(std::fabs(m_SuspensionDistance * LossyScale().y), kMinScaled);
}

float WheelCollider::GetScaledForceAppPointDistance() const
{
    return std::max(std::fabs(m_ForceAppPointDistance * LossyScale().y), kMinScaled);
}

// The gate for writes to the kit: null unless the wheel has a slot and its body has an actor, and
// otherwise whatever vehicle the body holds, which may also be null.
PhysicsKit::VehicleNoDrive* WheelCollider::AttachedVehicle() const
{
    if (m_WheelIndex < 0 || m_AttachedRigidbody == nullptr || m_AttachedRigidbody->GetActor() == nullptr)
        return nullptr;
    return m_AttachedRigidbody->GetVehicle();
}

// Runs the update only on an attached vehicle, then wakes the body, since a sleeping one would not
// react to the new values.
template<class Update>
void WheelCollider::UpdateKit(Update update)
{
    PhysicsKit::VehicleNoDrive* vehicle = AttachedVehicle();
    if (vehicle == nullptr)
        return;
    update(*vehicle);
    WakeActor(*m_AttachedRigidbody);
}

// Works in the body's space, relative to its centre of mass, and needs m_AttachedRigidbody to be
// set.
void WheelCollider::ComputeWheelOffsets(Vector3f& centreOffset, Vector3f& forcePoint) const
{
    const Transform& body = *m_AttachedRigidbody->GetGameObject().GetTransform();
    const Vector3f wheelCentre = GetGameObject().GetTransform()->TransformPoint(m_Center);
    const Vector3f c = body.InverseTransformPoint(wheelCentre) - m_AttachedRigidbody->GetCenterOfMass();
    const Vector3f travel = FromKit(kTravelDirection);
    // The wheel centre hangs below its mount by the part of the travel the target leaves: distance
    // 0.3 and target 0.5 put it 0.15 down.
    centreOffset = c + travel * (GetScaledSuspensionDistance() * (1.0f - m_SuspensionSpring.targetPosition));
    // The force distance is measured upwards from the bottom of the wheel. With radius 0.5 and
    // distance 0.1 the forces act 0.4 below the wheel centre.
    forcePoint = centreOffset + travel * (GetScaledRadius() - GetScaledForceAppPointDistance());
}

void WheelCollider::WriteOffsets(PhysicsKit::VehicleNoDrive& vehicle) const
{
    Vector3f centreOffset, forcePoint;
    ComputeWheelOffsets(centreOffset, forcePoint);
    PhysicsKit::VehicleWheelsSimData& data = vehicle.getWheelsSimData();
    data.setWheelCentreOffset(uint32_t(m_WheelIndex), ToKit(centreOffset));
    data.setSuspForceAppPointOffset(uint32_t(m_WheelIndex), ToKit(forcePoint));
    data.setTireForceAppPointOffset(uint32_t(m_WheelIndex), ToKit(forcePoint));
}

// Suspension travel from the spring and the scaled distance.
void WheelCollider::WriteTravel(PhysicsKit::VehicleNoDrive& vehicle) const
{
    PhysicsKit::VehicleWheelsSimData& data = vehicle.getWheelsSimData();
    // Starts from the stored data so that the sprung mass, which UpdateSprungMasses sets, survives
    // the write.
    PhysicsKit::VehicleSuspensionData suspension = data.getSuspensionData(uint32_t(m_WheelIndex));
    const float distance = GetScaledSuspensionDistance();
    suspension.springStrength = m_SuspensionSpring.spring;
    suspension.springDamperRate = m_SuspensionSpring.damper;
    // The two shares add up to the scaled distance: 0.3 with target 0.25 gives 0.225 of
    // compression and 0.075 of droop.
    suspension.maxCompression = distance * (1.0f - m_SuspensionSpring.targetPosition);
    suspension.maxDroop = distance * m_SuspensionSpring.targetPosition;
    data.setSuspensionData(uint32_t(m_WheelIndex), suspension);
}

// Radius, mass, inertia and damping.
void WheelCollider::WriteWheelData(PhysicsKit::VehicleNoDrive& vehicle) const
{
    PhysicsKit::VehicleWheelsSimData& data = vehicle.getWheelsSimData();
    // Starts from the stored data to keep the width and brake torque that SetupWheel put there.
    PhysicsKit::VehicleWheelData wheel = data.getWheelData(uint32_t(m_WheelIndex));
    wheel.radius = GetScaledRadius();
    wheel.mass = m_Mass;
    wheel.moi = MomentOfInertia(wheel.radius, m_Mass);
    wheel.dampingRate = m_WheelDampingRate;
    data.setWheelData(uint32_t(m_WheelIndex), wheel);
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    // Moving the centre also shifts how the body's weight is spread over the wheels, so this takes
    // the transform path, which recomputes the sprung masses as well as the offsets.
    if (AttachedVehicle() != nullptr)
        TransformChanged(kPositionChanged | kRotationChanged);
}

void WheelCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    // The force point depends on the radius, so the offsets are rewritten along with the wheel
    // data.
    UpdateKit([this](PhysicsKit::VehicleNoDrive& vehicle) {
        WriteOffsets(vehicle);
        WriteWheelData(vehicle);
    });
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    // Compares bytes, not values: a change from 0.0 to -0.0 counts as a change.
    if (std::memcmp(&spring, &m_SuspensionSpring, sizeof(spring)) == 0)
        return;
    m_SuspensionSpring = spring;
    UpdateKit([this](PhysicsKit::VehicleNoDrive& vehicle) {
        WriteOffsets(vehicle);
        WriteTravel(vehicle);
    });
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (distance == m_SuspensionDistance)
        return;
    m_SuspensionDistance = distance;
    UpdateKit([this](PhysicsKit::VehicleNoDrive& vehicle) {
        WriteOffsets(vehicle);
        WriteTravel(vehicle);
    });
}

void WheelCollider::SetForceAppPointDistance(float distance)
{
    if (distance == m_ForceAppPointDistance)
        return;
    m_ForceAppPointDistance = distance;
    UpdateKit([this](PhysicsKit::VehicleNoDrive& vehicle) { WriteOffsets(vehicle); });
}

void WheelCollider::SetMass(float mass)
{
    // Clamped before the comparison, so repeating a value that is too low ends early instead of
    // waking the body each time.
    mass = std::max(mass, kMinMass);
    if (mass == m_Mass)
        return;
    m_Mass = mass;
    UpdateKit([this](PhysicsKit::VehicleNoDrive& vehicle) { WriteWheelData(vehicle); });
}

void WheelCollider::SetWheelDampingRate(float rate)
{
    rate = std::max(rate, kMinDampingRate);
    if (rate == m_WheelDampingRate)
        return;
    m_WheelDampingRate = rate;
    UpdateKit([this](PhysicsKit::VehicleNoDrive& vehicle) { WriteWheelData(vehicle); });
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    m_ForwardFriction = curve;
    // The kit holds a pointer to the curve member, so the assignment is enough and the empty
    // update only wakes the body.
    UpdateKit([](PhysicsKit::VehicleNoDrive&) {});
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    m_SidewaysFriction = curve;
    UpdateKit([](PhysicsKit::VehicleNoDrive&) {});
}

// Looks for the body on the wheel's own object first and then up the parents, taking the nearest
// one that is not ignored. A wheel that already has a slot gives it up first. On failure an error
// is logged and the wheel stays without a slot.
void WheelCollider::Create(Rigidbody* ignored)
{
    if (m_WheelIndex >= 0)
        ReleaseShape();
    GameObject* gameObject = GetGameObjectPtr();
    Rigidbody* body = BodyOn(gameObject, ignored);
    for (Transform* parent = gameObject != nullptr ? gameObject->GetTransform()->GetParent() : nullptr;
         body == nullptr && parent != nullptr; parent = parent->GetParent())
        body = BodyOn(parent->GetGameObjectPtr(), ignored);
    if (body == nullptr)
    {
        ErrorStringObject("WheelCollider requires an attached Rigidbody to function.", GetInstanceID());
        return;
    }
    // The vehicle drives the body's actor, so the actor has to exist before a slot is sought.
    body->Create(true);
    if (body->GetActor() == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?",
                          GetInstanceID());
        return;
    }
    m_AttachedRigidbody = body;
    PhysicsKit::VehicleNoDrive* vehicle = body->GetVehicle();
    if (vehicle != nullptr)
    {
        // A slot disabled by ReleaseShape is reused before the vehicle is grown, so growth happens
        // only when all slots are taken.
        for (uint32_t slot = 0; slot < vehicle->getNbWheels(); ++slot)
        {
            if (vehicle->getWheelsSimData().getIsWheelDisabled(slot))
            {
                SetupWheel(*body, *vehicle, int(slot));
                return;
            }
        }
    }
    GrowVehicle(*body);
}

// Builds a vehicle with one more wheel, carries the old wheels over into the same slots, and swaps
// it in. Keeping slot numbers matters because each wheel component remembers its own in
// m_WheelIndex.
void WheelCollider::GrowVehicle(Rigidbody& body)
{
    PhysicsKit::VehicleNoDrive* old = body.GetVehicle();
    const uint32_t count = old != nullptr ? old->getNbWheels() : 0;
    if (count == kMaxWheels)
    {
        ErrorStringObject("Could not create wheel collider.  Maximum number of wheels per actor is 20.", GetInstanceID());
        m_AttachedRigidbody = nullptr;
        return;
    }
    PhysicsKit::VehicleNoDrive* vehicle = PhysicsKit::VehicleNoDrive::allocate(count + 1);
    if (vehicle == nullptr)
    {
        m_AttachedRigidbody = nullptr;
        return;
    }
    auto* results = new PhysicsKit::WheelQueryResult[count + 1];
    // The body's array is replaced by a larger one and the old array is deleted here. The old
    // vehicle's registry record still refers to that array, so no vehicle update may run before
    // RemoveVehicle below.
    for (uint32_t i = 0; i < count; ++i)
        results[i] = body.GetVehicleWheelData()[i];
    delete[] body.GetVehicleWheelData();
    // Read before the new number overwrites it; RemoveVehicle needs the old one.
    const int oldIndex = body.GetVehicleNumber();
    body.SetVehicle(vehicle, results);
    // Registered before the filter data is built, since the wheels' filter words contain this
    // number.
    body.SetVehicleNumber(AddVehicle(*vehicle, {results, count + 1}));
    m_WheelIndex = int(count);

    PhysicsKit::VehicleWheelsSimData data(count + 1);
    data.setMinLongSlipDenominator(4.0f);
    if (old != nullptr)
    {
        const PhysicsKit::VehicleWheelsSimData& oldData = old->getWheelsSimData();
        data.setTireLoadFilterData(oldData.getTireLoadFilterData());
        for (uint32_t i = 0; i < count; ++i)
        {
            data.copy(oldData, i, i);
            vehicle->setWheelUserData(i, old->getWheelUserData(i));
            PhysicsKit::FilterData filter = oldData.getSceneQueryFilterData(i);
            filter.word2 = (filter.word2 & 0xFFFF) | (uint32_t(body.GetVehicleNumber() + 1) << 16);
            data.setSceneQueryFilterData(i, filter);
        }
    }
    // Copied in before SetupWheel, which works on the vehicle's own data and would otherwise have
    // its slot overwritten.
    vehicle->getWheelsSimData() = data;
    SetupWheel(body, *vehicle, int(count));
    vehicle->setup(*GetPxPhysics(), *body.GetActor(), vehicle->getWheelsSimData());
    // The rest state comes first, so that the speeds and angles copied next stay in force and the
    // old wheels keep spinning.
    vehicle->setToRestState();
    for (uint32_t i = 0; i < count; ++i)
    {
        vehicle->setWheelRotationSpeed(i, old->getWheelRotationSpeed(i));
        vehicle->setWheelRotationAngle(i, old->getWheelRotationAngle(i));
        vehicle->setTireForceShaderData(i, old->getTireForceShaderData(i));
    }
    vehicle->setTireForceShaderData(count, &m_ForwardFriction);
    vehicle->setTireForceShaderFunction(&WheelCollider::ComputeTireForce);
    if (old != nullptr)
    {
        // The new vehicle was added last, so it moves into the old index. If the old one was 1 and
        // the new one 2, the new one becomes 1, its body is told, and the filter words are
        // rewritten from 3 to 2 at the next UpdateVehicles.
        RemoveVehicle(*old, oldIndex);
        old->free();
    }
}

// Fills one slot, new or reused. The order matters: the Write methods address m_WheelIndex, so it
// is set first, and they change only some fields, so full suspension and wheel structures are
// stored before them.
void WheelCollider::SetupWheel(Rigidbody& body, PhysicsKit::VehicleNoDrive& vehicle, int slot)
{
    PhysicsKit::VehicleWheelsSimData& data = vehicle.getWheelsSimData();
    const uint32_t i = uint32_t(slot);
    data.enableWheel(i);
    data.setSubStepCount(5.0f, 5, 1);
    m_WheelIndex = slot;
    PhysicsKit::VehicleSuspensionData suspension;
    suspension.sprungMass = body.GetMass();
    data.setSuspensionData(i, suspension);
    WriteTravel(vehicle);
    PhysicsKit::VehicleWheelData wheel;
    wheel.width = 0.1f;
    wheel.maxBrakeTorque = 1500.0f;
    data.setWheelData(i, wheel);
    WriteWheelData(vehicle);
    PhysicsKit::VehicleTireData tire;
    tire.latStiffY = 17.90493f;
    data.setTireData(i, tire);
    data.setSuspTravelDirection(i, kTravelDirection);
    WriteOffsets(vehicle);
    // Stored as a Collider pointer, and UpdateSprungMasses casts back through the same type. It
    // must be set before that call, or the new wheel would be skipped.
    vehicle.setWheelUserData(i, static_cast<Collider*>(this));
    data.setWheelShapeMapping(i, -1);
    PhysicsKit::FilterData filter;
    filter.word0 = uint32_t(GetGameObject().GetLayer());
    const uint64_t address = reinterpret_cast<uintptr_t>(static_cast<Collider*>(this));
    filter.word1 = uint32_t(address);
    filter.word3 = uint32_t(address >> 32);
    filter.word2 = uint32_t(body.GetVehicleNumber() + 1) << 16;
    data.setSceneQueryFilterData(i, filter);
    // A new wheel takes over part of the load, so the shares of the other wheels change too.
    UpdateSprungMasses(body, vehicle, body.GetMass());
    vehicle.setTireForceShaderData(i, &m_ForwardFriction);
}

// Divides the total mass over the enabled wheels that have a component. Each one's offsets are
// refreshed first, so the split works from current positions.
void WheelCollider::UpdateSprungMasses(Rigidbody&, PhysicsKit::VehicleNoDrive& vehicle, float totalMass)
{
    PhysicsKit::Vec3 positions[kMaxWheels];
    uint32_t slots[kMaxWheels];
    uint32_t count = 0;
    PhysicsKit::VehicleWheelsSimData& data = vehicle.getWheelsSimData();
    for (uint32_t slot = 0; slot < vehicle.getNbWheels() && count < kMaxWheels; ++slot)
    {
        auto* wheel = static_cast<WheelCollider*>(static_cast<Collider*>(vehicle.getWheelUserData(slot)));
        if (data.getIsWheelDisabled(slot) || wheel == nullptr)
            continue;
        wheel->WriteOffsets(vehicle);
        positions[count] = data.getWheelCentreOffset(slot);
        // Disabled slots leave gaps, so this maps the packed results back: with slots 0, 2 and 3
        // in use, mass 1 belongs to slot 2.
        slots[count++] = slot;
    }
    if (count == 0)
        return;
    float masses[kMaxWheels];
    PhysicsKit::VehicleComputeSprungMasses(count, positions, PhysicsKit::Vec3(), totalMass, 1, masses);
    // One negative share discards the whole result in favour of an even split: 1500 over four
    // wheels gives 375 each.
    if (std::any_of(masses, masses + count, [](float mass) { return mass < 0.0f; }))
        std::fill(masses, masses + count, totalMass / float(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        PhysicsKit::VehicleSuspensionData suspension = data.getSuspensionData(slots[i]);
        suspension.sprungMass = std::max(masses[i], kMinMass);
        data.setSuspensionData(slots[i], suspension);
    }
}

// Called by the kit with the pointer given to setTireForceShaderData. It has no access to the
// component beyond that pointer.
void WheelCollider::ComputeTireForce(const void* shaderData, float longitudinalSlip, float lateralSlip, float radius,
                                     float tireLoad, float& wheelTorque, float& longitudinalForce, float& lateralForce,
                                     float& aligningMoment)
{
    const auto* curves = static_cast<const WheelFrictionCurve*>(shaderData);
    const WheelFrictionCurve& forward = curves[0];
    // Reads the curve right after the forward one, so m_SidewaysFriction must directly follow
    // m_ForwardFriction in the class.
    const WheelFrictionCurve& sideways = curves[1];
    const float f = Sign(longitudinalSlip) * forward.Evaluate(std::fabs(longitudinalSlip));
    const float l = -Sign(lateralSlip) * sideways.Evaluate(std::fabs(lateralSlip));
    // A zero extremum leaves its term out of the ellipse rather than dividing by it.
    float n = 0.0f;
    if (forward.m_ExtremumValue != 0.0f)
        n += (f / forward.m_ExtremumValue) * (f / forward.m_ExtremumValue);
    if (sideways.m_ExtremumValue != 0.0f)
        n += (l / sideways.m_ExtremumValue) * (l / sideways.m_ExtremumValue);
    // Limits combined grip. With both curves at an extremum of 1, n is 2 and each force is scaled
    // by about 0.707; at a load of 4000 and stiffness 1 that leaves about 2828 each way. Stiffness
    // comes after the limit and is not held back by it.
    const float ellipse = n > 1.0f ? 1.0f / std::sqrt(n) : 1.0f;
    longitudinalForce = f * tireLoad * ellipse * forward.m_Stiffness;
    lateralForce = l * tireLoad * ellipse * sideways.m_Stiffness;
    // The reaction on the wheel is opposite to the force on the body, with the radius as its arm.
    wheelTorque = -longitudinalForce * radius;
    aligningMoment = 0.0f;
}

// May be called repeatedly: without a slot it only resets the fields. The vehicle stays, with this
// slot disabled for reuse, as long as another wheel is enabled.
void WheelCollider::ReleaseShape()
{
    if (m_WheelIndex >= 0 && m_AttachedRigidbody != nullptr)
    {
        if (PhysicsKit::VehicleNoDrive* vehicle = m_AttachedRigidbody->GetVehicle())
        {
            vehicle->setWheelUserData(uint32_t(m_WheelIndex), nullptr);
            vehicle->getWheelsSimData().disableWheel(uint32_t(m_WheelIndex));
            bool active = false;
            for (uint32_t slot = 0; slot < vehicle->getNbWheels(); ++slot)
                active |= !vehicle->getWheelsSimData().getIsWheelDisabled(slot);
            if (!active)
            {
                // Leaves the registry before it is freed, because RemoveVehicle reads the vehicle
                // and the number that the body still holds.
                RemoveVehicle(*vehicle, m_AttachedRigidbody->GetVehicleNumber());
                vehicle->free();
                m_AttachedRigidbody->SetVehicle(nullptr, m_AttachedRigidbody->GetVehicleWheelData());
                m_AttachedRigidbody->SetVehicleNumber(-1);
            }
        }
    }
    m_WheelIndex = -1;
    m_AttachedRigidbody = nullptr;
}

void WheelCollider::TransformChanged(int mask)
{
    if ((mask & kParentChanged) != 0)
    {
        // A move in the hierarchy matters only if it leads to another body; under the same one the
        // slot is kept.
        if (FindAttachedRigidbody(nullptr) != m_AttachedRigidbody)
            RecreateIgnoringRigidbody(nullptr);
        return;
    }
    PhysicsKit::VehicleNoDrive* vehicle = AttachedVehicle();
    if (vehicle == nullptr)
        return;
    WriteOffsets(*vehicle);
    UpdateSprungMasses(*m_AttachedRigidbody, *vehicle, m_AttachedRigidbody->GetMass());
    // Radius, inertia and travel depend on the scale but not on position or rotation.
    if ((mask & kScaleChanged) != 0)
    {
        WriteWheelData(*vehicle);
        WriteTravel(*vehicle);
    }
    WakeActor(*m_AttachedRigidbody);
}

// The index test keeps an attached wheel from being built twice.
void WheelCollider::CreateIfActive()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (m_WheelIndex < 0 && gameObject != nullptr && gameObject->IsActive() && m_Enabled)
        Create(nullptr);
}

void WheelCollider::UpdateLayer()
{
    PhysicsKit::VehicleNoDrive* vehicle = AttachedVehicle();
    if (vehicle == nullptr)
        return;
    PhysicsKit::VehicleWheelsSimData& data = vehicle->getWheelsSimData();
    PhysicsKit::FilterData filter = data.getSceneQueryFilterData(uint32_t(m_WheelIndex));
    // The pre-filter takes the layer from the low byte of this word. The vehicle number in word2
    // is left as it is.
    filter.word0 = uint32_t(GetGameObject().GetLayer());
    data.setSceneQueryFilterData(uint32_t(m_WheelIndex), filter);
}

void WheelCollider::RegisterClass()
{
    Object::RegisterClass(kWheelColliderClassID, kColliderClassID, "WheelCollider", sizeof(WheelCollider),
                          &Object::ProduceHelper<WheelCollider>, false);
}
