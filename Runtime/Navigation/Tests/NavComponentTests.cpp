/*
 * Drives agents, obstacles and off-mesh links as components on game objects, against a live
 * NavMesh manager with its crowd and carving. The base fixture sets up play mode, the manager and
 * a fixed clock; a test then loads tiles, adds components and steps Frame. Results are read from
 * two sides, the component's own state and the crowd, link or carving record that its handle leads
 * to. Carving takes two frames: one makes the records and results, the next puts the tiles into
 * the mesh. Other tests feed old serialized layouts to the components and check the converted
 * values.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>
#include <string>

#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/Navigation/Carving/CarvedTile.h"
#include "Runtime/Navigation/Carving/NavMeshCarving.h"
#include "Runtime/Navigation/Components/NavMeshAgent.h"
#include "Runtime/Navigation/Components/NavMeshObstacle.h"
#include "Runtime/Navigation/Components/OffMeshLink.h"
#include "Runtime/Navigation/Crowd/CrowdManager.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavTileWriter.h"
#include "Runtime/Navigation/Tests/NavObjectTestSupport.h"
#include "Runtime/Navigation/Tests/NavTestSupport.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

namespace
{
enum
{
    // The same id registers the class, is reported by GetClassIDVirtual and produces the object,
    // so all three must agree.
    kBoundsRendererClassID = 299
};

// A renderer of fixed local bounds, centre (0, 1, 0) and extents (0.3004, 1, 0.4).
class BoundsRenderer : public Renderer
{
public:
    explicit BoundsRenderer(MemLabelId label) : Renderer(kRendererMesh, label) {}
    int GetClassIDVirtual() const override { return kBoundsRendererClassID; }
    bool Render(int, const ChannelAssigns&) override { return false; }
    // The x extent is a little off a whole thousandth so that rounding shows, and z is larger than
    // x so that taking the larger one shows.
    void UpdateLocalAABB() override { m_LocalAABB = AABB(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.3004f, 1.0f, 0.4f)); }

    static void RegisterClass()
    {
        Object::RegisterClass(kBoundsRendererClassID, kRendererClassID, "BoundsRenderer", sizeof(BoundsRenderer), &Object::ProduceHelper<BoundsRenderer>,
                              false);
    }
};

// The bool is there so that this initialiser runs during static initialisation, before gtest
// starts a test. BoundsRenderer names Renderer as its parent class, and the parent's callbacks are
// installed ahead of it.
const bool g_NavComponentClassesInstalled = [] {
    Renderer::InstallClassCallbacks();
    Object::RegisterClassCallbacks(kBoundsRendererClassID, &BoundsRenderer::RegisterClass, nullptr, nullptr, nullptr);
    Behaviour::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    NavMeshAgent::InstallClassCallbacks();
    NavMeshObstacle::InstallClassCallbacks();
    OffMeshLink::InstallClassCallbacks();
    return true;
}();

// The manager in play mode, a time manager stepping 1/60 s a frame, and game objects made from
// code; Load gives the manager one tile of 8 x 8 quads of 0.5 over x and z from 0 to 4.
class NavComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetIsPlayMode(true);
        CreateNavMeshManager();
        m_Manager = GetNavMeshManager();
        m_Time = ProduceTestObject<TimeManager>(kTimeManagerClassID);
        m_Time->AwakeAfterLoad(kDefaultAwakeFromLoad);
        // Fixes the step whatever real time passes, so frame counts in the tests can be exact.
        m_Time->SetCaptureFramerate(60);
        SetGameManagerAt(kGameManagerSlotTimeManager, m_Time);
        m_Objects.emplace();
    }
    // Takes things down in the order of their dependence. Game objects go first, while the manager
    // their components are registered with still exists, then the loaded data, then the manager.
    // The time manager leaves its global slot before it is destroyed, so the slot never points at
    // a dead object.
    void TearDown() override
    {
        for (InstanceID id : m_GameObjects)
            DestroyObjectImmediately(Object::IDToPointer(id, 0), false);
        m_Objects.reset();
        DestroyNavMeshManager();
        SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
        DestroySingleObject(m_Time);
        SetIsPlayMode(false);
    }

    // Builds one baked tile for each pair of tile coordinates and loads them all as one surface.
    // The tile bytes are copied into m_MeshData, so the local blob may go. m_Objects owns the
    // returned data, which therefore lasts until TearDown. LoadData gives 0 on failure; tests that
    // ask for the first surface use handle 1.
    NavMeshData& Load(std::vector<std::pair<int, int>> tiles = {{0, 0}})
    {
        NavMeshData& data = *m_Objects->Produce<NavMeshData>(kNavMeshDataClassID);
        data.SetNavMeshParams(TestNavParams());
        for (const auto& [x, y] : tiles)
        {
            const std::vector<unsigned char> blob = WriteNavTile(NavGridTileSource(x, y, TestNavParams().tileSize, 8, 0.0f));
            NavMeshTileData tile;
            tile.m_MeshData.assign(blob.data(), blob.data() + blob.size());
            data.GetNavMeshTiles().push_back(tile);
        }
        EXPECT_NE(m_Manager->LoadData(data), 0);
        return data;
    }

    // The game objects in the order they were made.
    GameObject& Made(size_t index) { return *static_cast<GameObject*>(Object::IDToPointer(m_GameObjects[index], 0)); }

    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f(1.0f, 0.0f, 1.0f))
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->GetTransform()->SetPosition(position);
        return *gameObject;
    }

    // classID must be the id of T, since the cast to T is not checked.
    template<class T>
    T& Add(GameObject& gameObject, int classID)
    {
        std::string error;
        Component* component = AddComponent(gameObject, classID, nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<T*>(component);
    }

    // The position is set before the component is added, because the agent looks for the mesh near
    // its object as soon as it is added.
    NavMeshAgent& Agent(const Vector3f& position = Vector3f(1.0f, 0.0f, 1.0f))
    {
        return Add<NavMeshAgent>(MakeObject("Agent", position), kNavMeshAgentClassID);
    }

    // The clock goes first, so that the navigation update works with this frame's delta time.
    // Tests that need the state between the two navigation steps call the parts themselves.
    void Frame()
    {
        m_Time->Update();
        NavMeshUpdate();
        NavMeshPostUpdate();
    }

    // The agent must be in the crowd: with a handle of -1 there is no record to refer to.
    const CrowdAgent& CrowdRecord(const NavMeshAgent& agent) { return *m_Manager->GetCrowdManager()->GetAgent(agent.GetAgentHandle()); }

    NavMeshManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    // Optional so that TearDown can end the scope by hand before the manager goes. A plain member
    // would last until the fixture's destructor, after DestroyNavMeshManager.
    std::optional<ObjectScope> m_Objects;
    std::vector<InstanceID> m_GameObjects;
};

TEST_F(NavComponentTest, AnAgentWithoutAMeshWarnsOnceAndJoinsWhenDataLoads)
{
    NavLogRecorder log;
    // Without data the component still takes place 0 in the manager's list while its crowd handle
    // stays -1. The two handles are separate, which lets a later load complete the agent without
    // adding it again.
    NavMeshAgent& agent = Agent();
    EXPECT_EQ(log.Count("Failed to create agent because there is no valid NavMesh"), 1);
    EXPECT_EQ(agent.GetAgentHandle(), -1);
    EXPECT_EQ(agent.GetManagerHandle(), 0) << "it stays registered";
    Load();
    EXPECT_NE(agent.GetAgentHandle(), -1) << "the load creates the missing crowd agent";
    EXPECT_EQ(log.Count("Failed to create agent"), 1);

    NavMeshAgent& far = Agent(Vector3f(30.0f, 0.0f, 30.0f));
    EXPECT_EQ(log.Count("Failed to create agent because it is not close enough to the NavMesh"), 1);
    EXPECT_EQ(far.GetAgentHandle(), -1);
    m_Manager->CleanupMesh();
    EXPECT_EQ(agent.GetAgentHandle(), -1) << "the mesh's clean-up takes the agents out of the crowd";
}

TEST_F(NavComponentTest, PriorityRadiusAndHeightReachTheCrowdChecked)
{
    Load();
    NavMeshAgent& agent = Agent();
    agent.SetAvoidancePriority(150);
    agent.SetObstacleAvoidanceType(9);
    agent.UpdateParams();
    // Both values are held to their ranges: 150 becomes 99, and type 9 becomes 4, the last of the
    // indices 0 to 4. The crowd's priority runs the other way, so the component's 99 arrives there
    // as 0.
    EXPECT_EQ(agent.GetAvoidancePriority(), 99);
    EXPECT_EQ(agent.GetObstacleAvoidanceType(), 4) << "the type indexes five parameter sets";
    EXPECT_EQ(CrowdRecord(agent).params.priority, 0);
    EXPECT_EQ(CrowdRecord(agent).params.avoidanceType, 4);

    // The radius takes the larger of the x and z scales, 3 x 0.5 = 1.5, and the height takes the y
    // scale, 1 x 2 = 2. Unequal scales keep the axes from being mixed up unnoticed.
    agent.GetGameObject().GetTransform()->SetLocalScale(Vector3f(2.0f, 1.0f, 3.0f));
    const CrowdAgentParams& params = CrowdRecord(agent).params;
    EXPECT_FLOAT_EQ(params.radius, 3.0f * 0.5f) << "the scale reached the agent through OnTransformChanged";
    EXPECT_FLOAT_EQ(params.height, 2.0f);
    agent.SetRadius(-1.0f);
    // Type 0 switches avoidance off by clearing its flag in the crowd's parameters.
    agent.SetObstacleAvoidanceType(0);
    agent.UpdateParams();
    EXPECT_FLOAT_EQ(agent.GetRadius(), 0.00001f);
    EXPECT_EQ(CrowdRecord(agent).params.updateFlags & CrowdAgentParams::kObstacleAvoidance, 0);
}

TEST_F(NavComponentTest, TheHeadingTurnsOnlyAboveTheSpeedThresholdAndWithAngularSpeed)
{
    Load();
    struct Case
    {
        float velocityX;
        float angularSpeed;
        bool turns;
    };
    for (const Case& c : {Case{0.03f, 120.0f, false}, Case{3.0f, 0.0f, false}, Case{3.0f, 120.0f, true}})
    {
        NavMeshAgent& agent = Agent();
        agent.SetAngularSpeed(c.angularSpeed);
        // The velocity is written straight into the crowd record and no frame is run, so the crowd
        // cannot change it before the transform is worked out from it.
        CrowdAgent& record = *m_Manager->GetCrowdManager()->GetAgent(agent.GetAgentHandle());
        record.velocity[0] = c.velocityX;
        Transform* transform = nullptr;
        // The call fills in the transform pointer. It reports both position and rotation as
        // changed even in the cases where the heading stays at 0.
        EXPECT_EQ(agent.UpdateTransformFromCrowd(transform, 1.0f / 60.0f), NavMeshAgent::kChangedPosition | NavMeshAgent::kChangedRotation);
        ASSERT_EQ(transform, agent.GetGameObject().GetTransform());
        // Facing +z, a velocity along +x turns the heading towards pi / 2, at most 2 pi / 3 a second.
        const float expected = c.turns ? 120.0f * 2.0f * 3.14159265f / 360.0f / 60.0f : 0.0f;
        // 120 degrees a second over 1/60 s is 2 degrees, about 0.0349 radians. The quarter turn to
        // +x is far larger, so the angular speed sets the step.
        EXPECT_NEAR(agent.GetAngle(), expected, 1e-5f) << c.velocityX << " " << c.angularSpeed;
        EXPECT_NEAR(QuaternionToEuler(transform->GetRotation()).y, expected, 1e-5f);
    }
}

TEST_F(NavComponentTest, ResetWithoutARendererGivesTheDefaultShapes)
{
    NavMeshAgent& agent = Agent();
    agent.SetRadius(3.0f);
    agent.Reset();
    EXPECT_EQ(agent.GetRadius(), 0.5f);
    EXPECT_EQ(agent.GetHeight(), 2.0f);
    EXPECT_EQ(agent.GetBaseOffset(), 0.0f);
    for (int shape : {NavMeshObstacle::kShapeBox, NavMeshObstacle::kShapeCapsule})
    {
        auto& obstacle = Add<NavMeshObstacle>(MakeObject("Obstacle"), kNavMeshObstacleClassID);
        obstacle.SetShape(shape);
        // Values unlike the defaults, so that the checks below can only pass if Reset wrote the
        // extents.
        obstacle.SetExtents(Vector3f(3.0f, 3.0f, 3.0f));
        obstacle.Reset();
        EXPECT_EQ(obstacle.GetExtents().y, shape == NavMeshObstacle::kShapeBox ? 0.5f : 1.0f) << shape;
        EXPECT_NE(obstacle.GetChangeFlags() & NavMeshObstacle::kRefresh, 0u);
    }
}

TEST_F(NavComponentTest, ResetFitsEachComponentToItsRenderer)
{
    GameObject& body = MakeObject("Body");
    body.AddComponentInternal(ProduceTestObject<BoundsRenderer>(kBoundsRendererClassID));
    auto& agent = Add<NavMeshAgent>(body, kNavMeshAgentClassID);
    agent.Reset();
    EXPECT_FLOAT_EQ(agent.GetRadius(), 0.4f);
    EXPECT_FLOAT_EQ(agent.GetHeight(), 4.0f);
    EXPECT_FLOAT_EQ(agent.GetBaseOffset(), 2.0f);
    auto& obstacle = Add<NavMeshObstacle>(body, kNavMeshObstacleClassID);
    obstacle.Reset();
    EXPECT_NEAR(obstacle.GetExtents().x, 0.3f, 1e-6f) << "rounded to 0.001";
    EXPECT_FLOAT_EQ(obstacle.GetCenter().y, 1.0f);
    // A box keeps x and z apart, 0.3 and 0.4 here; a capsule is round, so both take 0.4.
    obstacle.SetShape(NavMeshObstacle::kShapeCapsule);
    obstacle.Reset();
    EXPECT_FLOAT_EQ(obstacle.GetExtents().x, 0.4f) << "the larger of x and z";
    EXPECT_FLOAT_EQ(obstacle.GetExtents().z, 0.4f);
    EXPECT_FLOAT_EQ(obstacle.GetExtents().y, 1.0f);
    // The recorder starts after the earlier resets, so the count covers the unknown shape alone.
    // SetShape accepts 5 and Reset is what reports it.
    NavLogRecorder log;
    obstacle.SetShape(5);
    obstacle.Reset();
    EXPECT_EQ(log.Count("Unknown NavMeshObstacle shape"), 1);
}

TEST(NavTransformJobs, TheWriteBackSplitsIntoTenthsOfAtMostSixteenJobs)
{
    // 25 agents in groups of ten need three jobs, 200 are held at the cap of 16, and no agents
    // still give one job. The split gives each job the whole quotient and hands the remainder out
    // from the back: 200 / 16 is 12 with 8 left over, so the last eight jobs take 13. The counts
    // array has room for exactly the cap.
    EXPECT_EQ(AgentTransformJobCount(25), 3);
    int counts[16];
    SplitCrowdRows(25, 3, counts);
    EXPECT_EQ((std::vector<int>(counts, counts + 3)), (std::vector<int>{8, 8, 9}));
    EXPECT_EQ(AgentTransformJobCount(200), 16);
    SplitCrowdRows(200, 16, counts);
    EXPECT_EQ((std::vector<int>(counts, counts + 16)), (std::vector<int>{12, 12, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13}));
    EXPECT_EQ(AgentTransformJobCount(0), 1);
}

TEST_F(NavComponentTest, AnAgentWalksToItsDestinationFrameByFrame)
{
    Load();
    NavMeshAgent& agent = Agent(Vector3f(0.5f, 0.0f, 0.5f));
    // NaN and a point far off the mesh are both refused by the return value, and the agent can
    // still take a good destination afterwards.
    EXPECT_FALSE(agent.SetDestination(Vector3f(NAN, 0.0f, 1.0f)));
    EXPECT_FALSE(agent.SetDestination(Vector3f(30.0f, 0.0f, 30.0f)));
    ASSERT_TRUE(agent.SetDestination(Vector3f(3.5f, 0.0f, 3.5f)));
    // 120 frames are two seconds, for a diagonal of about 4.24 units. The agent must also have
    // settled by then, as it may be only 0.01 off on each axis.
    for (int i = 0; i < 120; ++i)
        Frame();
    const Vector3f at = agent.GetGameObject().GetTransform()->GetPosition();
    EXPECT_NEAR(at.x, 3.5f, 0.01f);
    EXPECT_NEAR(at.z, 3.5f, 0.01f);
}

TEST_F(NavComponentTest, NoTimeOrNoDataMovesNothing)
{
    Load();
    NavMeshAgent& agent = Agent(Vector3f(0.5f, 0.0f, 0.5f));
    ASSERT_TRUE(agent.SetDestination(Vector3f(3.5f, 0.0f, 3.5f)));
    m_Time->SetTimeScale(0.0f);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
    EXPECT_EQ(agent.GetGameObject().GetTransform()->GetPosition().x, 0.5f) << "a paused frame moves nothing";
    // Time runs again before the data goes, so that only the missing data can hold the agent still
    // in the second half.
    m_Time->SetTimeScale(1.0f);
    m_Manager->CleanupMesh();
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(agent.GetGameObject().GetTransform()->GetPosition().x, 0.5f) << "nothing moves without data";
}

TEST_F(NavComponentTest, OthersHearTheAgentsMoveInTheSameFrameTheAgentDoesNot)
{
    Load();
    NavMeshAgent& agent = Agent(Vector3f(0.5f, 0.0f, 0.5f));
    NavLogRecorder log;
    // The obstacle is here to listen: it sits on the agent's own object and hears the same
    // transform changes. The pairing itself brings the warning checked next.
    auto& listener = Add<NavMeshObstacle>(agent.GetGameObject(), kNavMeshObstacleClassID);
    EXPECT_EQ(log.Count("NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior."), 1);
    ASSERT_TRUE(agent.SetDestination(Vector3f(3.5f, 0.0f, 3.5f)));
    Frame();
    Frame();
    // A third frame without NavMeshPostUpdate, so that the flags are read as NavMeshUpdate leaves
    // them.
    m_Time->Update();
    NavMeshUpdate();
    EXPECT_NE(listener.GetChangeFlags() & NavMeshObstacle::kMoved, 0u) << "the obstacle heard of the move";
    EXPECT_NE(CrowdRecord(agent).remainingDistance, -1.0f) << "the agent did not move its own crowd agent";
}

TEST_F(NavComponentTest, RegistriesSwapTheLastEntryIntoAFreedPlace)
{
    NavMeshAgent& first = Agent();
    NavMeshAgent& second = Agent();
    NavMeshAgent& third = Agent();
    EXPECT_EQ(third.GetManagerHandle(), 2);
    // The handles are 0, 1 and 2. Freeing place 0 moves the last entry, third, into it and
    // rewrites its handle, while second keeps 1. A manager handle is thus an index that another
    // component's removal can change, and must be read anew after one.
    first.SetEnabled(false);
    EXPECT_EQ(first.GetManagerHandle(), -1);
    EXPECT_EQ(third.GetManagerHandle(), 0);
    EXPECT_EQ(second.GetManagerHandle(), 1);
    ASSERT_EQ(m_Manager->GetAgents().size(), 2u);
    EXPECT_EQ(m_Manager->GetAgents()[0], &third);
}

// An obstacle with carving off never moves into carving and counts each move as a version.
TEST_F(NavComponentTest, AnObstacleThatNeverCarvesCountsItsMoves)
{
    Load();
    auto& obstacle = Add<NavMeshObstacle>(MakeObject("Obstacle"), kNavMeshObstacleClassID);
    Transform& transform = *obstacle.GetGameObject().GetTransform();
    Frame();
    EXPECT_EQ(obstacle.GetVersion(), 1) << "the first update takes a snapshot";
    const int crowdHandle = m_Manager->GetObstacles()[0].crowdHandle;
    EXPECT_NE(crowdHandle, -1);
    // The distance is measured from the last snapshot, which a move within the threshold does not
    // replace. The count goes from 1 to 2 at x = 1.2 and to 3 at 1.4; had 1.05 counted, it would
    // end at 4.
    for (float x : {1.05f, 1.2f, 1.4f})
    {
        transform.SetPosition(Vector3f(x, 0.0f, 1.0f));
        Frame();
        EXPECT_FALSE(obstacle.IsMoving());
        EXPECT_FALSE(obstacle.IsCarving());
    }
    EXPECT_EQ(obstacle.GetVersion(), 3) << "1.05 is within the threshold of 1; 1.2 and 1.4 are not";
    const CrowdObstacle* crowd = m_Manager->GetCrowdManager()->GetObstacle(crowdHandle);
    ASSERT_NE(crowd, nullptr);
    EXPECT_FLOAT_EQ(crowd->position[0], 1.4f);
    EXPECT_EQ(crowd->kind, CrowdObstacle::kBox);
}

TEST_F(NavComponentTest, APushedCarvingObstacleRestsAgainWithTwoVersionSteps)
{
    Load();
    auto& obstacle = Add<NavMeshObstacle>(MakeObject("Obstacle"), kNavMeshObstacleClassID);
    obstacle.SetCarve(true);
    Transform& transform = *obstacle.GetGameObject().GetTransform();
    Frame();
    ASSERT_TRUE(obstacle.IsCarving());
    EXPECT_EQ(m_Manager->GetObstacles()[0].crowdHandle, -1) << "a carving obstacle is no crowd obstacle";
    const int before = obstacle.GetVersion();
    transform.SetPosition(Vector3f(1.2f, 0.0f, 1.0f));
    Frame();
    EXPECT_TRUE(obstacle.IsMoving());
    EXPECT_NE(m_Manager->GetObstacles()[0].crowdHandle, -1) << "it joins the crowd in the frame it is found moving";
    int restFrame = 0;
    // Stops at the first frame at rest, so restFrame is that frame's number. The bound of 60 ends
    // the loop if the obstacle never rests, and restFrame then stays 0.
    for (int frame = 1; frame <= 60 && restFrame == 0; ++frame)
    {
        Frame();
        if (!obstacle.IsMoving())
            restFrame = frame;
    }
    // Just over 0.5 s at rest: thirty steps of 1/60 s add up to a little more than 0.5 in float.
    EXPECT_EQ(restFrame, 30);
    // Over the push and all the frames until rest the count rises by two, not once a frame.
    EXPECT_EQ(obstacle.GetVersion(), before + 2);
    EXPECT_EQ(m_Manager->GetObstacles()[0].crowdHandle, -1) << "it leaves the crowd in the frame it rests";
}

TEST_F(NavComponentTest, RotationCountsAsMovementAgainstTheThreshold)
{
    for (float threshold : {0.25f, 0.27f})
    {
        auto& obstacle = Add<NavMeshObstacle>(MakeObject("Obstacle"), kNavMeshObstacleClassID);
        obstacle.SetExtents(Vector3f(0.5f, 0.5f, 0.5f));
        obstacle.SetMoveThreshold(threshold);
        obstacle.SetCarveOnlyStationary(false);
        // This first update takes the snapshot that the rotation is then measured against.
        // UpdateState is called directly, so the test needs neither a mesh nor a frame.
        obstacle.UpdateState();
        const int before = obstacle.GetVersion();
        // A turn of 10 degrees about y with no change of position. The movement it counts as,
        // 0.262, lies between the two thresholds: 0.25 is passed and gives a new version, 0.27 is
        // not.
        obstacle.GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.1745f, 0.0f)));
        obstacle.UpdateState();
        // 0.1745 x sqrt(0.75) x sqrt(3) = 0.262.
        EXPECT_EQ(obstacle.GetVersion() - before, threshold < 0.262f ? 1 : 0) << threshold;
    }
}

// Writes the fields of a version 1 obstacle under the real class's type name. BuildTree and
// WriteFields turn it into a type tree and bytes, which CheckedRead then feeds to a real
// NavMeshObstacle. The field names and their order are the old format and must not be changed.
struct ObstacleVersion1
{
    uint8_t m_Enabled = 1;
    float m_Radius = 0.5f;
    float m_Height = 2.0f;

    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        // Pads after the one-byte flag, so that the next field starts at an aligned offset.
        transfer.Align();
        transfer.SetVersion(1);
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Height, "m_Height");
    }
};

// Version 2 has a shape and a size. The size is a full size, not half extents, which the
// conversion has to take into account.
struct ObstacleVersion2
{
    uint8_t m_Enabled = 1;
    int m_Shape = 0;
    Vector3f m_Size{1.0f, 3.0f, 1.0f};

    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.SetVersion(2);
        transfer.Transfer(m_Shape, "m_Shape");
        transfer.Transfer(m_Size, "m_Size");
    }
};

TEST_F(NavComponentTest, OldObstacleDataBecomesExtentsAndACentre)
{
    ObstacleVersion1 v1;
    auto& capsule = *m_Objects->Produce<NavMeshObstacle>(kNavMeshObstacleClassID);
    // A radius of 0.5 and a height of 2 become extents of 0.5 and 1. The centre rises by half the
    // height, to y = 1, which keeps the foot of the capsule at the object's origin.
    CheckedRead(BuildTree(v1, "NavMeshObstacle"), WriteFields(v1), capsule);
    EXPECT_EQ(capsule.GetShape(), NavMeshObstacle::kShapeCapsule);
    EXPECT_EQ(capsule.GetExtents().x, 0.5f);
    EXPECT_EQ(capsule.GetExtents().y, 1.0f);
    EXPECT_EQ(capsule.GetCenter().y, 1.0f);
    EXPECT_FALSE(capsule.GetCarveOnlyStationary());

    // From the size (1, 3, 1) a box takes half of x, 0.5, while a capsule keeps x whole, 1, as its
    // radius. Both halve the height to 1.5, but only the capsule's centre is lifted by that much.
    for (int shape : {NavMeshObstacle::kShapeCapsule, NavMeshObstacle::kShapeBox})
    {
        ObstacleVersion2 v2;
        v2.m_Shape = shape;
        auto& obstacle = *m_Objects->Produce<NavMeshObstacle>(kNavMeshObstacleClassID);
        CheckedRead(BuildTree(v2, "NavMeshObstacle"), WriteFields(v2), obstacle);
        const bool box = shape == NavMeshObstacle::kShapeBox;
        EXPECT_EQ(obstacle.GetExtents().x, box ? 0.5f : 1.0f) << shape;
        EXPECT_EQ(obstacle.GetExtents().y, 1.5f) << shape;
        EXPECT_EQ(obstacle.GetCenter().y, box ? 0.0f : 1.5f) << shape;
        EXPECT_FALSE(obstacle.GetCarveOnlyStationary());
    }

    auto& odd = *m_Objects->Produce<NavMeshObstacle>(kNavMeshObstacleClassID);
    odd.SetShape(5);
    // The setter lets the unknown shape through; the consistency check is what turns it into a
    // capsule.
    odd.CheckConsistency();
    EXPECT_EQ(odd.GetShape(), NavMeshObstacle::kShapeCapsule);
}

// A version 2 link with a layer of 7, a value other than 0 so that a lost field would show.
struct LinkVersion2
{
    uint8_t m_Enabled = 1;
    uint32_t m_NavMeshLayer = 7;

    static const char* GetTypeString() { return "OffMeshLink"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.SetVersion(2);
        transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
    }
};

TEST_F(NavComponentTest, ALinkOfVersionTwoKeepsItsLayerAsArea)
{
    LinkVersion2 old;
    auto& link = *m_Objects->Produce<OffMeshLink>(kOffMeshLinkClassID);
    CheckedRead(BuildTree(old, "OffMeshLink"), WriteFields(old), link);
    EXPECT_EQ(link.GetAreaIndex(), 7u);
}

class NavLinkTest : public NavComponentTest
{
protected:
    // Makes three objects in the order From, To, Link. In a test whose first objects come from
    // here, Made(1) is therefore the link's end. With follow off, the link does not react to moved
    // ends in play mode.
    OffMeshLink& Link(const Vector3f& start, const Vector3f& end, uint32_t area = 0, bool follow = false)
    {
        GameObject& from = MakeObject("From", start);
        GameObject& to = MakeObject("To", end);
        GameObject& holder = MakeObject("Link");
        auto& link = Add<OffMeshLink>(holder, kOffMeshLinkClassID);
        link.SetEnds(from.GetTransform(), to.GetTransform());
        link.SetAreaIndex(area);
        link.SetAutoUpdatePositions(follow);
        // As a load would have it: the ends in place when the link awakes.
        link.UpdateLink();
        return link;
    }
};

TEST_F(NavLinkTest, ALinkLivesInTheMeshBetweenItsEnds)
{
    // The tiles cover x from 0 to 4 and from 8 to 12. The gap between them has no mesh, so the
    // link's ends at 3.75 and 8.25 lie on different tiles.
    Load({{0, 0}, {2, 0}});
    OffMeshLink& link = Link(Vector3f(3.75f, 0.0f, 2.0f), Vector3f(8.25f, 0.0f, 2.0f));
    const NavMeshPolyRef ref = link.GetLinkRef();
    ASSERT_NE(ref, 0u);
    uint32_t userId = 0;
    // The connection carries the component's instance id as its user id, which leads from a
    // polygon ref back to the link.
    m_Manager->GetNavMesh()->connectionUserId(ref, userId);
    EXPECT_EQ(InstanceID(userId), link.GetInstanceID());
    Frame();
    EXPECT_EQ(link.GetLinkRef(), ref) << "in play mode an unmoved link stays";

    // Without following its ends, a moved end changes nothing.
    Made(1).GetTransform()->SetPosition(Vector3f(9.5f, 0.0f, 3.0f));
    Frame();
    EXPECT_EQ(link.GetLinkRef(), ref);
    EXPECT_TRUE(link.TransformsMoved());

    // Outside play mode it is made again every frame.
    SetIsPlayMode(false);
    // The remade link gets a new ref even if it has not moved, so refs must not be kept across
    // such a frame. Remaking also reads the ends again, which brings in the move to x = 9.5.
    Frame();
    EXPECT_NE(link.GetLinkRef(), ref);
    EXPECT_EQ(link.GetLastEndPosition().x, 9.5f);
    const NavMeshPolyRef again = link.GetLinkRef();
    Frame();
    EXPECT_NE(link.GetLinkRef(), again);
    SetIsPlayMode(true);

    link.SetEnabled(false);
    // Disabling clears the component's ref to 0, and a ref taken from the link earlier finds no
    // connection.
    EXPECT_EQ(link.GetLinkRef(), 0u);
    EXPECT_EQ(m_Manager->GetNavMesh()->connectionByRef(again), nullptr);
}

TEST_F(NavLinkTest, AreaOneOrAMissingEndMakesNoLink)
{
    Load({{0, 0}, {2, 0}});
    OffMeshLink& blocked = Link(Vector3f(3.75f, 0.0f, 2.0f), Vector3f(8.25f, 0.0f, 2.0f), 1, true);
    OffMeshLink& open = Link(Vector3f(3.75f, 0.0f, 2.0f), Vector3f(8.25f, 0.0f, 2.0f));
    // The helper had already made this link with both ends, so the update after this has to take
    // it out again. With no ends there is nothing that could have moved.
    open.SetEnds(nullptr, nullptr);
    open.UpdateLink();
    for (int i = 0; i < 3; ++i)
    {
        Frame();
        EXPECT_EQ(blocked.GetLinkRef(), 0u);
        EXPECT_TRUE(blocked.TransformsMoved()) << "its last positions stay at infinity, so it tries every frame";
        EXPECT_EQ(open.GetLinkRef(), 0u);
        EXPECT_FALSE(open.TransformsMoved());
    }
}

TEST_F(NavLinkTest, AnAgentOnALinkWhoseEndMovedGoesOnAlongTheNewOne)
{
    Load({{0, 0}, {2, 0}});
    OffMeshLink& link = Link(Vector3f(3.75f, 0.0f, 2.0f), Vector3f(8.25f, 0.0f, 2.0f), 0, true);
    Frame();
    ASSERT_NE(link.GetLinkRef(), 0u);
    // The destination lies on the other tile, so the link is the only way there. The loop below
    // stops in the first frame in which the agent reports a link, with 120 frames as the limit.
    NavMeshAgent& agent = Agent(Vector3f(3.0f, 0.0f, 2.0f));
    ASSERT_TRUE(agent.SetDestination(Vector3f(11.0f, 0.0f, 2.0f)));
    for (int i = 0; i < 120 && agent.GetLinkRef() == 0; ++i)
        Frame();
    ASSERT_EQ(agent.GetLinkRef(), link.GetLinkRef());
    const NavMeshPolyRef old = link.GetLinkRef();
    // Made(1) is the link's end, and the link follows its ends, so it is replaced while the agent
    // is on it. Without a new ref the agent would be left holding one that is no longer in the
    // mesh.
    Made(1).GetTransform()->SetPosition(Vector3f(9.0f, 0.0f, 3.0f));
    Frame();
    EXPECT_NE(link.GetLinkRef(), old);
    EXPECT_EQ(agent.GetLinkRef(), link.GetLinkRef()) << "the agent crosses the replaced link";
}
} // namespace

namespace
{
// Carving obstacles on the one loaded tile (0, 0) of 8 x 8 quads over x and z from 0 to 4.
class NavCarvingTest : public NavComponentTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since Load and GetCarving need its manager.
        NavComponentTest::SetUp();
        m_Data = &Load();
        m_Carving = m_Manager->GetCarving();
        ASSERT_NE(m_Carving, nullptr);
    }

    NavMeshObstacle& Carver(const Vector3f& position)
    {
        auto& obstacle = Add<NavMeshObstacle>(MakeObject("Carver", position), kNavMeshObstacleClassID);
        obstacle.SetCarve(true);
        return obstacle;
    }
    const MeshTile& Tile() const { return *m_Manager->GetNavMesh()->tileByRef(m_Manager->GetNavMesh()->tileRefAt(0, 0, 1)); }
    // Compares addresses, not bytes: an uncarved tile runs directly on the bytes held by the
    // loaded data, a carved one on a blob of its own.
    bool TileIsBaked() const { return Tile().blob == m_Data->GetNavMeshTiles()[0].m_MeshData.data(); }
    // A copy, so that the bytes can still be compared after the tile has been replaced.
    std::vector<unsigned char> TileBytes() const { return std::vector<unsigned char>(Tile().blob, Tile().blob + Tile().blobSize); }

    NavMeshData* m_Data = nullptr;
    NavMeshCarving* m_Carving = nullptr;
};

TEST_F(NavCarvingTest, WithoutObstaclesALoadedSurfaceStaysPending)
{
    EXPECT_TRUE(m_Carving->HasPendingSurface(1));
    Frame();
    EXPECT_TRUE(m_Carving->GetRecords().empty());
    EXPECT_TRUE(m_Carving->HasPendingSurface(1)) << "it waits for an obstacle";
    EXPECT_TRUE(TileIsBaked());
}

TEST_F(NavCarvingTest, ACarvingObstacleCutsTheTileAndItsRemovalRestoresIt)
{
    NavMeshObstacle& obstacle = Carver(Vector3f(2, 0, 2));
    Frame();
    ASSERT_EQ(m_Carving->GetRecords().size(), 1u);
    EXPECT_EQ(m_Carving->GetRecords()[0].shapes.size(), 1u);
    Frame();
    EXPECT_FALSE(TileIsBaked()) << "the next frame put the carved tile in";
    EXPECT_FALSE(m_Carving->HasPendingSurface(1));

    // The space the obstacle leaves still has to be worked on, so the tile gets a record, now
    // without shapes. Its result says there is nothing to cut, and the frame after that puts the
    // baked tile back.
    obstacle.SetEnabled(false);
    Frame();
    ASSERT_EQ(m_Carving->GetRecords().size(), 1u) << "the obstacle's box went dirty";
    EXPECT_TRUE(m_Carving->GetRecords()[0].shapes.empty());
    EXPECT_EQ(m_Carving->GetResults()[0].status, kCarveTileNothingToCut);
    Frame();
    EXPECT_TRUE(TileIsBaked());
}

TEST_F(NavCarvingTest, ANewSurfaceNoObstacleReachesGivesNoRecords)
{
    // The obstacle is far off the tile, yet its presence is enough for the pending surface to be
    // dealt with. No tile needs cutting, so the surface leaves the pending list without a record.
    Carver(Vector3f(30, 0, 30));
    Frame();
    EXPECT_TRUE(m_Carving->GetRecords().empty());
    EXPECT_FALSE(m_Carving->HasPendingSurface(1));
    EXPECT_TRUE(TileIsBaked());
}

TEST_F(NavCarvingTest, TwoObstaclesGiveTheSameTileInEitherOrder)
{
    NavMeshObstacle& left = Carver(Vector3f(1.5f, 0, 2));
    NavMeshObstacle& right = Carver(Vector3f(2.75f, 0, 2.5f));
    Frame();
    Frame();
    ASSERT_FALSE(TileIsBaked());
    const std::vector<unsigned char> first = TileBytes();
    // Left held slot 0 and right slot 1. Right is freed last, so the far obstacle made below takes
    // slot 1, which leaves 0 for right and puts left behind it. That reverses the order of the two
    // in the slots.
    left.SetEnabled(false);
    right.SetEnabled(false);
    Frame();
    Frame();
    ASSERT_TRUE(TileIsBaked());
    // A far obstacle takes the last freed slot, so right gets slot 0 and left a new one after it.
    Carver(Vector3f(30, 0, 30));
    Frame();
    right.SetEnabled(true);
    Frame();
    left.SetEnabled(true);
    Frame();
    Frame();
    ASSERT_FALSE(TileIsBaked());
    // Equality byte for byte, so the carved tile may not depend on the order in which the
    // obstacles are stored.
    EXPECT_EQ(TileBytes(), first);
}

TEST_F(NavCarvingTest, HandlesAreReusedLastFreedFirst)
{
    NavMeshObstacle& a = Carver(Vector3f(30, 0, 30));
    NavMeshObstacle& b = Carver(Vector3f(31, 0, 30));
    int first = -1, second = -1;
    // A carving of its own, whose slots start at 0, apart from those the two obstacles hold in the
    // manager's carving.
    NavMeshCarving carving(*m_Manager);
    carving.AddObstacle(a, first);
    carving.AddObstacle(b, second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    carving.RemoveObstacle(first);
    carving.RemoveObstacle(second);
    EXPECT_EQ(first, -1);
    int again = -1;
    // Slot 0 was freed first and slot 1 last, so the next obstacle gets 1.
    carving.AddObstacle(a, again);
    EXPECT_EQ(again, 1);
}

TEST_F(NavCarvingTest, AMoveTheObstacleDoesNotCountIsNotCarved)
{
    NavMeshObstacle& obstacle = Carver(Vector3f(2, 0, 2));
    Frame();
    Frame();
    const int version = obstacle.GetVersion();
    // Carving follows the obstacle's version and not its transform, so this move of 0.05 leaves
    // the hole where it was. The earlier frames' records are gone as well, as the list covers only
    // the latest batch.
    obstacle.GetGameObject().GetTransform()->SetPosition(Vector3f(2.05f, 0, 2));
    Frame();
    EXPECT_EQ(obstacle.GetVersion(), version) << "within the move threshold";
    EXPECT_TRUE(m_Carving->GetRecords().empty()) << "an unchanged count is not refreshed";
}

// One polygon's links as (target tile x, y, polygon index, edge, side, portal limits), in list order.
using LinkList = std::vector<std::array<int, 7>>;

// Writes out the links of a mesh so that two meshes can be compared. Polygons and targets are
// named by tile coordinates and index, which mean the same in both meshes. Each list keeps the
// order of the mesh's own chain, so a different order of linking counts as a difference too.
std::map<std::array<int, 3>, LinkList> LinksByPolygon(const NavMesh& mesh)
{
    std::map<std::array<int, 3>, LinkList> links;
    for (int t = 0; t < mesh.tileCapacity(); ++t)
    {
        const MeshTile& tile = *mesh.tileAtIndex(t);
        if (tile.header == nullptr)
            continue;
        for (int p = 0; p < tile.header->polyCount; ++p)
        {
            // Indexing the map makes an entry even for a polygon without links, so the set of
            // polygons is compared as well.
            LinkList& list = links[{tile.header->x, tile.header->y, p}];
            for (const NavMeshLink* link = mesh.firstLinkOf(mesh.tileRefBase(&tile) | NavMeshPolyRef(p)); link != nullptr; link = mesh.linkAt(link->next))
            {
                const NavMeshTileHeader& target = *mesh.tileByRef(link->ref)->header;
                list.push_back({target.x, target.y, int(NavDecodeIndex(link->ref)), link->edge, link->side, link->portalMin, link->portalMax});
            }
        }
    }
    return links;
}

TEST_F(NavComponentTest, ABatchLeavesTheTilesAndLinksThatReplacingTileByTileWould)
{
    // Four tiles of 4 x 4 cover x and z from 0 to 8. The boxes placed below reach every one of
    // them, and tile (1, 1) is reached by two, yet each tile gets one record.
    NavMeshData& data = Load({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    NavMeshCarving& carving = *m_Manager->GetCarving();
    // Boxes across the borders between the four tiles, and one on a single tile.
    for (const Vector3f& position : {Vector3f(4, 0, 2), Vector3f(2, 0, 4), Vector3f(6, 0, 4), Vector3f(6, 0, 6.5f)})
    {
        auto& obstacle = Add<NavMeshObstacle>(MakeObject("Carver", position), kNavMeshObstacleClassID);
        obstacle.SetCarve(true);
    }
    Frame();
    ASSERT_EQ(carving.GetRecords().size(), 4u);

    // The same mesh made in the same order, its tiles then replaced one by one.
    const NavMesh& carved = *m_Manager->GetNavMesh();
    NavMesh* reference = NavMesh::Create();
    reference->setup(carved.params());
    for (NavMeshTileData& tile : data.GetNavMeshTiles())
        ASSERT_EQ(reference->insertTile(tile.m_MeshData.data(), int(tile.m_MeshData.size()), 0, 1, nullptr), kNavSuccess);
    // Holds the bytes given to the reference mesh until after it is destroyed. They are copies, so
    // the reference does not depend on the carving's own result buffers.
    std::vector<std::vector<unsigned char>> blobs;
    blobs.reserve(carving.GetRecords().size());
    for (size_t i = 0; i < carving.GetRecords().size(); ++i)
    {
        const CarveTileRecord& record = carving.GetRecords()[i];
        const CarveTileResult& result = carving.GetResults()[i];
        ASSERT_EQ(result.status, kCarveTileBuilt);
        // Records are taken in batch order, and each old tile is erased before its replacement
        // goes in, which frees its slot for reuse. The refs compared below contain slot and salt,
        // so a different order of steps could show there.
        reference->eraseTile(reference->tileRefAt(record.tileX, record.tileY, 1), nullptr, nullptr);
        blobs.emplace_back(result.data, result.data + result.dataSize);
        ASSERT_EQ(reference->insertTile(blobs.back().data(), result.dataSize, 0, 1, nullptr), kNavSuccess);
    }
    // The manager's mesh takes in the whole batch only here. The records and results had to be
    // read before this, as the next frame begins a new batch.
    Frame();

    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
        EXPECT_EQ(carved.tileRefAt(x, y, 1), reference->tileRefAt(x, y, 1)) << "the same slot and salt for tile " << x << ", " << y;
    EXPECT_EQ(LinksByPolygon(carved), LinksByPolygon(*reference));
    NavMesh::Destroy(reference);
}

TEST_F(NavCarvingTest, ASurfaceRemovedWhileABatchRunsTakesTheResultsFirst)
{
    // A queue that was there before is left running at the end; only one made by this test is
    // destroyed.
    const bool hadQueue = GetJobQueue() != nullptr;
    CreateJobQueue();
    Carver(Vector3f(2, 0, 2));
    Frame();
    ASSERT_EQ(m_Carving->GetRecords().size(), 1u);
    // With a job queue the batch may still be running here. The removal has to finish with it
    // before the surface's tiles go, and leaves no records behind. This was the only surface, so
    // the mesh goes too.
    m_Manager->RemoveSurface(1);
    EXPECT_TRUE(m_Carving->GetRecords().empty());
    EXPECT_EQ(m_Manager->GetNavMesh(), nullptr);
    if (!hadQueue)
        DestroyJobQueue();
}
} // namespace
