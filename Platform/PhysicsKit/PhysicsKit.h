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
// Memory. Creating the foundation routes every Bullet block and every kit object through the
// allocator callback; the routing stays until the foundation is released, which the kit refuses
// while any other kit block is alive.
//
// Errors. Bullet reports nothing, so the kit checks its inputs where they enter (non-finite
// values, negative friction, the material limit, calls that change a scene during a step) and
// reports to the error callback with the codes below; the call then does nothing and returns
// null or false.
//
// Where Bullet differs from the kit's contract: a material's one Bullet friction is its dynamic
// friction (the static value is stored only); combining two materials' coefficients uses the
// higher of the two combine modes; the bounce threshold is the solver's restitution velocity
// threshold; the adaptive-force flag is stored only; the wake counter reset value is Bullet's
// deactivation time, which is one per process (the last scene made sets it). Actors: Bullet's
// body frame is the centre-of-mass frame, so a dynamic actor's Bullet transform is its pose times
// its mass local pose; a body rests while its kinetic energy per unit mass (linear plus
// rotational, through its inertia) stays below its sleep threshold, the kit's test in place of
// Bullet's velocity test, and the bodies that touch sleep and wake together (Bullet's islands
// would join every pair whose bounds come near); solver iterations are per world (a step uses
// the largest position count of its dynamic actors); continuous detection is per actor (a swept
// sphere and motion threshold from its shapes' bounds); contact and rest offsets are stored only;
// shapes without the simulation flag (triggers, query-only shapes) are collision objects of their
// own that follow their actor.
//
// Threads. A step is one kit task on the scene's CPU dispatcher, the completion task given to
// simulate its continuation. The filter shader runs on the thread that runs that task; everything
// else is called on the thread that owns the scene, except the scene queries, which any thread may
// run: they share the scene's lock, which every change of the scene's actors and shapes and the
// start and end of a step take alone.

#include <atomic>
#include <cstddef>
#include <cstdint>

class btDiscreteDynamicsWorld;

namespace PhysicsKit
{
constexpr uint32_t kVersion = 0x03030100;
constexpr uint32_t kMaxMaterials = 65535;

enum ErrorCode : int
{
    kErrorNone = 0,
    kErrorDebugInfo = 1,
    kErrorDebugWarning = 2,
    kErrorInvalidParameter = 4,
    kErrorInvalidOperation = 8,
    kErrorOutOfMemory = 16,
    kErrorInternal = 32,
    kErrorAbort = 64,
    kErrorPerfWarning = 128
};

// Every kit allocation; blocks must be 16-byte aligned.
class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() = default;
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* pointer) = 0;
};

// Every kit report; may be called from any thread that runs kit code.
class ErrorCallback
{
public:
    virtual ~ErrorCallback() = default;
    virtual void reportError(ErrorCode code, const char* message, const char* file, int line) = 0;
};

class TaskManager;

class BaseTask
{
public:
    virtual ~BaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual int32_t getReference() const = 0;
    // Called by whoever ran the task, once it has run.
    virtual void release() = 0;
};

// A task that a task manager submits to its dispatcher when its reference count reaches zero;
// releasing it removes one reference from its continuation.
class LightCpuTask : public BaseTask
{
public:
    // Reference count 1, the given manager, and one reference taken on the continuation.
    void setContinuation(TaskManager& manager, BaseTask* continuation);
    BaseTask* getContinuation() const { return m_Continuation; }
    TaskManager* getTaskManager() const { return m_TaskManager; }
    void addReference() override;
    void removeReference() override;
    int32_t getReference() const override;
    void release() override;

protected:
    BaseTask* m_Continuation = nullptr;
    TaskManager* m_TaskManager = nullptr;
    std::atomic<int32_t> m_RefCount{0};
};

// Runs the kit's tasks: submitTask must eventually run the task and then release it, on any thread.
class CpuDispatcher
{
public:
    virtual ~CpuDispatcher() = default;
    virtual void submitTask(BaseTask& task) = 0;
    virtual uint32_t getWorkerCount() const = 0;
};

// One per scene; hands tasks whose last reference went to the scene's dispatcher.
class TaskManager
{
public:
    explicit TaskManager(CpuDispatcher& dispatcher) : m_Dispatcher(dispatcher) {}
    CpuDispatcher& getCpuDispatcher() const { return m_Dispatcher; }
    void taskReady(BaseTask& task) { m_Dispatcher.submitTask(task); }

private:
    CpuDispatcher& m_Dispatcher;
};

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// A rigid pose: rotate by q, then translate by p.
struct Transform
{
    Quat q;
    Vec3 p;
};

struct TolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

struct FilterData
{
    uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};

// A shape's filter object attributes; the trigger bit marks a trigger shape.
using FilterObjectAttributes = uint32_t;
constexpr FilterObjectAttributes kFilterObjectTrigger = 0x20;

enum FilterFlag : uint16_t
{
    kFilterDefault = 0,
    kFilterKill = 1,
    kFilterSuppress = 2
};

enum PairFlag : uint16_t
{
    kPairSolveContact = 0x1,
    kPairModifyContacts = 0x2,
    kPairNotifyTouchFound = 0x4,
    kPairNotifyTouchPersists = 0x8,
    kPairNotifyTouchLost = 0x10,
    kPairDetectDiscreteContact = 0x400,
    kPairDetectContinuousContact = 0x800
};

// Called for each new pair of shapes, on the stepping thread; answers the filter flags and sets
// the pair flags. A pair answered kill or suppress does not collide.
using FilterShader = uint16_t (*)(FilterObjectAttributes attributes0, FilterData data0,
                                  FilterObjectAttributes attributes1, FilterData data1, uint16_t& pairFlags);

enum SceneFlag : uint32_t
{
    kSceneEnableContinuousDetection = 0x4,
    kSceneAdaptiveForce = 0x10
};

class Shape;
class RigidActor;
class Joint;

enum PairEvent : uint16_t
{
    kEventTouchFound = 0x4,
    kEventTouchPersists = 0x8,
    kEventTouchLost = 0x10
};

// Set on a pair whose shape was released since the last step (its pointer names nothing).
enum PairRemovedFlag : uint16_t
{
    kPairRemovedShape0 = 0x1,
    kPairRemovedShape1 = 0x2
};

struct ContactPoint
{
    Vec3 position;
    // Towards shape 0.
    Vec3 normal;
    float impulse = 0.0f;
};

struct ContactPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    RigidActor* actors[2] = {nullptr, nullptr};
    uint16_t events = 0;
    uint16_t removed = 0;
    const ContactPoint* points = nullptr;
    uint32_t pointCount = 0;
};

struct TriggerPair
{
    Shape* triggerShape = nullptr;
    Shape* otherShape = nullptr;
    // kEventTouchFound or kEventTouchLost.
    uint16_t status = 0;
    // kPairRemovedShape0 for the trigger shape, kPairRemovedShape1 for the other.
    uint16_t removed = 0;
};

// Told about the events of a step inside Scene::fetchResults, on the thread that calls it: a pair
// touching now and not before is found, touching in both steps persists, touching only before is
// lost (also when one of its shapes went). Contacts report only the events the filter shader asked
// for; trigger pairs report found and lost.
class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() = default;
    // Joints that broke in the step (Joints.h), before the contacts.
    virtual void onConstraintBreak(Joint* const* joints, uint32_t count) {}
    virtual void onContact(const ContactPair* pairs, uint32_t count) {}
    virtual void onTrigger(const TriggerPair* pairs, uint32_t count) {}
};

struct SceneDesc
{
    // The kit's defaults for the given scale.
    explicit SceneDesc(const TolerancesScale& scale);
    // A filter shader, a CPU dispatcher, and finite values.
    bool isValid() const;

    Vec3 gravity;
    FilterShader filterShader = nullptr;
    CpuDispatcher* cpuDispatcher = nullptr;
    SimulationEventCallback* simulationEventCallback = nullptr;
    uint32_t flags = 0;
    float meshContactMargin;
    uint32_t frictionType = 0;
    float contactCorrelationDistance;
    float bounceThresholdVelocity;
    float frictionOffsetThreshold;
    uint32_t broadPhaseType = 0;
    uint32_t staticStructure = 1;
    uint32_t dynamicStructure = 1;
    uint32_t dynamicTreeRebuildRateHint = 100;
    uint32_t solverBatchSize = 128;
    uint32_t contactDataBlocks = 0;
    uint32_t maxContactDataBlocks = 65536;
    uint32_t contactReportStreamBufferSize = 8192;
    uint32_t ccdMaxPasses = 1;
    float wakeCounterResetValue = 0.4f;
};

class Physics;
class ConvexMesh;
class TriangleMesh;
class InputStream;
class HeightField;
struct HeightFieldDesc;

// Kit objects come from the kit's allocator; release them through their own release call.
class KitObject
{
public:
    // Null when the allocator fails; the new-expression then constructs nothing.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* pointer);

protected:
    KitObject() = default;
    ~KitObject() = default;
};

// The process's one foundation: holds the callbacks until released.
class Foundation : public KitObject
{
public:
    // Refuses (and reports, when possible) a second foundation or another version.
    static Foundation* create(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors);
    // Refused while another kit block is alive: Bullet would free it through the wrong allocator.
    bool release();
    AllocatorCallback& getAllocatorCallback() const { return m_Allocator; }
    ErrorCallback& getErrorCallback() const { return m_Errors; }

private:
    Foundation(AllocatorCallback& allocator, ErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}
    AllocatorCallback& m_Allocator;
    ErrorCallback& m_Errors;
};

// Reports through the foundation's error callback (nothing without a foundation).
void ReportError(ErrorCode code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

enum CombineMode : uint32_t
{
    kCombineAverage = 0,
    kCombineMin = 1,
    kCombineMultiply = 2,
    kCombineMax = 3
};

// The coefficient of a contact between two materials, by the higher of the two combine modes.
float CombineCoefficients(CombineMode mode0, float value0, CombineMode mode1, float value1);

// Owned by its creator through the physics object; release frees its slot.
class Material : public KitObject
{
public:
    void release();
    // Friction must be finite and not negative, restitution finite and in [0, 1]; a refused
    // value is reported and the old one kept.
    void setDynamicFriction(float value);
    void setStaticFriction(float value);
    void setRestitution(float value);
    void setFrictionCombineMode(CombineMode mode);
    void setRestitutionCombineMode(CombineMode mode);
    float getDynamicFriction() const { return m_DynamicFriction; }
    float getStaticFriction() const { return m_StaticFriction; }
    float getRestitution() const { return m_Restitution; }
    CombineMode getFrictionCombineMode() const { return m_FrictionCombine; }
    CombineMode getRestitutionCombineMode() const { return m_RestitutionCombine; }

private:
    friend class Physics;
    Material(Physics& physics, uint32_t index) : m_Physics(physics), m_Index(index) {}
    ~Material() = default;
    Physics& m_Physics;
    uint32_t m_Index;
    float m_DynamicFriction = 0.0f;
    float m_StaticFriction = 0.0f;
    float m_Restitution = 0.0f;
    CombineMode m_FrictionCombine = kCombineAverage;
    CombineMode m_RestitutionCombine = kCombineAverage;
};

class Scene;

class Physics : public KitObject
{
public:
    static Physics* create(uint32_t version, Foundation& foundation, const TolerancesScale& scale);
    // Refused while scenes, materials or actors it made are alive.
    bool release();
    const TolerancesScale& getTolerancesScale() const { return m_Scale; }

    // Null, reported, for invalid values or when kMaxMaterials are alive.
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    uint32_t getNbMaterials() const { return m_MaterialCount; }
    // Copies up to bufferSize materials from startIndex, in creation-slot order; answers how many.
    uint32_t getMaterials(Material** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;

    // Null, reported, for a descriptor that is not valid.
    Scene* createScene(const SceneDesc& desc);
    // Meshes from cooked bytes; null, reported as an invalid parameter, for bytes that are cut,
    // oversized or inconsistent.
    ConvexMesh* createConvexMesh(InputStream& stream);
    TriangleMesh* createTriangleMesh(InputStream& stream);
    // The samples are copied; null, reported, for a descriptor that is not valid.
    HeightField* createHeightField(const HeightFieldDesc& desc);
    // Actors at the given pose (reported and null when it is not finite), in no scene.
    class RigidStatic* createRigidStatic(const Transform& pose);
    class RigidDynamic* createRigidDynamic(const Transform& pose);

private:
    friend class Material;
    friend class Scene;
    explicit Physics(const TolerancesScale& scale) : m_Scale(scale) {}
    ~Physics();
    void releaseMaterial(Material& material);
    bool GrowMaterialSlots();

    static constexpr uint32_t kInitialMaterialSlots = 16;

    TolerancesScale m_Scale;
    Material** m_Materials = nullptr; // m_SlotCount slots, lowest free slot reused first
    uint32_t m_SlotCount = 0;
    uint32_t m_MaterialCount = 0;
    uint32_t m_FirstFreeSlot = 0;
    uint32_t m_SceneCount = 0;
    uint32_t m_ActorCount = 0;
    friend class RigidActor;
};

struct CookingParams
{
    explicit CookingParams(const TolerancesScale& scale) : scale(scale) {}
    uint32_t targetPlatform = 0;
    float skinWidth = 0.025f;
    float areaTestEpsilon = 0.06f;
    bool suppressTriangleMeshRemapTable = false;
    bool buildTriangleAdjacencies = false;
    TolerancesScale scale;
    uint32_t meshPreprocessParams = 0;
    float meshWeldTolerance = 0.0f;
    uint32_t meshCookingHint = 0;
    float meshSizePerformanceTradeOff = 0.55f;
};

// Where cooking writes its bytes and where meshes are read from.
class OutputStream
{
public:
    virtual ~OutputStream() = default;
    virtual uint32_t write(const void* source, uint32_t count) = 0;
};

class InputStream
{
public:
    virtual ~InputStream() = default;
    // Copies up to count bytes; answers how many.
    virtual uint32_t read(void* destination, uint32_t count) = 0;
    // The bytes left to read.
    virtual uint32_t getRemaining() const = 0;
};

struct ConvexMeshDesc
{
    const Vec3* points = nullptr;
    uint32_t pointCount = 0;
    // The hull keeps at most this many of its vertices.
    uint32_t vertexLimit = 256;
};

enum MeshFlag : uint32_t
{
    kMeshFlipNormals = 0x1,
    kMesh16BitIndices = 0x2
};

struct TriangleMeshDesc
{
    const Vec3* points = nullptr;
    uint32_t pointCount = 0;
    // Three indices a triangle, 16-bit with kMesh16BitIndices, else 32-bit.
    const void* triangles = nullptr;
    uint32_t triangleCount = 0;
    uint32_t flags = 0;
};

// A kit object shared by its creator and the shapes that use it: release drops the creator's
// reference, and the object goes with the last user.
class SharedKitObject : public KitObject
{
public:
    void release();
    uint32_t getReferenceCount() const { return m_References; }

protected:
    friend class RigidActor;
    friend class Shape;
    friend struct ShapeAccess;
    SharedKitObject() = default;
    virtual ~SharedKitObject() = default;
    void acquire() { ++m_References; }
    uint32_t m_References = 1;
};

struct MeshObjects;

// Cooked meshes, shared by the shapes that use them.
class ConvexMesh : public SharedKitObject
{
public:
    uint32_t getNbVertices() const { return m_VertexCount; }
    const Vec3* getVertices() const { return m_Vertices; }
    // The hull's volume.
    float getVolume() const { return m_Volume; }

private:
    friend class Physics;
    ConvexMesh() = default;
    ~ConvexMesh() override;
    Vec3* m_Vertices = nullptr;
    uint32_t m_VertexCount = 0;
    float m_Volume = 0.0f;
};

class TriangleMesh : public SharedKitObject
{
public:
    uint32_t getNbVertices() const { return m_VertexCount; }
    const Vec3* getVertices() const { return m_Vertices; }
    uint32_t getNbTriangles() const { return m_TriangleCount; }
    // Three 32-bit indices a triangle.
    const uint32_t* getTriangles() const { return m_Triangles; }
    // The source triangle of each cooked triangle.
    const uint32_t* getTrianglesRemap() const { return m_Remap; }

private:
    friend class Physics;
    friend struct ShapeAccess;
    TriangleMesh() = default;
    ~TriangleMesh() override;
    Vec3* m_Vertices = nullptr;
    uint32_t* m_Triangles = nullptr;
    uint32_t* m_Remap = nullptr;
    uint32_t m_VertexCount = 0;
    uint32_t m_TriangleCount = 0;
    // The Bullet mesh and its bounding-volume tree, shared by every shape of the mesh.
    MeshObjects* m_Objects = nullptr;
};

enum HeightFieldFormat : uint32_t
{
    // 32-bit samples: a signed 16-bit height, then two material bytes.
    kHeightFieldS16TM = 1
};

// Bit 7 of a sample's first material byte: the sample's cell is split along the other diagonal.
constexpr uint8_t kHeightFieldTessellationFlag = 0x80;

struct HeightFieldSample
{
    int16_t height;
    uint8_t materialIndex0;
    uint8_t materialIndex1;
};

// rows x columns samples, sample (r, c) at byte (r * columns + c) * sampleStride; rows run along
// x and columns along z of the shape's frame, heights along y.
struct HeightFieldDesc
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t format = kHeightFieldS16TM;
    uint32_t sampleStride = 0;
    const void* samples = nullptr;
    // Below zero the field extends downwards from its surface; stored only.
    float thickness = -1.0f;
    float convexEdgeThreshold = 0.0f;
    uint32_t flags = 0;
    // At least 2 x 2 samples of the one format, a stride that holds a sample, finite values.
    bool isValid() const;
};

class HeightField : public SharedKitObject
{
public:
    uint32_t getNbRows() const { return m_Rows; }
    uint32_t getNbColumns() const { return m_Columns; }
    HeightFieldSample getSample(uint32_t row, uint32_t column) const;
    float getThickness() const { return m_Thickness; }
    float getConvexEdgeThreshold() const { return m_ConvexEdgeThreshold; }
    uint32_t getFlags() const { return m_Flags; }

private:
    friend class Physics;
    friend struct ShapeAccess;
    HeightField() = default;
    ~HeightField() override;
    HeightFieldSample* m_Samples = nullptr;
    // The heights column by column, as Bullet reads them.
    int16_t* m_BulletHeights = nullptr;
    uint32_t m_Rows = 0;
    uint32_t m_Columns = 0;
    int16_t m_MinHeight = 0;
    int16_t m_MaxHeight = 0;
    float m_Thickness = -1.0f;
    float m_ConvexEdgeThreshold = 0.0f;
    uint32_t m_Flags = 0;
};

// Holds the cooking parameters and cooks meshes into the kit's own byte format, which
// Physics::createConvexMesh and createTriangleMesh read back.
class Cooking : public KitObject
{
public:
    static Cooking* create(uint32_t version, Foundation& foundation, const CookingParams& params);
    void release();
    const CookingParams& getParams() const { return m_Params; }
    void setParams(const CookingParams& params) { m_Params = params; }
    // The hull of the points (false, reported, for fewer than 4 finite points or a flat hull).
    bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const;
    // Degenerate triangles are dropped; an index outside the points refuses the mesh.
    bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const;

private:
    explicit Cooking(const CookingParams& params) : m_Params(params) {}
    ~Cooking() = default;
    CookingParams m_Params;
};

struct SceneWorld;
struct RaycastHit;
struct QueryFilterData;
class QueryFilterCallback;
class RaycastBuffer;
struct Geometry;
struct Bounds;

class Scene : public KitObject
{
public:
    // Refused during a step.
    bool release();

    // An actor in no scene; refused during a step, or for one already in a scene.
    bool addActor(class RigidActor& actor);
    // Wakes the dynamic actors that touched it.
    bool removeActor(class RigidActor& actor);

    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;
    void setBounceThresholdVelocity(float velocity);
    float getBounceThresholdVelocity() const;
    uint32_t getFlags() const { return m_Flags; }
    float getWakeCounterResetValue() const { return m_WakeCounterResetValue; }
    void setSimulationEventCallback(SimulationEventCallback* callback);
    SimulationEventCallback* getSimulationEventCallback() const { return m_EventCallback; }
    TaskManager* getTaskManager() { return &m_TaskManager; }
    Physics& getPhysics() const { return m_Physics; }
    // Kit actors in the scene.
    uint32_t getNbKitActors() const;

    // Starts one step of exactly dt on the CPU dispatcher; completion, when given, is made the
    // continuation of the step's last task. Refused (false) during a step, or for a dt that is
    // not finite and positive.
    bool simulate(float dt, BaseTask* completion = nullptr);
    // Whether the running step has finished; with block, waits for it.
    bool checkResults(bool block = false);
    // Ends the step: waits for it with block, then delivers its events. False while the step
    // runs (without block); true when no step was running.
    bool fetchResults(bool block = false);
    bool isSimulating() const { return m_Simulating; }
    // Collision objects of every kind in the scene.
    uint32_t getNbActors() const;

    // The nearest blocking hit of the ray (unit direction) within distance over the scene-query
    // shapes: each shape met is offered to the filter's pre-filter, then each hit to its
    // post-filter; without a filter every shape blocks. Refused (false, reported) during a step.
    bool raycast(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastHit& hit,
                 const QueryFilterData& filterData, QueryFilterCallback* filter) const;
    // Each scene-query shape's nearest hit of the ray that the post-filter does not answer none
    // for, in the order the kit meets the shapes, handed to the buffer in batches; answers how many.
    uint32_t raycastAll(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastBuffer& buffer,
                        const QueryFilterData& filterData, QueryFilterCallback* filter) const;
    // The nearest blocking hit of a convex geometry (sphere, capsule, box, convex mesh) moved from
    // pose along the direction within distance; u and v stay 0. A shape the geometry overlaps at
    // its start is hit at distance 0.
    bool sweep(const Geometry& geometry, const Transform& pose, const Vec3& unitDirection, float distance, RaycastHit& hit,
               const QueryFilterData& filterData, QueryFilterCallback* filter) const;
    // Up to maxShapes scene-query shapes whose Bullet bounds meet the box, in the kit's order, each
    // let through by the pre-filter (any answer but none); static actors only with staticOnly.
    uint32_t overlapBounds(const Bounds& box, bool staticOnly, Shape** shapes, uint32_t maxShapes,
                           const QueryFilterData& filterData, QueryFilterCallback* filter) const;

    // For the kit's actors: the Bullet world and the filter-shader calls made so far.
    btDiscreteDynamicsWorld& getWorld();
    uint64_t getFilterShaderCallCount() const;

private:
    friend class Physics;
    class StepTask;
    Scene(Physics& physics, const SceneDesc& desc);
    ~Scene();
    void runStep();
    void finishStep();
    void reportEvents();
    // Pairs of the shape end with the next reports, marked removed.
    void forgetShape(const Shape& shape);
    friend class RigidActor;
    friend class SceneWriteLock;
    friend class SceneReadLock;
    bool refuseDuringStep(const char* call) const;

    Physics& m_Physics;
    SceneWorld* m_World;
    TaskManager m_TaskManager;
    StepTask* m_StepTask;
    SimulationEventCallback* m_EventCallback;
    uint32_t m_Flags;
    float m_WakeCounterResetValue;
    float m_StepTime = 0.0f;
    bool m_Simulating = false;
};

enum GeometryType : uint32_t
{
    kGeometrySphere = 0,
    kGeometryPlane = 1,
    kGeometryCapsule = 2,
    kGeometryBox = 3,
    kGeometryConvexMesh = 4,
    kGeometryTriangleMesh = 5,
    kGeometryHeightField = 6,
    kGeometryInvalid = 0xFFFFFFFFu
};

// A shape's geometry in its own frame. The capsule lies along x: halfHeight is half the length of
// the cylinder between its caps. Mesh geometries scale their mesh along the shape's axes; a height
// field's sample (r, c) lies at (r * rowScale, height * heightScale, c * columnScale).
struct Geometry
{
    GeometryType type = kGeometryInvalid;
    float radius = 0.0f;
    float halfHeight = 0.0f;
    Vec3 halfExtents;
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    HeightField* heightField = nullptr;
    Vec3 meshScale{1.0f, 1.0f, 1.0f};
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;

    static Geometry Sphere(float radius);
    static Geometry Capsule(float radius, float halfHeight);
    static Geometry Box(const Vec3& halfExtents);
    static Geometry Convex(ConvexMesh& mesh, const Vec3& scale);
    static Geometry Triangles(TriangleMesh& mesh, const Vec3& scale);
    static Geometry Heights(HeightField& field, float heightScale, float rowScale, float columnScale);
    // Finite, positive sizes and scales of a supported type, with its mesh or field.
    bool isValid() const;
};

struct Bounds
{
    Vec3 minimum;
    Vec3 maximum;
};

class Shape;
class RigidActor;

struct RaycastHit
{
    Vec3 position;
    Vec3 normal;
    float distance = 3.4028235e38f;
    uint32_t faceIndex = 0xFFFFFFFFu;
    float u = 0.0f, v = 0.0f;
    // The shape hit and its actor; null from single-geometry queries.
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
};

enum QueryHitType : uint32_t
{
    kQueryHitNone = 0,
    kQueryHitTouch = 1,
    kQueryHitBlock = 2
};

// The query's own filter data, handed to the filter with each shape.
struct QueryFilterData
{
    FilterData data;
};

// Chooses which shapes a scene query reports: the pre-filter sees each shape met, the post-filter
// each hit of a shape the pre-filter let through.
class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() = default;
    virtual QueryHitType preFilter(const FilterData& queryData, const Shape& shape, const RigidActor& actor) = 0;
    virtual QueryHitType postFilter(const FilterData& queryData, const RaycastHit& hit) = 0;
};

enum HitFlag : uint32_t
{
    kHitPosition = 1,
    kHitNormal = 2,
    kHitDistance = 4,
    kHitUV = 8
};

// Receives the hits of an all-hits query in batches of at most maxTouches, in touches; answers
// whether the query goes on.
class RaycastBuffer
{
public:
    RaycastBuffer(RaycastHit* touches, uint32_t maxTouches) : touches(touches), maxTouches(maxTouches) {}
    virtual ~RaycastBuffer() = default;
    virtual bool processTouches(const RaycastHit* hits, uint32_t count) = 0;
    RaycastHit* touches;
    uint32_t maxTouches;
};

// Queries of one geometry at a pose, outside any scene.
namespace GeometryQuery
{
// A shape where its actor is now, with its Bullet geometry: the bounds (which include Bullet's
// margin) and the ray's first hit (0 or 1). Safe beside other queries of its scene.
Bounds getWorldBounds(const Shape& shape);
uint32_t raycast(const Vec3& origin, const Vec3& unitDirection, const Shape& shape, float maxDistance, RaycastHit& hit);

// The exact bounds (no collision margin), scaled about their centre by inflation.
Bounds getWorldBounds(const Geometry& geometry, const Transform& pose, float inflation = 1.0f);
// The first hit of the ray within maxDistance; 0 or 1. A ray starting inside the geometry hits
// at distance 0.
uint32_t raycast(const Vec3& origin, const Vec3& unitDirection, const Geometry& geometry, const Transform& pose,
                 float maxDistance, uint32_t hitFlags, uint32_t maxHits, RaycastHit& hit);
} // namespace GeometryQuery

enum ShapeFlag : uint32_t
{
    kShapeSimulation = 1,
    kShapeSceneQuery = 2,
    kShapeTrigger = 4,
    kShapeVisualization = 8
};

enum ActorFlag : uint32_t
{
    kActorVisualization = 1,
    kActorDisableGravity = 2
};

enum RigidBodyFlag : uint32_t
{
    kRigidBodyKinematic = 1,
    kRigidBodyEnableCCD = 4
};

enum ForceMode : uint32_t
{
    kForceModeForce = 0,
    kForceModeImpulse = 1,
    kForceModeVelocityChange = 2,
    kForceModeAcceleration = 3
};

class RigidActor;
struct ShapeObjects;

// One geometry on one actor, owned by it (created by RigidActor::createShape, released by
// RigidActor::detachShape or with its actor). Changes are refused while its scene steps.
class Shape : public KitObject
{
public:
    RigidActor& getActor() const { return m_Actor; }
    uint32_t getFlags() const { return m_Flags; }
    void setFlags(uint32_t flags);
    FilterData getSimulationFilterData() const;
    void setSimulationFilterData(const FilterData& data);
    FilterData getQueryFilterData() const { return m_QueryFilter; }
    void setQueryFilterData(const FilterData& data);
    Material& getMaterial() const { return *m_Material; }
    void setMaterial(Material& material);
    Transform getLocalPose() const { return m_LocalPose; }
    // Refused (reported) when not finite.
    void setLocalPose(const Transform& pose);
    float getContactOffset() const { return m_ContactOffset; }
    void setContactOffset(float offset) { m_ContactOffset = offset; }
    float getRestOffset() const { return m_RestOffset; }
    void setRestOffset(float offset) { m_RestOffset = offset; }
    const Geometry& getGeometry() const { return m_Geometry; }
    GeometryType getGeometryType() const { return m_Geometry.type; }
    // Refused (false, reported) for an invalid geometry or another type.
    bool setGeometry(const Geometry& geometry);
    // The pose in the world: the actor's pose times the local pose.
    Transform getGlobalPose() const;

    void* userData = nullptr;

private:
    friend class RigidActor;
    friend struct ShapeAccess;
    Shape(RigidActor& actor, Material& material, uint32_t flags);
    ~Shape();

    RigidActor& m_Actor;
    ShapeObjects* m_Objects;
    Geometry m_Geometry;
    Material* m_Material;
    uint32_t m_Flags;
    FilterData m_QueryFilter;
    Transform m_LocalPose;
    float m_ContactOffset = 0.02f;
    float m_RestOffset = 0.0f;
};

struct ActorObjects;

class RigidActor : public KitObject
{
public:
    // Removes it from its scene first; releases its shapes.
    void release();
    bool isDynamic() const { return m_Dynamic; }
    Scene* getScene() const { return m_Scene; }
    Physics& getPhysics() const { return m_Physics; }

    // Null, reported, for an invalid geometry or during a step.
    Shape* createShape(const Geometry& geometry, Material& material, uint32_t flags);
    // Releases the shape; with wakeOnLostTouch the dynamic actors it touched are woken.
    void detachShape(Shape& shape, bool wakeOnLostTouch = true);
    uint32_t getNbShapes() const;
    uint32_t getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;

    Transform getGlobalPose() const { return m_Pose; }
    // Refused (reported) when not finite; wake applies to a dynamic actor in a scene.
    void setGlobalPose(const Transform& pose, bool wake = true);
    uint32_t getActorFlags() const { return m_ActorFlags; }
    void setActorFlag(ActorFlag flag, bool value);

    void* userData = nullptr;

protected:
    friend class Scene;
    friend class Physics;
    friend class Shape;
    friend struct ShapeAccess;
    RigidActor(Physics& physics, const Transform& pose, bool dynamic);
    ~RigidActor();
    bool refuseDuringStep(const char* call) const;
    // Rebuilds the Bullet objects after a change of shapes, flags, poses or mass frame.
    void rebuild();
    void placeShapeObjects();
    void wakeTouching(const void* object);

    Physics& m_Physics;
    Scene* m_Scene = nullptr;
    ActorObjects* m_Objects;
    Transform m_Pose;
    uint32_t m_ActorFlags = 0;
    bool m_Dynamic;
};

class RigidStatic : public RigidActor
{
private:
    friend class Physics;
    explicit RigidStatic(Physics& physics, const Transform& pose) : RigidActor(physics, pose, false) {}
};

class RigidDynamic : public RigidActor
{
public:
    // Mass must be finite and positive, inertia components finite and not negative (a zero one
    // locks rotation about that axis); refused values are reported and ignored.
    void setMass(float mass);
    float getMass() const { return m_Mass; }
    void setMassSpaceInertiaTensor(const Vec3& inertia);
    Vec3 getMassSpaceInertiaTensor() const { return m_Inertia; }
    void setCMassLocalPose(const Transform& pose);
    Transform getCMassLocalPose() const { return m_MassPose; }

    void setLinearVelocity(const Vec3& velocity, bool wake = true);
    Vec3 getLinearVelocity() const;
    void setAngularVelocity(const Vec3& velocity, bool wake = true);
    Vec3 getAngularVelocity() const;
    // At the centre of mass; nothing on a kinematic actor or one in no scene.
    void addForce(const Vec3& force, ForceMode mode = kForceModeForce, bool wake = true);
    void addTorque(const Vec3& torque, ForceMode mode = kForceModeForce, bool wake = true);
    // A world force at a world point: the force at the centre of mass plus its torque.
    void addForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode = kForceModeForce, bool wake = true);

    uint32_t getRigidBodyFlags() const { return m_BodyFlags; }
    void setRigidBodyFlag(RigidBodyFlag flag, bool value);
    void setLinearDamping(float damping);
    float getLinearDamping() const { return m_LinearDamping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return m_AngularDamping; }
    // Kinematic actors only: the pose the actor reaches over the next step.
    void setKinematicTarget(const Transform& target);
    bool getKinematicTarget(Transform& target) const;

    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    void setSleepThreshold(float threshold);
    float getSleepThreshold() const { return m_SleepThreshold; }
    void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1);
    void getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const;

private:
    friend class Physics;
    friend class Scene;
    friend class RigidActor;
    explicit RigidDynamic(Physics& physics, const Transform& pose) : RigidActor(physics, pose, true) {}
    void applyMassProperties();

    float m_Mass = 1.0f;
    Vec3 m_Inertia{1.0f, 1.0f, 1.0f};
    Transform m_MassPose;
    uint32_t m_BodyFlags = 0;
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.05f;
    float m_SleepThreshold = 0.005f;
    uint32_t m_PositionIterations = 4;
    uint32_t m_VelocityIterations = 1;
    bool m_HasTarget = false;
    Transform m_Target;
};

namespace RigidBodyExt
{
// Mass and inertia from the actor's simulation shapes (volumes as their densities), centre of
// mass at their principal frame; without simulation shapes only the mass is set.
void setMassAndUpdateInertia(RigidDynamic& actor, float mass);
// A force in the actor's frame at a point of its frame.
void addLocalForceAtLocalPos(RigidDynamic& actor, const Vec3& force, const Vec3& position,
                             ForceMode mode = kForceModeForce, bool wake = true);
} // namespace RigidBodyExt
} // namespace PhysicsKit
