#pragma once

#include <cstdint>

#include "Runtime/Navigation/NavMeshTypes.h"

struct NavBorderLine;
struct NavTileBorder;

// The border lines of a blob's polygon edges on the four straight sides, for insertTile to link
// with: made from the blob alone, so on any thread (a carving job), in one block from the
// navigation hooks. Null for a blob that fails the tile checks or when out of memory.
NavTileBorder* NavBuildTileBorder(const unsigned char* blob, int blobSize);
void NavFreeTileBorder(NavTileBorder* border);

// One tile slot of the mesh. The views point into the blob, which the tile never copies; a slot
// without a header is free.
struct MeshTile
{
    uint32_t surfaceId;
    // 16 significant bits, never 0; changes on every removal so old references stop resolving.
    uint32_t salt;
    const NavMeshTileHeader* header;
    // Per polygon: its first link in the mesh's link pool, -1 for none.
    int32_t* firstLinks;
    const NavMeshPoly* polys;
    const float* verts;
    const NavMeshPolyDetail* detailMeshes;
    const float* detailVerts;
    const NavMeshDetailTri* detailTris;
    const NavMeshBVNode* bvTree;
    // The border lines that came with the tile (NavBuildTileBorder), or null: then linking makes
    // them from the blob each time.
    NavTileBorder* border;
    unsigned char* blob;
    int32_t blobSize;
    int32_t flags;
    // The next tile of the same lookup bucket, or of the free list.
    int32_t next;
};

// A tile record over a checked blob's arrays (header, vertices, polygons and detail mesh), not in
// any mesh: for reading a blob as the mesh would.
MeshTile NavTileViewOf(const unsigned char* blob);

enum
{
    // insertTile: the mesh frees the blob when the tile goes.
    kTileFreeBlob = 1,
};

// Receives the polygons of a box query, in batches of at most 32 of one tile.
class QueryCallback
{
public:
    virtual ~QueryCallback() = default;
    virtual void processPolys(const MeshTile* tile, const NavMeshPolyRef* refs, const NavMeshPoly* const* polys, int count) = 0;
};

// The run-time navigation mesh: tiles of convex polygons on the x/z plane, the links that join
// them inside tiles and across borders of tiles of one surface, and off-mesh connections. Every
// block comes from the navigation memory hooks; tiles, links and connections live in pools that
// grow on demand and move when they grow, so hold indices, not pointers, across a change.
//
// A tile blob is untrusted until insertTile has checked it; everything after may trust a tile
// that was added. Blobs are read in place and must stay put and 16-byte aligned while added. The
// mesh holds no lock: change it on one thread, and read it from several only while nothing
// changes it.
class NavMesh
{
public:
    // Null when out of memory.
    static NavMesh* Create();
    // Frees every owned blob, the links and the pools.
    static void Destroy(NavMesh* mesh);

    NavMeshStatus setup(const NavMeshParams& params);
    const NavMeshParams& params() const { return m_Params; }

    // flags: kTileFreeBlob hands the blob to the mesh (freed through the hooks). The blob's checks
    // run here; a refused blob leaves the mesh as it was. border, when given, holds the blob's
    // border lines and belongs to the mesh from the call on (freed also when the blob is refused).
    NavMeshStatus insertTile(unsigned char* blob, int blobSize, int flags, uint32_t surfaceId, NavMeshPolyRef* result,
                             NavTileBorder* border = nullptr);
    // An owned blob is freed and the outputs get null and 0; otherwise they get the blob and size.
    NavMeshStatus eraseTile(NavMeshPolyRef ref, unsigned char** blob, int* blobSize);

    const MeshTile* tileAt(int x, int y, uint32_t surfaceId) const;
    NavMeshPolyRef tileRefAt(int x, int y, uint32_t surfaceId) const;
    int tilesAt(int x, int y, const MeshTile** tiles, int maxTiles) const;
    int neighbourTilesAt(int x, int y, int side, const MeshTile** tiles, int maxTiles) const;
    // The tile position of pos; false, and (0, 0), for a non-finite coordinate, which lies
    // outside every tile.
    bool tileCoordsAt(const float* pos, int& tx, int& ty) const;

    NavMeshPolyRef tileRefBase(const MeshTile* tile) const;
    const MeshTile* tileByRef(NavMeshPolyRef ref) const;
    NavMeshStatus tileAndPolyByRef(NavMeshPolyRef ref, const MeshTile** tile, const NavMeshPoly** poly) const;
    // Only for polygon references known to be live.
    void tileAndPolyByRefUnchecked(NavMeshPolyRef ref, const MeshTile** tile, const NavMeshPoly** poly) const;
    bool isLiveRef(NavMeshPolyRef ref) const;

    // Off-mesh connections. addConnection answers 0 when the mesh has no tiles or no slot can be had.
    NavMeshPolyRef addConnection(const NavMeshConnectionParams& params);
    NavMeshStatus removeConnection(NavMeshPolyRef ref);
    const NavMeshConnection* connectionByRef(NavMeshPolyRef ref) const;
    NavMeshStatus connectionEndPoints(NavMeshPolyRef fromRef, NavMeshPolyRef ref, float* start, float* end) const;
    NavMeshStatus setConnectionCost(NavMeshPolyRef ref, float cost);
    NavMeshStatus setConnectionFlags(NavMeshPolyRef ref, uint32_t flags);
    NavMeshStatus connectionUserId(NavMeshPolyRef ref, uint32_t& id) const;
    // Goes up by one, skipping 0, whenever a connection is added or removed or its cost or flags
    // change.
    int32_t connectionStamp() const { return m_ConnectionStamp; }

    // Per-reference accessors, for polygons and connections.
    const NavMeshLink* firstLinkOf(NavMeshPolyRef ref) const;
    // The link at index, as found through NavMeshLink::next; -1 gives null.
    const NavMeshLink* linkAt(int32_t index) const { return index >= 0 && index < m_LinkCapacity ? &m_Links[index] : nullptr; }
    uint32_t polyFlags(NavMeshPolyRef ref) const;
    uint8_t polyArea(NavMeshPolyRef ref) const;
    void polyFlagsAndArea(NavMeshPolyRef ref, uint32_t* flags, uint8_t* area) const;
    // Copies the vertices (3 floats each); neighbours gets vertCount * maxPerEdge references, the
    // non-connection targets of each edge's links in link order. 0 for connections.
    int polyVertsAndNeighbours(NavMeshPolyRef ref, float* verts, NavMeshPolyRef* neighbours, int maxPerEdge) const;

    NavMeshStatus queryPolysInBox(const float* center, const float* halfExtents, QueryCallback& callback) const;
    void queryPolysInTile(const MeshTile* tile, const float* center, const float* halfExtents, QueryCallback& callback) const;
    // By 3D distance to the detail surface, no filter; 0 and (0, 0, 0) when nothing meets the box.
    NavMeshPolyRef findNearestPoly(const float* center, const float* halfExtents, float* nearest) const;

    int tileCount() const { return m_TileCount; }
    // The polygons of every tile: no walk along a sound surface steps onto more.
    int64_t polyCount() const { return m_PolyCount; }
    int tileCapacity() const { return m_TileCapacity; }
    const MeshTile* tileAtIndex(int index) const { return index >= 0 && index < m_TileCapacity ? &m_Tiles[index] : nullptr; }
    // The smallest box of tile positions that ever held a tile; never narrowed.
    void tileBounds(int& minX, int& minY, int& maxX, int& maxY) const;

    // The point of a live polygon's detail triangles nearest to pos in 3D; false without triangles.
    bool closestPointOnDetail(const MeshTile* tile, const NavMeshPoly* poly, const float* pos, float* closest) const;

private:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    int32_t takeTile();
    int32_t takeLink();
    // Doubles the link pool (4 from empty), the new links free lowest first; false when it cannot.
    bool growLinks();
    int32_t takeConnection();
    void releaseLink(int32_t index);
    // Puts a new link at the head of a list whose head lives outside the link pool; a link that
    // cannot be had is skipped.
    void addLink(int32_t& head, NavMeshPolyRef ref, int edge, int side, uint8_t portalMin = 0, uint8_t portalMax = 0);

    void linkInternal(MeshTile& tile);
    // Links a tile's edges on a straight side to its neighbour there, then the neighbour's back.
    void linkTilePair(int32_t tileIndex, int32_t neighbourIndex, int side);
    // The tile's border lines on a side: those it carries, else count lines of the scratch from first.
    const NavBorderLine* borderLinesOf(const MeshTile& tile, int side, int first, int& count) const;
    // Links the tile's border lines on side to the target's on the opposite side.
    void linkBorderLines(int32_t tileIndex, int side, const NavBorderLine* lines, int lineCount, int32_t targetIndex, const NavBorderLine* targetLines,
                         int targetLineCount);
    // Appends a tile's polygon edges on a side as border lines to the mesh's scratch from index
    // first, in polygon and edge order; the number appended, -1 when the scratch cannot grow.
    int collectBorderLines(const MeshTile& tile, int side, int first);
    void unlinkTile(MeshTile& tile);
    // Removes from's first link to "to"; endpoint >= 0 also asks that link's edge to be it.
    void removeLink(NavMeshPolyRef from, NavMeshPolyRef to, int endpoint);
    int32_t* linkHeadOf(NavMeshPolyRef ref);

    bool validConnectionRef(NavMeshPolyRef ref) const;
    void attachConnection(int32_t index);
    void attachConnectionsOnTile(int x, int y);
    void detachConnectionsOnTile(int x, int y);
    void bumpConnectionStamp();

    int32_t m_LookupSize;
    int32_t m_LookupMask;
    int32_t* m_Lookup;

    int32_t m_TileFree;
    int32_t m_TileCapacity;
    MeshTile* m_Tiles;
    int32_t m_TileCount;
    int64_t m_PolyCount;

    // The free links are a stack of indices rather than a list through the links' next fields:
    // taking one then reads no link, so a run of takes does not wait on one load after another.
    // The order is the list's: the last released is taken first, new ones lowest first.
    int32_t m_LinkCapacity;
    NavMeshLink* m_Links;
    int32_t m_FreeLinkCount;
    int32_t* m_FreeLinks;

    int32_t m_ConnectionFree;
    int32_t m_ConnectionCapacity;
    NavMeshConnection* m_Connections;
    int32_t m_FirstConnection;
    int32_t m_ConnectionStamp;

    // Reused by every linkTilePair, which runs on the thread that changes the mesh.
    int32_t m_BorderLineCapacity;
    NavBorderLine* m_BorderLines;

    int32_t m_MinTileX, m_MinTileY, m_MaxTileX, m_MaxTileY;
    NavMeshParams m_Params;
};

// The detail triangle vertex k of polygon poly (tile vertex or detail vertex).
const float* NavDetailVertex(const MeshTile& tile, const NavMeshPoly& poly, const NavMeshPolyDetail& detail, int k);
