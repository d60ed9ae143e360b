/*
 * Runs whole crowds through CrowdManager::Update and single collision passes through
 * ResolveCrowdCollisionStep. The crowd tests add tiles first, then start the crowd, add agents,
 * request targets and step frames of 1/60 second before reading agents back by handle.
 * CollisionScene needs neither mesh nor manager: it holds the arrays one pass works on and lets a
 * test name the neighbours. The last test runs one random crowd twice, without and with job
 * workers, and requires equal positions.
 */
#include <cmath>
#include <memory>
#include <random>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/Navigation/Crowd/CrowdManager.h"
#include "Runtime/Navigation/Tests/CrowdTestSupport.h"

namespace
{
const float kDt = 1.0f / 60.0f;
const uint8_t kWalkFlags = CrowdAgentParams::kObstacleAvoidance | CrowdAgentParams::kAutoTraverseLinks | CrowdAgentParams::kAutoBraking |
                           CrowdAgentParams::kAutoRepath;

class CrowdUpdateTest : public CrowdFixture
{
protected:
    // Hides the base fixture's function of the same name and adds the avoidance patterns, which
    // the avoidance type 4 set in Params draws on.
    void StartCrowd()
    {
        CrowdFixture::StartCrowd();
        SetManagerAvoidancePatterns(*m_Crowd);
    }

    static CrowdAgentParams Params(float radius = 0.25f, uint8_t flags = kWalkFlags, float speed = 3.5f)
    {
        return CrowdAgentParams{radius, 2.0f, 8.0f, speed, 0.0f, 0xFFFFFFFFu, 50, flags, 4};
    }

    // Hides the query fixture's Add for tiles, so the tests here lay their tiles with AddGrid. The
    // check does not stop the test, as a gtest assertion cannot be used in a function that returns
    // a value.
    int Add(float x, float z, const CrowdAgentParams& params = Params())
    {
        const float pos[3] = {x, 0.0f, z};
        int handle = -2;
        EXPECT_TRUE(m_Crowd->AddAgent(pos, params, handle)) << x << ", " << z;
        return handle;
    }

    bool Target(int handle, float x, float z)
    {
        const float pos[3] = {x, 0.0f, z};
        return m_Crowd->RequestMoveTarget(handle, pos);
    }

    void Step(int frames)
    {
        for (int i = 0; i < frames; ++i)
            m_Crowd->Update(kDt);
    }

    // Two tiles 4 apart in x, one 8 x 8 grid of 0.5 quads each, joined only by a two-way link
    // from (3.75, 2) to (8.25, 2).
    NavMeshPolyRef AddTilesJoinedByALink()
    {
        // Each tile is 8 * 0.5 = 4 wide, so these cover x 0 to 4 and 8 to 12. Tile 1 between them
        // stays empty, which leaves the link as the only way over.
        AddGrid(0, 0, 8);
        AddGrid(2, 0, 8);
        NavMeshConnectionParams params{};
        params.start[0] = 3.75f;
        params.start[2] = 2.0f;
        params.end[0] = 8.25f;
        params.end[2] = 2.0f;
        params.radius = 0.5f;
        params.costOverride = -1.0f;
        params.direction = 1;
        params.flags = 1;
        const NavMeshPolyRef link = m_Mesh->addConnection(params);
        EXPECT_NE(link, 0u);
        return link;
    }

    const CrowdAgent& Agent(int handle) { return *m_Crowd->GetAgent(handle); }
};

// Agents standing at given points, with the neighbours the test names, for one collision pass.
struct CollisionScene
{
    std::vector<CrowdAgent> agents;
    std::vector<CrowdLinkTraversal> traversals;
    std::vector<int> active;
    std::vector<CrowdObstacle> obstacles;
    std::vector<int> activeObstacles;

    explicit CollisionScene(int count)
        : agents(size_t(count)),
          traversals(size_t(count)),
          active(size_t(count))
    {
        // Agents start on one spot at the origin with no wish to move and no neighbours; a test
        // moves apart those it needs apart.
        for (int i = 0; i < count; ++i)
        {
            CrowdAgent& agent = agents[size_t(i)];
            agent.params = CrowdAgentParams{0.5f, 2.0f, 8.0f, 3.5f, 0.0f, 0xFFFFFFFFu, 50, kWalkFlags, 4};
            agent.neighbourCount = 0;
            for (float* v : {agent.position, agent.desiredVelocity})
                v[0] = v[1] = v[2] = 0.0f;
            traversals[size_t(i)] = CrowdLinkTraversal{};
            active[size_t(i)] = i;
        }
    }
    // The index counts agents first and obstacles after them: in a scene of one agent, 1 is the
    // first active obstacle. One direction only, so a pair that sees each other needs two calls.
    void See(int agent, int neighbour)
    {
        CrowdAgent& a = agents[size_t(agent)];
        a.neighbours[a.neighbourCount++] = CrowdNeighbour{neighbour, 0.0f};
    }
    void Resolve()
    {
        ResolveCrowdCollisionStep(agents.data(), traversals.data(), active.data(), int(active.size()), obstacles.data(), activeObstacles.data());
    }
};

TEST(CrowdCollisions, CoincidentAgentsStepAsideAcrossTheirWayTheGreaterSlotTheOtherWay)
{
    struct Case
    {
        float desired[3];
        float push0[3];
    };
    // The step aside is 0.01 of the desired velocity turned a quarter: (2, 0, 0) gives z -0.02 and
    // (0, 0, 3) gives x 0.03. Without a desired velocity there is no side to choose, and both
    // agents stay where they are.
    for (const Case& c : {Case{{2, 0, 0}, {0, 0, -0.02f}}, Case{{0, 0, 3}, {0.03f, 0, 0}}, Case{{0, 0, 0}, {0, 0, 0}}})
    {
        CollisionScene scene(2);
        for (CrowdAgent& agent : scene.agents)
        {
            navVcopy(agent.desiredVelocity, c.desired);
            agent.position[0] = 1.0f;
        }
        scene.See(0, 1);
        scene.See(1, 0);
        scene.Resolve();
        for (int k : {0, 2})
        {
            // Both agents began at x 1, so that is taken off before comparing.
            EXPECT_NEAR(scene.agents[0].position[k] - (k == 0 ? 1.0f : 0.0f), c.push0[k], 1e-6f) << k;
            EXPECT_NEAR(scene.agents[1].position[k] - (k == 0 ? 1.0f : 0.0f), -c.push0[k], 1e-6f) << k;
        }
    }
}

TEST(CrowdCollisions, OverlappingAgentsShareThePushByPriority)
{
    struct Case
    {
        uint8_t priority0, priority1;
        float push0, push1;
    };
    // 0.6 apart with radii 0.5: overlap 0.4, times 0.7 and the weight.
    for (const Case& c : {Case{50, 50, -0.14f, 0.14f}, Case{40, 60, -0.28f, 0.0f}, Case{60, 40, 0.0f, 0.28f}})
    {
        CollisionScene scene(2);
        scene.agents[0].params.priority = c.priority0;
        scene.agents[1].params.priority = c.priority1;
        scene.agents[1].position[0] = 0.6f;
        scene.See(0, 1);
        scene.See(1, 0);
        scene.Resolve();
        EXPECT_NEAR(scene.agents[0].position[0], c.push0, 1e-5f) << int(c.priority0);
        // Worked from the positions before the pass. Had agent 0 already moved to -0.14, the
        // overlap left would be 0.26 and this push only 0.091.
        EXPECT_NEAR(scene.agents[1].position[0] - 0.6f, c.push1, 1e-5f) << int(c.priority0);
    }
}

TEST(CrowdCollisions, AnAgentInsideABoxOrCapsuleIsPushedAwayFromItsCentre)
{
    for (int kind : {CrowdObstacle::kBox, CrowdObstacle::kCapsule})
    {
        CollisionScene scene(1);
        scene.agents[0].position[0] = 1.2f;
        // Level with the obstacle's centre in z, so the push runs along x alone.
        scene.agents[0].position[2] = 1.0f;
        CrowdObstacle obstacle{};
        obstacle.kind = kind;
        const float position[3] = {1.5f, 0.0f, 1.0f}, extents[3] = {0.5f, 1.0f, 0.5f};
        navVcopy(obstacle.position, position);
        navVcopy(obstacle.extents, extents);
        obstacle.xAxis[0] = obstacle.yAxis[1] = obstacle.zAxis[2] = 1.0f;
        scene.obstacles.push_back(obstacle);
        scene.activeObstacles.push_back(0);
        // With one agent in the scene, neighbour 1 is the obstacle added above.
        scene.See(0, 1);
        scene.Resolve();
        // Box: 0.2 inside its left face plus the radius; capsule: radii 1 less distance 0.3.
        EXPECT_NEAR(scene.agents[0].position[0], 1.2f - 0.7f * 0.7f, 1e-4f) << kind;
        EXPECT_FLOAT_EQ(scene.agents[0].position[2], 1.0f) << kind;
    }
}

TEST(CrowdCollisions, AgentsOnALinkAreNeitherPushedNorPush)
{
    CollisionScene scene(2);
    // A traversal with a ref other than zero marks the agent as being on a link.
    scene.traversals[1].linkRef = 5;
    scene.See(0, 1);
    scene.See(1, 0);
    scene.agents[0].desiredVelocity[0] = 1.0f;
    scene.agents[1].desiredVelocity[0] = 1.0f;
    scene.Resolve();
    // The two share a point, so agent 0, which is off the link, takes its side step of 0.01 for a
    // speed of 1. Agent 1 does not move.
    EXPECT_FLOAT_EQ(scene.agents[0].position[2], -0.01f);
    EXPECT_FLOAT_EQ(scene.agents[1].position[2], 0.0f);
}

TEST_F(CrowdUpdateTest, WithoutActiveAgentsNothingHappensObstaclesIncluded)
{
    AddGrid(0, 0, 8);
    StartCrowd();
    int obstacle = -1;
    ASSERT_TRUE(m_Crowd->AddObstacle(obstacle));
    const float extents[3] = {0.5f, 1.0f, 0.5f}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    m_Crowd->SetObstacleBox(obstacle, extents, x, y, z);
    int handle = Add(1.0f, 1.0f);
    Step(1);
    EXPECT_EQ(m_Crowd->lastRowCount(), 1);
    // Counted while the agent and the obstacle are both in the grid, to be compared after the
    // steps that must leave it alone.
    const int items = m_Crowd->grid().itemCount();
    EXPECT_GT(items, 0);
    m_Crowd->RemoveAgent(handle);
    const float far[3] = {30, 0, 30}, zero[3] = {0, 0, 0};
    // Moved far off, so a rebuilt grid would have to take in the new place.
    m_Crowd->SetObstaclePositionAndVelocity(obstacle, far, zero);
    Step(3);
    EXPECT_EQ(m_Crowd->lastRowCount(), 0);
    EXPECT_EQ(m_Crowd->activeAgentCount(), 0);
    EXPECT_EQ(m_Crowd->grid().itemCount(), items) << "the grid is not rebuilt";
}

TEST_F(CrowdUpdateTest, AnAgentWalksToItsTargetAndStops)
{
    AddGrid(0, 0, 8);
    StartCrowd();
    const int handle = Add(0.5f, 0.5f);
    ASSERT_TRUE(Target(handle, 3.5f, 3.25f));
    // The way is about 4.1 long, some 1.2 seconds at 3.5. Two seconds leave room for speeding up
    // and braking.
    Step(120);
    const CrowdAgent& agent = Agent(handle);
    EXPECT_NEAR(agent.position[0], 3.5f, 0.01f);
    EXPECT_NEAR(agent.position[2], 3.25f, 0.01f);
    EXPECT_NEAR(agent.remainingDistance, 0.0f, 0.01f);
    EXPECT_NEAR(agent.measuredVelocity[0], 0.0f, 1e-4f);
    EXPECT_EQ(agent.requestState, CrowdAgent::kRequestNone);
}

TEST_F(CrowdUpdateTest, AnAutoTraversingAgentCrossesALink)
{
    const NavMeshPolyRef link = AddTilesJoinedByALink();
    StartCrowd();
    const int handle = Add(1.0f, 2.0f);
    ASSERT_TRUE(Target(handle, 11.0f, 2.0f));
    // The ref is set only during the crossing, so it has to be caught frame by frame.
    bool traversed = false;
    for (int frame = 0; frame < 240; ++frame)
    {
        Step(1);
        if (m_Crowd->GetLinkRef(handle) == link)
        {
            traversed = true;
            EXPECT_EQ(Agent(handle).state, CrowdAgent::kStateOnLink);
            EXPECT_TRUE(m_Crowd->IsLinkInUse(link));
        }
    }
    EXPECT_TRUE(traversed);
    EXPECT_EQ(m_Crowd->GetLinkRef(handle), 0u);
    EXPECT_FALSE(m_Crowd->IsLinkInUse(link));
    EXPECT_NEAR(Agent(handle).position[0], 11.0f, 0.01f);
    EXPECT_NEAR(Agent(handle).position[2], 2.0f, 0.01f);
}

TEST_F(CrowdUpdateTest, AnAgentWaitsBeforeALinkInUseAndOneWithoutAutoTraverseStaysOnIt)
{
    const NavMeshPolyRef link = AddTilesJoinedByALink();
    StartCrowd();
    // Starts 1.25 from the link, the second agent almost 3, so this one reaches it first. Without
    // auto-traverse it then holds the link.
    const int first = Add(2.5f, 2.0f, Params(0.25f, kWalkFlags & ~CrowdAgentParams::kAutoTraverseLinks));
    const int second = Add(1.0f, 1.0f);
    ASSERT_TRUE(Target(first, 11.0f, 2.0f));
    ASSERT_TRUE(Target(second, 11.0f, 2.0f));
    Step(120);
    EXPECT_EQ(m_Crowd->GetLinkRef(first), link);
    EXPECT_EQ(Agent(first).state, CrowdAgent::kStateOnLink);
    EXPECT_LT(Agent(first).position[0], 4.0f) << "it stays until told the link is done";
    const CrowdAgent& waiting = Agent(second);
    EXPECT_EQ(waiting.state, CrowdAgent::kStateWaitingForLink);
    EXPECT_EQ(m_Crowd->GetLinkRef(second), 0u);
    EXPECT_EQ(waiting.desiredVelocity[0], 0.0f);
    EXPECT_EQ(waiting.desiredVelocity[2], 0.0f);

    // Puts the agent on the link's far end at once, with no frame in between, and frees the link
    // for the one waiting.
    m_Crowd->CompleteOffMeshLink(first, true);
    EXPECT_FLOAT_EQ(Agent(first).position[0], 8.25f);
    bool crossed = false;
    // Stops as soon as the second agent is on the link, since the ref goes back to zero after the
    // crossing.
    for (int frame = 0; frame < 120 && !crossed; ++frame)
    {
        Step(1);
        crossed = m_Crowd->GetLinkRef(second) == link;
    }
    EXPECT_TRUE(crossed);
}

TEST_F(CrowdUpdateTest, ATraversalWithoutApproachStartsOnTheLinkLine)
{
    const NavMeshPolyRef link = AddTilesJoinedByALink();
    StartCrowd();
    const int handle = Add(2.5f, 2.5f, Params(0.0f, CrowdAgentParams::kAutoTraverseLinks | CrowdAgentParams::kAutoRepath));
    ASSERT_TRUE(Target(handle, 11.0f, 2.0f));
    // Ends on the first frame with the link ref set, so the crossing has advanced by exactly one
    // frame when the position is checked.
    for (int frame = 0; frame < 240 && m_Crowd->GetLinkRef(handle) == 0; ++frame)
        Step(1);
    ASSERT_EQ(m_Crowd->GetLinkRef(handle), link);
    const CrowdAgent& agent = Agent(handle);
    // linkStart and linkEnd lie on z = 2; one frame at twice the speed along 4.5.
    EXPECT_NEAR(agent.position[2], 2.0f, 1e-4f);
    // That frame covers 7 / 60, about 0.117, while the velocity reported below stays at the plain
    // 3.5.
    EXPECT_NEAR(agent.position[0], 3.75f + 2.0f * 3.5f * kDt, 1e-3f);
    EXPECT_NEAR(agent.velocity[0], 3.5f, 1e-4f);
    EXPECT_FLOAT_EQ(agent.velocity[0], agent.avoidVelocity[0]);
}

TEST_F(CrowdUpdateTest, AnAgentStandingInAnObstacleIsPushedOut)
{
    AddGrid(0, 0, 8);
    StartCrowd();
    for (int kind : {CrowdObstacle::kBox, CrowdObstacle::kCapsule})
    {
        const int handle = Add(1.8f, 2.0f);
        int obstacle = -1;
        ASSERT_TRUE(m_Crowd->AddObstacle(obstacle));
        const float extents[3] = {0.5f, 1.0f, 0.5f}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
        const float centre[3] = {2.0f, 0.0f, 2.0f}, still[3] = {0, 0, 0};
        if (kind == CrowdObstacle::kBox)
            m_Crowd->SetObstacleBox(obstacle, extents, x, y, z);
        else
            m_Crowd->SetObstacleCapsule(obstacle, extents, x, y, z);
        m_Crowd->SetObstaclePositionAndVelocity(obstacle, centre, still);
        // The agent begins 0.55 too deep for either shape: 0.3 past the box's face plus its
        // radius, or radii of 0.75 less a distance of 0.2. A pass removes 0.7 of that, so four
        // bring it under 0.01.
        Step(10);
        const CrowdAgent& agent = Agent(handle);
        // Both shapes reach x 1.5 on this side; the agent of radius 0.25 ends clear of it.
        EXPECT_LE(agent.position[0], 1.26f) << kind;
        EXPECT_NEAR(agent.position[2], 2.0f, 1e-4f) << kind;
        int removed = handle;
        // Both go, so that the second kind starts with an empty crowd.
        m_Crowd->RemoveAgent(removed);
        m_Crowd->RemoveObstacle(obstacle);
    }
}

// The same crowd stepped once on the calling thread and once on the job workers.
class CrowdRowsTest : public CrowdUpdateTest
{
protected:
    std::vector<float> Run()
    {
        // A new manager each time, so that nothing from the first run reaches the second.
        m_Crowd = std::make_unique<CrowdManager>();
        StartCrowd();
        // The fixed seed gives both runs the same starts and targets. Only their agreement counts,
        // not the values, and the range stays inside the 8 x 8 area of four tiles.
        std::mt19937 random(77);
        std::uniform_real_distribution<float> coordinate(0.2f, 7.8f);
        std::vector<int> handles;
        for (int i = 0; i < 100; ++i)
        {
            // The crowd starts with room for 4, so it also has to grow on the way to 100.
            handles.push_back(Add(coordinate(random), coordinate(random)));
            Target(handles.back(), coordinate(random), coordinate(random));
        }
        Step(60);
        std::vector<float> positions;
        // Three floats per agent in the order of adding, which is what i / 3 and i % 3 undo in the
        // message below.
        for (int handle : handles)
            positions.insert(positions.end(), Agent(handle).position, Agent(handle).position + 3);
        return positions;
    }
};

TEST_F(CrowdRowsTest, TheSameAgentsEndAlikeOnTheWorkersAndOnTheCallingThread)
{
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            AddGrid(x, y, 8);
    // Remembered so that a queue made here does not outlive the test when there was none before.
    const bool hadQueue = GetJobQueue() != nullptr;
    DestroyJobQueue();
    // Without a queue all agents are handled in one row on this thread.
    const std::vector<float> alone = Run();
    EXPECT_EQ(m_Crowd->lastRowCount(), 1);
    CreateJobQueue();
    const std::vector<float> rows = Run();
    // A queue may have no worker threads, in which case the row count is left unchecked and only
    // the positions are compared.
    if (GetJobQueueThreadCount() > 0)
        EXPECT_EQ(m_Crowd->lastRowCount(), 2);
    if (!hadQueue)
        DestroyJobQueue();
    ASSERT_EQ(alone.size(), rows.size());
    // Exact equality on purpose: an agent's result may not depend, even in its last bit, on which
    // row handled it or on the order in which rows finish.
    for (size_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(alone[i], rows[i]) << "agent " << i / 3 << " axis " << i % 3;
}
} // namespace
