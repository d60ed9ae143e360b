/*
 * Turns kit joints into Bullet constraints and keeps the two in step. Joints sit in one
 * process-wide list; before a scene steps, PrepareJoints walks it, builds or updates the
 * constraint of each unbroken joint that belongs to the scene, applies limits and drives, and adds
 * new constraints to the world. After the step FinishJoints reads the reaction forces, breaks
 * overloaded joints and pulls drifted six-axis joints back together. The setters here store values
 * for the next step and, apart from the projection tolerances, refuse while the scene is
 * simulating.
 */
#include "Platform/PhysicsKit/Joints.h"

#include <algorithm>
#include <cmath>

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "Platform/PhysicsKit/KitInternals.h"

namespace PhysicsKit
{
namespace
{
// Every joint of the process; joints are main-thread objects.
Joint* s_FirstJoint = nullptr;

// Twist and revolute limits may reach this angle on either side; swing angles must stay below it.
constexpr float kPiF = 3.14159265f;
// Bullet's error reduction for a hard stop.
constexpr float kHardStopERP = 0.2f;
// SetStop() cuts softer stops to this value, so a very weak spring acts stiffer than its numbers
// say.
constexpr float kMaxStopCFM = 0.9f;
// Bullet's angles and motor velocities are frame 0's turn against frame 1, the kit's angles the
// other way round.
void SetAngularLimit(btGeneric6DofSpring2Constraint& constraint, int axis, float lower, float upper)
{
    // Negating a range swaps its ends: a kit range of -0.5 to 1.0 becomes -1.0 to 0.5 in Bullet.
    // Negated but not swapped, the lower end would lie above the upper one, which Bullet treats as
    // a free axis.
    constraint.setLimit(axis, -upper, -lower);
}

bool IsFinite(const Transform& t)
{
    return std::isfinite(t.p.x) && std::isfinite(t.p.y) && std::isfinite(t.p.z) && std::isfinite(t.q.x) &&
           std::isfinite(t.q.y) && std::isfinite(t.q.z) && std::isfinite(t.q.w);
}

// Checks only the part that the limit types share; each setter adds the test of its own range.
// Zero stiffness with zero damping passes, as that asks for a hard stop.
bool IsValidLimit(const JointLimitParameters& limit)
{
    return std::isfinite(limit.restitution) && limit.restitution >= 0.0f && limit.restitution <= 1.0f &&
           std::isfinite(limit.bounceThreshold) && limit.bounceThreshold >= 0.0f && std::isfinite(limit.stiffness) &&
           limit.stiffness >= 0.0f && std::isfinite(limit.damping) && limit.damping >= 0.0f &&
           std::isfinite(limit.contactDistance);
}

// Null stands for the world side: it is the answer for a missing actor and for one that is not
// dynamic, and bodyOf() then puts the joint's own world body in its place.
btRigidBody* DynamicBody(RigidActor* actor)
{
    if (actor == nullptr || !actor->isDynamic())
        return nullptr;
    return static_cast<btRigidBody*>(ShapeAccess::objects(*actor).object);
}

// A frame on a dynamic actor relative to its Bullet (centre-of-mass) frame; any other frame as a
// world frame.
btTransform BulletFrame(RigidActor* actor, const Transform& local)
{
    // The tests here must match those in DynamicBody(): a side without a dynamic body is attached
    // to the world body at the origin, so its frame has to be given in world space.
    if (actor == nullptr)
        return ToBullet(local);
    if (!actor->isDynamic())
        return ToBullet(actor->getGlobalPose()) * ToBullet(local);
    // The local pose is measured from the actor's origin, Bullet's from the centre of mass. With
    // an unrotated centre of mass at (0, 1, 0), an anchor at (0, 3, 0) becomes (0, 2, 0).
    return ToBullet(static_cast<RigidDynamic*>(actor)->getCMassLocalPose()).inverse() * ToBullet(local);
}

Transform WorldFrame(RigidActor* actor, const Transform& local)
{
    return actor == nullptr ? local : FromBullet(ToBullet(actor->getGlobalPose()) * ToBullet(local));
}

// How fast the relative motion along an axis of the constraint answers a unit impulse: the
// inverse masses (or inverse inertias about the axis) of the two bodies.
float AxisResponse(btGeneric6DofSpring2Constraint& constraint, int axis)
{
    // A side held by the world body adds nothing to the sum, since a body of no mass has an
    // inverse mass and inverse inertia of zero.
    const btRigidBody& body0 = constraint.getRigidBodyA();
    const btRigidBody& body1 = constraint.getRigidBodyB();
    if (axis < 3)
        return body0.getInvMass() + body1.getInvMass();
    // The direction comes from the axes that the last calculateTransforms() left in the
    // constraint, which is why configure() refreshes them before it sets a stop.
    const btVector3 direction = constraint.getAxis(axis - 3);
    return direction.dot(body0.getInvInertiaTensorWorld() * direction) +
           direction.dot(body1.getInvInertiaTensorWorld() * direction);
}

// A soft stop (spring k, damper c) over a step h is the implicit spring: ERP hk / (hk + c) and a
// CFM of 1 / (h (hk + c)), which Bullet's solver takes relative to the axis response and only
// below 1 (its iteration does not converge above); neither given is a hard stop.
void SetStop(btGeneric6DofSpring2Constraint& constraint, int axis, const JointLimitParameters& limit, float dt)
{
    float erp = kHardStopERP;
    float cfm = 0.0f;
    if (limit.stiffness > 0.0f || limit.damping > 0.0f)
    {
        // With dt 0.02, stiffness 100000 and damping 0 the denominator is 2000 and erp is 1; a
        // response of 0.1 then gives a cfm of 1 / (0.02 * 2000 * 0.1) = 0.25. With stiffness 1000,
        // damping 20 and a response of 0.5 the denominator is 40, erp is 0.5, and the cfm of 2.5
        // is cut to 0.9. dt must be above zero.
        const float denominator = dt * limit.stiffness + limit.damping;
        erp = dt * limit.stiffness / denominator;
        const float response = AxisResponse(constraint, axis);
        // A response of zero means that neither side can move along the axis; the test keeps it
        // from becoming a divisor.
        cfm = response > 0.0f ? std::min(kMaxStopCFM, 1.0f / (dt * denominator * response)) : 0.0f;
    }
    constraint.setParam(BT_CONSTRAINT_STOP_ERP, erp, axis);
    constraint.setParam(BT_CONSTRAINT_STOP_CFM, cfm, axis);
    constraint.setBounce(axis, limit.restitution);
}

void SetFree(btGeneric6DofSpring2Constraint& constraint, int axis)
{
    // Bullet leaves an axis free whose lower limit lies above its upper one.
    constraint.setLimit(axis, 1.0f, -1.0f);
}

// One row along the anchor line while the distance lies outside the enabled range.
class DistanceConstraint final : public btTypedConstraint
{
public:
    // MAX_CONSTRAINT_TYPE matches none of Bullet's built-in kinds, so this object is not mistaken
    // for one of them. The joint is held by reference and read at each solve, so a new distance,
    // stiffness or damping needs no rebuild.
    DistanceConstraint(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0, const btTransform& frame1,
                       const DistanceJoint& joint)
        : btTypedConstraint(MAX_CONSTRAINT_TYPE, body0, body1),
          m_Frame0(frame0),
          m_Frame1(frame1),
          m_Joint(joint)
    {
    }

    void setFrames(const btTransform& frame0, const btTransform& frame1)
    {
        m_Frame0 = frame0;
        m_Frame1 = frame1;
    }
    float distance() const { return (anchor1() - anchor0()).length(); }

    void getInfo1(btConstraintInfo1* info) override
    {
        float goal = 0.0f;
        // With no row the solver leaves the two bodies independent for this step, which is what a
        // joint within its range needs.
        info->m_numConstraintRows = target(distance(), goal) ? 1 : 0;

        info->nub = 0;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        const btVector3 p0 = anchor0();
        const btVector3 p1 = anchor1();
        const btVector3 line = p1 - p0;
        const float length = line.length();
        // Coinciding anchors have no direction between them; a fixed axis avoids the division by
        // zero and still lets a minimum distance push them apart.
        const btVector3 normal = length > SIMD_EPSILON ? line / length : btVector3(1.0f, 0.0f, 0.0f);
        const btVector3 r0 = p0 - m_rbA.getCenterOfMassPosition();
        const btVector3 r1 = p1 - m_rbB.getCenterOfMassPosition();
        const btVector3 angular0 = r0.cross(normal);
        const btVector3 angular1 = -r1.cross(normal);
        for (int i = 0; i < 3; ++i)
        {
            // The row's velocity is the speed of actor 0's anchor minus that of actor 1's along
            // the normal, so a positive impulse draws the anchors together. The error and the
            // impulse bounds below rely on these signs and must change with them.
            info->m_J1linearAxis[i] = normal[i];
            info->m_J1angularAxis[i] = angular0[i];
            info->m_J2linearAxis[i] = -normal[i];
            info->m_J2angularAxis[i] = angular1[i];
        }
        // Repeats the test of getInfo1() to learn which bound was passed. The error is positive
        // beyond the maximum and negative below the minimum.
        float goal = 0.0f;
        target(length, goal);
        const float error = length - goal;
        // Too far pulls actor 0 towards actor 1, too near pushes it away.
        const float sense = error > 0.0f ? 1.0f : -1.0f;
        float bound = SIMD_INFINITY;
        if ((m_Joint.getDistanceJointFlags() & kDistanceSpringEnabled) != 0)
        {
            // Bullet's solver takes no large CFM: the spring is the force bound of a row that
            // would close the gap at once.
            const btVector3 velocity0 = m_rbA.getLinearVelocity() + m_rbA.getAngularVelocity().cross(r0);
            const btVector3 velocity1 = m_rbB.getLinearVelocity() + m_rbB.getAngularVelocity().cross(r1);
            // Multiplying by sense makes this positive whenever the error is growing, on either
            // side of the range, so damping then adds to the spring's force.
            const float stretching = (velocity1 - velocity0).dot(normal) * sense;
            const float force = m_Joint.getStiffness() * std::fabs(error) + m_Joint.getDamping() * stretching;
            // The solver's bounds are impulses, so the force is divided by the step rate. With
            // stiffness 1000, damping 10, an error of 0.5 and a stretching of 0.2 the force is
            // 502, and at 50 steps a second the bound is 10.04. Clipping at zero keeps damping
            // from turning a pull into a push while the gap closes quickly.
            bound = std::max(0.0f, force) / info->fps;
            info->m_constraintError[0] = info->fps * error;
        }
        else
            info->m_constraintError[0] = info->fps * info->erp * error;
        // The impulse may act in one direction only: beyond the maximum it can pull but not push,
        // below the minimum it can push but not pull. Otherwise the row would hold the anchors at
        // the bound instead of letting them move back inside.
        info->m_lowerLimit[0] = sense > 0.0f ? 0.0f : -bound;
        info->m_upperLimit[0] = sense > 0.0f ? bound : 0.0f;
    }

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

private:
    btVector3 anchor0() const { return m_rbA.getCenterOfMassTransform() * m_Frame0.getOrigin(); }
    btVector3 anchor1() const { return m_rbB.getCenterOfMassTransform() * m_Frame1.getOrigin(); }

    // Whether the distance lies outside the enabled range, and the bound it passed. A spring of no
    // stiffness and no damping holds nothing.
    bool target(float length, float& goal) const
    {
        const uint32_t flags = m_Joint.getDistanceJointFlags();
        if ((flags & kDistanceSpringEnabled) != 0 && m_Joint.getStiffness() <= 0.0f && m_Joint.getDamping() <= 0.0f)
            return false;
        // A distance exactly on a bound counts as inside: with a maximum of 2, a length of 2 gives
        // no row, while 2.1 gives a goal of 2 and an error of 0.1. The maximum is tested first, so
        // it decides if the minimum has been set above it.
        if ((flags & kDistanceMaxEnabled) != 0 && length > m_Joint.getMaxDistance())
        {
            goal = m_Joint.getMaxDistance();
            return true;
        }
        if ((flags & kDistanceMinEnabled) != 0 && length < m_Joint.getMinDistance())
        {
            goal = m_Joint.getMinDistance();
            return true;
        }
        return false;
    }

    btTransform m_Frame0;
    btTransform m_Frame1;
    const DistanceJoint& m_Joint;
};
} // namespace

// The kit's side of the joints: creation, the steps' preparation and results, and actors leaving.
struct JointRegistry
{
    template<class T>
    static T* create(Physics& physics, JointType type, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                     const Transform& frame1, const char* call)
    {
        if (!IsFinite(frame0) || !IsFinite(frame1))
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "%s: the frames must be finite", call);
            return nullptr;
        }
        // Two null actors pass. Such a joint exists, but sceneOf() finds no scene for it, so it
        // gets no constraint until setActors() brings in a dynamic actor.
        if (actor0 != nullptr && actor0 == actor1)
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "%s: an actor cannot be jointed to itself", call);
            return nullptr;
        }
        T* joint = new T(physics, type, actor0, frame0, actor1, frame1);
        if (joint == nullptr)
            return nullptr;
        // The constructor clears the feedback when the world body could not be made, so this one
        // test covers both allocations. Deleting the joint also takes it off the list that the
        // constructor put it on.
        if (joint->m_Feedback == nullptr)
        {
            delete joint;
            return nullptr;
        }
        return joint;
    }

    static void link(Joint& joint)
    {
        joint.m_Next = s_FirstJoint;
        if (s_FirstJoint != nullptr)
            s_FirstJoint->m_Previous = &joint;
        s_FirstJoint = &joint;
    }

    static void unlink(Joint& joint)
    {
        // A joint without a predecessor is either the head or on no list at all. Comparing with
        // the head keeps a repeated unlink from emptying the list.
        if (joint.m_Previous != nullptr)
            joint.m_Previous->m_Next = joint.m_Next;
        else if (s_FirstJoint == &joint)
            s_FirstJoint = joint.m_Next;
        if (joint.m_Next != nullptr)
            joint.m_Next->m_Previous = joint.m_Previous;
        joint.m_Previous = joint.m_Next = nullptr;
    }

    // The scene of the joint's dynamic actors; none when there is no dynamic actor, one of them is
    // in no scene, or they are in two.
    static Scene* sceneOf(const Joint& joint)
    {
        Scene* scene = nullptr;
        for (RigidActor* actor : joint.m_Actors)
        {
            if (actor == nullptr || !actor->isDynamic())
                continue;
            // One dynamic actor outside a scene settles the answer, whatever the other one says.
            // Actors that are not dynamic were skipped above, so a body jointed to a static actor
            // or to the world gives its own scene.
            if (actor->getScene() == nullptr || (scene != nullptr && scene != actor->getScene()))
                return nullptr;
            scene = actor->getScene();
        }
        return scene;
    }

    static btRigidBody& bodyOf(Joint& joint, uint32_t index)
    {
        if (btRigidBody* body = DynamicBody(joint.m_Actors[index]))
            return *body;
        return *joint.m_WorldBody;
    }

    static void prepare(Scene& scene, float dt)
    {
        for (Joint* joint = s_FirstJoint; joint != nullptr; joint = joint->m_Next)
        {
            // A broken joint stays on the list, but it must not be built again; finish() has
            // already dropped its constraint.
            if ((joint->m_Flags & kConstraintBroken) != 0)
                continue;
            if (sceneOf(*joint) != &scene)
            {
                // The joint no longer belongs to this scene, for example because an actor left it.
                // A constraint in another scene's world is not touched here; that scene's own
                // prepare deals with it.
                if (joint->m_InWorld == &scene)
                    joint->dropConstraint();
                continue;
            }
            btRigidBody& body0 = bodyOf(*joint, 0);
            btRigidBody& body1 = bodyOf(*joint, 1);
            const btTransform frame0 = BulletFrame(joint->m_Actors[0], joint->m_LocalPoses[0]);
            const btTransform frame1 = BulletFrame(joint->m_Actors[1], joint->m_LocalPoses[1]);
            // A reference to the member, not a copy: dropConstraint() sets it to null, which leads
            // into the build branch below, and the new pointer is already in place when
            // configure() reads m_Constraint.
            btTypedConstraint*& constraint = joint->m_Constraint;
            // A Bullet constraint is bound to its two bodies for life, so a changed body calls for
            // a new constraint, while changed frames only need setFrames().
            if (constraint != nullptr && (&constraint->getRigidBodyA() != &body0 || &constraint->getRigidBodyB() != &body1))
                joint->dropConstraint();
            if (constraint == nullptr)
            {
                constraint = joint->build(body0, body1, frame0, frame1);
                if (constraint == nullptr)
                    continue;
                constraint->setJointFeedback(joint->m_Feedback);
                constraint->enableFeedback(true);
            }
            else
                joint->setFrames(frame0, frame1);
            // Runs before each step because soft stops depend on dt and on the current axis
            // response, and because the setters only store their values.
            joint->configure(dt);
            // Bullet fixes whether the bodies collide when the constraint is added.
            const bool collision = (joint->m_Flags & kConstraintCollisionEnabled) != 0;
            if (joint->m_InWorld != nullptr && joint->m_AddedWithCollision != collision)
            {
                joint->m_InWorld->getWorld().removeConstraint(constraint);
                joint->m_InWorld = nullptr;
            }
            if (joint->m_InWorld == nullptr)
            {
                // Bullet's second argument asks for collision to be disabled, hence the negation.
                scene.getWorld().addConstraint(constraint, !collision);
                joint->m_InWorld = &scene;
                joint->m_AddedWithCollision = collision;
                // Sleeping bodies are not solved, so without waking them a new joint would have no
                // effect until something else did.
                body0.activate();
                body1.activate();
            }
            // finish() compares these values with the break thresholds. Bullet writes them only
            // when it solves the constraint, so without the reset a sleeping pair would go on
            // reporting the load of an earlier step.
            joint->m_Feedback->m_appliedForceBodyA.setZero();
            joint->m_Feedback->m_appliedTorqueBodyA.setZero();
            joint->m_Feedback->m_appliedForceBodyB.setZero();
            joint->m_Feedback->m_appliedTorqueBodyB.setZero();
        }
    }

    static void finish(Scene& scene)
    {
        for (Joint* joint = s_FirstJoint; joint != nullptr; joint = joint->m_Next)
        {
            if (joint->m_InWorld != &scene)
                continue;
            btRigidBody& body0 = joint->m_Constraint->getRigidBodyA();
            const btVector3 force = joint->m_Feedback->m_appliedForceBodyA;
            const btVector3 anchor = body0.getCenterOfMassTransform() *
                                     BulletFrame(joint->m_Actors[0], joint->m_LocalPoses[0]).getOrigin();
            // Bullet gives the torque about body 0's centre of mass; subtracting arm x force moves
            // it to the anchor. With an arm of (2, 0, 0) and a force of (0, 10, 0) the cross
            // product is (0, 0, 20), so a reported torque of (0, 0, 20) comes wholly from the arm
            // and leaves zero at the anchor.
            const btVector3 torque =
                joint->m_Feedback->m_appliedTorqueBodyA - (anchor - body0.getCenterOfMassPosition()).cross(force);
            // Stored before the break test, so getConstraintForce() still gives the load that
            // broke the joint.
            joint->m_Force = FromBullet(force);
            joint->m_Torque = FromBullet(torque);
            // A load equal to its threshold holds, and an infinite threshold cannot be passed.
            if (force.length() > joint->m_BreakForce || torque.length() > joint->m_BreakTorque)
            {
                joint->m_Flags |= kConstraintBroken;
                // The constraint is dropped before the callback runs, so the callback is told of a
                // joint that is already marked broken and out of the world.
                joint->dropConstraint();
                if (SimulationEventCallback* callback = scene.getSimulationEventCallback())
                    callback->onConstraintBreak(&joint, 1);
                continue;
            }
            if (joint->m_Type == kJointD6 && (joint->m_Flags & kConstraintProjection) != 0)
                project(static_cast<D6Joint&>(*joint));
        }
    }

    // Moves actor 1 back along the locked linear axes when its anchor drifted from actor 0's by
    // more than the linear tolerance; actor 0 instead when actor 1 is none, static or kinematic.
    static void project(D6Joint& joint)
    {
        const auto movable = [](RigidActor* actor) {
            return actor != nullptr && actor->isDynamic() &&
                   (static_cast<RigidDynamic*>(actor)->getRigidBodyFlags() & kRigidBodyKinematic) == 0;
        };
        const int moved = movable(joint.m_Actors[1]) ? 1 : movable(joint.m_Actors[0]) ? 0
                                                                                      : -1;
        if (moved < 0)
            return;
        const btTransform frame0 = ToBullet(WorldFrame(joint.m_Actors[0], joint.m_LocalPoses[0]));
        const btTransform frame1 = ToBullet(WorldFrame(joint.m_Actors[1], joint.m_LocalPoses[1]));
        // The transpose of a rotation matrix is its inverse, so this gives the drift in frame 0's
        // own axes, where the parts along axes that are not locked can be cleared one by one.
        btVector3 drift = frame0.getBasis().transpose() * (frame1.getOrigin() - frame0.getOrigin());
        for (int axis = 0; axis < 3; ++axis)
        {
            if (joint.m_Motions[axis] != kD6MotionLocked)
                drift[axis] = 0.0f;
        }
        if (drift.length() <= joint.m_ProjectionLinearTolerance)
            return;
        RigidActor& actor = *joint.m_Actors[moved];
        // The whole drift is taken back, not just the part above the tolerance. A drift of 0.3
        // along a locked x axis with a tolerance of 0.1 moves actor 1 by -0.3 along that axis, or
        // actor 0 by +0.3. The actor's rotation stays as it is.
        const btVector3 shift = frame0.getBasis() * drift * (moved == 1 ? -1.0f : 1.0f);
        Transform pose = actor.getGlobalPose();
        pose.p = FromBullet(ToBullet(pose.p) + shift);
        actor.setGlobalPose(pose, false);
    }

    static void forgetActor(RigidActor& actor, bool released)
    {
        for (Joint* joint = s_FirstJoint; joint != nullptr; joint = joint->m_Next)
        {
            for (RigidActor*& place : joint->m_Actors)
            {
                if (place != &actor)
                    continue;
                // The constraint refers to the actor's body, so it goes in both cases. An actor
                // that is not released keeps its place, and a later prepare that finds the joint
                // in a scene builds a new constraint; a released one is cleared so that no
                // dangling pointer stays behind.
                joint->dropConstraint();
                if (released)
                    place = nullptr;
            }
        }
    }
};

// Belongs before the scene's Bullet step, with FinishJoints() after it: this call clears the
// feedback that the step fills and finish() reads.
void PrepareJoints(Scene& scene, float dt)
{
    JointRegistry::prepare(scene, dt);
}

void FinishJoints(Scene& scene)
{
    JointRegistry::finish(scene);
}

void ForgetActorJoints(RigidActor& actor, bool released)
{
    JointRegistry::forgetActor(actor, released);
}

// The joint base.

Joint::Joint(Physics& physics, JointType type, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
             const Transform& frame1)
    : m_Physics(physics),
      m_Type(type),
      m_Actors{actor0, actor1},
      m_LocalPoses{frame0, frame1},
      m_Feedback(new btJointFeedback)
{
    // The world's side: a body of no mass at the origin, of this joint alone so that Bullet's
    // bookkeeping on it stays with the joint.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, nullptr);
    // The construction info starts the body at the identity transform, so a frame in world space
    // is also a frame relative to this body.
    m_WorldBody = new btRigidBody(info);
    if (m_WorldBody == nullptr)
    {
        delete m_Feedback;
        m_Feedback = nullptr;
    }
    // Linked even when an allocation failed, since the destructor that create() then runs unlinks
    // the joint.
    JointRegistry::link(*this);
}

Joint::~Joint()
{
    // Must come first: the constraint refers to the world body and the feedback, and taking it out
    // of the world still touches its bodies.
    dropConstraint();
    JointRegistry::unlink(*this);
    delete m_WorldBody;
    delete m_Feedback;
}

void Joint::dropConstraint()
{
    if (m_Constraint == nullptr)
        return;
    // The world keeps a plain pointer, so the constraint has to leave it before being deleted. The
    // feedback and the world body stay with the joint for a later rebuild.
    if (m_InWorld != nullptr)
        m_InWorld->getWorld().removeConstraint(m_Constraint);
    m_InWorld = nullptr;
    delete m_Constraint;
    m_Constraint = nullptr;
}

bool Joint::refuseDuringStep(const char* call) const
{
    // A joint that is not yet in a world is checked against the scene of its actors, where the
    // next prepare would add it. With no scene at all there is no step to disturb, and the change
    // is allowed.
    const Scene* scene = m_InWorld != nullptr ? m_InWorld : JointRegistry::sceneOf(*this);
    if (scene == nullptr || !scene->isSimulating())
        return false;
    ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "%s: not allowed while the scene is simulating", call);
    return true;
}

void Joint::release()
{
    // A refused release leaves the joint alive, and only the error report tells the caller, who
    // has to release it again after the step.
    if (refuseDuringStep("Joint::release"))
        return;
    delete this;
}

void Joint::getActors(RigidActor*& actor0, RigidActor*& actor1) const
{
    actor0 = m_Actors[0];
    actor1 = m_Actors[1];
}

void Joint::setActors(RigidActor* actor0, RigidActor* actor1)
{
    if (refuseDuringStep("Joint::setActors"))
        return;
    if (actor0 != nullptr && actor0 == actor1)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Joint::setActors: an actor cannot be jointed to itself");
    // Unchanged actors keep their constraint, which saves a rebuild and the waking of both bodies
    // in the next prepare.
    if (actor0 == m_Actors[0] && actor1 == m_Actors[1])
        return;
    // The old constraint is tied to the old bodies; the next prepare builds one for the new pair.
    // The broken flag is not cleared, so a broken joint stays broken with its new actors.
    dropConstraint();
    m_Actors[0] = actor0;
    m_Actors[1] = actor1;
}

void Joint::setLocalPose(uint32_t index, const Transform& pose)
{
    if (refuseDuringStep("Joint::setLocalPose"))
        return;
    if (!IsFinite(pose))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Joint::setLocalPose: the pose must be finite");
    // The mask keeps the index within the two slots: 2 writes slot 0 and 3 writes slot 1. The
    // constraint needs no change here, since prepare() hands it the current frames before each
    // step.
    m_LocalPoses[index & 1] = pose;
}

void Joint::setBreakForce(float force, float torque)
{
    if (refuseDuringStep("Joint::setBreakForce"))
        return;
    // Written as negated comparisons so that NaN is refused too. Infinity passes and makes the
    // joint unbreakable; zero makes it break under the smallest load.
    if (!(force >= 0.0f) || !(torque >= 0.0f))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Joint::setBreakForce: thresholds must not be negative");
    m_BreakForce = force;
    m_BreakTorque = torque;
}

void Joint::getBreakForce(float& force, float& torque) const
{
    force = m_BreakForce;
    torque = m_BreakTorque;
}

void Joint::setConstraintFlag(ConstraintFlag flag, bool value)
{
    // The broken flag belongs to finish(), so a request to change it is ignored without a report.
    if (flag == kConstraintBroken || refuseDuringStep("Joint::setConstraintFlag"))
        return;
    m_Flags = value ? (m_Flags | flag) : (m_Flags & ~uint32_t(flag));
}

void Joint::getConstraintForce(Vec3& force, Vec3& torque) const
{
    force = m_Force;
    torque = m_Torque;
}

// Six-axis joints.

btTypedConstraint* D6Joint::build(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0,
                                  const btTransform& frame1)
{
    // configure() splits the drive's target rotation into angles that suit this rotation order, so
    // the two have to change together.
    return new btGeneric6DofSpring2Constraint(body0, body1, frame0, frame1, RO_XYZ);
}

void D6Joint::setFrames(const btTransform& frame0, const btTransform& frame1)
{
    static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint)->setFrames(frame0, frame1);
}

void D6Joint::configure(float dt)
{
    auto& constraint = *static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint);
    // SetStop() reads the world axes computed here, so this has to come before the limits are set.
    constraint.calculateTransforms();
    for (int axis = 0; axis < 6; ++axis)
    {
        const D6Motion motion = m_Motions[axis];
        if (motion == kD6MotionFree)
        {
            SetFree(constraint, axis);
            continue;
        }
        if (motion == kD6MotionLocked)
        {
            // A locked axis is a limited one with a range of zero. Its stop parameters are written
            // as well, so that nothing remains of an earlier soft limit on the axis.
            constraint.setLimit(axis, 0.0f, 0.0f);
            SetStop(constraint, axis, JointLimitParameters(), dt);
            continue;
        }
        if (axis < 3)
        {
            constraint.setLimit(axis, -m_LinearLimit.value, m_LinearLimit.value);
            SetStop(constraint, axis, m_LinearLimit, dt);
        }
        else if (axis == kD6AxisTwist)
        {
            SetAngularLimit(constraint, axis, m_TwistLimit.lower, m_TwistLimit.upper);
            SetStop(constraint, axis, m_TwistLimit, dt);
        }
        else
        {
            // Each swing axis gets its own symmetric range: an angle of 0.5 allows -0.5 to 0.5,
            // whatever the other swing axis is doing.
            const float angle = axis == kD6AxisSwing1 ? m_SwingLimit.yAngle : m_SwingLimit.zAngle;
            SetAngularLimit(constraint, axis, -angle, angle);
            SetStop(constraint, axis, m_SwingLimit, dt);
        }
    }

    // The drive of each Bullet axis: the slerp drive takes all three angular axes when they are free.
    const D6JointDrive& slerp = m_Drives[kD6DriveSlerp];
    // One locked or limited angular axis is enough to bring the twist and swing drives into use.
    // When all three are free the slerp drive replaces them, even if it has no stiffness or
    // damping itself.
    const bool useSlerp = m_Motions[kD6AxisTwist] == kD6MotionFree && m_Motions[kD6AxisSwing1] == kD6MotionFree &&
                          m_Motions[kD6AxisSwing2] == kD6MotionFree;
    const btQuaternion target = ToBullet(m_DrivePosition.q);
    // Splits the target rotation into angles about x, y and z, applied in that order about fixed
    // axes. A quarter turn about x, (0.7071, 0, 0, 0.7071), gives atan2(1, 0) = 1.571 for x and 0
    // for the others. Rounding can carry the sine slightly past 1, where asin would return NaN,
    // hence the clamp.
    const float targetAngles[3] = {
        std::atan2(2.0f * (target.w() * target.x() + target.y() * target.z()),
                   1.0f - 2.0f * (target.x() * target.x() + target.y() * target.y())),
        std::asin(std::clamp(2.0f * (target.w() * target.y() - target.z() * target.x()), -1.0f, 1.0f)),
        std::atan2(2.0f * (target.w() * target.z() + target.x() * target.y()),
                   1.0f - 2.0f * (target.y() * target.y() + target.z() * target.z()))};
    for (int axis = 0; axis < 6; ++axis)
    {
        // The first three drive slots match the linear axes; for the angular axes this choice is
        // replaced below.
        const D6JointDrive* drive = &m_Drives[axis];
        float position = 0.0f, velocity = 0.0f;
        if (axis < 3)
        {
            position = (&m_DrivePosition.p.x)[axis];
            velocity = (&m_DriveLinearVelocity.x)[axis];
        }
        else
        {
            drive = useSlerp ? &slerp : &m_Drives[axis == kD6AxisTwist ? kD6DriveTwist : kD6DriveSwing];
            // Negated for the same reason as in SetAngularLimit(). The linear position keeps its
            // sign, since Bullet measures it as frame 1's place in frame 0, just as the kit does.
            position = -targetAngles[axis - 3];
            velocity = (&m_DriveAngularVelocity.x)[axis - 3];
        }
        // A velocity target is the motor's, within the force limit; the spring then only pulls
        // towards the position, its damping would hold the motor back.
        const bool acts = drive->stiffness > 0.0f || drive->damping > 0.0f;
        // With damping 5, stiffness 0 and a velocity of 2 only the motor runs. Stiffness 100 on
        // top adds the spring, with its damping set to 0. With a velocity of 0 the motor is off
        // and the spring keeps its damping of 5, even at stiffness 0, where it is a plain damper.
        const bool motor = acts && velocity != 0.0f;
        const bool spring = acts && !(motor && drive->stiffness <= 0.0f);
        constraint.enableSpring(axis, spring);
        if (spring)
        {
            constraint.setStiffness(axis, drive->stiffness);
            constraint.setDamping(axis, motor ? 0.0f : drive->damping);
            constraint.setEquilibriumPoint(axis, position);
        }
        constraint.enableMotor(axis, motor);
        constraint.setTargetVelocity(axis, -velocity);
        constraint.setMaxMotorForce(axis, drive->forceLimit);
    }
}

void D6Joint::setMotion(D6Axis axis, D6Motion motion)
{
    if (refuseDuringStep("D6Joint::setMotion"))
        return;
    if (axis > kD6AxisSwing2 || motion > kD6MotionFree)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "D6Joint::setMotion: no such axis or motion");
    m_Motions[axis] = motion;
}

void D6Joint::setLinearLimit(const JointLinearLimit& limit)
{
    if (refuseDuringStep("D6Joint::setLinearLimit"))
        return;
    if (!IsValidLimit(limit) || !std::isfinite(limit.value) || limit.value < 0.0f)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "D6Joint::setLinearLimit: invalid limit");
    m_LinearLimit = limit;
}

void D6Joint::setTwistLimit(const JointAngularLimitPair& limit)
{
    if (refuseDuringStep("D6Joint::setTwistLimit"))
        return;
    // The negated comparison refuses NaN ends as well. Equal ends are accepted and hold the twist
    // at one angle.
    if (!IsValidLimit(limit) || !(limit.lower <= limit.upper) || limit.lower < -kPiF || limit.upper > kPiF)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "D6Joint::setTwistLimit: invalid limit");
    m_TwistLimit = limit;
}

void D6Joint::setSwingLimit(const JointLimitCone& limit)
{
    if (refuseDuringStep("D6Joint::setSwingLimit"))
        return;
    // An angle of zero is refused, unlike a linear limit of zero; kD6MotionLocked is the way to
    // hold a swing axis still.
    if (!IsValidLimit(limit) || !(limit.yAngle > 0.0f && limit.yAngle < kPiF) || !(limit.zAngle > 0.0f && limit.zAngle < kPiF))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "D6Joint::setSwingLimit: invalid limit");
    m_SwingLimit = limit;
}

void D6Joint::setDrive(D6DriveIndex index, const D6JointDrive& drive)
{
    if (refuseDuringStep("D6Joint::setDrive"))
        return;
    // The force limit may be infinite, while stiffness and damping must be finite.
    if (index > kD6DriveSlerp || !(drive.stiffness >= 0.0f) || !(drive.damping >= 0.0f) || !(drive.forceLimit >= 0.0f) ||
        !std::isfinite(drive.stiffness) || !std::isfinite(drive.damping))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "D6Joint::setDrive: invalid drive");
    m_Drives[index] = drive;
}

void D6Joint::setDrivePosition(const Transform& pose)
{
    if (refuseDuringStep("D6Joint::setDrivePosition"))
        return;
    if (!IsFinite(pose))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "D6Joint::setDrivePosition: the pose must be finite");
    m_DrivePosition = pose;
}

void D6Joint::setDriveVelocity(const Vec3& linear, const Vec3& angular)
{
    if (refuseDuringStep("D6Joint::setDriveVelocity"))
        return;
    // One NaN or infinity makes the sum non-finite, and opposite infinities add up to NaN, so a
    // single test covers six values. Finite values whose sum overflows, such as 3e38 twice, are
    // refused too.
    if (!std::isfinite(linear.x + linear.y + linear.z + angular.x + angular.y + angular.z))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "D6Joint::setDriveVelocity: not finite");
    m_DriveLinearVelocity = linear;
    m_DriveAngularVelocity = angular;
}

void D6Joint::getDriveVelocity(Vec3& linear, Vec3& angular) const
{
    linear = m_DriveLinearVelocity;
    angular = m_DriveAngularVelocity;
}

void D6Joint::setProjectionLinearTolerance(float tolerance)
{
    // A tolerance of zero makes project() correct the slightest drift, and an infinite one turns
    // its correction off.
    if (!(tolerance >= 0.0f))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "D6Joint::setProjectionLinearTolerance: negative");
    m_ProjectionLinearTolerance = tolerance;
}

void D6Joint::setProjectionAngularTolerance(float tolerance)
{
    if (!(tolerance >= 0.0f))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "D6Joint::setProjectionAngularTolerance: negative");
    m_ProjectionAngularTolerance = tolerance;
}

// Revolute joints.

btTypedConstraint* RevoluteJoint::build(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0,
                                        const btTransform& frame1)
{
    return new btGeneric6DofSpring2Constraint(body0, body1, frame0, frame1, RO_XYZ);
}

void RevoluteJoint::setFrames(const btTransform& frame0, const btTransform& frame1)
{
    static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint)->setFrames(frame0, frame1);
}

void RevoluteJoint::configure(float dt)
{
    auto& constraint = *static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint);
    // Needed before SetStop(), which takes the twist axis from the constraint.
    constraint.calculateTransforms();
    // Locks the axes other than twist, which leaves only the turn about the frames' x axis.
    for (int axis : {0, 1, 2, 4, 5})
        constraint.setLimit(axis, 0.0f, 0.0f);
    if ((m_RevoluteFlags & kRevoluteLimitEnabled) != 0)
    {
        SetAngularLimit(constraint, kD6AxisTwist, m_Limit.lower, m_Limit.upper);
        SetStop(constraint, kD6AxisTwist, m_Limit, dt);
    }
    else
        SetFree(constraint, kD6AxisTwist);
    bool drive = (m_RevoluteFlags & kRevoluteDriveEnabled) != 0;
    // Free spin: the drive only pushes; it lets go while the joint runs ahead of it.
    if (drive && (m_RevoluteFlags & kRevoluteDriveFreeSpin) != 0)
    {
        // The drive velocity is counted as frame 0's turn against frame 1, the opposite of
        // getVelocity(), hence the sign. At a drive velocity of 5, a rate of 3 keeps the drive on
        // and 7 switches it off; at -5 the comparison turns round, so -3 keeps it on and -7
        // switches it off.
        const float rate = -getVelocity();
        drive = m_DriveVelocity >= 0.0f ? rate <= m_DriveVelocity : rate >= m_DriveVelocity;
    }
    constraint.enableMotor(kD6AxisTwist, drive);
    constraint.setTargetVelocity(kD6AxisTwist, m_DriveVelocity);
    constraint.setMaxMotorForce(kD6AxisTwist, m_DriveForceLimit);
}

float RevoluteJoint::getAngle() const
{
    // There is no constraint before the first prepare or after a break, and the angle then reads
    // as zero.
    if (m_Constraint == nullptr)
        return 0.0f;
    auto& constraint = *static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint);
    // The constraint caches its angle, so it is computed afresh from the bodies' present poses
    // before being read and turned into the kit's sense.
    constraint.calculateTransforms();
    return -constraint.getAngle(0);
}

float RevoluteJoint::getVelocity() const
{
    if (m_Constraint == nullptr)
        return 0.0f;
    auto& constraint = *static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint);
    // The twist axis is the x axis of frame 0 in world space. The result is positive when actor 1
    // turns faster about it than actor 0 does.
    const btVector3 axis = (constraint.getRigidBodyA().getCenterOfMassTransform() * constraint.getFrameOffsetA())
                               .getBasis()
                               .getColumn(0);
    return (constraint.getRigidBodyB().getAngularVelocity() - constraint.getRigidBodyA().getAngularVelocity()).dot(axis);
}

void RevoluteJoint::setLimit(const JointAngularLimitPair& limit)
{
    if (refuseDuringStep("RevoluteJoint::setLimit"))
        return;
    if (!IsValidLimit(limit) || !(limit.lower <= limit.upper) || limit.lower < -kPiF || limit.upper > kPiF)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RevoluteJoint::setLimit: invalid limit");
    m_Limit = limit;
}

void RevoluteJoint::setDriveVelocity(float velocity)
{
    if (refuseDuringStep("RevoluteJoint::setDriveVelocity"))
        return;
    if (!std::isfinite(velocity))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RevoluteJoint::setDriveVelocity: not finite");
    m_DriveVelocity = velocity;
}

void RevoluteJoint::setDriveForceLimit(float limit)
{
    if (refuseDuringStep("RevoluteJoint::setDriveForceLimit"))
        return;
    // Refuses NaN along with negative values; zero is accepted and leaves an enabled drive without
    // force.
    if (!(limit >= 0.0f))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RevoluteJoint::setDriveForceLimit: negative");
    m_DriveForceLimit = limit;
}

void RevoluteJoint::setRevoluteJointFlag(RevoluteJointFlag flag, bool value)
{
    if (refuseDuringStep("RevoluteJoint::setRevoluteJointFlag"))
        return;
    m_RevoluteFlags = value ? (m_RevoluteFlags | flag) : (m_RevoluteFlags & ~uint32_t(flag));
}

// Fixed joints.

btTypedConstraint* FixedJoint::build(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0,
                                     const btTransform& frame1)
{
    // btFixedConstraint locks its linear and angular axes in its own constructor, so no limits are
    // set here.
    return new btFixedConstraint(body0, body1, frame0, frame1);
}

void FixedJoint::setFrames(const btTransform& frame0, const btTransform& frame1)
{
    static_cast<btFixedConstraint*>(m_Constraint)->setFrames(frame0, frame1);
}

// Distance joints.

btTypedConstraint* DistanceJoint::build(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0,
                                        const btTransform& frame1)
{
    // setFrames() and getDistance() cast m_Constraint back to this class, so they have to change
    // along with it.
    return new DistanceConstraint(body0, body1, frame0, frame1, *this);
}

void DistanceJoint::setFrames(const btTransform& frame0, const btTransform& frame1)
{
    static_cast<DistanceConstraint*>(m_Constraint)->setFrames(frame0, frame1);
}

float DistanceJoint::getDistance() const
{
    // Uses the bodies' present poses with the frames handed over by the last prepare. Zero can
    // also mean that there is no constraint yet, or that the joint is broken.
    return m_Constraint != nullptr ? static_cast<DistanceConstraint*>(m_Constraint)->distance() : 0.0f;
}

void DistanceJoint::setMinDistance(float distance)
{
    if (refuseDuringStep("DistanceJoint::setMinDistance"))
        return;
    // The value is not compared with the maximum here; target() settles which bound counts.
    if (!std::isfinite(distance) || distance < 0.0f)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "DistanceJoint::setMinDistance: invalid distance");
    m_MinDistance = distance;
}

void DistanceJoint::setMaxDistance(float distance)
{
    if (refuseDuringStep("DistanceJoint::setMaxDistance"))
        return;
    if (!std::isfinite(distance) || distance < 0.0f)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "DistanceJoint::setMaxDistance: invalid distance");
    m_MaxDistance = distance;
}

void DistanceJoint::setStiffness(float stiffness)
{
    if (refuseDuringStep("DistanceJoint::setStiffness"))
        return;
    if (!std::isfinite(stiffness) || stiffness < 0.0f)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "DistanceJoint::setStiffness: invalid stiffness");
    // Has an effect only while kDistanceSpringEnabled is set. With that flag and both stiffness
    // and damping at zero, the joint stops holding anything, even outside its range.
    m_Stiffness = stiffness;
}

void DistanceJoint::setDamping(float damping)
{
    if (refuseDuringStep("DistanceJoint::setDamping"))
        return;
    if (!std::isfinite(damping) || damping < 0.0f)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "DistanceJoint::setDamping: invalid damping");
    m_Damping = damping;
}

D6Joint* D6JointCreate(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                       const Transform& frame1)
{
    // Creation only puts the joint on the list; Bullet learns of it when the actors' scene next
    // prepares a step.
    return JointRegistry::create<D6Joint>(physics, kJointD6, actor0, frame0, actor1, frame1, "D6JointCreate");
}

RevoluteJoint* RevoluteJointCreate(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                                   const Transform& frame1)
{
    return JointRegistry::create<RevoluteJoint>(physics, kJointRevolute, actor0, frame0, actor1, frame1,
                                                "RevoluteJointCreate");
}

FixedJoint* FixedJointCreate(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                             const Transform& frame1)
{
    return JointRegistry::create<FixedJoint>(physics, kJointFixed, actor0, frame0, actor1, frame1, "FixedJointCreate");
}

DistanceJoint* DistanceJointCreate(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                                   const Transform& frame1)
{
    // The name is used in error reports. Until the first prepare builds the constraint,
    // getDistance() returns zero for the new joint.
    return JointRegistry::create<DistanceJoint>(physics, kJointDistance, actor0, frame0, actor1, frame1,
                                                "DistanceJointCreate");
}
} // namespace PhysicsKit
