/*
 * Checks how an agent's stored path is mended when the filter refuses polygons on it, when a
 * replan is asked for, and when a detour may be cut short. The upkeep tests lay a row or grid of
 * quads, give some of them area 1, build a corridor from refs that may run over those quads, and
 * make one UpdateAgentPathValidity call per agent. They then read back the corridor, the state and
 * the replan flag. The last test runs UpdateAgentCorners on meshes of its own instead. A tile has
 * to be added before its agents, because their refs are made from its base ref.
 */
#include <cmath>

#include "Runtime/Navigation/Crowd/CrowdPathUpkeep.h"
#include "Runtime/Navigation/Tests/CrowdTestSupport.h"

namespace
{
class PathUpkeepTest : public NavQueryFixture
{
protected:
    void TearDown() override
    {
        // The agents' corridors were set up on m_Mesh, so they go before the base fixture tears
        // down.
        m_Agents.clear();
        NavQueryFixture::TearDown();
    }

    // A tile of quads in one row, those listed in blocked of area 1 (left out by the filter).
    NavMeshPolyRef AddRow(int quads, const std::vector<int>& blocked, int tileX = 0)
    {
        // The tile is 4 units wide whatever the count, so a quad measures 4 / quads: 0.5 for 8
        // quads, 0.125 for 32. QuadCentre has to be given that same size.
        NavTileSource source = NavGridTileSource(tileX, 0, 4.0f, quads, 0.0f, OneQuadRow(quads));
        for (int i : blocked)
            source.polys[size_t(i)].area = 1;
        // Ref of the tile's polygon 0; OR-ing an index into it gives the ref of that quad.
        NavMeshPolyRef base = 0;
        EXPECT_EQ(Add(Keep(WriteNavTile(source)), 1, &base), kNavSuccess);
        return base;
    }

    CrowdAgent& MakeAgent(NavMeshPolyRef ref, const float* pos)
    {
        // Each agent has its own allocation, so references handed out earlier stay good when the
        // vector grows.
        m_Agents.emplace_back(std::make_unique<CrowdAgent>());
        CrowdAgent& agent = *m_Agents.back();
        InitAgent(agent, m_Mesh, ref, pos);
        return agent;
    }

    // A filter that walks area 0 only.
    QueryFilter AreaZeroOnly() const
    {
        QueryFilter filter;
        filter.includeFlags = 1;
        return filter;
    }

    std::vector<std::unique_ptr<CrowdAgent>> m_Agents;
    const float m_Extents[3] = {2.0f, 1.5f, 2.0f};
};

// Both ends are included: RowPath(base, 1, 4) gives four refs.
std::vector<NavMeshPolyRef> RowPath(NavMeshPolyRef base, int first, int last)
{
    std::vector<NavMeshPolyRef> path;
    for (int i = first; i <= last; ++i)
        path.push_back(base | NavMeshPolyRef(i));
    return path;
}
}

TEST_F(PathUpkeepTest, AnUnwalkableFirstPolygonIsFoundAgainNearTheAgent)
{
    const NavMeshPolyRef base = AddRow(8, {0});
    float pos[3];
    QuadCentre(pos, 0, 0, 0.5f);
    // Still inside quad 0, which spans x 0 to 0.5, but only 0.05 from quad 1. The nearest walkable
    // point is therefore on the shared edge at x 0.5, the position expected below.
    pos[0] = 0.45f;
    CrowdAgent& agent = MakeAgent(base | 0, pos);
    const std::vector<NavMeshPolyRef> path = RowPath(base, 0, 4);
    float target[3];
    QuadCentre(target, 4, 0, 0.5f);
    agent.corridor.SetPath(target, path.data(), int(path.size()), false, *m_Query);
    UpdateAgentPathValidity(agent, AreaZeroOnly(), *m_Query, m_Extents);
    EXPECT_EQ(CorridorPath(agent.corridor), RowPath(base, 1, 4));
    EXPECT_FLOAT_EQ(agent.position[0], 0.5f) << "the agent moves onto the found polygon";
    EXPECT_EQ(agent.state, CrowdAgent::kStateWalking);
}

TEST_F(PathUpkeepTest, AnAgentWithNoWalkablePolygonNearIsResetToIdle)
{
    const NavMeshPolyRef base = AddRow(8, {0, 1, 2, 3, 4, 5, 6, 7});
    float pos[3];
    QuadCentre(pos, 0, 0, 0.5f);
    CrowdAgent& agent = MakeAgent(base | 0, pos);
    const std::vector<NavMeshPolyRef> path = RowPath(base, 0, 3);
    agent.corridor.SetPath(pos, path.data(), int(path.size()), false, *m_Query);
    // Values unlike the reset ones, so that the checks below show each field really being cleared.
    agent.targetRef = base | 3;
    agent.cornerCount = 2;
    agent.remainingDistance = 5.0f;
    UpdateAgentPathValidity(agent, AreaZeroOnly(), *m_Query, m_Extents);
    // The reset corridor holds one zero ref; it is not empty.
    EXPECT_EQ(CorridorPath(agent.corridor), (std::vector<NavMeshPolyRef>{0}));
    EXPECT_FALSE(agent.corridor.isValid());
    EXPECT_EQ(agent.state, CrowdAgent::kStateIdle);
    EXPECT_NE(agent.flags & CrowdAgent::kFlagReplan, 0);
    EXPECT_EQ(agent.targetRef, 0u);
    EXPECT_EQ(agent.cornerCount, 0);
    EXPECT_EQ(agent.remainingDistance, -1.0f);
}

TEST_F(PathUpkeepTest, ABrokenRunIsBridgedByTheWalkablePolygonBehindIt)
{
    // Two rows of 1-unit quads: the path runs along row 0 (0-3), whose quad 1 stops being walkable;
    // row 1 (4-7) goes round it.
    NavTileSource source = NavGridTileSource(0, 0, 4.0f, 4, 0.0f, {false, false, false, false, false, false, false, false, true, true, true, true, true, true, true, true});
    // The path laid below still runs through quad 1. The shortest way round is 0, 4, 5, 6, 2, 3,
    // six quads, so a repair is longer than the four it began with.
    source.polys[1].area = 1;
    NavMeshPolyRef base = 0;
    ASSERT_EQ(Add(Keep(WriteNavTile(source)), 1, &base), kNavSuccess);
    float pos[3], target[3];
    QuadCentre(pos, 0, 0, 1.0f);
    QuadCentre(target, 3, 0, 1.0f);
    CrowdAgent& agent = MakeAgent(base | 0, pos);
    const std::vector<NavMeshPolyRef> path = RowPath(base, 0, 3);
    agent.corridor.SetPath(target, path.data(), int(path.size()), false, *m_Query);
    UpdateAgentPathValidity(agent, AreaZeroOnly(), *m_Query, m_Extents);
    const std::vector<NavMeshPolyRef> repaired = CorridorPath(agent.corridor);
    // An assertion, as front() and back() need a path that is not empty.
    ASSERT_GE(repaired.size(), 4u);
    EXPECT_EQ(repaired.front(), base | 0);
    EXPECT_EQ(repaired.back(), base | 3);
    EXPECT_EQ(std::find(repaired.begin(), repaired.end(), base | 1), repaired.end());
    EXPECT_NE(std::find(repaired.begin(), repaired.end(), base | 4), repaired.end());
    EXPECT_TRUE(agent.corridor.isValid());
    EXPECT_EQ(agent.flags & CrowdAgent::kFlagReplan, 0) << "a path longer than 7 or ending where it did";
}

// The blocked stretch is 24 quads long. From the break at quad 2 the next walkable one is quad 26,
// 24 places on and so past the 21 looked at. Both cases share this gap and differ only in whether
// the break lies under the agent.
TEST_F(PathUpkeepTest, NoContinuationWithin21KeepsALaterBreakAndResetsAFirstOne)
{
    struct Case
    {
        const char* name;
        // Index of the path's first quad, which is also the one the agent stands on.
        int firstOnPath;
        bool kept;
    };
    // 32 quads of 0.125 in a row, 2 to 25 not walkable.
    std::vector<int> blocked;
    for (int i = 2; i <= 25; ++i)
        blocked.push_back(i);
    const NavMeshPolyRef base = AddRow(32, blocked);
    for (const Case& c : {Case{"a break at index 2", 0, true}, Case{"a break at the first polygon", 2, false}})
    {
        float pos[3], target[3];
        // For a start on quad 2 this is x 0.3125. Quad 1 ends at 0.25, well within the search
        // extents, while quad 26 starts at 3.25, beyond them; hence the single ref base | 1
        // expected below.
        QuadCentre(pos, c.firstOnPath, 0, 0.125f);
        QuadCentre(target, 31, 0, 0.125f);
        CrowdAgent& agent = MakeAgent(base | NavMeshPolyRef(c.firstOnPath), pos);
        const std::vector<NavMeshPolyRef> path = RowPath(base, c.firstOnPath, 31);
        agent.corridor.SetPath(target, path.data(), int(path.size()), false, *m_Query);
        UpdateAgentPathValidity(agent, AreaZeroOnly(), *m_Query, m_Extents);
        if (c.kept)
        {
            // The path comes back whole, with the blocked quads still in it.
            EXPECT_EQ(CorridorPath(agent.corridor), path) << c.name;
            EXPECT_EQ(agent.flags & CrowdAgent::kFlagReplan, 0) << c.name;
        }
        else
        {
            EXPECT_EQ(agent.corridor.pathCount(), 1) << c.name;
            EXPECT_EQ(agent.corridor.firstPoly(), base | 1) << "the walkable polygon next to the agent: " << c.name;
            EXPECT_EQ(agent.state, CrowdAgent::kStateIdle) << c.name;
            EXPECT_NE(agent.flags & CrowdAgent::kFlagReplan, 0) << c.name;
        }
    }
}

TEST_F(PathUpkeepTest, ARepairEndingElsewhereOnAShortPathAsksForAReplan)
{
    struct Case
    {
        uint8_t updateFlags;
        bool replan;
    };
    // Quad 3 is the last on the path, so no later polygon exists to join up with and the repaired
    // path has to end somewhere else.
    const NavMeshPolyRef base = AddRow(8, {3});
    for (const Case& c : {Case{CrowdAgentParams::kAutoRepath, true}, Case{0, false}})
    {
        float pos[3], target[3];
        QuadCentre(pos, 0, 0, 0.5f);
        QuadCentre(target, 3, 0, 0.5f);
        CrowdAgent& agent = MakeAgent(base | 0, pos);
        // InitAgent turns auto-repath on; the second case takes it away and must get no replan
        // flag for the same repair.
        agent.params.updateFlags = c.updateFlags;
        const std::vector<NavMeshPolyRef> path = RowPath(base, 0, 3);
        agent.corridor.SetPath(target, path.data(), int(path.size()), false, *m_Query);
        UpdateAgentPathValidity(agent, AreaZeroOnly(), *m_Query, m_Extents);
        const std::vector<NavMeshPolyRef> repaired = CorridorPath(agent.corridor);
        ASSERT_FALSE(repaired.empty());
        EXPECT_NE(repaired.back(), base | 3);
        EXPECT_EQ((agent.flags & CrowdAgent::kFlagReplan) != 0, c.replan) << int(c.updateFlags);
    }
}

TEST_F(PathUpkeepTest, TheTwoReplanTriggersOfAnAgentWithADestination)
{
    const NavMeshPolyRef base = AddRow(8, {});
    float pos[3];
    QuadCentre(pos, 0, 0, 0.5f);
    QueryFilter filter;

    CrowdAgent& invalid = MakeAgent(base | 0, pos);
    invalid.flags |= CrowdAgent::kFlagHasDestination;
    // The one-polygon corridor from InitAgent is walkable here, so the cleared valid mark alone
    // has to raise the flag.
    invalid.corridor.clearValid();
    UpdateAgentPathValidity(invalid, filter, *m_Query, m_Extents);
    EXPECT_NE(invalid.flags & CrowdAgent::kFlagReplan, 0);

    struct Case
    {
        const char* name;
        bool stale;
        // Distance along x from the agent to its last corner. The limit for being at the end lies
        // between 0.3 and 0.6.
        float cornerOffset;
        bool replan;
    };
    for (const Case& c : {Case{"stale, at the end", true, 0.3f, true}, Case{"fresh", false, 0.3f, false}, Case{"stale, far from the end", true, 0.6f, false}})
    {
        CrowdAgent& agent = MakeAgent(base | 0, pos);
        agent.flags |= CrowdAgent::kFlagHasDestination;
        const NavMeshPolyRef path[] = {base | 0, base | 1};
        agent.corridor.SetPath(pos, path, 2, true, *m_Query);
        // Set after SetPath, so that laying the path cannot undo it.
        agent.corridor.SetStale(c.stale);
        agent.cornerCount = 1;
        agent.cornerFlags[0] = kStraightPathEnd;
        agent.cornerVerts[0] = pos[0] + c.cornerOffset;
        agent.cornerVerts[1] = pos[1];
        agent.cornerVerts[2] = pos[2];
        UpdateAgentPathValidity(agent, filter, *m_Query, m_Extents);
        EXPECT_EQ((agent.flags & CrowdAgent::kFlagReplan) != 0, c.replan) << c.name;
    }
}

TEST_F(PathUpkeepTest, ACornerNearerThanOneInRayCostIsNeverShortcut)
{
    struct Case
    {
        float size;
        bool shortcut;
    };
    // The detour 3, 0, 1, 4, 5 of a 3 x 3 grid of quads: its corners are (size, size) and the
    // end, which a straight line from quad 3 reaches through quad 4.
    for (const Case& c : {Case{1.0f, true}, Case{0.25f, false}})
    {
        // Each size gets a mesh of its own, since both tiles take the same tile place (0, 0).
        NavMesh* mesh = NavMesh::Create();
        mesh->setup(TestNavParams());
        NavMeshQuery* query = NavMeshQuery::Create(mesh, 256);
        // The blob lives to the end of the loop body, past NavMesh::Destroy, so the tile's bytes
        // stay in place as long as the mesh does.
        std::vector<unsigned char> blob = WriteNavTile(NavGridTileSource(0, 0, 3.0f * c.size, 3, 0.0f));
        NavMeshPolyRef base = 0;
        ASSERT_EQ(mesh->insertTile(blob.data(), int(blob.size()), 0, 1, &base), kNavSuccess);
        float pos[3], target[3];
        QuadCentre(pos, 0, 1, c.size);
        QuadCentre(target, 2, 1, c.size);
        // Both points lie in the second row just past the inner corner. The end is 2 quads away in
        // a straight line: 2.0 at size 1, which may be shortcut to, and 0.5 at size 0.25, which is
        // under one and may not.
        pos[2] = target[2] = 1.2f * c.size;
        {
            // The inner block ends the agent, and the corridor set up on this mesh, before the
            // query and the mesh are destroyed.
            CrowdAgent agent{};
            InitAgent(agent, mesh, base | 3, pos);
            std::vector<NavMeshPolyRef> path;
            for (int i : {3, 0, 1, 4, 5})
                path.push_back(base | NavMeshPolyRef(i));
            agent.corridor.SetPath(target, path.data(), int(path.size()), false, *query);
            QueryFilter filter;
            UpdateAgentCorners(agent, filter, *query);
            EXPECT_GE(agent.cornerCount, 2) << c.size;
            // A shortcut shows as a changed polygon list; the first polygon stays the agent's own
            // either way.
            EXPECT_EQ(CorridorPath(agent.corridor) != path, c.shortcut) << c.size;
            EXPECT_EQ(agent.corridor.firstPoly(), base | 3);
        }
        NavMeshQuery::Destroy(query);
        NavMesh::Destroy(mesh);
    }
}
