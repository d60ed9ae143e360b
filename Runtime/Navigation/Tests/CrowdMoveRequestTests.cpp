/*
 * Follows path requests from being placed to reaching an agent's corridor. PathQueue runs one
 * search at a time in slices, and CrowdMoveRequests keeps the list of agents that take turns with
 * it. Ask places a request for an agent's target, and Serve spends a budget of iterations on the
 * searches and hands over finished paths; the agent's requestState goes from waiting to in queue
 * to none meanwhile. StartRequests has to run before either is called.
 */
#include <climits>

#include "Runtime/Navigation/Crowd/CrowdMoveRequests.h"
#include "Runtime/Navigation/Tests/CrowdTestSupport.h"

namespace
{
class MoveRequestTest : public NavQueryFixture
{
protected:
    void SetUp() override
    {
        NavQueryFixture::SetUp();
        // Four agents, the same number that StartRequests passes to Init. An agent and its filter
        // share one index.
        m_Agents.reset(new CrowdAgent[4]());
        m_Filters.resize(4);
    }
    void TearDown() override
    {
        // The requests were set up with the fixture's mesh, so they go before the base class takes
        // that down. Left to the members' destructors, they would outlive it.
        m_Requests.reset();
        m_Agents.reset();
        NavQueryFixture::TearDown();
    }

    void StartRequests()
    {
        m_Requests = std::make_unique<CrowdMoveRequests>();
        ASSERT_TRUE(m_Requests->Init(m_Mesh, 4, 4096));
    }

    // Agent index stands on ref at pos and wants to go to target.
    CrowdAgent& Agent(int index, NavMeshPolyRef ref, const float* pos, const float* target)
    {
        CrowdAgent& agent = m_Agents[size_t(index)];
        InitAgent(agent, m_Mesh, ref, pos);
        navVcopy(agent.moveTarget, target);
        return agent;
    }

    // A request for agent index's move target, as the crowd places it.
    void Ask(int index)
    {
        // The request gets the nearest polygon and the point on it, not moveTarget itself, so a
        // target slightly off the mesh is snapped first.
        NavMeshPolyRef ref = 0;
        float point[3];
        m_Query->findNearestPoly(m_Agents[size_t(index)].moveTarget, m_Extents, m_Filters[size_t(index)], &ref, point);
        m_Requests->PlaceMoveRequest(m_Agents.get(), index, ref, point, *m_Query);
    }

    // Four tiles of 64 quads of 0.0625 in a row: 256 polygons, one search iteration each.
    void AddLongRow(NavMeshPolyRef* tiles)
    {
        for (int t = 0; t < 4; ++t)
            tiles[t] = AddGrid(t, 0, 64, 0.0f, 1, OneQuadRow(64));
    }

    void Serve(int budget) { m_Requests->UpdateMoveRequests(m_Agents.get(), m_Filters.data(), *m_Query, m_Extents, budget); }

    std::unique_ptr<CrowdAgent[]> m_Agents;
    std::vector<QueryFilter> m_Filters;
    std::unique_ptr<CrowdMoveRequests> m_Requests;
    // The reach of the search for a polygon near a point. Ask and Serve share it, so both find the
    // same polygon for a target.
    const float m_Extents[3] = {2.0f, 1.5f, 2.0f};
};
}

// Handles run through the whole int range and wrap from INT_MAX to INT_MIN. 0 is left out because
// Request returns it for a refusal, so -1 is followed by 1.
TEST(PathQueueHandle, HandlesCountUpAndSkipZero)
{
    struct Case
    {
        int handle, next;
    };
    for (const Case& c : {Case{1, 2}, Case{41, 42}, Case{INT_MAX, INT_MIN}, Case{-2, -1}, Case{-1, 1}})
        EXPECT_EQ(NextPathQueueHandle(c.handle), c.next) << c.handle;
}

TEST_F(MoveRequestTest, AStaleResultHandleFailsAndChangesNothing)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 8, 0.0f, 1, OneQuadRow(8));
    PathQueue queue;
    ASSERT_TRUE(queue.Init(m_Mesh, 32, 256));
    float a[3], b[3];
    QuadCentre(a, 0, 0, 0.5f);
    QuadCentre(b, 7, 0, 0.5f);
    QueryFilter filter;
    // The row is one quad deep, so the way from quad 0 to quad 7 is exactly 8 polygons, which just
    // fills path below.
    const int handle = queue.Request(base | 0, base | 7, a, b, filter);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(queue.Request(base | 0, base | 7, a, b, filter), 0) << "one request at a time";
    queue.Update(100, nullptr);
    EXPECT_EQ(queue.GetStatus(handle), kNavSuccess);
    NavMeshPolyRef path[8];
    int count = -1;
    float end[3];
    int32_t stamp = 0;
    // This handle was not given out yet. The failed call must leave count at -1 and the finished
    // result in place for its real owner.
    EXPECT_EQ(queue.GetResult(handle + 1, path, &count, end, &stamp, 8), kNavFailure);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(queue.GetStatus(handle), kNavSuccess);
    EXPECT_EQ(queue.GetResult(handle, path, &count, end, &stamp, 8), kNavSuccess);
    EXPECT_EQ(count, 8);
    // The result carries the mesh's connection stamp. Nothing was added or removed since the
    // search, so it equals the current one.
    EXPECT_EQ(stamp, m_Mesh->connectionStamp());
    // Taking a result frees its place in the queue, so it can be taken only once and the next
    // request can start.
    EXPECT_EQ(queue.GetStatus(handle), kNavFailure) << "taken";

    // A finished result nobody takes is dropped by the third update after it.
    const int next = queue.Request(base | 0, base | 7, a, b, filter);
    EXPECT_EQ(next, 2);
    queue.Update(100, nullptr);
    for (int update = 0; update < 3; ++update)
    {
        EXPECT_EQ(queue.GetStatus(next), kNavSuccess) << update;
        queue.Update(100, nullptr);
    }
    EXPECT_EQ(queue.GetStatus(next), kNavFailure);
}

TEST_F(MoveRequestTest, TwoAgentsAskingInOneFrameAreBothServed)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 8, 0.0f, 1, OneQuadRow(8));
    StartRequests();
    float a[3], b[3];
    QuadCentre(a, 0, 0, 0.5f);
    QuadCentre(b, 7, 0, 0.5f);
    // The two agents go opposite ways along the row, so results handed to the wrong agent would
    // show in the last polygons below.
    Agent(0, base | 0, a, b);
    Agent(1, base | 7, b, a);
    Ask(0);
    Ask(1);
    EXPECT_EQ(m_Requests->requestCount(), 2);
    // Each search needs about 8 iterations, so one budget of 100 covers both: when the first ends,
    // the second starts within the same call.
    Serve(100);
    EXPECT_EQ(m_Requests->requestCount(), 0);
    for (int i : {0, 1})
    {
        const CrowdAgent& agent = m_Agents[size_t(i)];
        EXPECT_EQ(agent.corridor.pathCount(), 8) << i;
        EXPECT_EQ(agent.requestState, CrowdAgent::kRequestNone) << i;
        EXPECT_EQ(agent.flags & CrowdAgent::kFlagRequestPending, 0) << i;
    }
    EXPECT_EQ(m_Agents[0].corridor.lastPoly(), base | 7);
    EXPECT_EQ(m_Agents[1].corridor.lastPoly(), base | 0);
    EXPECT_FLOAT_EQ(m_Agents[0].corridor.target()[0], b[0]);
}

TEST_F(MoveRequestTest, ALongSearchEndsInTheThirdFrameWhileTheAgentWaits)
{
    NavMeshPolyRef tiles[4];
    AddLongRow(tiles);
    StartRequests();
    float a[3], b[3];
    QuadCentre(a, 0, 0, 0.0625f);
    QuadCentre(b, 255, 0, 0.0625f);
    CrowdAgent& agent = Agent(0, tiles[0] | 0, a, b);
    Ask(0);
    // 256 polygons need 256 iterations. Two calls of 100 leave the search at 200, and the third
    // finishes it.
    for (int frame = 1; frame <= 2; ++frame)
    {
        Serve(100);
        EXPECT_EQ(agent.requestState, CrowdAgent::kRequestInQueue) << frame;
        // While it waits, the agent's corridor is its own polygon with its own position as the
        // target, so it does not walk on towards an old goal.
        EXPECT_EQ(CorridorPath(agent.corridor), (std::vector<NavMeshPolyRef>{tiles[0] | 0})) << frame;
        EXPECT_EQ(agent.corridor.target()[0], a[0]) << "the agent halts on its polygon";
    }
    Serve(100);
    EXPECT_EQ(agent.requestState, CrowdAgent::kRequestNone);
    EXPECT_EQ(agent.corridor.pathCount(), 256);
    EXPECT_EQ(agent.corridor.lastPoly(), tiles[3] | 63);
}

TEST_F(MoveRequestTest, AskingAgainWhileWaitingKeepsOneEntry)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 8, 0.0f, 1, OneQuadRow(8));
    StartRequests();
    float a[3], b[3];
    QuadCentre(a, 0, 0, 0.5f);
    QuadCentre(b, 7, 0, 0.5f);
    Agent(0, base | 0, a, b);
    Ask(0);
    Ask(0);
    // The second request changes the entry that is already there. A second entry would have the
    // same agent served twice.
    EXPECT_EQ(m_Requests->requestCount(), 1);
    EXPECT_EQ(m_Agents[0].requestState, CrowdAgent::kRequestWaiting);
}

TEST_F(MoveRequestTest, AnotherTargetWhileInFlightIsQueuedLast)
{
    NavMeshPolyRef tiles[4];
    AddLongRow(tiles);
    StartRequests();
    float a[3], b[3], c[3];
    QuadCentre(a, 0, 0, 0.0625f);
    QuadCentre(b, 255, 0, 0.0625f);
    QuadCentre(c, 100, 0, 0.0625f);
    Agent(0, tiles[0] | 0, a, b);
    Agent(1, tiles[0] | 0, a, c);
    Ask(0);
    Ask(1);
    // 10 iterations are enough to start agent 0's search but nowhere near enough for its 256
    // polygons.
    Serve(10);
    ASSERT_EQ(m_Agents[0].requestState, CrowdAgent::kRequestInQueue);
    const int inFlight = m_Requests->currentRequest();
    EXPECT_NE(inFlight, 0);
    navVcopy(m_Agents[0].moveTarget, c);
    Ask(0);
    // Agent 0 gives up its turn: its entry moves behind agent 1's, its search is dropped and no
    // search is current until the next Serve.
    EXPECT_EQ(m_Requests->requestCount(), 2);
    EXPECT_EQ(m_Requests->request(0), 1);
    EXPECT_EQ(m_Requests->request(1), 0);
    EXPECT_EQ(m_Requests->currentRequest(), 0);
    EXPECT_EQ(m_Requests->pathQueue().GetStatus(inFlight), kNavFailure) << "the search was dropped";
    EXPECT_EQ(m_Agents[0].requestState, CrowdAgent::kRequestWaiting);
}

TEST_F(MoveRequestTest, TheSameTargetPolygonOnAFreshPathOnlyMovesTheTarget)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 8, 0.0f, 1, OneQuadRow(8));
    StartRequests();
    float a[3], b[3];
    QuadCentre(a, 0, 0, 0.5f);
    QuadCentre(b, 7, 0, 0.5f);
    CrowdAgent& agent = Agent(0, base | 0, a, b);
    Ask(0);
    Serve(100);
    ASSERT_EQ(agent.corridor.lastPoly(), base | 7);
    // Quad 7 reaches 0.25 to each side of its centre, so a point 0.1 further on is still on the
    // same polygon and the path stays right.
    const float nearby[3] = {b[0] + 0.1f, 0.0f, b[2]};
    m_Requests->PlaceMoveRequest(m_Agents.get(), 0, base | 7, nearby, *m_Query);
    EXPECT_EQ(m_Requests->requestCount(), 0);
    EXPECT_FLOAT_EQ(agent.corridor.target()[0], nearby[0]);
    // A stale path asks again.
    agent.corridor.SetStale(true);
    m_Requests->PlaceMoveRequest(m_Agents.get(), 0, base | 7, b, *m_Query);
    EXPECT_EQ(m_Requests->requestCount(), 1);
}

TEST_F(MoveRequestTest, AResultThatDoesNotContinueThePathIsDropped)
{
    NavMeshPolyRef tiles[4];
    AddLongRow(tiles);
    StartRequests();
    float a[3], b[3], elsewhere[3];
    QuadCentre(a, 0, 0, 0.0625f);
    QuadCentre(b, 255, 0, 0.0625f);
    QuadCentre(elsewhere, 10, 0, 0.0625f);
    CrowdAgent& agent = Agent(0, tiles[0] | 0, a, b);
    Ask(0);
    Serve(100);
    ASSERT_EQ(agent.requestState, CrowdAgent::kRequestInQueue);
    // The agent was put elsewhere meanwhile; the search still starts at its old polygon.
    agent.corridor.Reset(tiles[0] | 10, elsewhere);
    // Two more calls end the search. Its path starts at polygon 0, but the corridor now starts at
    // polygon 10, so the two cannot be joined.
    Serve(100);
    Serve(100);
    EXPECT_EQ(agent.requestState, CrowdAgent::kRequestNone);
    EXPECT_EQ(CorridorPath(agent.corridor), (std::vector<NavMeshPolyRef>{tiles[0] | 10}));
    EXPECT_EQ(agent.corridor.target()[0], elsewhere[0]);
    // The request is over and is not tried again by itself; the agent has to ask anew.
    EXPECT_EQ(m_Requests->requestCount(), 0);
}

TEST_F(MoveRequestTest, AResultNoBufferCanHoldEndsTheRequestAndLeavesTheCorridor)
{
    NavMeshPolyRef tiles[4];
    AddLongRow(tiles);
    StartRequests();
    float a[3], b[3];
    QuadCentre(a, 0, 0, 0.0625f);
    QuadCentre(b, 255, 0, 0.0625f);
    CrowdAgent& agent = Agent(0, tiles[0] | 0, a, b);
    Ask(0);
    // Set only after the request is placed, and the budget of 1000 ends the search in one call, so
    // memory is short just when the 256 polygons have to be stored.
    CountingNavMemory::allowed = 0;
    Serve(1000);
    CountingNavMemory::allowed = -1;
    EXPECT_EQ(agent.requestState, CrowdAgent::kRequestNone);
    EXPECT_EQ(m_Requests->requestCount(), 0);
    EXPECT_EQ(CorridorPath(agent.corridor), (std::vector<NavMeshPolyRef>{tiles[0] | 0}));
    EXPECT_TRUE(agent.corridor.isValid()) << "no replan for a result that could not be kept";
}
