#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/PhysicsKit/KitInternals.h"

namespace PhysicsKit
{
namespace
{
std::atomic<uint64_t> s_FilterStamp{0};

// Bullet's default pools hold 4096 manifolds and algorithms each, megabytes made before the first
// body; small pools make a scene cheap to create, and Bullet allocates past them as pairs appear.
btDefaultCollisionConstructionInfo SmallPools()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 64;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return info;
}
} // namespace

bool FilterCallback::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    if (object1 < object0)
        std::swap(object0, object1);
    const auto* filter0 = static_cast<const ShapeFilter*>(object0->getUserPointer());
    const auto* filter1 = static_cast<const ShapeFilter*>(object1->getUserPointer());
    if (filter0 == nullptr || filter1 == nullptr)
        return true;
    if (!filter0->pairs || !filter1->pairs)
        return false;
    if (filter0->shape != nullptr && filter1->shape != nullptr && &filter0->shape->getActor() == &filter1->shape->getActor())
        return false;
    // Bullet would meet such pairs only to drop them; a trigger still sees a kinematic actor.
    if (filter0->actorKind != kActorKindDynamic && filter1->actorKind != kActorKindDynamic)
    {
        const bool trigger0 = (filter0->attributes & kFilterObjectTrigger) != 0;
        const bool trigger1 = (filter1->attributes & kFilterObjectTrigger) != 0;
        if (!(trigger0 && filter1->actorKind == kActorKindKinematic) && !(trigger1 && filter0->actorKind == kActorKindKinematic))
            return false;
    }
    const PairKey key{object0, object1};
    auto found = m_Cache.find(key);
    if (found != m_Cache.end() && found->second.stamp0 == filter0->stamp && found->second.stamp1 == filter1->stamp)
        return found->second.collides;
    uint16_t pairFlags = 0;
    const uint16_t result = m_Shader(filter0->attributes, filter0->data, filter1->attributes, filter1->data, pairFlags);
    ++m_Calls;
    const CachedPair answer{filter0->stamp, filter1->stamp, (result & (kFilterKill | kFilterSuppress)) == 0, pairFlags};
    m_Cache.insert_or_assign(key, answer);
    return answer.collides;
}

uint16_t FilterCallback::pairFlags(const btCollisionObject* object0, const btCollisionObject* object1) const
{
    if (object1 < object0)
        std::swap(object0, object1);
    auto found = m_Cache.find(PairKey{object0, object1});
    return found != m_Cache.end() && found->second.collides ? found->second.pairFlags : 0;
}

SceneWorld::SceneWorld(FilterShader shader)
    : configuration(SmallPools()),
      dispatcher(&configuration),
      world(&dispatcher, &broadphase, &solver, &configuration),
      filter(shader)
{
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Polyhedra (boxes) clip their faces against triangles: a flat face gets its corners as
    // contacts at once, not one point a step.
    world.getDispatchInfo().m_enableSatConvex = true;
    InstallCombineCallbacks();
}

float KineticEnergyPerUnitMass(const btRigidBody& body)
{
    const btVector3& velocity = body.getLinearVelocity();
    // The body frame is the mass frame, whose inertia is diagonal.
    const btVector3 spin = body.getWorldTransform().getBasis().transpose() * body.getAngularVelocity();
    const btVector3& inverseInertia = body.getInvInertiaDiagLocal();
    float rotation = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        if (inverseInertia[axis] > 0.0f)
            rotation += spin[axis] * spin[axis] / inverseInertia[axis];
    return 0.5f * velocity.length2() + 0.5f * rotation * body.getInvMass();
}

void TouchingIslands::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher)
{
    // Bullet numbers the bodies that can be in an island as here; the unions come from the pairs
    // with contact points instead of the pairs of near bounds.
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    int count = 0;
    for (int i = 0; i < objects.size(); ++i)
    {
        btCollisionObject& object = *objects[i];
        if (!object.isStaticOrKinematicObject())
            object.setIslandTag(count++);
        object.setCompanionId(-1);
        object.setHitFraction(1.0f);
    }
    initUnionFind(count);
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
    {
        const btPersistentManifold& manifold = *dispatcher->getManifoldByIndexInternal(i);
        if (manifold.getNumContacts() == 0)
            continue;
        const btCollisionObject& first = *manifold.getBody0();
        const btCollisionObject& second = *manifold.getBody1();
        if (first.mergesSimulationIslands() && second.mergesSimulationIslands())
            getUnionFind().unite(first.getIslandTag(), second.getIslandTag());
    }
}

EnergySleepWorld::EnergySleepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                                   btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration)
{
    // The world frees its island manager as it made it.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(TouchingIslands), 16)) TouchingIslands();
    // The awake islands are solved as one group. Two bodies of different islands whose bounds
    // touch share a manifold without points, which Bullet hands to one of the islands: solved
    // island by island, the other island's body would be solved twice and take its gravity twice.
    getSolverInfo().m_minimumSolverBatchSize = std::numeric_limits<int>::max();
}

btScalar ShuffledRowSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                                         int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                                         const btContactSolverInfo& info, btIDebugDraw* debugDrawer)
{
    const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    if (rowsArePaired())
        shuffleRows();
    else
        shuffleOrders();
    return result;
}

// Bullet makes one friction row for each contact row, each naming the other by its index, unless
// a contact has two friction directions or a rolling friction.
bool ShuffledRowSolver::rowsArePaired() const
{
    const int contacts = m_tmpSolverContactConstraintPool.size();
    if (m_tmpSolverContactFrictionConstraintPool.size() != contacts || m_tmpSolverContactRollingFrictionConstraintPool.size() != 0)
        return false;
    for (int i = 0; i < contacts; ++i)
    {
        const int friction = m_tmpSolverContactConstraintPool[i].m_frictionIndex;
        if (friction < 0 || friction >= contacts || m_tmpSolverContactFrictionConstraintPool[friction].m_frictionIndex != i)
            return false;
    }
    return true;
}

// Swapping the rows themselves gives the sweeps the order that swapping their indices would give;
// a row that moves takes its partner's index along.
void ShuffledRowSolver::shuffleRows()
{
    btConstraintArray& contacts = m_tmpSolverContactConstraintPool;
    btConstraintArray& frictions = m_tmpSolverContactFrictionConstraintPool;
    for (int i = 0; i < contacts.size(); ++i)
    {
        const int other = btRandInt2(i + 1);
        contacts.swap(i, other);
        frictions[contacts[i].m_frictionIndex].m_frictionIndex = i;
        frictions[contacts[other].m_frictionIndex].m_frictionIndex = other;
    }
    for (int i = 0; i < frictions.size(); ++i)
    {
        const int other = btRandInt2(i + 1);
        frictions.swap(i, other);
        contacts[frictions[i].m_frictionIndex].m_frictionIndex = i;
        contacts[frictions[other].m_frictionIndex].m_frictionIndex = other;
    }
}

void ShuffledRowSolver::shuffleOrders()
{
    for (btAlignedObjectArray<int>* order : {&m_orderTmpConstraintPool, &m_orderFrictionConstraintPool})
        for (int i = 0; i < order->size(); ++i)
            order->swap(i, btRandInt2(i + 1));
}

void EnergySleepWorld::updateActivationState(btScalar timeStep)
{
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        const int state = body.getActivationState();
        if (state != ISLAND_SLEEPING && state != DISABLE_DEACTIVATION)
        {
            if (KineticEnergyPerUnitMass(body) < body.getLinearSleepingThreshold())
                body.setDeactivationTime(body.getDeactivationTime() + timeStep);
            else
            {
                body.setDeactivationTime(0.0f);
                body.setActivationState(ACTIVE_TAG);
            }
        }
        if (!body.wantsSleeping())
        {
            if (body.getActivationState() != DISABLE_DEACTIVATION)
                body.setActivationState(ACTIVE_TAG);
            continue;
        }
        if (body.isStaticOrKinematicObject())
            body.setActivationState(ISLAND_SLEEPING);
        else if (body.getActivationState() == ACTIVE_TAG)
            body.setActivationState(WANTS_DEACTIVATION);
        if (body.getActivationState() == ISLAND_SLEEPING)
        {
            body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        }
    }
}

void AddToWorld(btDiscreteDynamicsWorld& world, btCollisionObject& object)
{
    if (btRigidBody* body = btRigidBody::upcast(&object))
        world.addRigidBody(body);
    else
        world.addCollisionObject(&object);
}

void RemoveFromWorld(btDiscreteDynamicsWorld& world, btCollisionObject& object)
{
    if (btRigidBody* body = btRigidBody::upcast(&object))
        world.removeRigidBody(body);
    else
        world.removeCollisionObject(&object);
}

class Scene::StepTask final : public LightCpuTask
{
public:
    explicit StepTask(Scene& scene) : m_Scene(scene) {}
    void run() override { m_Scene.runStep(); }
    const char* getName() const override { return "PhysicsKit.Step"; }
    // The step counts as finished only here, after its last use of the scene: whoever waits for it
    // may release the scene at once. The completion is reached through a copy for the same reason.
    void release() override
    {
        BaseTask* continuation = m_Continuation;
        m_Scene.finishStep();
        if (continuation != nullptr)
            continuation->removeReference();
    }

private:
    Scene& m_Scene;
};

void LightCpuTask::setContinuation(TaskManager& manager, BaseTask* continuation)
{
    m_TaskManager = &manager;
    m_Continuation = continuation;
    m_RefCount.store(1, std::memory_order_relaxed);
    if (continuation != nullptr)
        continuation->addReference();
}

void LightCpuTask::addReference()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void LightCpuTask::removeReference()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && m_TaskManager != nullptr)
        m_TaskManager->taskReady(*this);
}

int32_t LightCpuTask::getReference() const
{
    return m_RefCount.load(std::memory_order_relaxed);
}

void LightCpuTask::release()
{
    if (m_Continuation != nullptr)
        m_Continuation->removeReference();
}

SceneDesc::SceneDesc(const TolerancesScale& scale)
    : meshContactMargin(0.01f * scale.length),
      contactCorrelationDistance(0.025f * scale.length),
      bounceThresholdVelocity(0.2f * scale.speed),
      frictionOffsetThreshold(0.04f * scale.length)
{
}

bool SceneDesc::isValid() const
{
    return filterShader != nullptr && cpuDispatcher != nullptr && std::isfinite(gravity.x) &&
           std::isfinite(gravity.y) && std::isfinite(gravity.z) && std::isfinite(bounceThresholdVelocity) &&
           bounceThresholdVelocity >= 0.0f && std::isfinite(wakeCounterResetValue);
}

Scene* Physics::createScene(const SceneDesc& desc)
{
    if (!desc.isValid())
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::createScene: invalid scene descriptor");
        return nullptr;
    }
    Scene* scene = new Scene(*this, desc);
    if (scene == nullptr)
        return nullptr;
    if (scene->m_World == nullptr || scene->m_StepTask == nullptr)
    {
        delete scene;
        return nullptr;
    }
    ++m_SceneCount;
    return scene;
}

Scene::Scene(Physics& physics, const SceneDesc& desc)
    : m_Physics(physics),
      m_World(new SceneWorld(desc.filterShader)),
      m_TaskManager(*desc.cpuDispatcher),
      m_StepTask(new StepTask(*this)),
      m_EventCallback(desc.simulationEventCallback),
      m_Flags(desc.flags),
      m_WakeCounterResetValue(desc.wakeCounterResetValue)
{
    if (m_World == nullptr)
        return;
    m_World->world.setGravity(btVector3(desc.gravity.x, desc.gravity.y, desc.gravity.z));
    m_World->world.getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
    // A body falls asleep after resting for the wake counter's time; Bullet keeps that per process.
    gDeactivationTime = desc.wakeCounterResetValue;
}

Scene::~Scene()
{
    delete m_StepTask;
    delete m_World;
}

bool Scene::release()
{
    if (refuseDuringStep("Scene::release"))
        return false;
    while (!m_World->actors.empty())
        removeActor(*m_World->actors.back());
    --m_Physics.m_SceneCount;
    delete this;
    return true;
}

bool Scene::refuseDuringStep(const char* call) const
{
    if (!m_Simulating)
        return false;
    ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "%s: not allowed while the scene is simulating", call);
    return true;
}

void Scene::setGravity(const Vec3& gravity)
{
    if (refuseDuringStep("Scene::setGravity"))
        return;
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Scene::setGravity: gravity is not finite");
    m_World->world.setGravity(btVector3(gravity.x, gravity.y, gravity.z));
}

Vec3 Scene::getGravity() const
{
    const btVector3 gravity = m_World->world.getGravity();
    return {gravity.x(), gravity.y(), gravity.z()};
}

void Scene::setBounceThresholdVelocity(float velocity)
{
    if (refuseDuringStep("Scene::setBounceThresholdVelocity"))
        return;
    if (!std::isfinite(velocity) || velocity < 0.0f)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                           "Scene::setBounceThresholdVelocity: velocity must be finite and not negative");
    m_World->world.getSolverInfo().m_restitutionVelocityThreshold = velocity;
}

float Scene::getBounceThresholdVelocity() const
{
    return m_World->world.getSolverInfo().m_restitutionVelocityThreshold;
}

void Scene::setSimulationEventCallback(SimulationEventCallback* callback)
{
    if (refuseDuringStep("Scene::setSimulationEventCallback"))
        return;
    m_EventCallback = callback;
}

namespace
{
thread_local int t_WriteDepth = 0;
}

SceneWriteLock::SceneWriteLock(Scene* scene)
{
    if (scene == nullptr)
        return;
    m_Mutex = &scene->m_World->queryMutex;
    if (t_WriteDepth++ == 0)
        m_Mutex->lock();
}

SceneWriteLock::~SceneWriteLock()
{
    if (m_Mutex != nullptr && --t_WriteDepth == 0)
        m_Mutex->unlock();
}

SceneReadLock::SceneReadLock(const Scene& scene)
{
    if (t_WriteDepth > 0)
        return;
    m_Mutex = &scene.m_World->queryMutex;
    m_Mutex->lock_shared();
}

SceneReadLock::~SceneReadLock()
{
    if (m_Mutex != nullptr)
        m_Mutex->unlock_shared();
}

bool Scene::simulate(float dt, BaseTask* completion)
{
    SceneWriteLock lock(this);
    if (refuseDuringStep("Scene::simulate"))
        return false;
    if (!std::isfinite(dt) || dt <= 0.0f)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Scene::simulate: the time step must be finite and positive");
        return false;
    }
    PrepareJoints(*this, dt);
    m_Simulating = true;
    m_StepTime = dt;
    {
        std::lock_guard<std::mutex> lock(m_World->stepMutex);
        m_World->stepDone = false;
    }
    m_StepTask->setContinuation(m_TaskManager, completion);
    m_StepTask->removeReference();
    return true;
}

void Scene::runStep()
{
    // Bullet's solver iterations are the world's: the most any dynamic actor asks for. An actor's
    // position and velocity iterations are each a sweep over its constraints, and Bullet sweeps
    // once per iteration, so the two counts add up.
    int iterations = 0;
    for (RigidActor* actor : m_World->actors)
    {
        if (!actor->isDynamic())
            continue;
        auto& dynamic = static_cast<RigidDynamic&>(*actor);
        iterations = std::max(iterations, int(dynamic.m_PositionIterations + dynamic.m_VelocityIterations));
        // A kinematic actor is at its target when the step starts; Bullet takes its velocity
        // from the move.
        if (dynamic.m_HasTarget)
        {
            btCollisionObject& object = *ShapeAccess::objects(dynamic).object;
            object.setWorldTransform(ToBullet(dynamic.m_Target) * ToBullet(dynamic.m_MassPose));
        }
    }
    if (iterations > 0)
        m_World->world.getSolverInfo().m_numIterations = iterations;
    // No substeps: one step of exactly the time given to simulate.
    m_World->world.stepSimulation(m_StepTime, 0, m_StepTime);
}

void Scene::finishStep()
{
    std::lock_guard<std::mutex> lock(m_World->stepMutex);
    m_World->stepDone = true;
    m_World->stepFinished.notify_all();
}

bool Scene::checkResults(bool block)
{
    std::unique_lock<std::mutex> lock(m_World->stepMutex);
    if (block)
        m_World->stepFinished.wait(lock, [this] { return m_World->stepDone; });
    return m_World->stepDone;
}

bool Scene::fetchResults(bool block)
{
    if (!m_Simulating)
        return true;
    if (!checkResults(block))
        return false;
    {
        SceneWriteLock lock(this);
        m_Simulating = false;
        // Actor poses from their Bullet bodies; kinematic targets are reached.
        for (RigidActor* actor : m_World->actors)
        {
            if (!actor->isDynamic())
                continue;
            auto& dynamic = static_cast<RigidDynamic&>(*actor);
            const btTransform& transform = ShapeAccess::objects(dynamic).object->getWorldTransform();
            dynamic.m_Pose = FromBullet(transform * ToBullet(dynamic.m_MassPose).inverse());
            dynamic.m_HasTarget = false;
            dynamic.placeShapeObjects();
        }
    }
    FinishJoints(*this);
    reportEvents();
    return true;
}

uint32_t Scene::getNbActors() const
{
    return uint32_t(m_World->world.getNumCollisionObjects());
}

btDiscreteDynamicsWorld& Scene::getWorld()
{
    return m_World->world;
}

uint64_t Scene::getFilterShaderCallCount() const
{
    return m_World->filter.callCount();
}

bool SetShapeFilter(Scene& scene, btCollisionObject& object, ShapeFilter& filter, FilterObjectAttributes attributes,
                    const FilterData& data)
{
    if (scene.isSimulating())
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "SetShapeFilter: not allowed while the scene is simulating");
        return false;
    }
    filter.attributes = attributes;
    filter.data = data;
    filter.stamp = ++s_FilterStamp;
    object.setUserPointer(&filter);
    btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (proxy == nullptr)
        return true;
    // Adding the object again drops its pairs and asks the filter shader about each overlap anew.
    RemoveFromWorld(scene.getWorld(), object);
    AddToWorld(scene.getWorld(), object);
    return true;
}
} // namespace PhysicsKit
