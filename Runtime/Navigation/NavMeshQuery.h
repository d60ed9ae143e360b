#pragma once

#include <cstdint>

#include "Runtime/Navigation/NavMeshTypes.h"

class NavMesh;

// Which polygons and connections a query may enter, and what crossing each area costs per unit.
struct QueryFilter
{
    float areaCost[kNavMeshMaxAreas];
    uint32_t includeFlags;

    QueryFilter();
    bool passFilter(uint32_t flags) const { return (flags & includeFlags) != 0; }
};

// A search node: where the search enters the polygon, the cost so far and with the heuristic,
// bits 0-29 the parent index + 1, bit 30 open, bit 31 closed.
struct NavMeshNode
{
    float pos[3];
    float cost;
    float total;
    uint32_t state;
    NavMeshPolyRef ref;
};

enum : uint32_t
{
    kNavNodeParentMask = 0x3FFFFFFFu,
    kNavNodeOpen = 0x40000000u,
    kNavNodeClosed = 0x80000000u,
};

// A fixed pool of search nodes found by reference through a hash of 16-bit chains.
class NavMeshNodePool
{
public:
    // Null when out of memory; maxNodes at most 65535.
    static NavMeshNodePool* Create(int maxNodes, int hashSize);
    static void Destroy(NavMeshNodePool* pool);

    void clear();
    // The node of ref, taking an unused one (cost, total and state cleared) when it has none;
    // null when the pool is used up.
    NavMeshNode* getNode(NavMeshPolyRef ref);
    NavMeshNode* findNode(NavMeshPolyRef ref);
    uint32_t nodeIndex(const NavMeshNode* node) const { return uint32_t(node - m_Nodes); }
    NavMeshNode* nodeAtIndex(uint32_t index) { return &m_Nodes[index]; }
    // The parent of node, null for none.
    NavMeshNode* parentOf(const NavMeshNode& node);
    void setParent(NavMeshNode& node, const NavMeshNode* parent);
    int nodeCount() const { return m_NodeCount; }
    int maxNodes() const { return m_MaxNodes; }

private:
    NavMeshNodePool() = default;

    NavMeshNode* m_Nodes = nullptr;
    uint16_t* m_First = nullptr;
    uint16_t* m_Next = nullptr;
    int32_t m_MaxNodes = 0;
    int32_t m_HashSize = 0;
    int32_t m_NodeCount = 0;
};

// The open list: a binary min-heap on total.
class NavMeshNodeQueue
{
public:
    static NavMeshNodeQueue* Create(int capacity);
    static void Destroy(NavMeshNodeQueue* queue);

    void clear() { m_Size = 0; }
    bool empty() const { return m_Size == 0; }
    void push(NavMeshNode* node);
    NavMeshNode* pop();
    // Moves a node whose total dropped up the heap; a node not in it is left alone.
    void modify(NavMeshNode* node);

private:
    NavMeshNodeQueue() = default;
    void bubbleUp(int index, NavMeshNode* node);
    void trickleDown(int index, NavMeshNode* node);

    NavMeshNode** m_Heap = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Size = 0;
};

// Straight-path point flags.
enum : uint8_t
{
    kStraightPathStart = 1,
    kStraightPathEnd = 2,
    kStraightPathOffMeshConnection = 4,
};

struct NavMeshRaycastHit
{
    // The fraction of the segment walked; 1 when the end was reached.
    float t;
    // The x/z normal of the edge that stopped the ray, 0 when none did.
    float normalX;
    float normalZ;
    float pathCost;
    NavMeshPolyRef lastRef;
    // 0 for a wall, the refused polygon, the polygon itself when the walk ended inside it, or
    // the polygon the segment missed.
    NavMeshPolyRef hitRef;
};

// Questions about one mesh: nearest polygons and points, surface heights, sliced path searches,
// straight paths, ray casts and moves along the surface. A query keeps its search nodes and
// state, so each user (and each job row) owns its own; it allocates only while it is set up,
// never logs, and reads the mesh, which must not change while a call runs (between the slices of
// a search it may).
class NavMeshQuery
{
public:
    // Null when the set-up fails.
    static NavMeshQuery* Create(const NavMesh* mesh, int maxNodes);
    static void Destroy(NavMeshQuery* query);

    // Invalid parameter above 65535 nodes, out of memory when a pool cannot be had.
    NavMeshStatus setup(const NavMesh* mesh, int maxNodes);
    const NavMesh* mesh() const { return m_Mesh; }
    // The search nodes of the current search, for inspection; null without them.
    NavMeshNodePool* nodePool() const { return m_NodePool; }

    NavMeshStatus findNearestPoly(const float* center, const float* halfExtents, const QueryFilter& filter, NavMeshPolyRef* nearestRef,
                                  float* nearestPoint) const;
    NavMeshStatus nearestPointOnPoly(NavMeshPolyRef ref, const float* pos, float* closest) const;
    NavMeshStatus nearestPointOnPolyBoundary(NavMeshPolyRef ref, const float* pos, float* closest) const;
    NavMeshStatus polyHeightAt(NavMeshPolyRef ref, const float* pos, float* height) const;
    float costFactor(const QueryFilter& filter, NavMeshPolyRef ref) const;
    NavMeshStatus portalPoints(NavMeshPolyRef from, NavMeshPolyRef to, float* left, float* right) const;

    // Sliced path search; the filter must stay alive until the search is finished.
    NavMeshStatus beginPathSearch(NavMeshPolyRef startRef, NavMeshPolyRef endRef, const float* startPos, const float* endPos, const QueryFilter& filter);
    NavMeshStatus stepPathSearch(int maxIterations, int* doneIterations);
    NavMeshStatus finishPathSearch(int* nodeCount);
    NavMeshStatus finishPartialPathSearch(const NavMeshPolyRef* existing, int existingCount, int* nodeCount);
    NavMeshStatus copyPathResult(NavMeshPolyRef* path, int* pathCount, int maxPath);

    NavMeshStatus straightenPath(const float* startPos, const float* endPos, const NavMeshPolyRef* path, int pathSize, float* points,
                                 uint8_t* flags, NavMeshPolyRef* refs, int* pointCount, int maxPoints) const;
    NavMeshStatus castRay(NavMeshPolyRef startRef, const float* startPos, const float* endPos, const QueryFilter& filter, NavMeshRaycastHit* hit,
                          NavMeshPolyRef* path, int* pathCount, int maxPath) const;
    NavMeshStatus slideAlongSurface(NavMeshPolyRef startRef, const float* startPos, const float* endPos, const QueryFilter& filter,
                                    float* resultPos, NavMeshPolyRef* visited, int* visitedCount, int maxVisited);
    NavMeshStatus collectLocalPolys(NavMeshPolyRef startRef, const float* center, float radius, const QueryFilter& filter, NavMeshPolyRef* refs,
                                    NavMeshPolyRef* parents, int* resultCount, int maxResult);
    NavMeshStatus polyWallSegments(NavMeshPolyRef ref, const QueryFilter& filter, float* segments, NavMeshPolyRef* segmentRefs, int* segmentCount,
                                   int maxSegments) const;

private:
    NavMeshQuery() = default;
    ~NavMeshQuery();

    void clearSearch();
    void expandTowards(NavMeshNode& best, NavMeshPolyRef parentRef, NavMeshPolyRef neighbour);
    // Turns the parent chain ending at last into a chain from the start; answers its length.
    int reverseChain(NavMeshNode* last);

    const NavMesh* m_Mesh = nullptr;

    NavMeshStatus m_Status = kNavFailure;
    NavMeshNode* m_LastBestNode = nullptr;
    NavMeshNode* m_FirstPathNode = nullptr;
    float m_LastBestHeuristic = 0.0f;
    NavMeshPolyRef m_StartRef = 0;
    NavMeshPolyRef m_EndRef = 0;
    float m_StartPos[3] = {0, 0, 0};
    float m_EndPos[3] = {0, 0, 0};
    const QueryFilter* m_Filter = nullptr;

    NavMeshNodePool* m_TinyNodePool = nullptr;
    NavMeshNodePool* m_NodePool = nullptr;
    NavMeshNodeQueue* m_OpenList = nullptr;
};
