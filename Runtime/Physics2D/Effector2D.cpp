/*
 * Connects fixtures to the effectors of their colliders. Contact begin, pre-solve and end each
 * look at both fixtures of a pair, since either or both may have an effector; begin and pre-solve
 * describe the pair from the effector's side and call its OnContactBegin or OnContactPreSolve.
 * Effectors that track contacts also keep those records in m_Contacts from begin to end. The rest
 * is the collider mask test and helpers for forces, drag and contact geometry.
 */
#include "Runtime/Physics2D/Effector2D.h"

#include <atomic>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

namespace
{
// Effectors in existence, on any thread that makes objects.
std::atomic<int> s_LiveEffectors{0};

// The effector a collider takes part in: none unless its used-by-effector flag is set.
Effector2D* UsedEffector(b2Fixture* fixture)
{
    Collider2D* collider = GetFixtureCollider(fixture);
    return collider != nullptr && collider->GetUsedByEffector() ? collider->GetEffector() : nullptr;
}

int ChildIndex(b2Contact* contact, bool sideA)
{
    // A pair may come without a Box2D contact; its child index is then 0.
    if (contact == nullptr)
        return 0;
    return sideA ? contact->GetChildIndexA() : contact->GetChildIndexB();
}

EffectorContact2D MakeRecord(b2Fixture* fixture, b2Fixture* other, b2Contact* contact, bool effectorIsA)
{
    return EffectorContact2D{fixture->GetBody(), GetFixtureCollider(fixture), fixture, ChildIndex(contact, effectorIsA),
                             other->GetBody(), GetFixtureCollider(other), other, ChildIndex(contact, !effectorIsA),
                             contact, effectorIsA};
}

// The fixtures are compared as well as the contact, because a null contact does not identify a
// pair. Either order matches, since the effector may be on side A or B.
bool IsRecordOf(const EffectorContact2D& record, b2Fixture* fixtureA, b2Fixture* fixtureB, b2Contact* contact)
{
    return record.contact == contact &&
           ((record.effectorFixture == fixtureA && record.otherFixture == fixtureB) ||
            (record.effectorFixture == fixtureB && record.otherFixture == fixtureA));
}
} // namespace

Effector2D::Effector2D(MemLabelId label) : Behaviour(label),
                                           m_EffectorNode(this)
{
    // Relaxed order is enough: the number only lets OnPreSolve return early, and no other data is
    // published through it.
    s_LiveEffectors.fetch_add(1, std::memory_order_relaxed);
}

Effector2D::~Effector2D()
{
    s_LiveEffectors.fetch_sub(1, std::memory_order_relaxed);
}

void Effector2D::CleanupBeforeDestroy()
{
    m_EffectorNode.Unlink();
    Behaviour::CleanupBeforeDestroy();
}

void Effector2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // The mask may have come with the loaded data, so existing contacts are filtered again.
    if (mode == kDefaultAwakeFromLoad || (mode & (kInstantiateOrCreateFromCodeAwakeFromLoad | 0x10)) != 0)
        RefreshColliders();
}

void Effector2D::SetDefaults()
{
    m_UseColliderMask = true;
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

void Effector2D::AddToManager()
{
    // Only effectors that track contacts join the manager's list; RemoveFromManager makes the same
    // test.
    if (!TracksContacts())
        return;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddEffector(*this);
}

void Effector2D::RemoveFromManager()
{
    if (TracksContacts())
        m_EffectorNode.Unlink();
}

void Effector2D::RefreshColliders()
{
    if (!GetEnabled() || GetGameObjectPtr() == nullptr)
        return;
    GameObject& gameObject = GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kCollider2DClassID))
            continue;
        auto& collider = static_cast<Collider2D&>(gameObject.GetComponentAtIndex(i));
        if (!collider.GetEnabled() || !collider.GetUsedByEffector())
            continue;
        // Refilter makes Box2D ask the contact filter again about existing contacts and look for
        // new pairs, so a changed mask takes effect without rebuilding the fixtures.
        for (b2Fixture* fixture : collider.GetFixtures())
            fixture->Refilter();
    }
}

// Called once for each side, so when both colliders have effectors, each gets a record with itself
// as the effector.
void Effector2D::OnBeginContact(b2Fixture* fixtureA, b2Fixture* fixtureB, b2Contact* contact)
{
    DispatchBeginContact(fixtureA, fixtureB, contact, true);
    DispatchBeginContact(fixtureB, fixtureA, contact, false);
}

void Effector2D::DispatchBeginContact(b2Fixture* fixture, b2Fixture* other, b2Contact* contact, bool effectorIsA)
{
    Effector2D* effector = UsedEffector(fixture);
    if (effector == nullptr)
        return;
    EffectorContact2D record = MakeRecord(fixture, other, contact, effectorIsA);
    // A disabled effector keeps recording, so that it acts on its contacts at once when enabled.
    if (effector->TracksContacts())
        effector->m_Contacts.push_back(record);
    if (effector->GetEnabled())
        effector->OnContactBegin(record);
}

void Effector2D::OnPreSolve(b2Contact* contact)
{
    // Every touching contact comes through here each step; without effectors none has one.
    if (s_LiveEffectors.load(std::memory_order_relaxed) == 0)
        return;
    b2Fixture* fixtures[2] = {contact->GetFixtureA(), contact->GetFixtureB()};
    for (int side = 0; side < 2; ++side)
    {
        Effector2D* effector = UsedEffector(fixtures[side]);
        if (effector == nullptr || !effector->GetEnabled())
            continue;
        EffectorContact2D record = MakeRecord(fixtures[side], fixtures[1 - side], contact, side == 0);
        // The record is a temporary built for this call; m_Contacts is neither read nor changed
        // here.
        effector->OnContactPreSolve(record);
    }
}

void Effector2D::OnEndContact(b2Fixture* fixtureA, b2Fixture* fixtureB, b2Contact* contact)
{
    for (b2Fixture* fixture : {fixtureA, fixtureB})
    {
        Collider2D* collider = GetFixtureCollider(fixture);
        // The used-by-effector flag is not tested here, unlike at begin: a record made while the
        // flag was set must still go if the flag was cleared during the contact.
        Effector2D* effector = collider != nullptr ? collider->GetEffector() : nullptr;
        if (effector == nullptr)
            continue;
        std::vector<EffectorContact2D>& contacts = effector->m_Contacts;
        for (auto record = contacts.begin(); record != contacts.end(); ++record)
        {
            if (IsRecordOf(*record, fixtureA, fixtureB, contact))
            {
                // Erasing invalidates the iterator, so the search stops. An effector reached from
                // both fixtures got two records at begin, and each pass of the outer loop removes
                // one.
                contacts.erase(record);
                break;
            }
        }
    }
}

// Both directions must pass, so a collider with an effector on either side can refuse the pair.
bool Effector2D::ShouldCollide(Collider2D& colliderA, Collider2D& colliderB)
{
    return colliderA.GetEnabled() && colliderB.GetEnabled() && PassesEffectorMask(colliderA, colliderB) &&
           PassesEffectorMask(colliderB, colliderA);
}

bool Effector2D::PassesEffectorMask(Collider2D& self, Collider2D& other)
{
    if (!self.GetUsedByEffector())
        return true;
    Effector2D* effector = self.GetEffector();
    // A collider flagged for an effector but without one is refused, not let through.
    if (effector == nullptr || effector->IgnoresCollider(other))
        return false;
    // The remainder keeps the shift below 32, as a wider shift of a 32-bit value is undefined.
    // Layer 8 tests bit 8, which is 256.
    const uint32_t layer = other.GetGameObject().GetLayer() % 32;
    if ((effector->GetColliderMask() & (1u << layer)) == 0)
        return false;
    // A collider without fixtures has no body to ask: it is refused rather than read.
    if (other.GetFixtures().empty())
        return false;
    // Static bodies are refused even when their layer is in the mask; kinematic and dynamic ones
    // pass.
    return other.GetFixtures().front()->GetBody()->GetType() != b2_staticBody;
}

void Effector2D::ApplyForce(b2Body& body, const b2Vec2& force, const b2Vec2& point)
{
    if (body.GetType() == b2_dynamicBody)
        body.ApplyForce(force, point, true);
}

void Effector2D::ApplyDrag(b2Body& body, float drag, float angularDrag, float timeStep)
{
    if (body.GetType() == b2_staticBody)
        return;
    if (drag > 0.0f)
    {
        // Dividing by 1 + drag * timeStep slows the body without ever reversing it, however large
        // the drag. Drag 2 over a step of 0.02 divides by 1.04, so a speed of 10 becomes about
        // 9.62.
        const b2Vec2 velocity = (1.0f / (1.0f + drag * timeStep)) * body.GetLinearVelocity();
        // Box2D's setter wakes the body for a non-zero velocity.
        body.SetLinearVelocity(velocity);
    }
    if (angularDrag > 0.0f && !body.IsFixedRotation())
        body.SetAngularVelocity(body.GetAngularVelocity() / (1.0f + angularDrag * timeStep));
}

// The centre of the shape's world-space bounding box, which need not be the body's origin or
// centre of mass. The child index selects the segment of a chain shape.
b2Vec2 Effector2D::BoundsCentre(b2Fixture& fixture, int childIndex)
{
    b2AABB box;
    fixture.GetShape()->ComputeAABB(&box, fixture.GetBody()->GetTransform(), childIndex);
    return box.GetCenter();
}

// Needs a record with a non-null contact and a manifold with at least one point: for an empty
// manifold Box2D's Initialize returns without writing anything.
void Effector2D::GetWorldManifold(const EffectorContact2D& record, b2WorldManifold& manifold)
{
    b2Contact& contact = *record.contact;
    b2Fixture* fixtureA = contact.GetFixtureA();
    b2Fixture* fixtureB = contact.GetFixtureB();
    manifold.Initialize(contact.GetManifold(), fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                        fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    // Box2D's normal points from A to B. Flipping it when the effector is B makes it point from
    // the effector to the other body: (0, 1) becomes (0, -1).
    if (!record.effectorIsA)
        manifold.normal = -manifold.normal;
}

void Effector2D::RegisterClass()
{
    // Registered without a producer function, so objects are made through derived classes.
    Object::RegisterClass(kEffector2DClassID, kBehaviourClassID, "Effector2D", sizeof(Effector2D), nullptr, true);
}
