/*
 * Tests the steps that turn a crowd agent's surroundings into its next velocity, one at a time:
 * the proximity grid, the neighbour list, the nearby walls, avoidance sampling, the desired
 * velocity and the integration. SteeringTest keeps agents, obstacles and a grid in plain
 * containers and hands them to the steering functions through a CrowdSteeringView, without a crowd
 * manager. Agents and obstacles must be placed before View() is called, because it copies the
 * agents' motion and fills the grid at that moment. The grid, boundary and avoidance classes are
 * also tested alone. Expected numbers are worked out by hand from the agent parameters set in
 * MakeAgents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Navigation/Crowd/CrowdSteering.h"
#include "Runtime/Navigation/Crowd/ObstacleAvoidance.h"
#include "Runtime/Navigation/Crowd/ProximityGrid.h"
#include "Runtime/Navigation/Tests/CrowdTestSupport.h"

namespace
{
const AvoidanceParams kSteeringSet{0.7f, 0.2f, 0.1f, 2.0f, 7, 3, 3};

std::vector<uint16_t> GridQuery(const ProximityGrid& grid, float minX, float minZ, float maxX, float maxZ, int maxIds = 64)
{
    // At least one element, so that data() points at real storage even for a limit of 0; the limit
    // itself is passed on unchanged.
    std::vector<uint16_t> ids(size_t(std::max(maxIds, 1)));
    // QueryItems runs before the resize takes effect, so it writes into the full buffer, which is
    // then cut to the number of ids found. Their order is kept, as the tests compare it.
    ids.resize(size_t(grid.QueryItems(minX, minZ, maxX, maxZ, ids.data(), maxIds)));
    return ids;
}

// Agents in plain slots, all active in slot order, with a grid of one large cell over them.
class SteeringTest : public NavMeshFixture
{
protected:
    void TearDown() override
    {
        // An agent's corridor may be set up on m_Mesh, so the agents go before the base teardown.
        m_Agents.reset();
        m_Grid.reset();
        NavMeshFixture::TearDown();
    }

    void MakeAgents(int count)
    {
        // A second call, as in the loops over cases, destroys the former agents. References to
        // them and views made from them end here.
        m_Agents.reset(new CrowdAgent[size_t(count)]());
        m_Active.resize(size_t(count));
        m_Motion.resize(size_t(count));
        for (int i = 0; i < count; ++i)
        {
            CrowdAgent& agent = m_Agents[size_t(i)];
            agent.boundary.Reset();
            // Radius 0.5, height 2, acceleration 8, speed 3.5 and priority 50 are the figures the
            // expected values in the tests are worked from.
            agent.params = CrowdAgentParams{0.5f, 2.0f, 8.0f, 3.5f, 0.0f, 0xFFFFFFFFu, 50, CrowdAgentParams::kObstacleAvoidance, 4};
            agent.flags = CrowdAgent::kFlagActive;
            agent.state = CrowdAgent::kStateWalking;
            m_Active[size_t(i)] = i;
        }
    }

    void Place(int i, float x, float y, float z)
    {
        m_Agents[size_t(i)].position[0] = x;
        m_Agents[size_t(i)].position[1] = y;
        m_Agents[size_t(i)].position[2] = z;
    }

    // The returned view points into the fixture's containers. It holds until MakeAgents is called
    // again or an obstacle list changes, and positions set later do not reach the copied motion.
    CrowdSteeringView View()
    {
        const int count = int(m_Active.size());
        TakeCrowdMotion(m_Motion.data(), m_Agents.get(), m_Active.data(), count);
        if (m_Grid == nullptr)
        {
            m_Grid = std::make_unique<ProximityGrid>();
            EXPECT_TRUE(m_Grid->Init(64));
        }
        m_Grid->Clear(100.0f, 100.0f);
        // Every agent gets the same box around the origin, wherever it stands. All of them are
        // thus candidates in every query, and it is left to the neighbour filters to drop some.
        for (int i = 0; i < count; ++i)
            m_Grid->AddItem(uint16_t(i), -1.0f, -1.0f, 1.0f, 1.0f);
        const int obstacles = int(m_ActiveObstacles.size());
        // Obstacles are numbered on from the agents: with 2 agents, the first active obstacle is
        // id 2.
        for (int j = 0; j < obstacles; ++j)
            m_Grid->AddItem(uint16_t(count + j), -1.0f, -1.0f, 1.0f, 1.0f);
        return CrowdSteeringView{m_Agents.get(), m_Active.data(), m_Motion.data(), count, m_Obstacles.data(), m_ActiveObstacles.data(), obstacles,
                                 m_Grid.get(), 2.0f};
    }

    // In the order the agent stores them; an index at or above the agent count means an obstacle.
    std::vector<int> NeighbourIndices(int i) const
    {
        const CrowdAgent& agent = m_Agents[size_t(i)];
        std::vector<int> out;
        for (int k = 0; k < agent.neighbourCount; ++k)
            out.push_back(agent.neighbours[k].index);
        return out;
    }

    std::unique_ptr<CrowdAgent[]> m_Agents;
    std::vector<int> m_Active;
    std::vector<CrowdAgentMotion> m_Motion;
    std::vector<CrowdObstacle> m_Obstacles;
    std::vector<int> m_ActiveObstacles;
    std::unique_ptr<ProximityGrid> m_Grid;
};
} // namespace

// A grid's blocks come from the counting hooks, all returned when it goes.
class ProximityGridTest : public ::testing::Test
{
protected:
    void SetUp() override { CountingNavMemory::Install(); }
    void TearDown() override
    {
        // The grids are locals of the test bodies, so they are destroyed by now and a block still
        // counted here has leaked.
        EXPECT_EQ(CountingNavMemory::live, 0);
        ResetNavMemoryHooks();
    }
};

TEST_F(ProximityGridTest, OneCellQueryReadsItsBucketWithoutTheSpiral)
{
    ProximityGrid grid;
    ASSERT_TRUE(grid.Init(16));
    EXPECT_EQ(grid.bucketCount(), 16);
    // Asked before Clear has set a cell size, so the empty case must return without needing one.
    EXPECT_TRUE(GridQuery(grid, 0, 0, 1, 1).empty()) << "an empty grid touches no cell";
    grid.Clear(1.0f, 1.0f);
    grid.AddItem(1, 0.2f, 0.2f, 0.4f, 0.4f);
    grid.AddItem(2, 0.5f, 0.5f, 0.6f, 0.6f);
    grid.AddItem(3, 1.2f, 0.2f, 1.4f, 0.4f);
    EXPECT_EQ(GridQuery(grid, 0.1f, 0.1f, 0.9f, 0.9f), (std::vector<uint16_t>{2, 1})) << "the bucket's latest item first";
    // With room for one id, the item added last wins.
    EXPECT_EQ(GridQuery(grid, 0.1f, 0.1f, 0.9f, 0.9f, 1), (std::vector<uint16_t>{2}));
    // The box covers x cells 0, 1 and 2, which adds three entries to the three already there.
    grid.AddItem(4, 0.0f, 0.0f, 2.5f, 0.5f);
    EXPECT_EQ(grid.itemCount(), 6) << "an item enters every cell its box touches";
}

TEST_F(ProximityGridTest, WideQueryWalksTheSpiralFromItsMiddleCell)
{
    ProximityGrid grid;
    ASSERT_TRUE(grid.Init(16));
    grid.Clear(1.0f, 1.0f);
    grid.AddItem(10, 0.5f, 0.5f, 0.5f, 0.5f);
    grid.AddItem(11, 1.5f, 0.5f, 1.5f, 0.5f);
    grid.AddItem(12, 2.5f, 0.5f, 2.5f, 0.5f);
    // Inside the 3 x 3 spiral but outside the 3 x 1 query: visited and skipped.
    grid.AddItem(20, 1.5f, 1.5f, 1.5f, 1.5f);
    grid.AddItem(21, 1.5f, -0.5f, 1.5f, -0.5f);
    // Lies in all three cells of the query below, so it is met three times and must be reported
    // once. Being the last one added, it also comes first in the middle cell.
    grid.AddItem(22, 0.5f, 0.5f, 2.5f, 0.5f);
    // Cell 1 gives 22 and 11, cell 2 adds 12 and cell 0 adds 10.
    EXPECT_EQ(GridQuery(grid, 0.1f, 0.1f, 2.9f, 0.9f), (std::vector<uint16_t>{22, 11, 12, 10})) << "middle cell, then east, then west; each id once";
    EXPECT_EQ(GridQuery(grid, 0.1f, 0.1f, 2.9f, 0.9f, 2), (std::vector<uint16_t>{22, 11}));
}

TEST_F(ProximityGridTest, FarItemsStayInTheEdgeCell)
{
    ProximityGrid grid;
    ASSERT_TRUE(grid.Init(4));
    grid.Clear(1.0f, 1.0f);
    // Item and query are both held to the edge cell, which is why they still meet. Since 1e6 is 15
    // * 65536 + 16960, a wrapped index would put the item where the second query looks.
    grid.AddItem(7, 1.0e6f, 0.5f, 1.0e6f, 0.5f);
    EXPECT_EQ(GridQuery(grid, 1.0e6f, 0.2f, 1.0e6f, 0.8f), (std::vector<uint16_t>{7}));
    // 1e6 taken to 16 bits would have wrapped to cell 16960.
    EXPECT_TRUE(GridQuery(grid, 16960.2f, 0.2f, 16960.8f, 0.8f).empty());
}

TEST_F(SteeringTest, NeighbourFiltersKeepTheEightSoonest)
{
    MakeAgents(15);
    CrowdAgent& self = m_Agents[0];
    // The way it wants to go decides what counts as behind: agent 1 at x -3 drops out, while those
    // placed along z stand at right angles and stay.
    self.desiredVelocity[0] = 1.0f;
    Place(1, -3.0f, 0.0f, 0.0f); // behind
    Place(2, 2.0f, 2.5f, 0.0f); // above the agent's top
    Place(3, 2.0f, -3.0f, 0.0f); // its top below the agent
    Place(4, 1.5f, 0.0f, 0.0f); // lower priority
    m_Agents[4].params.priority = 10;
    Place(5, 9.0f, 0.0f, 0.0f); // contact after the prediction time
    // Agents 6 to 14 in turn. Nine pass the filters for eight places, so agent 9, the farthest at
    // 6.0, has to go although it is offered before several nearer ones.
    const float distances[9] = {4.0f, 1.5f, 3.0f, 6.0f, 2.0f, 5.0f, 2.5f, 3.5f, 4.5f};
    for (int k = 0; k < 9; ++k)
        Place(6 + k, 0.0f, 0.0f, distances[k]);
    m_Agents[14].params.priority = 90; // higher priority agents count
    const CrowdSteeringView view = View();
    FindAgentNeighbours(self, 0, view);
    EXPECT_EQ(NeighbourIndices(0), (std::vector<int>{7, 10, 12, 8, 13, 6, 14, 11})) << "ascending time, the latest dropped";
    // Agent 7 is 1.5 away. Less the two radii of 0.5, a gap of 0.5 is left, covered at the agent's
    // full speed of 3.5.
    EXPECT_NEAR(self.neighbours[0].timeToContact, 0.5f / 3.5f, 1e-6f);
    for (int k = 1; k < self.neighbourCount; ++k)
        EXPECT_LE(self.neighbours[k - 1].timeToContact, self.neighbours[k].timeToContact);

    // The list still holds eight entries from the call above, so these calls must empty it and not
    // merely add nothing.
    self.params.updateFlags = 0;
    FindAgentNeighbours(self, 0, view);
    EXPECT_EQ(self.neighbourCount, 0) << "no neighbours without obstacle avoidance";
    self.params.updateFlags = CrowdAgentParams::kObstacleAvoidance;
    self.state = CrowdAgent::kStateOnLink;
    FindAgentNeighbours(self, 0, view);
    EXPECT_EQ(self.neighbourCount, 0) << "nor on a link";
}

TEST_F(SteeringTest, ObstaclesAreNeighboursAfterTheAgents)
{
    MakeAgents(2);
    Place(1, 1.0f, 0.0f, 0.0f);
    CrowdObstacle box{};
    box.position[0] = 3.0f;
    box.position[1] = 0.5f;
    std::fill(box.extents, box.extents + 3, 0.5f);
    // Equal to the extents because the box's axes are the world's axes.
    std::fill(box.worldExtents, box.worldExtents + 3, 0.5f);
    box.xAxis[0] = box.yAxis[1] = box.zAxis[2] = 1.0f;
    box.kind = CrowdObstacle::kBox;
    m_Obstacles = {box};
    m_ActiveObstacles = {0};
    const CrowdSteeringView view = View();
    FindAgentNeighbours(m_Agents[0], 0, view);
    // The obstacle appears as 2: two agents plus its place 0 in the active list.
    EXPECT_EQ(NeighbourIndices(0), (std::vector<int>{1, 2}));
}

TEST(LocalBoundaryTest, KeepsTheEightNearestInOrder)
{
    LocalBoundary boundary;
    boundary.Reset();
    // Reset puts the centre at the largest float, far from every position on a mesh.
    EXPECT_EQ(boundary.center[0], 3.4028235e38f);
    // The first eight fill the list with 9 as its last. Then 6 pushes out 9, and 0.5 goes to the
    // front and pushes out 8.
    const float distances[10] = {5, 3, 9, 1, 7, 2, 8, 4, 6, 0.5f};
    for (float d : distances)
    {
        // The start's x repeats the distance, as a tag that shows whether a segment was moved
        // together with its distance.
        const float segment[6] = {d, 0, 0, d, 0, 1};
        boundary.AddSegment(segment, d);
    }
    ASSERT_EQ(boundary.segmentCount, 8);
    const float expected[8] = {0.5f, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(boundary.segments[i].distance, expected[i]);
        EXPECT_EQ(boundary.segments[i].start[0], expected[i]) << "the segment moves with its distance";
    }
}

class LocalBoundaryMeshTest : public NavQueryFixture
{
};

TEST_F(LocalBoundaryMeshTest, UpdateCollectsTheNearestWalls)
{
    NavMeshPolyRef base = 0;
    ASSERT_EQ(Add(Keep(WriteNavTile(NavGridTileSource(0, 0, 4.0f, 4, 0.0f, OneQuadRow(4)))), 1, &base), kNavSuccess);
    QueryFilter filter;
    LocalBoundary boundary;
    boundary.Reset();
    const float position[3] = {1.5f, 0.0f, 0.5f};
    boundary.Update(base + 1, position, 3.0f, *m_Query, filter);
    EXPECT_EQ(boundary.center[0], 1.5f);
    ASSERT_EQ(boundary.segmentCount, 8) << "10 walls within range, the farthest two dropped";
    // Squared distances from the middle of quad 1. Its own two walls are 0.5 away, giving 0.25;
    // the four of quads 0 and 2 give 0.25 + 0.25 = 0.5. The row's near end is 1.5 away, giving
    // 2.25, and a wall of quad 3 gives 2.25 + 0.25 = 2.5. The other such wall and the far end at
    // 6.25 find no place.
    const float expected[8] = {0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 2.25f, 2.5f};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(boundary.segments[i].distance, expected[i], 1e-5f) << "segment " << i;
    // A zero ref has to empty the list that the call above filled.
    boundary.Update(0, position, 3.0f, *m_Query, filter);
    EXPECT_EQ(boundary.segmentCount, 0);
}

TEST_F(SteeringTest, AvoidanceTypeZeroKeepsTheDesiredVelocity)
{
    MakeAgents(2);
    // Directly in the way and touching, so the velocity stays unchanged because avoidance is off
    // and not because the path is free.
    Place(1, 1.0f, 0.0f, 0.0f);
    CrowdAgent& self = m_Agents[0];
    self.params.updateFlags = 0;
    self.params.avoidanceType = 0;
    self.desiredVelocity[0] = 2.0f;
    const CrowdSteeringView view = View();
    FindAgentNeighbours(self, 0, view);
    EXPECT_EQ(self.neighbourCount, 0);
    ObstacleAvoidanceQuery query;
    AvoidanceParams sets[AvoidanceParams::kSetCount] = {kSteeringSet, kSteeringSet, kSteeringSet, kSteeringSet, kSteeringSet};
    UpdateAgentAvoidance(self, 0, view, sets, query);
    EXPECT_EQ(self.avoidVelocity[0], 2.0f);
    EXPECT_EQ(self.avoidVelocity[2], 0.0f);
}

TEST(ObstacleAvoidanceTest, TouchingWallGivesTheLargestTimePenalty)
{
    auto query = std::make_unique<ObstacleAvoidanceQuery>();
    const float origin[3] = {0, 0, 0};
    query->Reset(origin, 0.5f, 2.0f);
    const float start[3] = {-1, 0, 0.02f}, end[3] = {1, 0, 0.02f};
    query->AddWall(start, end, true);
    const float zero[3] = {0, 0, 0};
    float result[3];
    // The result is not looked at. CandidatePenalty takes velocities only, so the parameter set
    // and times it works with have to come from this call.
    query->SampleVelocity(zero, zero, result, kSteeringSet, 3.5f, 2.0f);
    const float into[3] = {0, 0, 1}, away[3] = {0, 0, -1};
    // Contact at once leaves only the 0.1 in the divisor, giving 20. Moving away never hits within
    // the prediction time, which makes the divisor 0.1 + 1 and the penalty about 1.82.
    EXPECT_FLOAT_EQ(query->CandidatePenalty(into, into, into), 2.0f / 0.1f);
    EXPECT_FLOAT_EQ(query->CandidatePenalty(away, away, away), 2.0f / 1.1f);
}

TEST(ObstacleAvoidanceTest, SteersAroundAnAgentAhead)
{
    auto query = std::make_unique<ObstacleAvoidanceQuery>();
    const float origin[3] = {0, 0, 0};
    query->Reset(origin, 0.5f, 2.0f);
    const float ahead[3] = {2, 0, 0}, still[3] = {0, 0, 0};
    query->AddCircle(ahead, still, 1.0f, 1.0f);
    const float desired[3] = {3.5f, 0, 0};
    float result[3];
    // The return value is above 0 when candidates were sampled; the two early ways out below
    // return 0.
    EXPECT_GT(query->SampleVelocity(desired, desired, result, kSteeringSet, 3.5f, 2.0f), 0);
    EXPECT_GT(std::fabs(result[2]), 0.5f) << "the chosen velocity turns aside";
    // The speed limit of 3.5 with a little room for rounding.
    EXPECT_LE(std::hypot(result[0], result[2]), 3.501f);

    EXPECT_EQ(query->SampleVelocity(desired, desired, result, kSteeringSet, 0.0f, 2.0f), 0);
    EXPECT_EQ(result[0], 0.0f) << "zero desired speed gives zero";
    EXPECT_EQ(result[2], 0.0f);
    EXPECT_EQ(query->SampleVelocity(desired, desired, result, kSteeringSet, 3.5f, 0.0f), 0);
    EXPECT_EQ(result[0], 3.5f) << "no prediction time keeps the desired velocity";
}

TEST(ObstacleAvoidanceTest, ObstaclesBecomeCirclesAndSegments)
{
    auto query = std::make_unique<ObstacleAvoidanceQuery>();
    const float agent[3] = {-3, 0, 0};
    CrowdObstacle obstacle{};
    std::fill(obstacle.extents, obstacle.extents + 3, 1.0f);
    obstacle.xAxis[0] = obstacle.yAxis[1] = obstacle.zAxis[2] = 1.0f;
    query->Reset(agent, 0.5f, 2.0f);
    query->AddBoxObstacle(obstacle);
    EXPECT_EQ(query->segmentCount(), 1) << "the one edge facing the agent";
    EXPECT_EQ(query->circleCount(), 2) << "and its two ends";
    // Circles and segments add up from call to call, so a Reset is needed before each fresh count.
    query->Reset(agent, 0.5f, 2.0f);
    obstacle.extents[1] = 3.0f;
    query->AddCapsuleObstacle(obstacle);
    EXPECT_EQ(query->segmentCount(), 1);
    EXPECT_EQ(query->circleCount(), 2);
    // Even with its extent of 3 the box now reaches down only to 7, well over the agent's top at
    // 2.
    obstacle.position[1] = 10.0f;
    query->Reset(agent, 0.5f, 2.0f);
    query->AddCapsuleObstacle(obstacle);
    query->AddBoxObstacle(obstacle);
    EXPECT_EQ(query->circleCount() + query->segmentCount(), 0) << "above the agent";
}

TEST_F(SteeringTest, BrakesBeforeTheGoalAndArrivesAtIt)
{
    MakeAgents(1);
    CrowdAgent& agent = m_Agents[0];
    agent.params.updateFlags = CrowdAgentParams::kAutoBraking;
    const float goal[3] = {0.5f, 0.0f, 0.0f};
    ASSERT_TRUE(agent.corridor.Init(m_Mesh, 4));
    // The corridor's target is the goal, and the snap checked further down puts the agent on it.
    agent.corridor.Reset(1, goal);
    agent.cornerCount = 1;
    navVcopy(agent.cornerVerts, goal);
    agent.cornerFlags[0] = kStraightPathEnd;
    agent.remainingDistance = 0.5f;
    agent.velocity[0] = 2.0f;
    const CrowdSteeringView view = View();
    UpdateAgentDesiredVelocity(agent, view, 0.02f);
    // Stopping from speed v within distance d takes a deceleration of v * v / (2 * d), here 4 / 1
    // = 4. One frame of 0.02 takes 0.08 off the speed of 2, leaving 1.92.
    EXPECT_NEAR(agent.desiredSpeed, 2.0f - 0.02f * 4.0f / 1.0f, 1e-5f);
    EXPECT_NEAR(agent.desiredVelocity[0], 1.92f, 1e-5f);
    EXPECT_NE(agent.flags & CrowdAgent::kFlagArrivalSteering, 0);

    // The goal is now 0.03 away, while a frame at speed 2 covers 0.04, so braking on would
    // overshoot.
    Place(0, 0.47f, 0.0f, 0.0f);
    UpdateAgentDesiredVelocity(agent, view, 0.02f);
    EXPECT_EQ(agent.desiredSpeed, 0.0f) << "within one step of the goal";
    EXPECT_EQ(agent.position[0], 0.5f) << "snapped to the corridor's target";
    EXPECT_EQ(agent.velocity[0], 0.0f);

    // Leaving the walking state must also drop the arrival flag set by the first call.
    agent.state = CrowdAgent::kStateIdle;
    UpdateAgentDesiredVelocity(agent, view, 0.02f);
    EXPECT_EQ(agent.flags & CrowdAgent::kFlagArrivalSteering, 0);
    EXPECT_EQ(agent.desiredVelocity[0], 0.0f);
}

TEST_F(SteeringTest, SeparationWeighsNeighboursByPriority)
{
    struct Case
    {
        const char* name;
        uint8_t priority;
        float p;
    };
    const Case cases[] = {{"equal priority", 50, 1.0f}, {"higher priority", 60, 2.0f}, {"lower priority", 40, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeAgents(2);
        CrowdAgent& agent = m_Agents[0];
        agent.cornerCount = 1;
        agent.cornerVerts[2] = 10.0f;
        agent.remainingDistance = 10.0f;
        Place(1, 0.5f, 0.0f, 0.0f);
        m_Agents[1].params.priority = c.priority;
        // Filled by hand and not by FindAgentNeighbours, which would leave the lower-priority
        // agent out. The weight itself must therefore come to zero for it.
        agent.neighbourCount = 1;
        agent.neighbours[0] = CrowdNeighbour{1, 0.0f};
        const CrowdSteeringView view = View();
        UpdateAgentDesiredVelocity(agent, view, 0.02f);
        // The push fades with the squared distance: 1 - 0.25 / 1.5625 = 0.84, times 0.7 gives
        // 0.588, and dividing by the distance 0.5 gives 1.176. The priority factor then makes it
        // 1.176, 2.352 or 0.
        const float w = (1.0f - 0.25f / (1.25f * 1.25f)) * 0.7f * c.p / 0.5f;
        float x = -0.5f * w, z = 3.5f;
        const float speedSqr = x * x + z * z;
        // Scaled by the ratio of the squares, without a root, so a limited velocity ends somewhat
        // under 3.5. Equal priority has x -0.588 and z 3.5, which become about -0.572 and 3.404.
        if (speedSqr > 3.5f * 3.5f)
        {
            x *= 3.5f * 3.5f / speedSqr;
            z *= 3.5f * 3.5f / speedSqr;
        }
        EXPECT_NEAR(agent.desiredVelocity[0], x, 1e-5f);
        EXPECT_NEAR(agent.desiredVelocity[2], z, 1e-5f);
    }
}

TEST_F(SteeringTest, IntegrationWithAndWithoutArrivalSteering)
{
    struct Case
    {
        const char* name;
        bool arrival;
        float desired;
        float velocity;
    };
    const Case cases[] = {
        {"towards the avoidance velocity under the acceleration", false, 3.0f, 1.8f},
        {"arrival speeding up: under the acceleration", true, 3.0f, 1.8f},
        {"arrival slowing down: at once", true, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeAgents(1);
        CrowdAgent& agent = m_Agents[0];
        agent.flags = uint8_t(CrowdAgent::kFlagActive | (c.arrival ? CrowdAgent::kFlagArrivalSteering : 0));
        agent.velocity[0] = 1.0f;
        agent.avoidVelocity[0] = 3.0f;
        agent.desiredVelocity[0] = c.desired;
        // The position moves by the old velocity, 1 * 0.1 = 0.1, and the velocity changes
        // afterwards. Under an acceleration of 8 it gains at most 0.8, from 1.0 to 1.8, short of
        // the 3.0 wanted.
        IntegrateAgent(agent, 0.1f);
        EXPECT_FLOAT_EQ(agent.measuredVelocity[0], 0.0f) << "the position before the move";
        EXPECT_FLOAT_EQ(agent.position[0], 0.1f);
        EXPECT_NEAR(agent.velocity[0], c.velocity, 1e-6f);
        // Arrival steering goes past avoidance, so the avoidance velocity is made to match the one
        // really used.
        if (c.arrival)
            EXPECT_NEAR(agent.avoidVelocity[0], c.velocity, 1e-6f);
    }
    // Goes on with the agent of the last case, which stands at 0.1 and still has a velocity; the
    // call must not move it.
    m_Agents[0].state = CrowdAgent::kStateOnLink;
    IntegrateAgent(m_Agents[0], 0.1f);
    EXPECT_FLOAT_EQ(m_Agents[0].position[0], 0.1f) << "an agent on a link is moved by the link";
}
