#pragma once

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include <box2d/box2d.h>

#include "Runtime/CoreServices/Math/Vector2.h"

class Collider2D;
class Physics2DSettings;
class Rigidbody2D;

// The state of a collider pair's contact between two reports.
enum ContactState2D : int32_t
{
    kContactNone = 0,
    kContactEnter = 1,
    kContactExit = 2,
    kContactStay = 3,
    // A collider of the pair was rebuilt: the next begin continues the contact as stay, no begin
    // ends it as exit.
    kContactRebuilt = 4
};

// One pair of colliders in contact; collision messages carry it (parameter type 100007).
struct Collision2DRecord
{
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t pointCount = 0;
    // Touching Box2D contacts between the two colliders (a collider may have several fixtures).
    int32_t fixtureContactCount = 0;
    // From A to B, at the last pre-solve.
    Vector2f normal = Vector2f(0.0f, 0.0f);
    Vector2f points[2] = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f)};
    // Velocity of B minus velocity of A at the first point.
    Vector2f relativeVelocity = Vector2f(0.0f, 0.0f);
    int32_t state = kContactNone;
    // True while the record is being sent to side A.
    bool flipped = false;
    bool isTrigger = false;
    bool reported = false;
    bool enabled = false;
};

// Keeps one record per pair of colliders in contact from Box2D's callbacks inside the step, and
// turns the records into the engine's collision and trigger messages after it (ReportContacts).
// Box2D 2.4.1 never pairs two non-dynamic bodies, so after each step UpdateKinematicContacts
// finds the overlaps of kinematic bodies' fixtures with static or kinematic ones where a trigger
// is among them and feeds their begin and end into the same records. Owned by the world record;
// main thread only.
class CollisionListener2D : public b2ContactListener
{
public:
    CollisionListener2D() = default;
    CollisionListener2D(const CollisionListener2D&) = delete;
    CollisionListener2D& operator=(const CollisionListener2D&) = delete;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // After each step: begins and ends the contacts of kinematic bodies with non-dynamic partners.
    void UpdateKinematicContacts(b2World& world, b2ContactFilter& filter);
    // Sends the step's messages: enter, stay and exit, trigger or collision.
    void ReportContacts();

    // The collider's records get the state (rebuilt or none); pending reports of it are cancelled.
    void RemoveColliderContacts(Collider2D* collider, int state);
    // Erases the collider's records; pending reports of it are cancelled.
    void DestroyColliderContacts(Collider2D* collider);
    // Erases the records of the rigid body's contacts; pending reports of it are cancelled.
    void RemoveRigidbodyContacts(Rigidbody2D* rigidbody);
    // Ends the kinematic-pass contacts of a fixture about to be destroyed.
    void FixtureWillBeDestroyed(b2Fixture* fixture);

    // Keeps the contact disabled until it ends: Box2D re-enables every contact before each
    // pre-solve, so the contact is disabled again there, and forgotten at its end.
    void DisableContactUntilEnd(b2Contact* contact);
    bool IsContactDisabledUntilEnd(b2Contact* contact) const { return m_DisabledUntilEnd.count(contact) != 0; }

    // True when every class that handles the 2D collision messages hands them to its scripts: a
    // game object whose supported messages lack their bit then has no receiver for them, and the
    // report leaves it out.
    static bool CollisionMessagesReachScriptsAlone();

    // For tests and diagnostics: the record of a pair, or null.
    const Collision2DRecord* FindRecord(Collider2D* a, Collider2D* b) const;
    size_t GetRecordCount() const { return m_Records.size(); }

private:
    // Finds a pair's record in m_Records: an open-addressing table of 32-bit hashes of the two
    // colliders' addresses and record indices, checked against the record's own pair. Pre-solve
    // looks a pair up for every touching contact in every step, so the table stays small enough
    // for the nearest caches and never reads the colliders themselves.
    class PairIndex
    {
    public:
        static constexpr uint32_t kNone = UINT32_MAX;
        uint32_t Find(const std::vector<Collision2DRecord>& records, Collider2D* a, Collider2D* b) const;
        // Empties the table, keeping its size.
        void Clear();
        // Adds a pair that is not in the table.
        void Insert(Collider2D* a, Collider2D* b, uint32_t record);
        // Points the entry of records[from] at another index (the record moved there).
        void Repoint(const std::vector<Collision2DRecord>& records, uint32_t from, uint32_t to);
        // Removes the entry of records[index].
        void Erase(const std::vector<Collision2DRecord>& records, uint32_t index);

    private:
        struct Slot
        {
            uint32_t hash = 0;
            uint32_t record = kNone;
        };
        static uint32_t Hash(Collider2D* a, Collider2D* b);
        // The slot holding the record, or the empty slot that ends its probe run.
        size_t SlotOf(uint32_t hash, uint32_t record) const;
        void Grow();

        std::vector<Slot> m_Slots;
        size_t m_Count = 0;
    };

    // A null contact is a pair of the kinematic pass.
    void Begin(b2Fixture* fixtureA, b2Fixture* fixtureB, b2Contact* contact);
    void End(b2Fixture* fixtureA, b2Fixture* fixtureB, b2Contact* contact);
    Collision2DRecord* Find(Collider2D* a, Collider2D* b);
    // The pre-solve's record: the one after the last visited when it is the pair's, else looked up.
    uint32_t FindVisited(Collider2D* a, Collider2D* b);
    // Puts the records the step visited first, in the order of their first visit, and starts the
    // next step's visits.
    void OrderRecordsByVisits();
    // Removes the record at the index; the last record takes its place.
    void EraseRecord(size_t index);
    template<typename Predicate>
    void EraseRecordsIf(Predicate predicate);
    // collisionsToScriptsAlone: a target whose game object's scripts take no collision message
    // is left out.
    void SendRecord(Collision2DRecord& record, const Physics2DSettings* settings, bool collisionsToScriptsAlone);
    void CancelReports(Collider2D* collider, Rigidbody2D* rigidbody);

    // One record per pair of colliders in contact. Box2D pre-solves the touching contacts in the
    // same order step after step, so the records are kept in that order when it drifts: the
    // pre-solve then finds each record right after the last one, in the cache lines just read.
    std::vector<Collision2DRecord> m_Records;
    PairIndex m_Index;
    // Per record: the number of its first pre-solve in the current step, kNotVisited before it.
    static constexpr uint32_t kNotVisited = UINT32_MAX;
    std::vector<uint32_t> m_FirstVisits;
    uint32_t m_NextVisit = 0;
    uint32_t m_VisitCount = 0;
    uint32_t m_MissedVisits = 0;
    std::vector<uint32_t> m_VisitOrder;
    std::vector<Collision2DRecord> m_OrderedRecords;
    std::vector<Collision2DRecord> m_ReportList;
    // The touching pairs found by the kinematic pass, fixture A first.
    std::vector<std::pair<b2Fixture*, b2Fixture*>> m_KinematicContacts;
    // Box2D 2.4.1's contact flags have no room for the engine's mark, so the marked contacts are kept here.
    std::unordered_set<b2Contact*> m_DisabledUntilEnd;
};
