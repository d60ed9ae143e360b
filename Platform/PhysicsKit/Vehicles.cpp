/*
 * Runs raycast-suspension vehicles on top of Bullet: wheels have no rigid bodies of their own,
 * only a ray, a spin and an angle each, and their forces act on one chassis actor. A frame calls
 * VehicleSuspensionRaycasts first, which casts through a BatchQuery and copies each hit into its
 * vehicle, then VehicleUpdates, which turns those stored hits into suspension and tire forces and
 * advances the spins. VehicleNoDrive holds the state that both passes share, and setup must have
 * given it an actor before either pass does any work. VehicleComputeSprungMasses stands apart and
 * splits a chassis mass over the wheels.
 */
#include "Platform/PhysicsKit/Vehicles.h"

#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/KitInternals.h"

namespace PhysicsKit
{
namespace
{
// Turns a direction or offset without translating it, so callers add the centre of mass
// themselves. The quaternion must be of unit length, because Bullet's quatRotate uses the
// conjugate as the inverse.
btVector3 Rotate(const Quat& q, const Vec3& v)
{
    return quatRotate(ToBullet(q), ToBullet(v));
}

// A unit direction along v on the plane of normal; fallback when v stands on the plane.
btVector3 OnPlane(const btVector3& v, const btVector3& normal, const btVector3& fallback)
{
    // Subtracting the part along the normal is a true projection only if the normal has unit
    // length.
    const btVector3 projected = v - normal * v.dot(normal);
    // The test is on the squared length, so anything shorter than about 1e-6 takes the fallback;
    // normalizing it would divide by almost zero.
    return projected.length2() > 1e-12f ? projected.normalized() : fallback;
}

// Lets a batch query's pre-filter shader decide per shape.
class ShaderFilter final : public QueryFilterCallback
{
public:
    explicit ShaderFilter(BatchQueryPreFilterShader shader) : m_Shader(shader) {}
    QueryHitType preFilter(const FilterData& queryData, const Shape& shape, const RigidActor&) override
    {
        // The query's own filter data goes first and the shape's second. With no shader, every
        // shape blocks.
        return m_Shader != nullptr ? m_Shader(queryData, shape.getQueryFilterData()) : kQueryHitBlock;
    }
    QueryHitType postFilter(const FilterData&, const RaycastHit&) override { return kQueryHitBlock; }

private:
    BatchQueryPreFilterShader m_Shader;
};
} // namespace

// An excessive count is cut silently here, whereas VehicleNoDrive::allocate rejects it with an
// error.
VehicleWheelsSimData::VehicleWheelsSimData(uint32_t wheelCount) : m_WheelCount(std::min(wheelCount, kMaxVehicleWheels)) {}

void VehicleWheelsSimData::setSubStepCount(float thresholdSpeed, uint32_t stepsBelow, uint32_t stepsAbove)
{
    m_SubStepThreshold = thresholdSpeed;
    // At least one step is kept on both sides of the threshold, since the tire update divides the
    // time step and the summed forces by this count.
    m_SubStepsBelow = std::max(stepsBelow, 1u);
    m_SubStepsAbove = std::max(stepsAbove, 1u);
}

void VehicleWheelsSimData::getSubStepCount(float& thresholdSpeed, uint32_t& stepsBelow, uint32_t& stepsAbove) const
{
    thresholdSpeed = m_SubStepThreshold;
    stepsBelow = m_SubStepsBelow;
    stepsAbove = m_SubStepsAbove;
}

VehicleNoDrive* VehicleNoDrive::allocate(uint32_t wheelCount)
{
    // On failure the caller gets null as well as the reported error. A vehicle returned from here
    // is given back through free(), which deletes it.
    if (wheelCount == 0 || wheelCount > kMaxVehicleWheels)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "VehicleNoDrive::allocate: 1 to %u wheels", kMaxVehicleWheels);
        return nullptr;
    }
    return new VehicleNoDrive(wheelCount);
}

void VehicleNoDrive::free()
{
    delete this;
}

bool VehicleNoDrive::setup(Physics&, RigidDynamic& actor, const VehicleWheelsSimData& simData)
{
    // A mismatch leaves the vehicle as it was, with its earlier actor and data.
    if (simData.getNbWheels() != m_SimData.getNbWheels())
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "VehicleNoDrive::setup: the wheel count differs");
        return false;
    }
    // Only the address is kept and both per-frame passes go through it, so the actor must stay
    // alive for as long as the vehicle is used.
    m_Actor = &actor;
    m_SimData = simData;
    return true;
}

void VehicleNoDrive::setToRestState()
{
    // Clears the full arrays rather than just the wheels in use. With the hit flags down, an
    // update that runs before the next raycasts treats the wheels as airborne. The chassis
    // velocities are not touched.
    for (uint32_t i = 0; i < kMaxVehicleWheels; ++i)
    {
        m_Spin[i] = 0.0f;
        m_Angle[i] = 0.0f;
        m_HitFound[i] = false;
    }
}

VehicleDrivableSurfaceToTireFrictionPairs* VehicleDrivableSurfaceToTireFrictionPairs::allocate(uint32_t tireTypes,
                                                                                               uint32_t surfaceTypes)
{
    if (tireTypes == 0 || surfaceTypes == 0)
        return nullptr;
    // One float per pair, stored as a row of tire types for each surface type. Every pair starts
    // at 1.0, the same value that getTypePairFriction returns for indices outside the table.
    auto* friction = static_cast<float*>(KitObject::operator new(sizeof(float) * tireTypes * surfaceTypes));
    if (friction == nullptr)
        return nullptr;
    std::fill(friction, friction + tireTypes * surfaceTypes, 1.0f);
    auto* pairs = new VehicleDrivableSurfaceToTireFrictionPairs(tireTypes, surfaceTypes, friction);
    // Without an object there is nobody to release the table later, so it is handed back here.
    if (pairs == nullptr)
        KitObject::operator delete(friction);
    return pairs;
}

void VehicleDrivableSurfaceToTireFrictionPairs::release()
{
    // The table goes first, because m_Friction can no longer be read once the object is deleted.
    KitObject::operator delete(m_Friction);
    delete this;
}

void VehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(uint32_t surfaceType, uint32_t tireType, float friction)
{
    // The surface comes first here, though allocate takes the tire count first. With 3 tire types,
    // surface 2 and tire 1 land at 2 * 3 + 1 = 7. Both indices are checked separately, since a
    // tire index that is too large could otherwise fall into the next surface's row. Pairs out of
    // range are ignored.
    if (surfaceType < m_SurfaceTypes && tireType < m_TireTypes)
        m_Friction[surfaceType * m_TireTypes + tireType] = friction;
}

float VehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(uint32_t surfaceType, uint32_t tireType) const
{
    return surfaceType < m_SurfaceTypes && tireType < m_TireTypes ? m_Friction[surfaceType * m_TireTypes + tireType] : 1.0f;
}

BatchQuery* BatchQuery::create(Scene& scene, RaycastQueryResult* results, uint32_t capacity, BatchQueryPreFilterShader shader)
{
    return new BatchQuery(scene, results, capacity, shader);
}

void BatchQuery::release()
{
    delete this;
}

// The cast runs at once instead of being queued, so the result slot can be read as soon as this
// returns. An index beyond the capacity writes nothing.
void BatchQuery::raycast(uint32_t index, const Vec3& origin, const Vec3& unitDirection, float distance, const FilterData& data)
{
    if (index >= m_Capacity)
        return;
    RaycastQueryResult& result = m_Results[index];
    // The slot is reused from frame to frame; resetting it keeps a miss from showing the previous
    // hit's data.
    result.block = RaycastHit();
    ShaderFilter filter(m_Shader);
    QueryFilterData filterData;
    filterData.data = data;
    result.hasBlock = m_Scene.raycast(origin, unitDirection, distance, result.block, filterData, &filter);
}

// The per-step work of the kit's vehicles.
struct VehicleUpdate
{
    // The centre at maximum compression and the ray's length to the tire's bottom at maximum droop.
    static void suspensionRay(const VehicleNoDrive& vehicle, uint32_t wheel, btVector3& origin, btVector3& direction,
                              float& length)
    {
        const RigidDynamic& actor = *vehicle.m_Actor;
        const VehicleWheelsSimData& data = vehicle.m_SimData;
        const Transform pose = actor.getGlobalPose();
        // Wheel and force offsets are measured from the centre of mass but along the actor's axes,
        // so only the actor's rotation is applied to them.
        const btVector3 centreOfMass = ToBullet(pose) * ToBullet(actor.getCMassLocalPose().p);
        const VehicleSuspensionData& suspension = data.getSuspensionData(wheel);
        // Unit length matters twice: the raycast expects it, and the hit distance is later
        // compared directly with suspension lengths.
        direction = Rotate(pose.q, data.getSuspTravelDirection(wheel)).normalized();
        origin = centreOfMass + Rotate(pose.q, data.getWheelCentreOffset(wheel)) - direction * suspension.maxCompression;
        // With compression 0.1, droop 0.2 and radius 0.35 the ray is 0.65 long. A hit at 0.65
        // means the tire just touches at full droop, and one at 0.45 means the wheel sits at its
        // rest position.
        length = suspension.maxCompression + suspension.maxDroop + data.getWheelData(wheel).radius;
    }

    // Fills the hit state that update reads later. The entries of vehicles must not be null,
    // though a vehicle without an actor is allowed and simply gets no hits.
    static void raycasts(BatchQuery& query, uint32_t vehicleCount, VehicleNoDrive* const* vehicles)
    {
        uint32_t slot = 0;
        for (uint32_t v = 0; v < vehicleCount; ++v)
        {
            VehicleNoDrive& vehicle = *vehicles[v];
            for (uint32_t wheel = 0; wheel < vehicle.getNbWheels(); ++wheel)
            {
                // Cleared before the checks, so that a skipped wheel counts as airborne instead of
                // keeping an old hit. This also covers wheels left over once the query's capacity
                // is used up.
                vehicle.m_HitFound[wheel] = false;
                if (vehicle.m_SimData.getIsWheelDisabled(wheel) || vehicle.m_Actor == nullptr ||
                    vehicle.m_Actor->getScene() != &query.getScene() || slot >= query.getCapacity())
                    continue;
                btVector3 origin, direction;
                float length = 0.0f;
                suspensionRay(vehicle, wheel, origin, direction, length);
                query.raycast(slot, FromBullet(origin), FromBullet(direction), length,
                              vehicle.m_SimData.getSceneQueryFilterData(wheel));
                // The slot moves on only for wheels that were cast, so results are packed: if the
                // first of two four-wheeled vehicles has one wheel disabled, the second starts at
                // slot 3. Slots therefore don't map to fixed wheels, which is why the hit is
                // copied into the vehicle.
                const RaycastQueryResult& result = query.getResults()[slot++];
                vehicle.m_HitFound[wheel] = result.hasBlock;
                vehicle.m_Hits[wheel] = result.block;
            }
        }
    }

    // Works from the hits stored by the last raycasts. An early return leaves spins, angles and
    // the record unchanged; a positive dt is required because the sideways force limit divides by
    // it.
    static void update(float dt, const Vec3& gravity, VehicleNoDrive& vehicle, const VehicleWheelQueryRecord* record)
    {
        RigidDynamic* actor = vehicle.m_Actor;
        if (actor == nullptr || actor->getScene() == nullptr || vehicle.m_TireFunction == nullptr ||
            (actor->getRigidBodyFlags() & kRigidBodyKinematic) != 0 || dt <= 0.0f)
            return;
        const VehicleWheelsSimData& data = vehicle.m_SimData;
        const Transform pose = actor->getGlobalPose();
        const btVector3 centreOfMass = ToBullet(pose) * ToBullet(actor->getCMassLocalPose().p);
        // Velocities are read once before the loop, so every wheel computes its forces from the
        // same chassis motion, whatever its place in the order.
        const btVector3 linear = ToBullet(actor->getLinearVelocity());
        const btVector3 angular = ToBullet(actor->getAngularVelocity());
        const float weight = ToBullet(gravity).length();
        for (uint32_t wheel = 0; wheel < vehicle.getNbWheels(); ++wheel)
        {
            if (data.getIsWheelDisabled(wheel))
                continue;
            WheelQueryResult result;
            const VehicleSuspensionData& suspension = data.getSuspensionData(wheel);
            const VehicleWheelData& wheelData = data.getWheelData(wheel);
            btVector3 origin, travel;
            float length = 0.0f;
            suspensionRay(vehicle, wheel, origin, travel, length);
            const RaycastHit& hit = vehicle.m_Hits[wheel];
            // The floor keeps the spin equations from dividing by zero when a wheel has no inertia
            // set.
            const float moi = std::max(wheelData.moi, 1e-6f);
            float& spin = vehicle.m_Spin[wheel];
            // An airborne wheel hangs at full droop; a contact overwrites this below.
            result.suspJounce = -suspension.maxDroop;
            if (vehicle.m_HitFound[wheel] && hit.distance <= length)
            {
                result.isInAir = false;
                result.tireContactActor = hit.actor;
                result.tireContactShape = hit.shape;
                result.tireSurfaceType = 0;
                result.tireContactPoint = hit.position;
                result.tireContactNormal = hit.normal;
                // The inverse of the ray's layout: with compression 0.1 and radius 0.35, a hit at
                // 0.40 gives a jounce of 0.05. A hit at 0.30 would give 0.15 and is held at the
                // maximum of 0.1.
                const float jounce = std::min(suspension.maxCompression + wheelData.radius - hit.distance, suspension.maxCompression);
                result.suspJounce = jounce;
                const btVector3 forcePoint = centreOfMass + Rotate(pose.q, data.getSuspForceAppPointOffset(wheel));
                const btVector3 pointVelocity = linear + angular.cross(forcePoint - centreOfMass);
                // Positive while the chassis moves along the travel direction, that is while the
                // spring is being compressed, so the damper term then adds to the force.
                const float jounceSpeed = pointVelocity.dot(travel);
                // At zero jounce the spring already carries its sprung mass, and strength and
                // damping act around that point. The floor at zero means the suspension can push
                // the chassis away from the ground but never pull it down.
                const float springForce = std::max(0.0f, suspension.sprungMass * weight + suspension.springStrength * jounce +
                                                             suspension.springDamperRate * jounceSpeed);
                result.suspSpringForce = springForce;
                result.tireLoad = springForce;
                actor->addForceAtPosition(FromBullet(-travel * springForce), FromBullet(forcePoint), kForceModeForce, false);

                // The tire on the contact plane: forward along the chassis's z, sideways its x.
                const btVector3 normal = ToBullet(hit.normal);
                const btVector3 forward = OnPlane(Rotate(pose.q, {0.0f, 0.0f, 1.0f}), normal, btVector3(0.0f, 0.0f, 1.0f));
                // The order of the cross product sets the sign: an upward y normal and a forward z
                // give +x.
                const btVector3 sideways = normal.cross(forward);
                const btVector3 contact = ToBullet(hit.position);
                const btVector3 contactVelocity = linear + angular.cross(contact - centreOfMass);
                const float forwardSpeed = contactVelocity.dot(forward);
                const float sidewaysSpeed = contactVelocity.dot(sideways);
                float threshold = 0.0f;
                uint32_t below = 1, above = 1;
                data.getSubStepCount(threshold, below, above);
                // Sub-steps refine only the spin; the chassis speeds stay fixed for the whole
                // frame. A dt of 0.03 with 3 steps integrates the spin in steps of 0.01.
                const uint32_t steps = std::fabs(forwardSpeed) < threshold ? below : above;
                const float h = dt / float(steps);
                const float rolling = forwardSpeed / std::max(wheelData.radius, 1e-5f);
                float longitudinalSum = 0.0f, lateralSum = 0.0f;
                for (uint32_t step = 0; step < steps; ++step)
                {
                    // The minimum keeps the slip finite near standstill. A spin of 20 at radius
                    // 0.35 moves the tread at 7; against a forward speed of 5 the slip is 2 / 5 =
                    // 0.4, while at speed 0 with a minimum of 4 it is 7 / 4 = 1.75.
                    const float denominator = std::max(std::fabs(forwardSpeed), data.getMinLongSlipDenominator());
                    result.longitudinalSlip = (spin * wheelData.radius - forwardSpeed) / denominator;
                    result.lateralSlip = std::atan2(sidewaysSpeed, std::fabs(forwardSpeed));
                    float torque = 0.0f, longitudinal = 0.0f, lateral = 0.0f, aligning = 0.0f;
                    vehicle.m_TireFunction(vehicle.m_TireData[wheel], result.longitudinalSlip, result.lateralSlip,
                                           wheelData.radius, springForce, torque, longitudinal, lateral, aligning);
                    const float next = spin + h * (torque - wheelData.dampingRate * spin) / moi;
                    // The tire pulls the spin towards rolling and never past it.
                    spin = (spin - rolling) * (next - rolling) < 0.0f ? rolling : next;
                    longitudinalSum += longitudinal;
                    lateralSum += lateral;
                }
                // A sideways force that would more than stop the wheel's share of the chassis in a
                // step makes it shake at rest; it is held to that.
                const float lateralLimit = suspension.sprungMass * std::fabs(sidewaysSpeed) / dt;
                const float lateral = std::clamp(lateralSum / float(steps), -lateralLimit, lateralLimit);
                // The sub-step forces are averaged, not summed, because the result is applied once
                // for the whole dt.
                const btVector3 tireForce = forward * (longitudinalSum / float(steps)) + sideways * lateral;
                const btVector3 tirePoint = centreOfMass + Rotate(pose.q, data.getTireForceAppPointOffset(wheel));
                actor->addForceAtPosition(FromBullet(tireForce), FromBullet(tirePoint), kForceModeForce, false);
            }
            else
                spin -= spin * std::min(1.0f, dt * wheelData.dampingRate / moi);
            vehicle.m_Angle[wheel] += spin * dt;
            // Disabled wheels never get here, so their entries in the record keep whatever they
            // held before.
            if (record != nullptr && wheel < record->count)
            {
                const btVector3 travelLocal = ToBullet(data.getSuspTravelDirection(wheel));
                // The pose is relative to the actor's origin, so the centre of mass offset is
                // added back. Compression moves the wheel against the travel direction; the droop
                // value of an airborne wheel moves it along that direction.
                const btVector3 centre = ToBullet(actor->getCMassLocalPose().p) + ToBullet(data.getWheelCentreOffset(wheel)) -
                                         travelLocal * result.suspJounce;
                result.localPose = {FromBullet(btQuaternion(btVector3(1.0f, 0.0f, 0.0f), vehicle.m_Angle[wheel])),
                                    FromBullet(centre)};
                record->results[wheel] = result;
            }
        }
    }
};

void VehicleSuspensionRaycasts(BatchQuery& query, uint32_t vehicleCount, VehicleNoDrive* const* vehicles)
{
    VehicleUpdate::raycasts(query, vehicleCount, vehicles);
}

// When given, records runs parallel to vehicles and needs one entry for each; null skips the
// reporting but not the simulation.
void VehicleUpdates(float dt, const Vec3& gravity, const VehicleDrivableSurfaceToTireFrictionPairs&, uint32_t vehicleCount,
                    VehicleNoDrive* const* vehicles, VehicleWheelQueryRecord* records)
{
    for (uint32_t v = 0; v < vehicleCount; ++v)
        VehicleUpdate::update(dt, gravity, *vehicles[v], records != nullptr ? &records[v] : nullptr);
}

// Finds masses that add up to the total and whose moments about the centre of mass cancel. Two
// wheels at -1 and +2 along one axis with a total of 300 get 200 and 100, since -1 * 200 + 2 * 100
// = 0. With no wheels nothing is written.
void VehicleComputeSprungMasses(uint32_t wheelCount, const Vec3* positions, const Vec3& centreOfMass, float totalMass,
                                uint32_t gravityAxis, float* sprungMasses)
{
    if (wheelCount == 0)
        return;
    // The two coordinates across gravity, relative to the centre of mass.
    const int a = gravityAxis == 0 ? 1 : 0;
    const int b = gravityAxis == 2 ? 1 : 2;
    double s[3][3] = {};
    for (uint32_t i = 0; i < wheelCount; ++i)
    {
        const double row[3] = {1.0, (&positions[i].x)[a] - (&centreOfMass.x)[a], (&positions[i].x)[b] - (&centreOfMass.x)[b]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                s[r][c] += row[r] * row[c];
    }
    // Least-norm masses m = A^T l with (A A^T) l = (M, 0, 0); fewer balance rows while the wheels
    // cannot balance both coordinates (a line of wheels, one wheel).
    double l[3] = {0.0, 0.0, 0.0};
    const double det = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
                       s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
    // The determinant grows with the square of the wheel spread, so the threshold is scaled to
    // match; a fixed one would judge small and large layouts differently.
    const double scale = std::max(1.0, s[1][1] + s[2][2]);
    if (std::fabs(det) > 1e-9 * scale * scale * s[0][0])
    {
        // Cramer's rule for the first column of the inverse times M.
        l[0] = totalMass * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) / det;
        l[1] = -totalMass * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) / det;
        l[2] = totalMass * (s[1][0] * s[2][1] - s[1][1] * s[2][0]) / det;
    }
    else
    {
        // Balances only the axis over which the wheels are spread more; the other multiplier stays
        // zero. For the wheels at -1 and +2, det2 is 2 * 5 - 1 * 1 = 9, giving l[0] = 300 * 5 / 9
        // and l[1] = -300 / 9.
        const int c = s[1][1] >= s[2][2] ? 1 : 2;
        const double det2 = s[0][0] * s[c][c] - s[0][c] * s[c][0];
        // This is zero for a single wheel or for wheels that share one spot. No balance is
        // possible then, so the mass is split equally.
        if (std::fabs(det2) > 1e-9 * scale * s[0][0])
        {
            l[0] = totalMass * s[c][c] / det2;
            l[c] = -totalMass * s[c][0] / det2;
        }
        else
            l[0] = totalMass / s[0][0];
    }
    for (uint32_t i = 0; i < wheelCount; ++i)
    {
        const double x = (&positions[i].x)[a] - (&centreOfMass.x)[a];
        const double z = (&positions[i].x)[b] - (&centreOfMass.x)[b];
        sprungMasses[i] = float(l[0] + l[1] * x + l[2] * z);
    }
}
} // namespace PhysicsKit
