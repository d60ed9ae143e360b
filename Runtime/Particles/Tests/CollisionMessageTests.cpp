/*
 * Checks how queued collision events become messages: one to the system's game object naming what
 * was hit, and one to the hit object naming the system. The first two tests fill the event buffers
 * by hand and call DeliverCollisionEvents directly, so no simulation is needed. The last one
 * schedules a real update job and switches the system off while it is pending.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Particles/Tests/CollisionMessageRecorder.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

namespace
{
class CollisionMessageTest : public ParticleSystemTest
{
protected:
    // The list is static and outlives each test, so lines left by an earlier test would otherwise
    // show up here.
    void SetUp() override { CollisionMessageRecorder::Messages().clear(); }

    GameObject& MakeTarget(const char* name)
    {
        GameObject* target = CreateGameObjectWithTransform(name);
        // Noted by ID rather than by pointer, because a test may destroy the target itself, as the
        // second test does.
        m_Objects.push_back(target->GetInstanceID());
        AddRecorder(*target);
        return *target;
    }

    static CollisionMessageRecorder& AddRecorder(GameObject& gameObject)
    {
        std::string error;
        auto* recorder = static_cast<CollisionMessageRecorder*>(
            AddComponent(gameObject, kCollisionMessageRecorderClassID, nullptr, &error));
        EXPECT_NE(nullptr, recorder) << error;
        return *recorder;
    }

    // Last update's events of system: one per hit component given, in the order given, sorted
    // as the collision module leaves them, then swapped for delivery.
    static void QueueEvents(ParticleSystem& system, const std::vector<std::pair<Component*, int>>& hits)
    {
        ParticleSystemParticles& particles = system.GetParticles();
        particles.SetUsesCollisionEvents(true);
        for (const auto& hit : hits)
        {
            ParticleCollisionEvent event{};
            event.colliderInstanceID = hit.first->GetInstanceID();
            event.bodyInstanceID = hit.second;
            particles.AddCollisionEvent(event);
        }
        particles.SortCollisionEvents();
        particles.SwapCollisionEventBuffers();
    }
};
} // namespace

// Four events give four messages, not eight: events are grouped by the hit component, and the
// wall's second body (11 after 5) doesn't start a group of its own.
TEST_F(CollisionMessageTest, EachHitComponentGetsOnePairOfMessagesInInstanceOrder)
{
    ParticleSystem& system = *MakeSystem();
    system.GetGameObject().SetName("Spray");
    AddRecorder(system.GetGameObject());
    GameObject& wall = MakeTarget("Wall");
    GameObject& floor = MakeTarget("Floor");
    Component* wallHit = wall.GetTransform();
    Component* floorHit = floor.GetTransform();
    // The wall is hit three times, once through a second body, the floor once, in between.
    QueueEvents(system, {{wallHit, 5}, {floorHit, 9}, {wallHit, 5}, {wallHit, 11}});

    system.DeliverCollisionEvents();
    // Events are delivered in instance ID order, and which object has the lower ID isn't fixed, so
    // the expected list is put together from the comparison.
    const bool wallFirst = wallHit->GetInstanceID() < floorHit->GetInstanceID();
    const std::vector<std::string> wallPair = {"Spray<-Wall", "Wall<-Spray"};
    const std::vector<std::string> floorPair = {"Spray<-Floor", "Floor<-Spray"};
    std::vector<std::string> expected = wallFirst ? wallPair : floorPair;
    const std::vector<std::string>& second = wallFirst ? floorPair : wallPair;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(expected, CollisionMessageRecorder::Messages());

    // Delivery reads last update's list; a swap with no new events leaves nothing to send.
    CollisionMessageRecorder::Messages().clear();
    system.GetParticles().SwapCollisionEventBuffers();
    system.DeliverCollisionEvents();
    EXPECT_TRUE(CollisionMessageRecorder::Messages().empty());
}

TEST_F(CollisionMessageTest, AReceiverDestroyingTheHitObjectStopsOnlyItsOwnMessage)
{
    ParticleSystem& system = *MakeSystem();
    system.GetGameObject().SetName("Spray");
    CollisionMessageRecorder& own = AddRecorder(system.GetGameObject());
    GameObject& wall = MakeTarget("Wall");
    GameObject& floor = MakeTarget("Floor");
    const InstanceID wallID = wall.GetInstanceID();
    // Reacts to the first message of the wall's pair, so the wall is gone before its own message
    // is due. The ID is captured instead of a reference, which would dangle after the destruction.
    own.reaction = [wallID](const std::string& line) {
        if (line == "Spray<-Wall")
            DestroyObjectImmediately(Object::IDToPointer(wallID, 0), false);
    };
    QueueEvents(system, {{wall.GetTransform(), 1}, {floor.GetTransform(), 1}});

    system.DeliverCollisionEvents();
    const std::vector<std::string>& messages = CollisionMessageRecorder::Messages();
    EXPECT_EQ(nullptr, Object::IDToPointer(wallID, 0));
    // The three are "Spray<-Wall", "Spray<-Floor" and "Floor<-Spray". They are counted rather than
    // compared in sequence, because the wall's and the floor's turns depend on their instance IDs.
    EXPECT_EQ(3u, messages.size());
    EXPECT_EQ(1, std::count(messages.begin(), messages.end(), "Spray<-Wall"));
    EXPECT_EQ(0, std::count(messages.begin(), messages.end(), "Wall<-Spray"));
    EXPECT_EQ(1, std::count(messages.begin(), messages.end(), "Floor<-Spray"));
}

TEST_F(CollisionMessageTest, ASystemDeactivatedWhileItsJobRunsSendsNoMessages)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    system.GetGameObject().SetName("Spray");
    AddRecorder(system.GetGameObject());
    GameObject& wall = MakeTarget("Wall");
    system.Play();
    ParticleSystemParticles& particles = system.GetParticles();
    particles.SetUsesCollisionEvents(true);
    ParticleCollisionEvent event{};
    event.colliderInstanceID = wall.GetTransform()->GetInstanceID();
    // Unlike in QueueEvents, the event is neither sorted nor swapped here: it waits in the current
    // list when the job is scheduled.
    particles.AddCollisionEvent(event);
    SetFrameDelta(0.1f);
    ParticlesScheduleJobs();

    // Deactivation waits for the job; the system is off by then, and its events go nowhere.
    system.GetGameObject().SetActive(false);
    EXPECT_TRUE(CollisionMessageRecorder::Messages().empty());
    // An index of −1 shows that the deactivation also took the system off the active list.
    EXPECT_EQ(-1, system.activeIndex);
}
