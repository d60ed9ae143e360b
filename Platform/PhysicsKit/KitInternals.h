#pragma once

// The Bullet objects behind the kit's scenes, actors and shapes; only the kit's own sources
// include this.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "Platform/PhysicsKit/KitAllocator.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/ShapeFilter.h"

namespace PhysicsKit
{
template<class T>
using KitVector = std::vector<T, KitAllocator<T>>;

inline btVector3 ToBullet(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

inline btQuaternion ToBullet(const Quat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}

inline btTransform ToBullet(const Transform& t)
{
    return btTransform(ToBullet(t.q), ToBullet(t.p));
}

inline Vec3 FromBullet(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

inline Quat FromBullet(const btQuaternion& q)
{
    return {q.x(), q.y(), q.z(), q.w()};
}

inline Transform FromBullet(const btTransform& t)
{
    return {FromBullet(t.getRotation()), FromBullet(t.getOrigin())};
}

// The filter shader's answer for a pair, cached until either side's filter data changes.
struct CachedPair
{
    uint64_t stamp0;
    uint64_t stamp1;
    bool collides;
    uint16_t pairFlags;
};

struct PairKey
{
    const btCollisionObject* first;
    const btCollisionObject* second;
    bool operator==(const PairKey& other) const { return first == other.first && second == other.second; }
};

struct PairKeyHash
{
    size_t operator()(const PairKey& key) const
    {
        return std::hash<const void*>()(key.first) * 31u ^ std::hash<const void*>()(key.second);
    }
};

// Asks the filter shader once per pair and keeps its answer until either shape's filter data
// changes; Bullet asks again for overlapping pairs in most steps.
class FilterCallback final : public btOverlapFilterCallback
{
public:
    explicit FilterCallback(FilterShader shader) : m_Shader(shader) {}

    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
    uint64_t callCount() const { return m_Calls; }
    // The pair flags the shader gave the pair of the two objects; 0 when it was not asked.
    uint16_t pairFlags(const btCollisionObject* object0, const btCollisionObject* object1) const;

private:
    FilterShader m_Shader;
    // Stale entries of freed objects never match: a new object's filter has a newer stamp.
    mutable std::unordered_map<PairKey, CachedPair, PairKeyHash, std::equal_to<PairKey>,
                               KitAllocator<std::pair<const PairKey, CachedPair>>>
        m_Cache;
    mutable uint64_t m_Calls = 0;
};

// A pair of shapes touching at the end of a step, shape 0 first.
struct TouchingPair
{
    Shape* shapes[2];
    bool trigger;
    // The trigger shape's side.
    uint8_t triggerSide;
    uint16_t pairFlags;
};

using ShapePairKey = std::pair<const Shape*, const Shape*>;

// Shape pairs to values for the step's reports: open addressing over a kept array, so steps that
// meet no more pairs than the largest step before allocate nothing, and clearing only moves a
// stamp. Iteration runs in slot order.
template<class Value>
class ShapePairTable
{
public:
    size_t size() const { return m_Size; }
    void clear()
    {
        m_Size = 0;
        if (++m_Stamp == 0)
        {
            for (Slot& slot : m_Slots)
                slot.stamp = 0;
            m_Stamp = 1;
        }
    }
    Value* find(const ShapePairKey& key)
    {
        if (m_Slots.empty())
            return nullptr;
        for (size_t i = SlotOf(key);; i = (i + 1) & (m_Slots.size() - 1))
        {
            Slot& slot = m_Slots[i];
            if (slot.stamp != m_Stamp)
                return nullptr;
            if (slot.key == key)
                return &slot.value;
        }
    }
    bool contains(const ShapePairKey& key) { return find(key) != nullptr; }
    // The value stored under key: the given one when the key was new (inserted true).
    Value& insert(const ShapePairKey& key, const Value& value, bool& inserted)
    {
        if ((m_Size + 1) * 2 > m_Slots.size())
            Grow();
        for (size_t i = SlotOf(key);; i = (i + 1) & (m_Slots.size() - 1))
        {
            Slot& slot = m_Slots[i];
            if (slot.stamp != m_Stamp)
            {
                slot = Slot{key, m_Stamp, value};
                ++m_Size;
                inserted = true;
                return slot.value;
            }
            if (slot.key == key)
            {
                inserted = false;
                return slot.value;
            }
        }
    }
    template<class Visit>
    void forEach(Visit visit)
    {
        for (Slot& slot : m_Slots)
            if (slot.stamp == m_Stamp)
                visit(slot.key, slot.value);
    }

private:
    struct Slot
    {
        ShapePairKey key;
        uint32_t stamp;
        Value value;
    };

    size_t SlotOf(const ShapePairKey& key) const
    {
        // Shapes are 16-byte aligned: mix every bit before masking.
        const uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(key.first)) * 0x9E3779B97F4A7C15ull;
        const uint64_t b = uint64_t(reinterpret_cast<uintptr_t>(key.second)) * 0xC2B2AE3D27D4EB4Full;
        return size_t((a ^ (b >> 29) ^ (a >> 32)) & (m_Slots.size() - 1));
    }
    void Grow()
    {
        KitVector<Slot> old;
        old.swap(m_Slots);
        const uint32_t stamp = m_Stamp;
        m_Slots.assign(std::max<size_t>(64, old.size() * 2), Slot{ShapePairKey(nullptr, nullptr), 0, Value()});
        m_Stamp = 1;
        m_Size = 0;
        bool inserted = false;
        for (const Slot& slot : old)
            if (slot.stamp == stamp)
                insert(slot.key, slot.value, inserted);
    }

    KitVector<Slot> m_Slots;
    uint32_t m_Stamp = 1;
    size_t m_Size = 0;
};

// A pair touching at the end of this step, with its points in the scene's point scratch.
struct GatheredPair
{
    TouchingPair pair;
    uint32_t firstPoint;
    uint32_t pointCount;
};

using TouchingPairs = ShapePairTable<TouchingPair>;

// Islands of the bodies that touch (a contact point between them) or are joined. Bullet's own join
// every pair whose bounds come near, so that stacks standing side by side make one island that
// sleeps only when every body in it rests.
class TouchingIslands final : public btSimulationIslandManager
{
public:
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
};

// Bullet's world with the kit's sleep test in place of Bullet's velocity test: a body rests while
// its kinetic energy per unit mass, linear plus rotational, stays below its threshold, which the
// body holds as its linear sleeping threshold (Bullet's angular one is unused). A body resting for
// the deactivation time wants to sleep, and Bullet's island step puts an island of touching bodies
// to sleep when all its bodies want to.
class EnergySleepWorld final : public btDiscreteDynamicsWorld
{
public:
    EnergySleepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                     btCollisionConfiguration* configuration);

protected:
    void updateActivationState(btScalar timeStep) override;
};

// 1/2 v^2 + 1/2 w^T I w / m of a body of finite mass; an axis of infinite inertia adds nothing.
float KineticEnergyPerUnitMass(const btRigidBody& body);

// Bullet's sequential impulse solver sweeping the contact and friction rows in a new order each
// step. Swept in one fixed order, the few iterations of a step leave the same one-sided remainder
// step after step, and a stack of bodies creeps along it, its boxes sliding on each other, and
// never comes to rest. The rows themselves are moved into the step's order once they are made, so
// that every sweep of the step reads them one after the other: an order of indices would send each
// row a sweep reads to a far place in memory. The order comes from the solver's own seed.
class ShuffledRowSolver final : public btSequentialImpulseConstraintSolver
{
protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                          int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

private:
    bool rowsArePaired() const;
    void shuffleRows();
    void shuffleOrders();
};

struct SceneWorld : KitObject
{
    explicit SceneWorld(FilterShader shader);

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    ShuffledRowSolver solver;
    EnergySleepWorld world;
    FilterCallback filter;
    std::mutex stepMutex;
    std::condition_variable stepFinished;
    bool stepDone = true;
    KitVector<RigidActor*> actors;
    // The pairs touching after the last step, keyed by the lower shape address first; the pairs of
    // shapes released since, reported lost at the next step.
    TouchingPairs touching;
    KitVector<TouchingPair> removedPairs;
    KitVector<uint16_t> removedFlags;
    // Report scratch, kept from step to step.
    KitVector<GatheredPair> gathered;
    ShapePairTable<uint32_t> gatheredIndex;
    KitVector<ContactPair> contactPairs;
    KitVector<ContactPoint> contactPoints;
    KitVector<TriggerPair> triggerPairs;
    // Queries share it; changes of actors and shapes, and a step's start and end, take it alone.
    std::shared_mutex queryMutex;
};

// Takes the scene's query lock alone for a change (nothing for no scene); a change made inside
// another on the same thread takes it once.
class SceneWriteLock
{
public:
    explicit SceneWriteLock(Scene* scene);
    ~SceneWriteLock();
    SceneWriteLock(const SceneWriteLock&) = delete;
    SceneWriteLock& operator=(const SceneWriteLock&) = delete;

private:
    std::shared_mutex* m_Mutex = nullptr;
};

// Shares the scene's query lock for a query; a query made inside a change on the same thread
// already holds it.
class SceneReadLock
{
public:
    explicit SceneReadLock(const Scene& scene);
    ~SceneReadLock();
    SceneReadLock(const SceneReadLock&) = delete;
    SceneReadLock& operator=(const SceneReadLock&) = delete;

private:
    std::shared_mutex* m_Mutex = nullptr;
};

// A shape's Bullet geometry, its filter, and the collision object of its own that a shape without
// the simulation flag has (it follows the actor's pose).
struct ShapeObjects : KitObject
{
    btCollisionShape* geometry = nullptr;
    // Where Bullet's geometry sits in the shape's frame (a height field is centred on its bounds).
    btTransform offset = btTransform::getIdentity();
    ShapeFilter filter;
    btCollisionObject* own = nullptr;
};

// A triangle mesh's Bullet objects, shared by the shapes of the mesh (each scales it on its own).
struct MeshObjects : KitObject
{
    btTriangleIndexVertexArray* array = nullptr;
    btBvhTriangleMeshShape* tree = nullptr;
    // The angles at the mesh's inner edges, so that bodies slide over them as over one surface.
    btTriangleInfoMap* edges = nullptr;
};

// An actor's Bullet object (a rigid body for a dynamic actor) holding its simulation shapes, one
// directly or several in the compound.
struct ActorObjects : KitObject
{
    btCollisionObject* object = nullptr;
    btCompoundShape compound{false, 0};
    // The object's filter when it holds no simulation shape: it never pairs.
    ShapeFilter noPairs;
    KitVector<Shape*> shapes;
};

// Bullet's height field with each cell split along the diagonal its first sample's tessellation
// flag chooses: from (row, column) to (row + 1, column + 1) when set, the other one when clear
// (Bullet itself splits every cell alike). The field's samples outlive the shape.
class CellDiagonalHeightField final : public btHeightfieldTerrainShape
{
public:
    CellDiagonalHeightField(const HeightField& field, int16_t minimum, int16_t maximum);

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const override;
    // The nearest crossing of the segment from..to (in the shape's frame): its fraction and the
    // normal of the triangle crossed; false without one.
    bool raycast(const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal) const;
    // The cell's two triangles to the callback, with Bullet's part and triangle indices.
    void processCell(btTriangleCallback& callback, int row, int column) const;

private:
    const HeightField& m_Field;
};

// Kit-side access to a shape's Bullet objects.
struct ShapeAccess
{
    static ShapeObjects& objects(const Shape& shape) { return *shape.m_Objects; }
    static ActorObjects& objects(const RigidActor& actor) { return *actor.m_Objects; }
    static MeshObjects* objects(const TriangleMesh& mesh) { return mesh.m_Objects; }
    static const int16_t* bulletHeights(const HeightField& field) { return field.m_BulletHeights; }
    static void heightRange(const HeightField& field, int16_t& minimum, int16_t& maximum)
    {
        minimum = field.m_MinHeight;
        maximum = field.m_MaxHeight;
    }
    // The shape's Bullet geometry in its actor's frame.
    static btTransform bulletLocalPose(const Shape& shape) { return ToBullet(shape.m_LocalPose) * shape.m_Objects->offset; }
};

// The Bullet shape for a geometry (null for an unsupported one), from the kit's allocator, and
// where it sits in the shape's frame.
btCollisionShape* CreateBulletGeometry(const Geometry& geometry, btTransform& offset);
// The mesh or field a geometry uses, or null.
SharedKitObject* SharedObjectOf(const Geometry& geometry);
// The exact volume, used as the geometry's share of its actor's mass.
float GeometryVolume(const Geometry& geometry);

// Bullet's convex casts miss a segment that starts within about a centimetre of a box's or a
// capsule's surface, as the short steps of slow particles do. For a segment from..to that starts
// outside one of those two shapes the first hit is found exactly: true then, with hit telling
// whether the segment meets the shape, at which fraction of its length and with which world
// normal. False for other shapes and for segments starting inside, which Bullet answers.
bool RayTestExactly(const btCollisionShape& shape, const btTransform& world, const btVector3& from, const btVector3& to,
                    bool& hit, btScalar& fraction, btVector3& normal);

// The kit shape standing for a part of the object: a compound's child by its index, else the
// object's own shape; null for objects the kit does not own.
Shape* ShapeOf(const btCollisionObject& object, int childIndex);

// Makes contacts take their friction and restitution from the kit materials of their shapes, and
// turns contacts on triangle meshes' inner edges to the surface's normal.
void InstallCombineCallbacks();

// Joints: their constraints into the scene's world before its step, their forces, breaks and
// projection after it; an actor leaving its scene takes its joints' constraints out, a released
// one also leaves its places.
void PrepareJoints(Scene& scene, float dt);
void FinishJoints(Scene& scene);
void ForgetActorJoints(RigidActor& actor, bool released);

// Adds or removes an object in the world, a rigid body as a rigid body.
void AddToWorld(btDiscreteDynamicsWorld& world, btCollisionObject& object);
void RemoveFromWorld(btDiscreteDynamicsWorld& world, btCollisionObject& object);
} // namespace PhysicsKit
