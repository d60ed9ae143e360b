#include "Runtime/Physics2D/CollisionListener2D.h"

#include <algorithm>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
bool IsUsable(Collider2D* collider)
{
    GameObject* gameObject = collider->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() && collider->GetEnabled();
}

b2Body* VelocityBody(Rigidbody2D* rigidbody)
{
    b2Body* body = rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
    return body != nullptr ? body : GetPhysics2DGroundBody();
}

b2Vec2 PointVelocity(b2Body* body, const b2Vec2& point)
{
    if (body == nullptr)
        return b2Vec2(0.0f, 0.0f);
    return body->GetLinearVelocity() + b2Cross(body->GetAngularVelocity(), point - body->GetWorldCenter());
}

const MessageIdentifier& MessageFor(int state, bool trigger)
{
    switch (state)
    {
    case kContactEnter:
        return trigger ? kTriggerEnter2D : kCollisionEnter2D;
    case kContactExit:
        return trigger ? kTriggerExit2D : kCollisionExit2D;
    default:
        return trigger ? kTriggerStay2D : kCollisionStay2D;
    }
}

// Collects the fixtures of non-dynamic bodies other than the querying body.
class NonDynamicQuery : public b2QueryCallback
{
public:
    explicit NonDynamicQuery(b2Body* self) : m_Self(self) {}
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (fixture->GetBody() != m_Self && fixture->GetBody()->GetType() != b2_dynamicBody)
            found.push_back(fixture);
        return true;
    }
    std::vector<b2Fixture*> found;

private:
    b2Body* m_Self;
};

bool FixturesOverlap(b2Fixture* a, b2Fixture* b)
{
    for (int i = 0; i < a->GetShape()->GetChildCount(); ++i)
        for (int j = 0; j < b->GetShape()->GetChildCount(); ++j)
            if (b2TestOverlap(a->GetShape(), i, b->GetShape(), j, a->GetBody()->GetTransform(), b->GetBody()->GetTransform()))
                return true;
    return false;
}
} // namespace

size_t CollisionListener2D::KeyHash::operator()(const Key& key) const
{
    const uint64_t a = uint32_t(key.first->GetInstanceID());
    const uint64_t b = uint32_t(key.second->GetInstanceID());
    return std::hash<uint64_t>()((a << 32) | b);
}

CollisionListener2D::Key CollisionListener2D::MakeKey(Collider2D* a, Collider2D* b)
{
    return a->GetInstanceID() <= b->GetInstanceID() ? Key(a, b) : Key(b, a);
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    Begin(contact->GetFixtureA(), contact->GetFixtureB(), contact);
}

void CollisionListener2D::Begin(b2Fixture* fixtureA, b2Fixture* fixtureB, b2Contact* contact)
{
    Effector2D::OnBeginContact(fixtureA, fixtureB, contact);
    const bool enabled = contact == nullptr || contact->IsEnabled();
    Collider2D* colliderA = GetFixtureCollider(fixtureA);
    Collider2D* colliderB = GetFixtureCollider(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    auto [entry, inserted] = m_Records.try_emplace(MakeKey(colliderA, colliderB));
    Collision2DRecord& record = entry->second;
    if (!inserted && (record.state == kContactEnter || record.state == kContactStay))
    {
        record.enabled = enabled;
        ++record.fixtureContactCount;
        return;
    }
    const bool rebuild = !inserted && record.state == kContactRebuilt;
    record.rigidbodyA = colliderA->GetAttachedRigidbody();
    record.rigidbodyB = colliderB->GetAttachedRigidbody();
    if (!rebuild)
        record.reported = false;
    record.enabled = enabled;
    record.fixtureContactCount = 1;
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.flipped = false;
    record.state = rebuild ? kContactStay : kContactEnter;
    record.isTrigger = fixtureA->IsSensor() || fixtureB->IsSensor();
    record.pointCount = 0;
    record.relativeVelocity = Vector2f(0.0f, 0.0f);
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    if (m_DisabledUntilEnd.count(contact) != 0)
        contact->SetEnabled(false);
    else
        Effector2D::OnPreSolve(contact);
    Collider2D* colliderA = GetFixtureCollider(contact->GetFixtureA());
    Collider2D* colliderB = GetFixtureCollider(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // A pair without a record (its collider was destroyed meanwhile) gets none.
    auto entry = m_Records.find(MakeKey(colliderA, colliderB));
    if (entry == m_Records.end())
        return;
    Collision2DRecord& record = entry->second;
    record.enabled = contact->IsEnabled();
    if (record.state != kContactEnter && record.state != kContactStay && record.state != kContactRebuilt)
        return;

    const b2Manifold* manifold = contact->GetManifold();
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    b2WorldManifold world;
    world.Initialize(manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                     fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    record.pointCount = manifold->pointCount;
    record.normal = Vector2f(world.normal.x, world.normal.y);
    for (int i = 0; i < 2; ++i)
        record.points[i] = Vector2f(world.points[i].x, world.points[i].y);
    const b2Vec2 relative = PointVelocity(VelocityBody(record.rigidbodyB), world.points[0]) -
                            PointVelocity(VelocityBody(record.rigidbodyA), world.points[0]);
    record.relativeVelocity = Vector2f(relative.x, relative.y);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    m_DisabledUntilEnd.erase(contact);
    contact->SetEnabled(true);
    End(contact->GetFixtureA(), contact->GetFixtureB(), contact);
}

void CollisionListener2D::End(b2Fixture* fixtureA, b2Fixture* fixtureB, b2Contact* contact)
{
    Effector2D::OnEndContact(fixtureA, fixtureB, contact);
    Collider2D* colliderA = GetFixtureCollider(fixtureA);
    Collider2D* colliderB = GetFixtureCollider(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // An end without a record (erased when a rigid body went) changes nothing.
    auto entry = m_Records.find(MakeKey(colliderA, colliderB));
    if (entry == m_Records.end())
        return;
    Collision2DRecord& record = entry->second;
    if (record.fixtureContactCount > 0)
        --record.fixtureContactCount;
    if (record.fixtureContactCount > 0)
        return;
    if (!IsUsable(colliderA) || !IsUsable(colliderB))
    {
        record.state = kContactNone;
        return;
    }
    if (record.state == kContactEnter || record.state == kContactExit || record.state == kContactStay)
    {
        // A contact that began and ended within one step is never reported.
        if (record.reported)
            record.state = kContactExit;
        else
            m_Records.erase(entry);
    }
}

void CollisionListener2D::DisableContactUntilEnd(b2Contact* contact)
{
    contact->SetEnabled(false);
    m_DisabledUntilEnd.insert(contact);
}

void CollisionListener2D::UpdateKinematicContacts(b2World& world, b2ContactFilter& filter)
{
    std::vector<std::pair<b2Fixture*, b2Fixture*>> touching;
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() != b2_kinematicBody || !body->IsEnabled())
            continue;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            NonDynamicQuery query(body);
            for (int child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
                world.QueryAABB(&query, fixture->GetAABB(child));
            for (b2Fixture* other : query.found)
            {
                // Two kinematic bodies find each other: the pair is taken from the lower fixture.
                if (other->GetBody()->GetType() == b2_kinematicBody && other < fixture)
                    continue;
                if (!fixture->IsSensor() && !other->IsSensor())
                    continue;
                if (filter.ShouldCollide(fixture, other) && FixturesOverlap(fixture, other))
                    touching.emplace_back(fixture, other);
            }
        }
    }
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());

    std::vector<std::pair<b2Fixture*, b2Fixture*>> ended;
    std::set_difference(m_KinematicContacts.begin(), m_KinematicContacts.end(), touching.begin(), touching.end(),
                        std::back_inserter(ended));
    std::vector<std::pair<b2Fixture*, b2Fixture*>> begun;
    std::set_difference(touching.begin(), touching.end(), m_KinematicContacts.begin(), m_KinematicContacts.end(),
                        std::back_inserter(begun));
    m_KinematicContacts = std::move(touching);
    for (const auto& pair : ended)
        End(pair.first, pair.second, nullptr);
    for (const auto& pair : begun)
        Begin(pair.first, pair.second, nullptr);
}

void CollisionListener2D::FixtureWillBeDestroyed(b2Fixture* fixture)
{
    auto first = std::stable_partition(m_KinematicContacts.begin(), m_KinematicContacts.end(), [&](const auto& pair) {
        return pair.first != fixture && pair.second != fixture;
    });
    std::vector<std::pair<b2Fixture*, b2Fixture*>> ended(first, m_KinematicContacts.end());
    m_KinematicContacts.erase(first, m_KinematicContacts.end());
    for (const auto& pair : ended)
        End(pair.first, pair.second, nullptr);
}

void CollisionListener2D::ReportContacts()
{
    for (auto entry = m_Records.begin(); entry != m_Records.end();)
    {
        Collision2DRecord& record = entry->second;
        switch (record.state)
        {
        case kContactNone:
            entry = m_Records.erase(entry);
            continue;
        case kContactExit:
            m_ReportList.push_back(record);
            entry = m_Records.erase(entry);
            continue;
        case kContactRebuilt:
            record.state = kContactExit;
            m_ReportList.push_back(record);
            entry = m_Records.erase(entry);
            continue;
        case kContactEnter:
            record.reported = true;
            m_ReportList.push_back(record);
            record.state = kContactStay;
            break;
        case kContactStay:
            record.reported = true;
            if (!(record.rigidbodyA != nullptr && record.rigidbodyB != nullptr && record.rigidbodyA->IsSleeping() &&
                  record.rigidbodyB->IsSleeping()))
                m_ReportList.push_back(record);
            break;
        }
        ++entry;
    }
    // Reactions may cancel entries (state 0) but never add any while the list is sent.
    for (size_t i = 0; i < m_ReportList.size(); ++i)
        SendRecord(m_ReportList[i]);
    m_ReportList.clear();
}

void CollisionListener2D::SendRecord(Collision2DRecord& record)
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    const bool changeStops = settings != nullptr && settings->GetChangeStopsCallbacks();
    // Targets in order; a collider on its rigid body's game object is reached through the body.
    struct Target
    {
        Component* receiver;
        bool sideA;
    };
    Target targets[4];
    int count = 0;
    auto add = [&](Component* receiver, bool sideA) {
        if (receiver != nullptr)
            targets[count++] = Target{receiver, sideA};
    };
    add(record.rigidbodyA, true);
    if (record.rigidbodyA == nullptr || record.rigidbodyA->GetGameObjectPtr() != record.colliderA->GetGameObjectPtr())
        add(record.colliderA, true);
    add(record.rigidbodyB, false);
    if (record.rigidbodyB == nullptr || record.rigidbodyB->GetGameObjectPtr() != record.colliderB->GetGameObjectPtr())
        add(record.colliderB, false);

    for (int i = 0; i < count; ++i)
    {
        const MessageIdentifier& message = MessageFor(record.state, record.isTrigger);
        if (record.isTrigger)
        {
            MessageArgument argument(targets[i].sideA ? record.colliderB : record.colliderA, kCollider2DClassID);
            targets[i].receiver->SendMessageAny(message, argument);
        }
        else
        {
            record.flipped = targets[i].sideA;
            MessageArgument argument;
            argument.parameterType = kMessageParameterCollision2D;
            argument.pointerValue = &record;
            targets[i].receiver->SendMessageAny(message, argument);
            record.flipped = false;
        }
        if (changeStops && i + 1 < count && (record.state == kContactNone || record.state == kContactRebuilt))
            break;
    }
}

void CollisionListener2D::CancelReports(Collider2D* collider, Rigidbody2D* rigidbody)
{
    for (Collision2DRecord& entry : m_ReportList)
    {
        if ((collider != nullptr && (entry.colliderA == collider || entry.colliderB == collider)) ||
            (rigidbody != nullptr && (entry.rigidbodyA == rigidbody || entry.rigidbodyB == rigidbody)))
            entry.state = kContactNone;
    }
}

void CollisionListener2D::RemoveColliderContacts(Collider2D* collider, int state)
{
    for (auto& [key, record] : m_Records)
    {
        if ((key.first == collider || key.second == collider) && record.state != kContactNone)
            record.state = state;
    }
    CancelReports(collider, nullptr);
}

void CollisionListener2D::DestroyColliderContacts(Collider2D* collider)
{
    std::erase_if(m_Records, [&](const auto& entry) { return entry.first.first == collider || entry.first.second == collider; });
    CancelReports(collider, nullptr);
}

void CollisionListener2D::RemoveRigidbodyContacts(Rigidbody2D* rigidbody)
{
    std::erase_if(m_Records, [&](const auto& entry) {
        return entry.second.rigidbodyA == rigidbody || entry.second.rigidbodyB == rigidbody;
    });
    CancelReports(nullptr, rigidbody);
}

const Collision2DRecord* CollisionListener2D::FindRecord(Collider2D* a, Collider2D* b) const
{
    auto entry = m_Records.find(MakeKey(a, b));
    return entry != m_Records.end() ? &entry->second : nullptr;
}
