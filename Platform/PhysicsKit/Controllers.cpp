/*
 * Moves upright capsule characters through a scene by sweeping a capsule and stopping short of
 * what it meets, with no forces involved. A move works on the controller's own double-precision
 * position: it sweeps up, slides sideways, then sweeps down, and hands the result to a kinematic
 * actor once at the end. Each sweep goes through a filter that decides what may block, and
 * blocking hits can be passed to the report callback. The manager creates the controllers, finds
 * the one that owns an actor, and releases those still alive when it is released itself.
 */
#include "Platform/PhysicsKit/Controllers.h"

#include <cmath>

namespace PhysicsKit
{
namespace
{
// The kit's capsule lies along x: a quarter turn about z stands it up along y.
const Quat kUpright{0.0f, 0.0f, 0.70710678f, 0.70710678f};
// Moves stop this far short of what they hit, so that the next sweep starts clear of it.
constexpr float kClearance = 1e-3f;
// Bounds the sideways slide in a corner, where each wall turns the move into the next; whatever
// distance is left after the last pass is dropped.
constexpr int kSlideIterations = 4;
constexpr float kTiny = 1e-6f;

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const Vec3& v)
{
    return std::sqrt(Dot(v, v));
}

Vec3 Scaled(const Vec3& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

Vec3 Minus(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

bool Finite(float value)
{
    return std::isfinite(value);
}

// Lets a move's sweep meet what the controller may collide with: never its own actor, the kinds
// of actor the flags ask for, other controllers the controller filter lets through, then the
// move's own pre-filter. A touch the capsule starts in while moving away from it does not block.
class MoveFilter final : public QueryFilterCallback
{
public:
    MoveFilter(Controller& self, const ControllerManager& manager, const ControllerFilters& filters, const Vec3& direction)
        : m_Self(self),
          m_Manager(manager),
          m_Filters(filters),
          m_Direction(direction)
    {
    }

    QueryHitType preFilter(const FilterData& data, const Shape& shape, const RigidActor& actor) override
    {
        if (&actor == m_Self.getActor())
            return kQueryHitNone;
        const uint32_t kind = actor.isDynamic() ? kControllerQueryDynamic : kControllerQueryStatic;
        if ((m_Filters.filterFlags & kind) == 0)
            return kQueryHitNone;
        // Another controller's actor must first pass the kind flags above; without a controller
        // filter it then blocks like any other actor.
        if (const Controller* other = m_Manager.controllerOf(actor))
        {
            if (m_Filters.controllerFilter != nullptr && !m_Filters.controllerFilter->filter(m_Self, *other))
                return kQueryHitNone;
        }
        if ((m_Filters.filterFlags & kControllerQueryPreFilter) != 0 && m_Filters.filterCallback != nullptr)
        {
            // The callback is given the filter data of the move, or default data if there is none.
            // Any answer other than none ends up as a block.
            const FilterData own = m_Filters.filterData != nullptr ? *m_Filters.filterData : FilterData();
            if (m_Filters.filterCallback->preFilter(own, shape, actor) == kQueryHitNone)
                return kQueryHitNone;
        }
        return kQueryHitBlock;
    }

    QueryHitType postFilter(const FilterData&, const RaycastHit& hit) override
    {
        // Sliding along a touched surface has to stay possible. On a floor with normal (0, 1, 0),
        // a move along x gives a dot product of 0 and is let through, while a move straight down
        // gives -1 and blocks.
        if (hit.distance <= kClearance && Dot(hit.normal, m_Direction) >= -1e-3f)
            return kQueryHitNone;
        return kQueryHitBlock;
    }

private:
    // References only: the filter lives on the stack of a single sweep and must not outlast the
    // filters passed to the move.
    Controller& m_Self;
    const ControllerManager& m_Manager;
    const ControllerFilters& m_Filters;
    Vec3 m_Direction;
};
} // namespace

bool CapsuleControllerDesc::isValid() const
{
    const bool finite = Finite(slopeLimit) && Finite(contactOffset) && Finite(stepOffset) && Finite(density) && Finite(scaleCoeff) &&
                        Finite(volumeGrowth) && Finite(radius) && Finite(height) && std::isfinite(position.x) &&
                        std::isfinite(position.y) && std::isfinite(position.z);
    // The step may not exceed the capsule's full height, which is the height between the cap
    // centres plus a radius at each end: height 1 and radius 0.5 allow a step of up to 2.
    return finite && scaleCoeff >= 0.0f && volumeGrowth >= 1.0f && density >= 0.0f && slopeLimit >= 0.0f && stepOffset >= 0.0f &&
           contactOffset > 0.0f && material != nullptr && radius > 0.0f && height > 0.0f && stepOffset <= height + 2.0f * radius;
}

Controller::Controller(ControllerManager& manager, const CapsuleControllerDesc& desc)
    : m_Manager(manager),
      m_Position(desc.position),
      m_Radius(desc.radius),
      m_Height(desc.height),
      m_StepOffset(desc.stepOffset),
      m_ContactOffset(desc.contactOffset),
      m_SlopeLimit(desc.slopeLimit),
      m_Report(desc.reportCallback),
      m_UserData(desc.userData)
{
}

void Controller::PlaceActor()
{
    // The actor takes floats, so the double position stays the master copy and is never read back
    // from the actor.
    m_Actor->setGlobalPose(Transform{Quat(), Vec3{float(m_Position.x), float(m_Position.y), float(m_Position.z)}}, false);
}

bool Controller::setPosition(const ExtendedVec3& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return false;
    m_Position = position;
    PlaceActor();
    return true;
}

bool Controller::UpdateGeometry()
{
    // The kit wants half the distance between the cap centres, hence the 0.5. The centre stays put
    // on a resize, so going from height 1 to height 2 lowers the feet by 0.5.
    return m_Shape->setGeometry(Geometry::Capsule(m_Radius, 0.5f * m_Height));
}

bool Controller::setRadius(float radius)
{
    // Written as a negated comparison so that NaN is refused too; infinity is caught by the second
    // test.
    if (!(radius > 0.0f) || !Finite(radius))
        return false;
    m_Radius = radius;
    return UpdateGeometry();
}

bool Controller::setHeight(float height)
{
    if (!(height > 0.0f) || !Finite(height))
        return false;
    m_Height = height;
    return UpdateGeometry();
}

bool Controller::Sweep(const Vec3& direction, float distance, const ControllerFilters& filters, RaycastHit& hit)
{
    MoveFilter filter(*this, m_Manager, filters, direction);
    // The geometry is swept on its own, without the shape's local pose, so the upright turn has to
    // be given here.
    const Transform pose{kUpright, Vec3{float(m_Position.x), float(m_Position.y), float(m_Position.z)}};
    // The capsule grown by its skin: what it meets stays the contact offset away.
    return m_Manager.getScene().sweep(Geometry::Capsule(m_Radius + m_ContactOffset, 0.5f * m_Height), pose, direction,
                                      distance + kClearance, hit, QueryFilterData(), &filter);
}

float Controller::MovePass(const Vec3& direction, float distance, const ControllerFilters& filters, RaycastHit& hit, bool& blocked)
{
    // The sweep looks further than the move by the clearance, so that a surface just past the end
    // also keeps its gap. With distance 0.5 and a hit at 0.3 the capsule moves 0.299; a hit nearer
    // than the clearance gives 0, never a step backwards.
    blocked = Sweep(direction, distance, filters, hit);
    const float moved = blocked ? std::max(0.0f, std::min(distance, hit.distance - kClearance)) : distance;
    m_Position.x += double(direction.x) * moved;
    m_Position.y += double(direction.y) * moved;
    m_Position.z += double(direction.z) * moved;
    return moved;
}

void Controller::Report(const RaycastHit& hit, const Vec3& direction, float length)
{
    if (m_Report == nullptr || hit.shape == nullptr)
        return;
    // Each remembered shape is reported once per move, however many passes meet it. The list also
    // survives a retry without the step, so the second attempt does not repeat those reports.
    for (uint32_t i = 0; i < m_ReportedCount; ++i)
    {
        if (m_Reported[i] == hit.shape)
            return;
    }
    if (m_ReportedCount < sizeof(m_Reported) / sizeof(m_Reported[0]))
        m_Reported[m_ReportedCount++] = hit.shape;
    const ExtendedVec3 point{hit.position.x, hit.position.y, hit.position.z};
    if (Controller* other = m_Manager.controllerOf(*hit.actor))
    {
        ControllersHit report;
        report.controller = this;
        report.worldPos = point;
        report.worldNormal = hit.normal;
        report.dir = direction;
        report.length = length;
        report.other = other;
        m_Report->onControllerHit(report);
        return;
    }
    ControllerShapeHit report;
    report.controller = this;
    report.worldPos = point;
    report.worldNormal = hit.normal;
    report.dir = direction;
    report.length = length;
    report.shape = hit.shape;
    report.actor = hit.actor;
    m_Report->onShapeHit(report);
}

uint8_t Controller::move(const Vec3& displacement, float minDistance, float, const ControllerFilters& filters)
{
    // Must be cleared before the first pass, as the list of reported shapes covers the whole move.
    m_ReportedCount = 0;
    const float length = Length(displacement);
    if (!Finite(length) || length < minDistance || length < kTiny)
        return 0;
    const ExtendedVec3 start = m_Position;
    // A purely vertical move gets no step-up, since there is nothing to step onto.
    const bool sideways = displacement.x * displacement.x + displacement.z * displacement.z > kTiny * kTiny;
    uint8_t flags = 0;
    // A step-up that lands on a slope too steep to walk is taken back: the move goes again
    // without it, so that steep slopes are not climbed in steps.
    if (!sideways || !MovePasses(displacement, length, m_StepOffset, filters, flags))
    {
        m_Position = start;
        // The result can be ignored: with no step-up nothing is climbed, and only a climb can make
        // the passes fail. The flags are reset inside.
        MovePasses(displacement, length, 0.0f, filters, flags);
    }
    // The actor moves only now, so report callbacks raised during the passes still see it at its
    // old pose.
    PlaceActor();
    return flags;
}

// Runs the up, side and down passes on the stored position. False means that the step ended on a
// steep slope; the position has then already changed and the caller must restore it.
bool Controller::MovePasses(const Vec3& displacement, float length, float stepUp, const ControllerFilters& filters, uint8_t& flags)
{
    const Vec3 moveDirection = Scaled(displacement, 1.0f / length);
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const Vec3 down{0.0f, -1.0f, 0.0f};
    // Lowest point of the capsule before the move, taken before the up pass because step heights
    // are measured from it.
    const double feet = m_Position.y - 0.5 * m_Height - m_Radius;
    flags = 0;
    RaycastHit hit;
    bool blocked = false;

    // Up: the rise asked for, then the step offset.
    const float rise = std::max(displacement.y, 0.0f);
    float climbed = 0.0f;
    if (rise + stepUp > kTiny)
    {
        const float moved = MovePass(up, rise + stepUp, filters, hit, blocked);
        // Only what was gained beyond the requested rise is undone later. With rise 0.2, step 0.3
        // and a ceiling that allows 0.4, the climb is 0.2.
        climbed = std::max(0.0f, moved - rise);
        // A ceiling met by the step-up alone is neither flagged nor reported, as the caller did
        // not ask to rise.
        if (blocked && rise > 0.0f)
        {
            flags |= kControllerCollisionUp;
            Report(hit, moveDirection, length);
        }
    }

    // Sides: slide along what blocks. A slope too steep to walk, or anything met above the step
    // offset, is a wall.
    Vec3 remaining{displacement.x, 0.0f, displacement.z};
    for (int i = 0; i < kSlideIterations; ++i)
    {
        const float distance = Length(remaining);
        if (distance < kTiny)
            break;
        const Vec3 direction = Scaled(remaining, 1.0f / distance);
        const float moved = MovePass(direction, distance, filters, hit, blocked);
        if (!blocked)
            break;
        Report(hit, moveDirection, length);
        Vec3 normal = hit.normal;
        // The slope limit is compared with the normal's y, so it is the cosine of the steepest
        // walkable angle: 0.707 stands for about 45 degrees.
        const bool walkable = normal.y > m_SlopeLimit && double(hit.position.y) - feet <= double(m_StepOffset);
        if (!walkable)
        {
            flags |= kControllerCollisionSides;
            // Flattening the normal keeps a wall from pushing the slide upwards. A walkable slope
            // keeps its y, which lets the remaining move run up the surface.
            normal.y = 0.0f;
            const float flat = Length(normal);
            // A normal that points straight up or down leaves no sideways direction to slide
            // along, so the rest of the move is given up.
            if (flat < kTiny)
                break;
            normal = Scaled(normal, 1.0f / flat);
        }
        remaining = Scaled(direction, distance - moved);
        const float into = Dot(remaining, normal);
        // Removes the part that runs into the surface. A remainder of (1, 0, 0) against normal
        // (-0.6, 0, 0.8) has -0.6 going in and becomes (0.64, 0, 0.48).
        if (into < 0.0f)
            remaining = Minus(remaining, Scaled(normal, into));
    }

    // Down: the fall asked for, and back down by what the step offset raised.
    const float fall = std::max(-displacement.y, 0.0f) + climbed;
    if (fall > kTiny)
    {
        MovePass(down, fall, filters, hit, blocked);
        if (blocked)
        {
            // Tested before flagging and reporting, so a landing that is taken back leaves no
            // report of its own.
            if (climbed > 0.0f && !(hit.normal.y > m_SlopeLimit))
                return false;
            flags |= kControllerCollisionDown;
            Report(hit, moveDirection, length);
        }
    }
    return true;
}

void Controller::release()
{
    // Leaves the manager's list first, so that no lookup can return a controller that is being
    // destroyed. The pointer is dead after this call.
    m_Manager.forget(*this);
    m_Actor->release();
    delete this;
}

ControllerManager* ControllerManager::create(Scene& scene)
{
    return new ControllerManager(scene);
}

void ControllerManager::release()
{
    // Releasing a controller takes it off the list, which is what lowers the count and ends the
    // loop.
    while (m_Count > 0)
        m_Controllers[m_Count - 1]->release();
    delete this;
}

Controller* ControllerManager::createController(const CapsuleControllerDesc& desc)
{
    if (!desc.isValid() || m_Count == kMaxControllers)
        return nullptr;
    auto* controller = new Controller(*this, desc);
    if (controller == nullptr)
        return nullptr;
    const Transform pose{Quat(), Vec3{float(desc.position.x), float(desc.position.y), float(desc.position.z)}};
    controller->m_Actor = m_Scene.getPhysics().createRigidDynamic(pose);
    if (controller->m_Actor != nullptr)
    {
        // Kinematic, so the simulation does not push the actor about; its pose comes from the
        // controller.
        controller->m_Actor->setRigidBodyFlag(kRigidBodyKinematic, true);
        controller->m_Shape = controller->m_Actor->createShape(Geometry::Capsule(desc.radius, 0.5f * desc.height), *desc.material,
                                                               kShapeSimulation | kShapeSceneQuery);
    }
    // Covers a missing actor as well as a missing shape. The controller is not yet listed, so it
    // is taken apart here directly.
    if (controller->m_Shape == nullptr)
    {
        if (controller->m_Actor != nullptr)
            controller->m_Actor->release();
        delete controller;
        return nullptr;
    }
    // The turn sits on the shape, which lets the actor itself keep an identity rotation.
    controller->m_Shape->setLocalPose(Transform{kUpright, Vec3()});
    controller->m_Shape->setContactOffset(desc.contactOffset);
    m_Scene.addActor(*controller->m_Actor);
    m_Controllers[m_Count++] = controller;
    return controller;
}

Controller* ControllerManager::controllerOf(const RigidActor& actor) const
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Controllers[i]->m_Actor == &actor)
            return m_Controllers[i];
    }
    return nullptr;
}

void ControllerManager::forget(Controller& controller)
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Controllers[i] == &controller)
        {
            // The last entry fills the gap, so the order of the controllers is not kept.
            m_Controllers[i] = m_Controllers[--m_Count];
            return;
        }
    }
}
} // namespace PhysicsKit
