#pragma once

#include <cstdint>

// References, status words and the records of the navigation tile blob, which is read in place:
// every record here has the blob's layout.

// Bits 63-48 salt, 47-20 tile index, 19-16 kind (0 polygon, 1 off-mesh connection), 15-0 index.
typedef uint64_t NavMeshPolyRef;
typedef uint32_t NavMeshStatus;

enum : NavMeshStatus
{
    kNavFailure = 0x80000000u,
    kNavSuccess = 0x40000000u,
    kNavInProgress = 0x20000000u,
    kNavStatusDetailMask = 0x00FFFFFFu,
    kNavWrongMagic = 0x1,
    kNavWrongVersion = 0x2,
    kNavOutOfMemory = 0x4,
    kNavInvalidParam = 0x8,
    kNavBufferTooSmall = 0x10,
    kNavOutOfNodes = 0x20,
    kNavPartialResult = 0x40,
};

inline bool NavStatusFailed(NavMeshStatus status) { return (status & kNavFailure) != 0; }
inline bool NavStatusSucceeded(NavMeshStatus status) { return (status & kNavSuccess) != 0; }
inline bool NavStatusInProgress(NavMeshStatus status) { return (status & kNavInProgress) != 0; }
inline bool NavStatusDetail(NavMeshStatus status, NavMeshStatus detail) { return (status & detail) != 0; }

enum : uint32_t
{
    kNavMeshMagic = 0x444E4156u, // "DNAV"
    kNavMeshVersion = 16,
};

enum
{
    kNavMeshVertsPerPoly = 6,
    kNavMeshMaxAreas = 32,
    kNavPolyKind = 0,
    kNavConnectionKind = 1,
};

// Neighbour values: bit 15 set marks a border edge, its low bits the side it faces.
enum : uint16_t
{
    kNavExternalLink = 0x8000,
};
enum : uint8_t
{
    kNavLinkInternalSide = 0xFF,
};

inline NavMeshPolyRef NavEncodePolyRef(uint32_t salt, uint32_t tileIndex, uint32_t polyIndex)
{
    return (NavMeshPolyRef(salt & 0xFFFF) << 48) | (NavMeshPolyRef(tileIndex & 0x0FFFFFFF) << 20) | polyIndex;
}
inline NavMeshPolyRef NavEncodeConnectionRef(uint32_t salt, uint32_t index)
{
    return (NavMeshPolyRef(salt & 0xFFFF) << 48) | (NavMeshPolyRef(kNavConnectionKind) << 16) | (index & 0xFFFF);
}
inline uint32_t NavDecodeSalt(NavMeshPolyRef ref) { return uint32_t(ref >> 48); }
inline uint32_t NavDecodeTileIndex(NavMeshPolyRef ref) { return uint32_t(ref >> 20) & 0x0FFFFFFF; }
inline uint32_t NavDecodeKind(NavMeshPolyRef ref) { return uint32_t(ref >> 16) & 0xF; }
inline uint32_t NavDecodeIndex(NavMeshPolyRef ref) { return uint32_t(ref) & 0xFFFF; }
inline bool NavIsConnectionRef(NavMeshPolyRef ref) { return NavDecodeKind(ref) == kNavConnectionKind; }

struct NavMeshTileHeader
{
    uint32_t magic;
    int32_t version;
    int32_t x;
    int32_t y;
    uint32_t reserved;
    int32_t polyCount;
    int32_t vertCount;
    int32_t detailMeshCount;
    int32_t detailVertCount;
    int32_t detailTriCount;
    int32_t bvNodeCount;
    float boundsMin[3];
    float boundsMax[3];
    float bvQuantFactor;
};
static_assert(sizeof(NavMeshTileHeader) == 72, "the blob's header is 72 bytes");

struct NavMeshPoly
{
    uint16_t verts[kNavMeshVertsPerPoly];
    // 0: nothing beyond; 1-0x7FFF: polygon value - 1 of the tile; kNavExternalLink | side.
    uint16_t neighbours[kNavMeshVertsPerPoly];
    uint32_t flags;
    uint8_t vertCount;
    uint8_t area;
    uint8_t reserved[2];
};
static_assert(sizeof(NavMeshPoly) == 32, "a blob polygon is 32 bytes");

struct NavMeshPolyDetail
{
    uint32_t vertBase;
    uint32_t triBase;
    uint16_t vertCount;
    uint16_t triCount;
};
static_assert(sizeof(NavMeshPolyDetail) == 12, "a blob detail mesh is 12 bytes");

// Three vertex indices and one word that is not read. An index below the polygon's vertCount names
// the polygon's own vertex, a larger one detail vertex vertBase + index - vertCount.
struct NavMeshDetailTri
{
    uint16_t index[4];
};
static_assert(sizeof(NavMeshDetailTri) == 8, "a blob detail triangle is 8 bytes");

// Quantised bounds; index >= 0 is a leaf holding that polygon, a negative one skips -index nodes.
struct NavMeshBVNode
{
    uint16_t boundsMin[3];
    uint16_t boundsMax[3];
    int32_t index;
};
static_assert(sizeof(NavMeshBVNode) == 16, "a blob tree node is 16 bytes");

struct NavMeshLink
{
    NavMeshPolyRef ref;
    int32_t next;
    // The owner's edge, or the connection endpoint (0 or 1) for links of connections.
    uint8_t edge;
    // 0-7 across a tile border, kNavLinkInternalSide otherwise.
    uint8_t side;
    // The part of the edge covered, in 1/255 of it from its first vertex.
    uint8_t portalMin;
    uint8_t portalMax;
};

struct NavMeshParams
{
    float tileSize;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float cellSize;

    static const char* GetTypeString() { return "NavMeshParams"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(walkableHeight, "walkableHeight");
        transfer.Transfer(walkableRadius, "walkableRadius");
        transfer.Transfer(walkableClimb, "walkableClimb");
        transfer.Transfer(cellSize, "cellSize");
    }
};

// One endpoint of an off-mesh connection: 0 the start, 1 the end.
struct NavMeshConnectionEndPoint
{
    float position[3];
    float attachedPosition[3];
    int32_t tileX;
    int32_t tileY;
    uint8_t attached;
};

struct NavMeshConnection
{
    NavMeshConnectionEndPoint endPoints[2];
    float radius;
    // -1: the filter's area cost; any value >= 0 replaces it.
    float costOverride;
    // Bit 0: two-way.
    uint8_t direction;
    uint32_t flags;
    uint8_t area;
    uint16_t linkType;
    uint32_t userId;
    int32_t firstLink;
    uint32_t salt;
    int32_t next;
};

struct NavMeshConnectionParams
{
    float start[3];
    float end[3];
    float radius;
    float costOverride;
    uint8_t direction;
    uint32_t flags;
    uint8_t area;
    uint16_t linkType;
    uint32_t userId;
};
