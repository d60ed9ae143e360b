/*
 * Keeps vehicles and their wheel-query records in two parallel arrays and steps them together
 * through the kit. A vehicle's place in the arrays is also its identity in raycasts: its index
 * plus one goes into the high half of word2 on its shapes and wheels, and the pre-filter compares
 * those halves. Adding or moving a vehicle only marks its index; UpdateVehicles writes the filter
 * data later, before it casts rays. PrepareVehicleData has to run first, since it supplies the
 * scene, the query and the friction pairs, and ReleaseVehicleData empties the one shared registry
 * again.
 */
#include "Runtime/Physics3D/VehicleRegistry.h"

#include <vector>

#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace
{
constexpr uint32_t kInitialVehicles = 256;
constexpr uint32_t kInitialRaycastWheels = 128;
// Spare results added when the buffer is rebuilt, so that the next few wheels do not force another
// new query.
constexpr uint32_t kRaycastHeadroom = 32;
// Lies in the low half of word2, which Word2 preserves when it writes the vehicle's number.
constexpr uint32_t kCollisionsOff = 16;
// The kit answers a raycast pre-filter with none to skip a shape.
constexpr PhysicsKit::QueryHitType kNone = PhysicsKit::kQueryHitNone;

struct VehicleRegistry
{
    std::vector<PhysicsKit::VehicleNoDrive*> vehicles;
    // Parallel to vehicles: VehicleUpdates takes both arrays under one count, so a change to one
    // must be made to the other.
    std::vector<PhysicsKit::VehicleWheelQueryRecord> records;
    // The bit decides whether an index still awaits its filter write; changed only lists
    // candidates and may hold stale or repeated indices.
    std::vector<bool> changedBits;
    std::vector<int> changed;
    // Sum of wheels with each vehicle rounded up to a multiple of four, so it can exceed the real
    // number.
    uint32_t wheelCount = 0;
    // The query is created over this storage, so it must not be resized while that query lives.
    std::vector<PhysicsKit::RaycastQueryResult> raycasts;
    PhysicsKit::BatchQuery* query = nullptr;
    PhysicsKit::VehicleDrivableSurfaceToTireFrictionPairs* frictionPairs = nullptr;
    PhysicsKit::Scene* scene = nullptr;
};

VehicleRegistry& Registry()
{
    static VehicleRegistry registry;
    return registry;
}

// Lists an index unless its bit is already set. An index beyond the bits cannot be pending, so it
// is listed at once and the bits grow to cover it.
void MarkChanged(int index)
{
    VehicleRegistry& registry = Registry();
    if (registry.changedBits.size() < size_t(index) + 1)
    {
        registry.changedBits.resize(size_t(index) + 1, false);
        registry.changed.push_back(index);
    }
    else if (!registry.changedBits[size_t(index)])
        registry.changed.push_back(index);
    registry.changedBits[size_t(index)] = true;
}

void CreateRaycastBuffer(uint32_t wheels)
{
    VehicleRegistry& registry = Registry();
    registry.raycasts.assign(wheels, PhysicsKit::RaycastQueryResult());
    registry.query = PhysicsKit::BatchQuery::create(*registry.scene, registry.raycasts.data(), wheels, &VehicleRaycastPreFilter);
}

// The query goes before the results it was created over. A second call finds a null query and does
// nothing more.
void ReleaseRaycastBuffer()
{
    VehicleRegistry& registry = Registry();
    if (registry.query != nullptr)
        registry.query->release();
    registry.query = nullptr;
    registry.raycasts.clear();
}

// Index 2 over a previous 0x00010010 gives 0x00030010: the low half stays and the high half
// becomes index plus one. Zero there is left to mean no vehicle, and sixteen bits hold indices up
// to 65534.
uint32_t Word2(uint32_t previous, int index)
{
    return (uint32_t(index + 1) << 16) | (previous & 0xFFFF);
}

Rigidbody* BodyOf(PhysicsKit::VehicleNoDrive& vehicle)
{
    PhysicsKit::RigidDynamic* actor = vehicle.getRigidDynamicActor();
    return actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}
} // namespace

int AddVehicle(PhysicsKit::VehicleNoDrive& vehicle, const PhysicsKit::VehicleWheelQueryRecord& record)
{
    VehicleRegistry& registry = Registry();
    const int index = int(registry.vehicles.size());
    // With 4 counted so far, a vehicle of 6 wheels gives (4 + 6 + 3) / 4 * 4 = 12, that is, 8 for
    // the new vehicle.
    registry.wheelCount = (registry.wheelCount + vehicle.getNbWheels() + 3) / 4 * 4;
    registry.vehicles.push_back(&vehicle);
    registry.records.push_back(record);
    MarkChanged(index);
    return index;
}

// Fills the gap with the last vehicle, so the arrays stay dense but one other vehicle may change
// its index. Call it before the vehicle is freed, because its wheel count is read here. An index
// that does not belong to the vehicle changes nothing.
void RemoveVehicle(PhysicsKit::VehicleNoDrive& vehicle, int index)
{
    VehicleRegistry& registry = Registry();
    if (index < 0 || size_t(index) >= registry.vehicles.size() || registry.vehicles[size_t(index)] != &vehicle)
        return;
    const uint32_t wheels = vehicle.getNbWheels();
    // Rounding down undoes the rounding up in AddVehicle: 12 less 6 wheels is 6, which becomes 4
    // again.
    registry.wheelCount = registry.wheelCount > wheels ? (registry.wheelCount - wheels) / 4 * 4 : 0;
    const size_t last = registry.vehicles.size() - 1;
    if (size_t(index) != last)
    {
        registry.vehicles[size_t(index)] = registry.vehicles[last];
        registry.records[size_t(index)] = registry.records[last];
        MarkChanged(index);
        if (Rigidbody* body = BodyOf(*registry.vehicles[size_t(index)]))
            body->SetVehicleNumber(index);
    }
    // The old last index may still be listed in changed; with its bit clear, UpdateVehicles passes
    // over it unless a new vehicle takes that index first.
    if (last < registry.changedBits.size())
        registry.changedBits[last] = false;
    registry.vehicles.pop_back();
    registry.records.pop_back();
}

void UpdateVehicles(float dt)
{
    VehicleRegistry& registry = Registry();
    for (int index : registry.changed)
    {
        if (size_t(index) >= registry.changedBits.size() || !registry.changedBits[size_t(index)] ||
            size_t(index) >= registry.vehicles.size())
            continue;
        // Cleared before the work, so a repeat of the same index later in the list is skipped.
        registry.changedBits[size_t(index)] = false;
        PhysicsKit::VehicleNoDrive& vehicle = *registry.vehicles[size_t(index)];
        if (PhysicsKit::RigidDynamic* actor = vehicle.getRigidDynamicActor())
        {
            PhysicsKit::Shape* shapes[8];
            // Reads the shapes in pages of eight: an actor with 10 shapes gives 8, then 2.
            for (uint32_t start = 0; start < actor->getNbShapes(); start += 8)
            {
                const uint32_t count = actor->getShapes(shapes, 8, start);
                for (uint32_t i = 0; i < count; ++i)
                {
                    PhysicsKit::FilterData data = shapes[i]->getQueryFilterData();
                    data.word2 = Word2(data.word2, index);
                    shapes[i]->setQueryFilterData(data);
                }
            }
        }
        PhysicsKit::VehicleWheelsSimData& wheels = vehicle.getWheelsSimData();
        for (uint32_t wheel = 0; wheel < wheels.getNbWheels(); ++wheel)
        {
            PhysicsKit::FilterData data = wheels.getSceneQueryFilterData(wheel);
            data.word2 = Word2(data.word2, index);
            wheels.setSceneQueryFilterData(wheel, data);
        }
    }
    registry.changed.clear();
    std::fill(registry.changedBits.begin(), registry.changedBits.end(), false);
    if (registry.scene == nullptr)
        return;
    // 132 counted wheels outgrow a buffer of 128 and lead to one of 164. The buffer is not shrunk
    // here when vehicles go.
    if (registry.wheelCount > registry.raycasts.size())
    {
        ReleaseRaycastBuffer();
        CreateRaycastBuffer(registry.wheelCount + kRaycastHeadroom);
    }
    if (registry.vehicles.empty() || registry.query == nullptr)
        return;
    PhysicsKit::VehicleSuspensionRaycasts(*registry.query, uint32_t(registry.vehicles.size()), registry.vehicles.data());
    PhysicsKit::VehicleUpdates(dt, registry.scene->getGravity(), *registry.frictionPairs, uint32_t(registry.vehicles.size()),
                               registry.vehicles.data(), registry.records.data());
}

PhysicsKit::QueryHitType VehicleRaycastPreFilter(const PhysicsKit::FilterData& queryData, const PhysicsKit::FilterData& shapeData)
{
    // Zero means that the query carries no vehicle number, so two unnumbered sides are not taken
    // for the same vehicle.
    const uint32_t vehicle = queryData.word2 >> 16;
    if (vehicle != 0 && vehicle == shapeData.word2 >> 16)
        return kNone;
    // The collider's address is split over two words, low half in word1 and high half in word3, as
    // WheelCollider::SetupWheel writes it for wheels.
    const auto* collider =
        reinterpret_cast<const Collider*>(uintptr_t(shapeData.word1) | (uintptr_t(shapeData.word3) << 32));
    if (collider != nullptr && collider->SupportsIsTrigger() && collider->GetIsTrigger())
        return kNone;
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && (manager->GetIgnoreLayerCollision(int(queryData.word0 & 0xFF), int(shapeData.word0 & 0xFF)) ||
                               manager->IsPairIgnored(queryData, shapeData)))
        return kNone;
    if (((queryData.word2 | shapeData.word2) & kCollisionsOff) != 0)
        return kNone;
    return PhysicsKit::kQueryHitBlock;
}

void PrepareVehicleData(PhysicsKit::Scene& scene)
{
    VehicleRegistry& registry = Registry();
    registry.vehicles.reserve(kInitialVehicles);
    registry.records.reserve(kInitialVehicles);
    registry.changed.reserve(kInitialVehicles);
    registry.changedBits.assign(kInitialVehicles, false);
    registry.wheelCount = 0;
    // Must be set before CreateRaycastBuffer, which dereferences it.
    registry.scene = &scene;
    CreateRaycastBuffer(kInitialRaycastWheels);
    registry.frictionPairs = PhysicsKit::VehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
    if (registry.frictionPairs != nullptr)
        registry.frictionPairs->setTypePairFriction(0, 0, 1.0f);
}

void ReleaseVehicleData()
{
    VehicleRegistry& registry = Registry();
    ReleaseRaycastBuffer();
    if (registry.frictionPairs != nullptr)
        registry.frictionPairs->release();
    registry.frictionPairs = nullptr;
    // A body whose vehicle goes forgets it; its wheels then stand detached.
    for (PhysicsKit::VehicleNoDrive* vehicle : registry.vehicles)
    {
        // The body is reached through the vehicle's actor, so this has to come before the vehicle
        // is freed. The body gets its own wheel result array handed back and so keeps it.
        if (Rigidbody* body = BodyOf(*vehicle))
        {
            body->SetVehicle(nullptr, body->GetVehicleWheelData());
            body->SetVehicleNumber(-1);
        }
        vehicle->free();
    }
    registry.vehicles.clear();
    registry.records.clear();
    registry.changed.clear();
    registry.changedBits.clear();
    registry.wheelCount = 0;
    registry.scene = nullptr;
}

uint32_t GetVehicleCount()
{
    return uint32_t(Registry().vehicles.size());
}

PhysicsKit::VehicleNoDrive* GetVehicle(int index)
{
    // A negative index turns into a huge size_t and fails the same bounds test, giving null.
    return size_t(index) < Registry().vehicles.size() ? Registry().vehicles[size_t(index)] : nullptr;
}

uint32_t GetVehicleWheelCount()
{
    return Registry().wheelCount;
}

uint32_t GetVehicleRaycastCapacity()
{
    return uint32_t(Registry().raycasts.size());
}
