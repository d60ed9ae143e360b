/*
 * Checks how the crowd hands out, grows and frees its slots for agents and obstacles, and what
 * happens to path requests when their agent is removed, moved or given new parameters. Two plain
 * tests cover the split of agents into job rows. Add puts in an agent with fixed parameters, and
 * Serve takes the place of the crowd's own update by running the move requests with a budget of
 * search iterations. A crowd must be started before either is used, and a search longer than the
 * budget goes on in the next Serve.
 */
#include <memory>

#include "Runtime/Navigation/Crowd/CrowdManager.h"
#include "Runtime/Navigation/Tests/CrowdTestSupport.h"

namespace
{
class CrowdManagerTest : public CrowdFixture
{
protected:
    int Add(const float* pos, uint32_t walkableMask = 0xFFFFFFFFu)
    {
        // A failed add gives -1, so starting at -2 lets a test tell a reported failure from a
        // handle that was left untouched.
        int handle = -2;
        CrowdAgentParams params{0.5f, 2.0f, 8.0f, 3.5f, 0.0f, walkableMask, 50, CrowdAgentParams::kAutoRepath, 4};
        // Kept so that a test can change one field and send the rest back unchanged through
        // UpdateAgentParams.
        m_Params = params;
        m_Crowd->AddAgent(pos, params, handle);
        return handle;
    }

    void Serve(int budget)
    {
        CrowdMoveRequests& requests = m_Crowd->moveRequests();
        const int capacity = m_Crowd->agentCapacity();
        // Filters are looked up by agent slot, so there is one for each slot of the capacity. A
        // free slot has no filter and keeps the default one, which holds the later indices in
        // place.
        std::vector<QueryFilter> filters(static_cast<size_t>(capacity));
        for (int i = 0; i < capacity; ++i)
            if (const QueryFilter* filter = m_Crowd->GetAgentFilter(i))
                filters[size_t(i)] = *filter;
        // The agents are passed as one array from slot 0. GetAgent gives null for a free slot, so
        // this works only while agent 0 exists.
        requests.UpdateMoveRequests(AgentArray(), filters.data(), *m_Crowd->query(), m_Crowd->queryExtents(), budget);
    }

    // The slots from the first agent on; slot 0 is in use while a test serves requests.
    CrowdAgent* AgentArray() { return m_Crowd->GetAgent(0); }

    // Four tiles of 64 quads of 0.0625 in a row: one search iteration per polygon.
    NavMeshPolyRef AddLongRow()
    {
        // Tile t holds quads 64t to 64t + 63 of the row, so quad 255 is the last one of the fourth
        // tile. The first tile's reference is returned.
        NavMeshPolyRef first = 0;
        for (int t = 0; t < 4; ++t)
        {
            const NavMeshPolyRef ref = AddGrid(t, 0, 64, 0.0f, 1, OneQuadRow(64));
            if (t == 0)
                first = ref;
        }
        return first;
    }

    CrowdAgentParams m_Params{};
};

// The expected counts fit one row for every 50 agents, capped at four for each thread, with the
// calling thread added to the workers. 5000 agents would make 100 rows, but 2 workers allow (2 +
// 1) * 4 = 12. Without workers or without agents there is one row.
TEST(CrowdJobRows, CountFollowsAgentsAndWorkers)
{
    struct Case
    {
        int agents, workers, rows;
    };
    for (const Case& c : {Case{49, 3, 1}, Case{50, 3, 1}, Case{800, 3, 16}, Case{800, 0, 1}, Case{400, 1, 8}, Case{5000, 2, 12}, Case{0, 8, 1}})
        EXPECT_EQ(CrowdJobRowCount(c.agents, c.workers), c.rows) << c.agents << " agents, " << c.workers << " workers";
}

// 103 over 4 rows is 25 with 3 left over, and the last three rows take one more each: 25 + 3 * 26
// = 103.
TEST(CrowdJobRows, LaterRowsTakeTheRemainder)
{
    int counts[4] = {};
    SplitCrowdRows(103, 4, counts);
    EXPECT_EQ((std::vector<int>(counts, counts + 4)), (std::vector<int>{25, 26, 26, 26}));
    SplitCrowdRows(3, 1, counts);
    EXPECT_EQ(counts[0], 3);
}

TEST_F(CrowdManagerTest, InitFillsTheAvoidanceSetsAndPools)
{
    StartCrowd();
    EXPECT_EQ(m_Crowd->agentCapacity(), 4);
    EXPECT_EQ(m_Crowd->obstacleCapacity(), 4);
    EXPECT_EQ(m_Crowd->freeAgent(), 0);
    // The grid has room for 8 items for each agent and obstacle: 8 * (4 + 4) = 64.
    EXPECT_GE(m_Crowd->grid().maxItems(), 64);
    const AvoidanceParams& set = m_Crowd->GetAvoidanceParams(2);
    EXPECT_FLOAT_EQ(set.velocityBias, 0.7f);
    EXPECT_FLOAT_EQ(set.impactTimeWeight, 2.0f);
    EXPECT_EQ(set.divisions, 7);
    m_Crowd->SetAvoidanceParams(4, AvoidanceParams{0.5f, 0.2f, 0.1f, 2.0f, 5, 2, 1});
    EXPECT_EQ(m_Crowd->GetAvoidanceParams(9).divisions, 5) << "a type above 4 uses set 4";
    EXPECT_FLOAT_EQ(m_Crowd->queryExtents()[1], 0.375f);
    // The job queries are reached through the class and not through a crowd, and there must be one
    // for each row that a job can get.
    for (int row = 0; row < CrowdManager::kJobRows; ++row)
        EXPECT_NE(CrowdManager::jobQuery(row), nullptr) << row;
}

TEST_F(CrowdManagerTest, AddAgentFailsOffTheMeshAndOutsideItsMask)
{
    AddGrid(0, 0, 8);
    StartCrowd();
    // The only tile ends at 4 in x and z, so this point has no polygon near it.
    const float off[3] = {20.0f, 0.0f, 20.0f};
    EXPECT_EQ(Add(off), -1);
    float on[3];
    QuadCentre(on, 2, 3, 0.5f);
    EXPECT_EQ(Add(on, 2u), -1) << "the polygons carry flag 1 only";
    // Neither failure used up a slot, so the next agent still gets slot 0.
    EXPECT_EQ(m_Crowd->freeAgent(), 0);
    const int handle = Add(on);
    ASSERT_EQ(handle, 0);
    const CrowdAgent* agent = m_Crowd->GetAgent(handle);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->flags, CrowdAgent::kFlagActive);
    EXPECT_EQ(agent->state, CrowdAgent::kStateIdle);
    EXPECT_EQ(agent->remainingDistance, -1.0f);
    // A new agent's path is the one polygon it stands on, and its target is its own position, so
    // it has nowhere to go yet.
    EXPECT_EQ(agent->corridor.pathCount(), 1);
    EXPECT_FLOAT_EQ(agent->position[0], on[0]);
    EXPECT_FLOAT_EQ(agent->moveTarget[2], on[2]);
    EXPECT_EQ(m_Crowd->GetAgentFilter(handle)->includeFlags, 0xFFFFFFFFu);
}

// Capacity doubles when an add finds no free slot: from 4 to 8 at the fifth agent, and from 8 to
// 16 when nine agents are in. Handles are slot indices and must keep naming the same agents
// throughout.
TEST_F(CrowdManagerTest, AddingAFifthAgentGrowsThePoolsKeepingTheAgents)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 8);
    StartCrowd();
    float pos[3];
    for (int i = 0; i < 5; ++i)
    {
        QuadCentre(pos, i, 0, 0.5f);
        EXPECT_EQ(Add(pos), i);
    }
    EXPECT_EQ(m_Crowd->agentCapacity(), 8);
    EXPECT_EQ(m_Crowd->freeAgent(), 5);
    // The grid grows along with the agents, at 8 items each for 8 agents and the 4 obstacles, 96
    // in all.
    EXPECT_GE(m_Crowd->grid().maxItems(), 8 * (8 + 4));
    for (int i = 0; i < 5; ++i)
    {
        const CrowdAgent* agent = m_Crowd->GetAgent(i);
        ASSERT_NE(agent, nullptr) << i;
        // Each agent stands on its own quad, so a corridor lost or mixed up while the pool moved
        // would show here.
        EXPECT_EQ(agent->corridor.firstPoly(), base | NavMeshPolyRef(i)) << i;
        EXPECT_EQ(agent->corridor.pathCapacity(), 32) << i;
    }
    EXPECT_EQ(m_Crowd->GetAgent(5), nullptr);
    EXPECT_FALSE(m_Crowd->GrowAgents(8)) << "not above the capacity";

    // A removed slot is the next one taken; the grown slots follow it in index order.
    int handle = 2;
    m_Crowd->RemoveAgent(handle);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(m_Crowd->GetAgent(2), nullptr);
    for (int expected : {2, 5, 6, 7, 8})
        EXPECT_EQ(Add(pos), expected);
    EXPECT_EQ(m_Crowd->agentCapacity(), 16);

    for (int i = 0; i < 5; ++i)
    {
        int obstacle = -2;
        ASSERT_TRUE(m_Crowd->AddObstacle(obstacle));
        EXPECT_EQ(obstacle, i);
        EXPECT_EQ(m_Crowd->GetObstacle(obstacle)->kind, CrowdObstacle::kCapsule);
    }
    EXPECT_EQ(m_Crowd->obstacleCapacity(), 8);
    // Unlike GrowAgents, which returns false for a size it already has, this succeeds and leaves
    // the capacity as it is.
    EXPECT_TRUE(m_Crowd->GrowObstacles(3));
    EXPECT_EQ(m_Crowd->obstacleCapacity(), 8);
}

TEST_F(CrowdManagerTest, AGrowthRefusedLeavesTheCrowdAsItWas)
{
    AddGrid(0, 0, 8);
    // With a capacity of 1, the second agent already forces a growth.
    ASSERT_TRUE(m_Crowd->Init(1));
    ASSERT_TRUE(m_Crowd->SetNavMesh(m_Mesh, nullptr, 4096, 0.25f));
    float pos[3];
    QuadCentre(pos, 1, 1, 0.5f);
    ASSERT_EQ(Add(pos), 0);
    // Two allocations go through before the next is refused, so the growth breaks off halfway, and
    // the old pools must still be the ones in use.
    CountingNavMemory::allowed = 2;
    EXPECT_EQ(Add(pos), -1);
    CountingNavMemory::allowed = -1;
    EXPECT_EQ(m_Crowd->agentCapacity(), 1);
    // A free slot equal to the capacity means that none is free. The last add below must then grow
    // the pool as if nothing had happened.
    EXPECT_EQ(m_Crowd->freeAgent(), 1);
    ASSERT_NE(m_Crowd->GetAgent(0), nullptr);
    EXPECT_EQ(m_Crowd->GetAgent(0)->corridor.pathCount(), 1);
    EXPECT_EQ(Add(pos), 1);
}

TEST_F(CrowdManagerTest, HandlesNamingNoAgentOrObstacleDoNothing)
{
    AddGrid(0, 0, 8);
    StartCrowd();
    float pos[3];
    QuadCentre(pos, 1, 1, 0.5f);
    ASSERT_EQ(Add(pos), 0);
    int obstacle = -1;
    ASSERT_TRUE(m_Crowd->AddObstacle(obstacle));
    // Covers a negative handle, a free slot within the capacity, the first index past the capacity
    // of 4, and one far beyond it.
    for (int handle : {-1, 1, 4, 1000})
    {
        EXPECT_EQ(m_Crowd->GetAgent(handle), nullptr) << handle;
        EXPECT_FALSE(m_Crowd->RequestMoveTarget(handle, pos)) << handle;
        EXPECT_EQ(m_Crowd->GetLinkRef(handle), 0u) << handle;
        m_Crowd->SetLinkRef(handle, 7);
        m_Crowd->MoveAgent(handle, pos);
        m_Crowd->UpdateAgentParams(handle, m_Params);
        m_Crowd->CompleteOffMeshLink(handle, true);
        // Removal sets a handle that names something to -1, so a handle that comes back unchanged
        // was ignored.
        int removed = handle;
        m_Crowd->RemoveAgent(removed);
        EXPECT_EQ(removed, handle);
        EXPECT_EQ(m_Crowd->GetObstacle(handle), nullptr) << handle;
        m_Crowd->SetObstacleBox(handle, pos, pos, pos, pos);
        m_Crowd->RemoveObstacle(removed);
        EXPECT_EQ(removed, handle);
    }
    // The free slots are as before: removing an unused slot must not put it on the free list
    // again.
    EXPECT_EQ(m_Crowd->freeAgent(), 1);
    EXPECT_EQ(m_Crowd->freeObstacle(), 1);
}

TEST_F(CrowdManagerTest, RemovingAnAgentWhoseSearchIsInFlightFreesTheQueue)
{
    AddLongRow();
    StartCrowd();
    float a[3], b[3], c[3];
    QuadCentre(a, 0, 0, 0.0625f);
    QuadCentre(b, 255, 0, 0.0625f);
    QuadCentre(c, 8, 0, 0.0625f);
    ASSERT_EQ(Add(a), 0);
    ASSERT_EQ(Add(b), 1);
    ASSERT_EQ(Add(b), 2);
    // Agent 1 has 256 polygons to cross, so a budget of 100 leaves its search unfinished, with
    // agent 2 waiting behind it.
    ASSERT_TRUE(m_Crowd->RequestMoveTarget(1, a));
    ASSERT_TRUE(m_Crowd->RequestMoveTarget(2, c));
    EXPECT_EQ(m_Crowd->GetAgent(1)->state, CrowdAgent::kStateWalking);
    Serve(100);
    ASSERT_EQ(m_Crowd->GetAgent(1)->requestState, CrowdAgent::kRequestInQueue);
    const int inFlight = m_Crowd->moveRequests().currentRequest();
    int handle = 1;
    m_Crowd->RemoveAgent(handle);
    CrowdMoveRequests& requests = m_Crowd->moveRequests();
    // 0 is never a request's handle and stands here for no search in flight. The old handle must
    // fail as well, or the result could reach whichever agent takes the slot next.
    EXPECT_EQ(requests.currentRequest(), 0);
    EXPECT_EQ(requests.pathQueue().GetStatus(inFlight), kNavFailure);
    ASSERT_EQ(requests.requestCount(), 1);
    EXPECT_EQ(requests.request(0), 2);

    // Removing an agent that only waits drops its entry alone.
    ASSERT_TRUE(m_Crowd->RequestMoveTarget(0, b));
    // A budget of 0 finishes no search, so agent 2 stays at the head and agent 0 is still in the
    // list when it is removed.
    Serve(0);
    handle = 0;
    m_Crowd->RemoveAgent(handle);
    ASSERT_EQ(requests.requestCount(), 1);
    EXPECT_EQ(requests.request(0), 2);
}

TEST_F(CrowdManagerTest, RemovingAnAgentOnALinkFreesTheLinkWithoutMovingIt)
{
    AddGrid(0, 0, 8);
    StartCrowd();
    float pos[3];
    QuadCentre(pos, 1, 1, 0.5f);
    ASSERT_EQ(Add(pos), 0);
    ASSERT_EQ(Add(pos), 1);
    const NavMeshPolyRef link = 0x1234;
    m_Crowd->SetLinkRef(0, link);
    m_Crowd->SetLinkRef(1, link + 1);
    // An agent's link and the list of links in use are set separately, so both calls are needed.
    // They are marked in the opposite order to the agents, so that freeing one cannot depend on
    // its place in the list.
    ASSERT_TRUE(m_Crowd->MarkLinkInUse(link + 1));
    ASSERT_TRUE(m_Crowd->MarkLinkInUse(link));
    EXPECT_EQ(m_Crowd->linksInUseCount(), 2);
    int handle = 0;
    m_Crowd->RemoveAgent(handle);
    EXPECT_FALSE(m_Crowd->IsLinkInUse(link));
    EXPECT_TRUE(m_Crowd->IsLinkInUse(link + 1));

    CrowdAgent* agent = m_Crowd->GetAgent(1);
    // Completing the link clears the mark and the agent's own reference and sets the agent
    // walking. The traversal was never started here, so its end point is still zero.
    m_Crowd->CompleteOffMeshLink(1, true);
    EXPECT_FALSE(m_Crowd->IsLinkInUse(link + 1));
    EXPECT_EQ(m_Crowd->GetLinkRef(1), 0u);
    EXPECT_EQ(agent->state, CrowdAgent::kStateWalking);
    EXPECT_FLOAT_EQ(agent->position[0], 0.0f) << "snapped to the traversal's zeroed link end";
}

TEST_F(CrowdManagerTest, ANewWalkableMaskMakesThePathAndTheSearchInFlightStale)
{
    AddLongRow();
    StartCrowd();
    float a[3], b[3], c[3];
    QuadCentre(a, 0, 0, 0.0625f);
    QuadCentre(b, 255, 0, 0.0625f);
    QuadCentre(c, 4, 0, 0.0625f);
    ASSERT_EQ(Add(a), 0);
    ASSERT_EQ(Add(a), 1);
    ASSERT_TRUE(m_Crowd->RequestMoveTarget(0, c));
    Serve(100);
    // Quads 0 to 4 make five polygons, so this agent has a complete path before the mask changes.
    ASSERT_EQ(m_Crowd->GetAgent(0)->corridor.pathCount(), 5);
    ASSERT_FALSE(m_Crowd->GetAgent(0)->corridor.IsStale());
    ASSERT_TRUE(m_Crowd->RequestMoveTarget(1, b));
    Serve(100);
    ASSERT_EQ(m_Crowd->GetAgent(1)->requestState, CrowdAgent::kRequestInQueue);

    CrowdAgentParams params = m_Params;
    // Still includes flag 1, so the polygons stay walkable: the path goes stale because the mask
    // changed, not because the way is closed.
    params.walkableMask = 3u;
    m_Crowd->UpdateAgentParams(0, params);
    m_Crowd->UpdateAgentParams(1, params);
    EXPECT_EQ(m_Crowd->GetAgentFilter(0)->includeFlags, 3u);
    EXPECT_TRUE(m_Crowd->GetAgent(0)->corridor.IsStale());
    // The search has spent 100 iterations, and two more calls bring it to 300, enough for its 256
    // polygons.
    Serve(100);
    Serve(100);
    const CrowdAgent* agent = m_Crowd->GetAgent(1);
    EXPECT_EQ(agent->requestState, CrowdAgent::kRequestNone);
    EXPECT_EQ(agent->corridor.pathCount(), 256);
    EXPECT_TRUE(agent->corridor.IsStale()) << "the result was searched with the old mask";

    // The same mask again changes nothing.
    ASSERT_TRUE(m_Crowd->RequestMoveTarget(1, a));
    // A search begun with the new mask ends in one call and gives a fresh path, which the
    // unchanged mask below must not make stale.
    Serve(1000);
    ASSERT_FALSE(m_Crowd->GetAgent(1)->corridor.IsStale());
    m_Crowd->UpdateAgentParams(1, params);
    EXPECT_FALSE(m_Crowd->GetAgent(1)->corridor.IsStale());
}

TEST_F(CrowdManagerTest, MoveAgentResetsAnIdleAgentButOnlyPlacesAWalkingOne)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 8);
    StartCrowd();
    float a[3], b[3], c[3];
    QuadCentre(a, 0, 0, 0.5f);
    QuadCentre(b, 2, 0, 0.5f);
    QuadCentre(c, 6, 0, 0.5f);
    ASSERT_EQ(Add(a), 0);
    ASSERT_EQ(Add(a), 1);
    // Without a path to keep, the agent's corridor starts anew on the polygon under the new place,
    // and its target moves there too.
    m_Crowd->MoveAgent(0, b);
    const CrowdAgent* idle = m_Crowd->GetAgent(0);
    EXPECT_EQ(CorridorPath(idle->corridor), (std::vector<NavMeshPolyRef>{base | 2}));
    EXPECT_FLOAT_EQ(idle->position[0], b[0]);
    EXPECT_FLOAT_EQ(idle->corridor.target()[0], b[0]);
    EXPECT_EQ(idle->cornerCount, 0);

    ASSERT_TRUE(m_Crowd->RequestMoveTarget(1, c));
    Serve(100);
    const CrowdAgent* walking = m_Crowd->GetAgent(1);
    ASSERT_EQ(walking->state, CrowdAgent::kStateWalking);
    const std::vector<NavMeshPolyRef> path = CorridorPath(walking->corridor);
    // A walking agent keeps its path: its position changes and its remaining distance is reset,
    // but the corridor still stands at a.
    m_Crowd->MoveAgent(1, b);
    EXPECT_FLOAT_EQ(walking->position[0], b[0]);
    EXPECT_EQ(walking->remainingDistance, -1.0f);
    EXPECT_EQ(CorridorPath(walking->corridor), path);
    EXPECT_FLOAT_EQ(walking->corridor.position()[0], a[0]);
}

TEST_F(CrowdManagerTest, ObstacleShapesSetTheirWorldExtents)
{
    StartCrowd();
    int handle = -1;
    ASSERT_TRUE(m_Crowd->AddObstacle(handle));
    const float extents[3] = {1.0f, 2.0f, 0.5f};
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    // The axes are the world's own unit axes, so the world extents equal the ones passed in.
    m_Crowd->SetObstacleBox(handle, extents, x, y, z);
    const CrowdObstacle* obstacle = m_Crowd->GetObstacle(handle);
    EXPECT_EQ(obstacle->kind, CrowdObstacle::kBox);
    EXPECT_FLOAT_EQ(obstacle->worldExtents[0], 1.0f);
    EXPECT_FLOAT_EQ(obstacle->worldExtents[1], 2.0f);
    EXPECT_FLOAT_EQ(obstacle->worldExtents[2], 0.5f);
    // Changes the same obstacle's shape in place. A capsule is round, so z reaches as far as x
    // although only 0.5 was passed for it.
    m_Crowd->SetObstacleCapsule(handle, extents, x, y, z);
    EXPECT_EQ(obstacle->kind, CrowdObstacle::kCapsule);
    // r = 1, and 1 of cylinder above and below.
    EXPECT_FLOAT_EQ(obstacle->worldExtents[0], 1.0f);
    EXPECT_FLOAT_EQ(obstacle->worldExtents[1], 2.0f);
    EXPECT_FLOAT_EQ(obstacle->worldExtents[2], 1.0f);
    const float pos[3] = {1, 2, 3}, vel[3] = {0.5f, 0, 0};
    m_Crowd->SetObstaclePositionAndVelocity(handle, pos, vel);
    EXPECT_FLOAT_EQ(obstacle->position[2], 3.0f);
    EXPECT_FLOAT_EQ(obstacle->velocity[0], 0.5f);
    m_Crowd->RemoveObstacle(handle);
    EXPECT_EQ(handle, -1);
    // The handle is -1 by now, so the freed slot is asked for by its number.
    EXPECT_EQ(m_Crowd->GetObstacle(0), nullptr);
    EXPECT_EQ(m_Crowd->freeObstacle(), 0);
}
} // namespace
