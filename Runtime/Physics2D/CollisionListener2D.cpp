/*
 * Turns Box2D's contacts between fixtures into one record per pair of colliders, and the records
 * into enter, stay and exit messages. Begin, PreSolve and End only edit m_Records; ReportContacts
 * copies what is due into m_ReportList and sends from the copies, so reactions may change the
 * records meanwhile. m_Index maps a pair to its position in m_Records and m_FirstVisits runs
 * parallel to it, so an insertion, removal or reordering has to keep all three in step. Overlaps
 * for which Box2D makes no contact, those without a dynamic body, come from
 * UpdateKinematicContacts and pass through the same Begin and End with a null contact.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include <algorithm>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// End asks this to tell a real separation from one caused by switching a collider or its game
// object off.
bool IsUsable(Collider2D* collider)
{
    GameObject* gameObject = collider->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() && collider->GetEnabled();
}

// Linear velocity plus the part due to rotation about the centre of mass. With no linear velocity,
// an angular velocity of 2 and a point 3 to the right of the centre, the result is (0, 6).
b2Vec2 PointVelocity(b2Body* body, const b2Vec2& point)
{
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
        // True keeps the query going; false would end it at the first hit.
        return true;
    }
    std::vector<b2Fixture*> found;

private:
    b2Body* m_Self;
};

// The supported-message bit of a game object one of whose scripts has a 2D collision message.
constexpr uint32_t kSupportsCollision2DMessages = 0x100;

bool IsRecordOf(const Collision2DRecord& record, Collider2D* a, Collider2D* b)
{
    return (record.colliderA == a && record.colliderB == b) || (record.colliderA == b && record.colliderB == a);
}

// Below this many records they all stay in the nearest caches, and their order does not matter.
constexpr size_t kRecordsWorthOrdering = 64;

// Tests the exact shapes, since the query that found the pair compares only bounding boxes. A
// chain shape has one child per edge, hence the two loops over children.
bool FixturesOverlap(b2Fixture* a, b2Fixture* b)
{
    for (int i = 0; i < a->GetShape()->GetChildCount(); ++i)
        for (int j = 0; j < b->GetShape()->GetChildCount(); ++j)
            if (b2TestOverlap(a->GetShape(), i, b->GetShape(), j, a->GetBody()->GetTransform(), b->GetBody()->GetTransform()))
                return true;
    return false;
}
} // namespace

// True when the three collision messages are handled by nothing but the scripts' default callback.
// SendRecord may then skip game objects whose scripts take none of them. One class with a native
// callback, or a different default one, makes the answer false, and so does a missing handler,
// because skipping could then lose a message.
bool CollisionListener2D::CollisionMessagesReachScriptsAlone()
{
    MessageHandler* handler = GetMessageHandler();
    if (handler == nullptr)
        return false;
    for (const MessageIdentifier* message : {&kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D})
    {
        const int messageID = message->messageID;
        for (int classID = 0; classID < handler->GetClassCount(); ++classID)
        {
            if (!handler->HandlesMessage(classID, messageID))
                continue;
            const ClassMessageCallbacks& callbacks = handler->GetClassCallbacks(classID);
            // The callback table may be shorter than the message ID, so the size is compared
            // before indexing.
            const bool native = size_t(messageID) < callbacks.callbacks.size() && callbacks.callbacks[size_t(messageID)] != nullptr;
            if (native || callbacks.defaultCallback != &MonoBehaviour::HandleMessage)
                return false;
        }
    }
    return true;
}

uint32_t CollisionListener2D::PairIndex::Hash(Collider2D* a, Collider2D* b)
{
    // Both orders of a pair are one entry.
    uint64_t low = uint64_t(reinterpret_cast<uintptr_t>(a)), high = uint64_t(reinterpret_cast<uintptr_t>(b));
    if (low > high)
        std::swap(low, high);
    uint64_t hash = low * 0x9E3779B97F4A7C15ull ^ high * 0xC2B2AE3D27D4EB4Full;
    // Slots are chosen by the low bits, and the low bits of the products depend only on the low
    // bits of the addresses, which alignment makes alike. Folding the upper half in spreads the
    // entries.
    hash ^= hash >> 32;
    return uint32_t(hash);
}

// Walks the probe run from the hash's home slot. With kNone it yields the first empty slot, for an
// insertion; with a record's position it yields that record's slot, or the empty slot ending the
// run when the record is not indexed. The table must not be empty, and its size must be a power of
// two for the mask to work.
size_t CollisionListener2D::PairIndex::SlotOf(uint32_t hash, uint32_t record) const
{
    const size_t mask = m_Slots.size() - 1;
    size_t slot = hash & mask;
    while (m_Slots[slot].record != kNone && m_Slots[slot].record != record)
        slot = (slot + 1) & mask;
    return slot;
}

uint32_t CollisionListener2D::PairIndex::Find(const std::vector<Collision2DRecord>& records, Collider2D* a, Collider2D* b) const
{
    // Also covers the table before its first insertion, when there are no slots and the mask would
    // be meaningless.
    if (m_Count == 0)
        return kNone;
    const uint32_t hash = Hash(a, b);
    const size_t mask = m_Slots.size() - 1;
    for (size_t slot = hash & mask; m_Slots[slot].record != kNone; slot = (slot + 1) & mask)
    {
        // Comparing the stored hash first avoids touching the record for most other entries of the
        // run.
        if (m_Slots[slot].hash != hash)
            continue;
        if (IsRecordOf(records[m_Slots[slot].record], a, b))
            return m_Slots[slot].record;
    }
    return kNone;
}

void CollisionListener2D::PairIndex::Clear()
{
    std::fill(m_Slots.begin(), m_Slots.end(), Slot{});
    m_Count = 0;
}

// Does not look for an existing entry, so the caller must know that the pair is not indexed yet.
// The first insertion makes 64 slots; 32 entries fit, and the 33rd doubles the table, since 2 * 33
// is more than 64.
void CollisionListener2D::PairIndex::Insert(Collider2D* a, Collider2D* b, uint32_t record)
{
    // At most half full, so every probe run ends at an empty slot soon.
    if (2 * (m_Count + 1) > m_Slots.size())
        Grow();
    const uint32_t hash = Hash(a, b);
    m_Slots[SlotOf(hash, kNone)] = Slot{hash, record};
    ++m_Count;
}

// Redirects the entry of a record about to move. The pair is read from the old position, so this
// has to run before that position is overwritten or removed.
void CollisionListener2D::PairIndex::Repoint(const std::vector<Collision2DRecord>& records, uint32_t from, uint32_t to)
{
    Slot& slot = m_Slots[SlotOf(Hash(records[from].colliderA, records[from].colliderB), from)];
    if (slot.record == from)
        slot.record = to;
}

void CollisionListener2D::PairIndex::Erase(const std::vector<Collision2DRecord>& records, uint32_t index)
{
    if (m_Count == 0)
        return;
    const size_t mask = m_Slots.size() - 1;
    size_t hole = SlotOf(Hash(records[index].colliderA, records[index].colliderB), index);
    if (m_Slots[hole].record == kNone)
        return;
    --m_Count;
    // Later entries of the run move back into the hole when their home is not between the hole
    // and them, so no probe run is broken and no tombstones are left.
    for (size_t next = (hole + 1) & mask; m_Slots[next].record != kNone; next = (next + 1) & mask)
    {
        const size_t home = m_Slots[next].hash & mask;
        // The second form is for a run that wraps past the end of the table. With 64 slots, a hole
        // at 62 and an entry at 1, a home of 63 stays, while a home of 62 moves back.
        const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (stays)
            continue;
        m_Slots[hole] = m_Slots[next];
        hole = next;
    }
    m_Slots[hole] = Slot{};
}

// The mask changes with the size, so each entry is placed anew. The stored hash is enough for
// that; the records are not needed. Doubling from 64 keeps the size a power of two.
void CollisionListener2D::PairIndex::Grow()
{
    std::vector<Slot> old = std::move(m_Slots);
    m_Slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    for (const Slot& slot : old)
    {
        if (slot.record != kNone)
            m_Slots[SlotOf(slot.hash, kNone)] = slot;
    }
}

// The pointer goes into m_Records and is valid only until a record is added, erased or reordered.
Collision2DRecord* CollisionListener2D::Find(Collider2D* a, Collider2D* b)
{
    const uint32_t index = m_Index.Find(m_Records, a, b);
    return index != PairIndex::kNone ? &m_Records[index] : nullptr;
}

// Guesses that contacts are visited in the order of the records and tries the one after the last
// visit before using the hash index. It also numbers the first visit of each record, which
// OrderRecordsByVisits later uses to make the guess come true.
uint32_t CollisionListener2D::FindVisited(Collider2D* a, Collider2D* b)
{
    uint32_t index = m_NextVisit;
    if (index >= m_Records.size() || !IsRecordOf(m_Records[index], a, b))
    {
        index = m_Index.Find(m_Records, a, b);
        if (index == PairIndex::kNone)
            return index;
        // Only first visits count: continuous collision visits its contacts again out of order.
        if (m_FirstVisits[index] == kNotVisited)
            ++m_MissedVisits;
    }
    m_NextVisit = index + 1;
    if (m_FirstVisits[index] == kNotVisited)
        m_FirstVisits[index] = m_VisitCount++;
    return index;
}

// Sorts the records into the order of their first visits, with unvisited ones behind in their old
// order, then resets the visit counters. If record 2 was visited first, record 0 second and record
// 1 not at all, the new order is 2, 0, 1. With 64 visits, 2 misses leave the order alone and 3
// change it, as 96 exceeds 64.
void CollisionListener2D::OrderRecordsByVisits()
{
    // Reordering copies the records once, about what a few dozen missed look-ups cost in a step;
    // it pays from a step on where one visit in 32 missed.
    if (m_Records.size() >= kRecordsWorthOrdering && m_MissedVisits * 32 > m_VisitCount)
    {
        // The number of a record erased since its visit belongs to no record any more; its place
        // stays kNotVisited and is passed over below.
        m_VisitOrder.assign(m_VisitCount, kNotVisited);
        for (uint32_t i = 0; i < m_Records.size(); ++i)
        {
            if (m_FirstVisits[i] != kNotVisited)
                m_VisitOrder[m_FirstVisits[i]] = i;
        }
        m_OrderedRecords.clear();
        m_OrderedRecords.reserve(m_Records.size());
        for (uint32_t index : m_VisitOrder)
        {
            if (index != kNotVisited)
                m_OrderedRecords.push_back(m_Records[index]);
        }
        for (uint32_t i = 0; i < m_Records.size(); ++i)
        {
            if (m_FirstVisits[i] == kNotVisited)
                m_OrderedRecords.push_back(m_Records[i]);
        }
        // Swapping keeps both buffers allocated for the next reordering. Positions have changed,
        // so the index is rebuilt from scratch; m_FirstVisits needs no reordering because it is
        // cleared right after.
        m_Records.swap(m_OrderedRecords);
        m_Index.Clear();
        for (uint32_t i = 0; i < m_Records.size(); ++i)
            m_Index.Insert(m_Records[i].colliderA, m_Records[i].colliderB, i);
    }
    std::fill(m_FirstVisits.begin(), m_FirstVisits.end(), kNotVisited);
    m_NextVisit = 0;
    m_VisitCount = 0;
    m_MissedVisits = 0;
}

// Removes in constant time by moving the last record into the gap, so the order changes and
// references to either record become stale. The index is updated first because Erase and Repoint
// find their slots through the colliders still stored at both positions.
void CollisionListener2D::EraseRecord(size_t index)
{
    m_Index.Erase(m_Records, uint32_t(index));
    const size_t last = m_Records.size() - 1;
    if (index != last)
    {
        m_Index.Repoint(m_Records, uint32_t(last), uint32_t(index));
        m_Records[index] = m_Records[last];
        m_FirstVisits[index] = m_FirstVisits[last];
    }
    m_Records.pop_back();
    m_FirstVisits.pop_back();
}

template<typename Predicate>
void CollisionListener2D::EraseRecordsIf(Predicate predicate)
{
    // After an erasure the former last record sits at i and has not been tested, so i does not
    // advance.
    for (size_t i = 0; i < m_Records.size();)
    {
        if (predicate(m_Records[i]))
            EraseRecord(i);
        else
            ++i;
    }
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    Begin(contact->GetFixtureA(), contact->GetFixtureB(), contact);
}

// Starts a record for a pair of colliders or adds one more fixture pair to a running one. The
// contact is null for pairs from UpdateKinematicContacts, which count as enabled.
void CollisionListener2D::Begin(b2Fixture* fixtureA, b2Fixture* fixtureB, b2Contact* contact)
{
    Effector2D::OnBeginContact(fixtureA, fixtureB, contact);
    const bool enabled = contact == nullptr || contact->IsEnabled();
    Collider2D* colliderA = GetFixtureCollider(fixtureA);
    Collider2D* colliderB = GetFixtureCollider(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    Collision2DRecord* found = Find(colliderA, colliderB);
    const bool inserted = found == nullptr;
    if (inserted)
    {
        // The current size is the position the new record is about to get, so the index entry has
        // to be made before the record is appended.
        m_Index.Insert(colliderA, colliderB, uint32_t(m_Records.size()));
        found = &m_Records.emplace_back();
        m_FirstVisits.push_back(kNotVisited);
    }
    Collision2DRecord& record = *found;
    // Colliders with several fixtures begin once per touching fixture pair but enter once. Two
    // fixtures landing on the same ground collider give a count of 2, and the first End leaves 1
    // and no exit.
    if (!inserted && (record.state == kContactEnter || record.state == kContactStay))
    {
        record.enabled = enabled;
        ++record.fixtureContactCount;
        return;
    }
    // A pair marked as rebuilt that touches again carries on as a stay and keeps its reported
    // flag, so scripts see neither an exit nor a second enter.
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

// Box2D calls this before solving a touching contact without sensors, so it refreshes the geometry
// of collision records, while trigger records keep the zero points and velocity set by Begin.
void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    // Box2D enables a contact again whenever it updates it, so the disabling has to be repeated
    // here until the contact ends.
    if (!m_DisabledUntilEnd.empty() && m_DisabledUntilEnd.count(contact) != 0)
        contact->SetEnabled(false);
    else
        Effector2D::OnPreSolve(contact);
    Collider2D* colliderA = GetFixtureCollider(contact->GetFixtureA());
    Collider2D* colliderB = GetFixtureCollider(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // A pair without a record (its collider was destroyed meanwhile) gets none.
    const uint32_t index = FindVisited(colliderA, colliderB);
    if (index == PairIndex::kNone)
        return;
    Collision2DRecord& record = m_Records[index];
    record.enabled = contact->IsEnabled();
    if (record.state != kContactEnter && record.state != kContactStay && record.state != kContactRebuilt)
        return;

    const b2Manifold* manifold = contact->GetManifold();
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    b2WorldManifold world;
    world.Initialize(manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                     fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    // The count tells how many of the two points copied below are meaningful.
    record.pointCount = manifold->pointCount;
    record.normal = Vector2f(world.normal.x, world.normal.y);
    for (int i = 0; i < 2; ++i)
        record.points[i] = Vector2f(world.points[i].x, world.points[i].y);
    // The record's sides move with the bodies their fixtures are on (a collider without a rigid
    // body sits on a static body, which never moves); those bodies are in the cache already,
    // their rigid bodies are not.
    const bool sameSides = colliderA == record.colliderA;
    b2Body* bodyA = (sameSides ? fixtureA : fixtureB)->GetBody();
    b2Body* bodyB = (sameSides ? fixtureB : fixtureA)->GetBody();
    const b2Vec2 relative = PointVelocity(bodyB, world.points[0]) - PointVelocity(bodyA, world.points[0]);
    record.relativeVelocity = Vector2f(relative.x, relative.y);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    // The set holds addresses, and Box2D may place a later contact at the same one; an entry left
    // behind would disable that contact as well.
    if (!m_DisabledUntilEnd.empty())
        m_DisabledUntilEnd.erase(contact);
    contact->SetEnabled(true);
    End(contact->GetFixtureA(), contact->GetFixtureB(), contact);
}

// Takes one fixture pair off the record; the colliders separate when the last one goes. The record
// is then marked for an exit message, marked to be dropped, or erased at once.
void CollisionListener2D::End(b2Fixture* fixtureA, b2Fixture* fixtureB, b2Contact* contact)
{
    Effector2D::OnEndContact(fixtureA, fixtureB, contact);
    Collider2D* colliderA = GetFixtureCollider(fixtureA);
    Collider2D* colliderB = GetFixtureCollider(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // An end without a record (erased when a rigid body went) changes nothing.
    const uint32_t index = m_Index.Find(m_Records, colliderA, colliderB);
    if (index == PairIndex::kNone)
        return;
    Collision2DRecord& record = m_Records[index];
    if (record.fixtureContactCount > 0)
        --record.fixtureContactCount;
    if (record.fixtureContactCount > 0)
        return;
    // A collider that is disabled or on an inactive game object gets no exit from here:
    // ReportContacts drops the record without a message.
    if (!IsUsable(colliderA) || !IsUsable(colliderB))
    {
        record.state = kContactNone;
        return;
    }
    // A rebuilt record is left as it is, even with no fixture pair remaining. Either Begin resumes
    // it or ReportContacts turns it into an exit.
    if (record.state == kContactEnter || record.state == kContactExit || record.state == kContactStay)
    {
        // A contact that began and ended within one step is never reported.
        if (record.reported)
            record.state = kContactExit;
        else
            EraseRecord(index);
    }
}

void CollisionListener2D::DisableContactUntilEnd(b2Contact* contact)
{
    contact->SetEnabled(false);
    m_DisabledUntilEnd.insert(contact);
}

// Finds overlaps of kinematic bodies with kinematic or static ones, where at least one fixture is
// a sensor, and compares them with those of the previous call. Pairs that vanished go to End, new
// ones to Begin. With p1 and p2 before and p2 and p3 now, p1 ends, p3 begins and p2 causes no
// call.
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
    // set_difference needs both lists sorted, and unique needs equal pairs side by side.
    // Duplicates arise when several children of a fixture find the same other fixture.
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

// Ends the kinematic overlaps of a fixture while it still exists, because End reads its collider
// and the list would otherwise keep a dangling pointer. The partition is stable so that the
// remaining pairs stay sorted for the next comparison.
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

// Works in two passes: the first moves each record to its next state and copies those to report,
// the second sends the copies. A case that erases continues without advancing, because another
// record has taken position i.
void CollisionListener2D::ReportContacts()
{
    for (size_t i = 0; i < m_Records.size();)
    {
        Collision2DRecord& record = m_Records[i];
        switch (record.state)
        {
            case kContactNone:
                EraseRecord(i);
                continue;
            case kContactExit:
                m_ReportList.push_back(record);
                EraseRecord(i);
                continue;
            case kContactRebuilt:
                // No fixture pair has begun again since the rebuild, so the pair has really
                // separated.
                record.state = kContactExit;
                m_ReportList.push_back(record);
                EraseRecord(i);
                continue;
            case kContactEnter:
                record.reported = true;
                m_ReportList.push_back(record);
                // Set after the copy, so the message says enter while the record already counts as
                // a stay for the next report.
                record.state = kContactStay;
                break;
            case kContactStay:
                record.reported = true;
                // Stays pause only while both sides have a sleeping rigid body. A body asleep on a
                // collider without a rigid body still gets them.
                if (!(record.rigidbodyA != nullptr && record.rigidbodyB != nullptr && record.rigidbodyA->IsSleeping() &&
                      record.rigidbodyB->IsSleeping()))
                    m_ReportList.push_back(record);
                break;
        }
        ++i;
    }
    // Reactions may cancel entries (state 0) but never add any while the list is sent.
    const bool scriptsAlone = !m_ReportList.empty() && CollisionMessagesReachScriptsAlone();
    const Physics2DSettings* settings = GetPhysics2DSettings();
    for (size_t i = 0; i < m_ReportList.size(); ++i)
        SendRecord(m_ReportList[i], settings, scriptsAlone);
    m_ReportList.clear();
    OrderRecordsByVisits();
}

// Sends one entry to both sides, bodies before their colliders. For a collider on a child object
// of its rigid body touching a ground collider without one, the targets are the body, the child
// collider and the ground collider.
void CollisionListener2D::SendRecord(Collision2DRecord& record, const Physics2DSettings* settings, bool collisionsToScriptsAlone)
{
    // Read per entry: a script's reaction to an earlier entry may have changed it.
    const bool changeStops = settings != nullptr && settings->GetChangeStopsCallbacks();
    // Targets in order; a collider on its rigid body's game object is reached through the body.
    struct Target
    {
        Component* receiver;
        bool sideA;
    };
    // Four is the most there can be: a rigid body and a collider on each side.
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
        // Asked at each target: an earlier target's script may have given this one a receiver.
        // Skipping a target without one leaves out a message nothing would take.
        if (collisionsToScriptsAlone && !record.isTrigger)
        {
            GameObject* gameObject = targets[i].receiver->GetGameObjectPtr();
            if (gameObject == nullptr || (gameObject->GetSupportedMessages() & kSupportsCollision2DMessages) == 0)
                continue;
        }
        const MessageIdentifier& message = MessageFor(record.state, record.isTrigger);
        if (record.isTrigger)
        {
            // A trigger message carries only the collider of the other side.
            MessageArgument argument(targets[i].sideA ? record.colliderB : record.colliderA, kCollider2DClassID);
            targets[i].receiver->SendMessageAny(message, argument);
        }
        else
        {
            // Tells the reader of the record that the receiver is on side A. The argument points
            // at the list entry itself, so it is valid only during the message, and the flag is
            // reset for the next target.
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

// Marks the copies waiting in the list, which a change to m_Records does not reach. A null
// argument matches nothing, so callers pass just the one they mean.
void CollisionListener2D::CancelReports(Collider2D* collider, Rigidbody2D* rigidbody)
{
    for (Collision2DRecord& entry : m_ReportList)
    {
        if ((collider != nullptr && (entry.colliderA == collider || entry.colliderB == collider)) ||
            (rigidbody != nullptr && (entry.rigidbodyA == rigidbody || entry.rigidbodyB == rigidbody)))
            entry.state = kContactNone;
    }
}

// Puts the collider's records into the given state but keeps them, so that Begin can resume a
// rebuilt pair. Records already due to be dropped stay so.
void CollisionListener2D::RemoveColliderContacts(Collider2D* collider, int state)
{
    for (Collision2DRecord& record : m_Records)
    {
        if ((record.colliderA == collider || record.colliderB == collider) && record.state != kContactNone)
            record.state = state;
    }
    CancelReports(collider, nullptr);
}

// Erases the records outright instead of marking them, because they hold plain pointers to the
// collider, which must not outlive it.
void CollisionListener2D::DestroyColliderContacts(Collider2D* collider)
{
    EraseRecordsIf([&](const Collision2DRecord& record) { return record.colliderA == collider || record.colliderB == collider; });
    CancelReports(collider, nullptr);
}

// Records remember the rigid bodies found when the contact began, so they are matched by those and
// not by where the colliders are attached now.
void CollisionListener2D::RemoveRigidbodyContacts(Rigidbody2D* rigidbody)
{
    EraseRecordsIf([&](const Collision2DRecord& record) { return record.rigidbodyA == rigidbody || record.rigidbodyB == rigidbody; });
    CancelReports(nullptr, rigidbody);
}

// The order of a and b does not matter, so the caller has to compare with colliderA to learn which
// side is which. The pointer lasts until the records next change.
const Collision2DRecord* CollisionListener2D::FindRecord(Collider2D* a, Collider2D* b) const
{
    const uint32_t index = m_Index.Find(m_Records, a, b);
    return index != PairIndex::kNone ? &m_Records[index] : nullptr;
}
