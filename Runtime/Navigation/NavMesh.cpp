// The navigation mesh's tiles: their pools and lookup, inserting and erasing them, the links
// inside a tile, the lookups by reference and the polygon queries. Joining a tile to its
// neighbours is in NavMeshBorders.cpp, off-mesh connections in NavMeshConnections.cpp.
#include "Runtime/Navigation/NavMesh.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavTileCheck.h"

namespace
{
const int kLookupSize = 1024;
const int kMaxTilesPerLocation = 32;
// This is 2^24: whole numbers up to it are exact in a float and fit an int, so a clamped quotient
// converts without overflow.
const float kTileCoordLimit = 16777216.0f;
const float kNoDistance = 3.4028235e38f;
// Tile indices have 28 bits of a reference, connection indices 16.
const int32_t kMaxTileSlots = 1 << 28;
const int32_t kMaxConnectionSlots = 1 << 16;
const int32_t kMaxLinks = 1 << 30;

// Multiplies as unsigned so that negative coordinates and overflow wrap in a defined way; the mask
// works because the lookup size is a power of two. Different locations can share a bucket, so
// whoever reads a chain has to compare the coordinates too.
uint32_t LookupBucket(int x, int y)
{
    return (uint32_t(x) * 0x8DA6B343u + uint32_t(y) * 0xD8163841u) & uint32_t(kLookupSize - 1);
}

// Even entries are the straight sides and odd ones the diagonals; an entry and the one four places
// on point in opposite directions.
const int kSideOffsets[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

// Grows a pool by reallocation to 4 elements or twice its capacity, chaining the new elements onto
// the free list lowest first; false when the hooks refuse or the limit is reached.
template<class T, class Init>
bool GrowPool(T*& items, int32_t& capacity, int32_t& freeHead, int32_t limit, Init init)
{
    const int64_t grown = capacity == 0 ? 4 : int64_t(capacity) * 2;
    if (grown > limit)
        return false;
    // Reallocation may move the pool: pointers and references to its elements are stale after a
    // growth, while indices stay good.
    T* moved = static_cast<T*>(navRealloc(items, size_t(grown) * sizeof(T)));
    if (moved == nullptr)
        return false;
    items = moved;
    for (int64_t i = capacity; i < grown; ++i)
    {
        init(items[i]);
        // Written after init, which clears the whole element including next.
        items[i].next = i + 1 < grown ? int32_t(i + 1) : freeHead;
    }
    freeHead = capacity;
    capacity = int32_t(grown);
    return true;
}

// Unhooks the first free element and answers its index, or -1 when the pool cannot grow. init runs
// only on elements new to the pool; a reused one comes back as it was released, which is how a
// tile's raised salt survives.
template<class T, class Init>
int32_t TakeFromPool(T*& items, int32_t& capacity, int32_t& freeHead, int32_t limit, Init init)
{
    if (freeHead == -1 && !GrowPool(items, capacity, freeHead, limit, init))
        return -1;
    const int32_t index = freeHead;
    freeHead = items[index].next;
    return index;
}

float ClampTileQuotient(float value)
{
    return value < -kTileCoordLimit ? -kTileCoordLimit : (value > kTileCoordLimit ? kTileCoordLimit : value);
}

bool AllFinite(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Keeps the nearest polygon over all the batches of a box query. Distances are squared and
// measured in 3D, and m_BestRef stays 0 when no polygon gives a point.
class NearestPolyCollector : public QueryCallback
{
public:
    NearestPolyCollector(const NavMesh& mesh, const float* center) : m_Mesh(mesh) { navVcopy(m_Center, center); }

    void processPolys(const MeshTile* tile, const NavMeshPolyRef* refs, const NavMeshPoly* const* polys, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            float closest[3];
            if (!m_Mesh.closestPointOnDetail(tile, polys[i], m_Center, closest))
                continue;
            const float d = navVdistSqr(m_Center, closest);
            // The strict comparison keeps the first of equally near polygons and lets no NaN
            // distance win.
            if (d < m_BestDistance)
            {
                m_BestDistance = d;
                m_BestRef = refs[i];
                navVcopy(m_BestPoint, closest);
            }
        }
    }

    float m_Center[3];
    float m_BestDistance = kNoDistance;
    NavMeshPolyRef m_BestRef = 0;
    float m_BestPoint[3] = {0.0f, 0.0f, 0.0f};

private:
    const NavMesh& m_Mesh;
};
}

// Detail triangles number the polygon's own corners first and its extra vertices after them: with
// 4 corners and a vertBase of 10, k = 5 reads detail vertex 11.
const float* NavDetailVertex(const MeshTile& tile, const NavMeshPoly& poly, const NavMeshPolyDetail& detail, int k)
{
    if (k < poly.vertCount)
        return &tile.verts[poly.verts[k] * 3];
    return &tile.detailVerts[(detail.vertBase + k - poly.vertCount) * 3];
}

// Starts empty: -1 ends the free lists, and the tile bounds are reversed so that the first tile
// sets them and a box query before that has an empty range.
NavMesh::NavMesh()
    : m_LookupSize(0),
      m_LookupMask(0),
      m_Lookup(nullptr),
      m_TileFree(-1),
      m_TileCapacity(0),
      m_Tiles(nullptr),
      m_TileCount(0),
      m_PolyCount(0),
      m_LinkCapacity(0),
      m_Links(nullptr),
      m_FreeLinkCount(0),
      m_FreeLinks(nullptr),
      m_ConnectionFree(-1),
      m_ConnectionCapacity(0),
      m_Connections(nullptr),
      m_FirstConnection(-1),
      m_ConnectionStamp(1),
      m_BorderLineCapacity(0),
      m_BorderLines(nullptr),
      m_MinTileX(2147483647),
      m_MinTileY(2147483647),
      m_MaxTileX(-2147483647 - 1),
      m_MaxTileY(-2147483647 - 1),
      m_Params()
{
}

NavMesh::~NavMesh()
{
    for (int32_t i = 0; i < m_TileCapacity; ++i)
    {
        MeshTile& tile = m_Tiles[i];
        if (tile.header == nullptr)
            continue;
        // Without the flag the blob is not the mesh's to free.
        if ((tile.flags & kTileFreeBlob) != 0)
            navFree(tile.blob);
        navFree(tile.firstLinks);
        NavFreeTileBorder(tile.border);
    }
    navFree(m_Tiles);
    navFree(m_Links);
    navFree(m_FreeLinks);
    navFree(m_Connections);
    navFree(m_BorderLines);
    navFree(m_Lookup);
}

NavMesh* NavMesh::Create()
{
    // The object lives in a block from the memory hooks, so it has to end through Destroy; a plain
    // delete would hand the block to the wrong allocator.
    void* memory = navAlloc(sizeof(NavMesh));
    return memory != nullptr ? new (memory) NavMesh() : nullptr;
}

void NavMesh::Destroy(NavMesh* mesh)
{
    if (mesh == nullptr)
        return;
    // The destructor frees through the hooks as well, so they must still be installed at this
    // point.
    mesh->~NavMesh();
    navFree(mesh);
}

// Has to succeed before the first insertTile, which refuses while m_Lookup is null.
NavMeshStatus NavMesh::setup(const NavMeshParams& params)
{
    m_Params = params;
    m_LookupSize = kLookupSize;
    m_LookupMask = kLookupSize - 1;
    navFree(m_Lookup);
    m_Lookup = static_cast<int32_t*>(navAlloc(sizeof(int32_t) * kLookupSize));
    if (m_Lookup == nullptr)
        return kNavFailure | kNavOutOfMemory;
    for (int i = 0; i < kLookupSize; ++i)
        m_Lookup[i] = -1;
    return kNavSuccess;
}

int32_t NavMesh::takeTile()
{
    return TakeFromPool(m_Tiles, m_TileCapacity, m_TileFree, kMaxTileSlots, [](MeshTile& tile) {
        std::memset(&tile, 0, sizeof(tile));
        // Salts start at 1 and eraseTile skips 0 when it raises them, so no live tile has salt 0.
        tile.salt = 1;
    });
}

int32_t NavMesh::takeLink()
{
    if (m_FreeLinkCount == 0 && !growLinks())
        return -1;
    return m_FreeLinks[--m_FreeLinkCount];
}

bool NavMesh::growLinks()
{
    const int64_t grown = m_LinkCapacity == 0 ? 4 : int64_t(m_LinkCapacity) * 2;
    if (grown > kMaxLinks)
        return false;
    NavMeshLink* links = static_cast<NavMeshLink*>(navRealloc(m_Links, size_t(grown) * sizeof(NavMeshLink)));
    if (links == nullptr)
        return false;
    // Stored before the second reallocation, because the old block is already gone. If that one
    // fails, the larger block stays in use under the old capacity and the next attempt reallocates
    // it again.
    m_Links = links;
    int32_t* free = static_cast<int32_t*>(navRealloc(m_FreeLinks, size_t(grown) * sizeof(int32_t)));
    if (free == nullptr)
        return false;
    m_FreeLinks = free;
    std::memset(&m_Links[m_LinkCapacity], 0, size_t(grown - m_LinkCapacity) * sizeof(NavMeshLink));
    // Pushed from the highest down, so the lowest new index is taken first. The stack has room for
    // one entry per link, so releaseLink needs no check as long as a link is released only once.
    for (int64_t i = grown - 1; i >= m_LinkCapacity; --i)
        m_FreeLinks[m_FreeLinkCount++] = int32_t(i);
    m_LinkCapacity = int32_t(grown);
    return true;
}

int32_t NavMesh::takeConnection()
{
    return TakeFromPool(m_Connections, m_ConnectionCapacity, m_ConnectionFree, kMaxConnectionSlots, [](NavMeshConnection& connection) {
        std::memset(&connection, 0, sizeof(connection));
        connection.salt = 1;
        connection.firstLink = -1;
    });
}

void NavMesh::releaseLink(int32_t index)
{
    m_FreeLinks[m_FreeLinkCount++] = index;
}

void NavMesh::addLink(int32_t& head, NavMeshPolyRef ref, int edge, int side, uint8_t portalMin, uint8_t portalMax)
{
    const int32_t index = takeLink();
    // When links run out, head stays as it was and the caller is not told.
    if (index < 0)
        return;
    // The reference is taken after takeLink, which may have moved m_Links.
    NavMeshLink& link = m_Links[index];
    link.ref = ref;
    link.edge = uint8_t(edge);
    link.side = uint8_t(side);
    link.portalMin = portalMin;
    link.portalMax = portalMax;
    link.next = head;
    head = index;
}

// Checks first, then takes memory, then links, so that a refusal leaves the inserted tiles and the
// lookup as they were. The mesh takes over border with the call and frees it on refusal too,
// whereas a refused blob is not freed here and stays with the caller.
NavMeshStatus NavMesh::insertTile(unsigned char* blob, int blobSize, int flags, uint32_t surfaceId, NavMeshPolyRef* result, NavTileBorder* border)
{
    const auto refuse = [border](NavMeshStatus status) {
        NavFreeTileBorder(border);
        return status;
    };
    const NavMeshStatus headerStatus = NavCheckTileHeader(blob, blobSize);
    if (headerStatus != kNavSuccess)
        return refuse(headerStatus);
    const NavMeshTileHeader* header = reinterpret_cast<const NavMeshTileHeader*>(blob);
    // One location may hold a tile for each of several surfaces, but not two for the same surface.
    if (m_Lookup == nullptr || tileAt(header->x, header->y, surfaceId) != nullptr)
        return refuse(kNavFailure);
    if (!NavCheckTileBody(blob, blobSize))
        return refuse(kNavFailure);

    const int32_t index = takeTile();
    if (index < 0)
        return refuse(kNavFailure | kNavOutOfMemory);
    MeshTile& tile = m_Tiles[index];
    int32_t* firstLinks = nullptr;
    if (header->polyCount > 0)
    {
        firstLinks = static_cast<int32_t*>(navAlloc(sizeof(int32_t) * size_t(header->polyCount)));
        if (firstLinks == nullptr)
        {
            // Puts the slot back at the head of the free list. Its salt can stay, because no
            // reference to it was given out.
            tile.next = m_TileFree;
            m_TileFree = index;
            return refuse(kNavFailure | kNavOutOfMemory);
        }
        for (int i = 0; i < header->polyCount; ++i)
            firstLinks[i] = -1;
    }

    const uint32_t bucket = LookupBucket(header->x, header->y);
    // next serves the free list while a slot is free and the bucket's chain once it is in use, so
    // a slot must be in just one of the two.
    tile.next = m_Lookup[bucket];
    m_Lookup[bucket] = index;

    const NavTileLayout layout = NavTileLayoutOf(*header);
    tile.surfaceId = surfaceId;
    tile.header = header;
    tile.firstLinks = firstLinks;
    // The arrays are read in place, so the blob must neither move nor be freed before the tile is
    // erased.
    tile.verts = reinterpret_cast<const float*>(blob + layout.verts);
    tile.polys = reinterpret_cast<const NavMeshPoly*>(blob + layout.polys);
    tile.detailMeshes = reinterpret_cast<const NavMeshPolyDetail*>(blob + layout.detailMeshes);
    tile.detailVerts = reinterpret_cast<const float*>(blob + layout.detailVerts);
    tile.detailTris = reinterpret_cast<const NavMeshDetailTri*>(blob + layout.detailTris);
    tile.bvTree = header->bvNodeCount > 0 ? reinterpret_cast<const NavMeshBVNode*>(blob + layout.bvNodes) : nullptr;
    tile.border = border;
    tile.blob = blob;
    tile.blobSize = blobSize;
    tile.flags = flags;

    linkInternal(tile);
    // Only the four straight sides: a border line towards a diagonal neighbour has no length along
    // the border, so it never overlaps one of the neighbour's.
    for (int side = 0; side < 8; side += 2)
    {
        const MeshTile* neighbours[kMaxTilesPerLocation];
        const int count = neighbourTilesAt(header->x, header->y, side, neighbours, kMaxTilesPerLocation);
        for (int k = 0; k < count; ++k)
            linkTilePair(index, int32_t(neighbours[k] - m_Tiles), side);
    }
    attachConnectionsOnTile(header->x, header->y);

    if (result != nullptr)
        *result = tileRefBase(&tile);
    ++m_TileCount;
    m_PolyCount += header->polyCount;
    // These bounds only grow: eraseTile leaves them alone, so they may cover more than the tiles
    // now present. queryPolysInBox uses them just to cut its range, where too wide does no harm.
    m_MinTileX = header->x < m_MinTileX ? header->x : m_MinTileX;
    m_MaxTileX = header->x > m_MaxTileX ? header->x : m_MaxTileX;
    m_MinTileY = header->y < m_MinTileY ? header->y : m_MinTileY;
    m_MaxTileY = header->y > m_MaxTileY ? header->y : m_MaxTileY;
    return kNavSuccess;
}

void NavMesh::linkInternal(MeshTile& tile)
{
    const NavMeshPolyRef base = tileRefBase(&tile);
    const NavMeshPoly* polys = tile.polys;
    int32_t* firstLinks = tile.firstLinks;
    const int polyCount = tile.header->polyCount;
    for (int i = 0; i < polyCount; ++i)
    {
        const NavMeshPoly& poly = polys[i];
        // addLink puts each link at the head, so going through the edges backwards leaves the list
        // in ascending edge order.
        for (int j = poly.vertCount - 1; j >= 0; --j)
        {
            // Neighbours are stored as index + 1 so that 0 can mean none: the value 3 is polygon 2
            // of this tile. Values with kNavExternalLink set are passed over, as they name no
            // polygon of the tile.
            const uint16_t neighbour = poly.neighbours[j];
            if (neighbour == 0 || (neighbour & kNavExternalLink) != 0)
                continue;
            addLink(firstLinks[i], base | NavMeshPolyRef(neighbour - 1), j, kNavLinkInternalSide);
        }
    }
}

// Reads a tile straight from its blob, without a mesh. The view has no links, border, tree or
// salt, and it points into the blob, which must outlive it. Nothing is checked here, so the blob
// has to be sound already.
MeshTile NavTileViewOf(const unsigned char* blob)
{
    const NavMeshTileHeader& header = *reinterpret_cast<const NavMeshTileHeader*>(blob);
    const NavTileLayout layout = NavTileLayoutOf(header);
    MeshTile tile{};
    tile.header = &header;
    tile.verts = reinterpret_cast<const float*>(blob + layout.verts);
    tile.polys = reinterpret_cast<const NavMeshPoly*>(blob + layout.polys);
    tile.detailMeshes = reinterpret_cast<const NavMeshPolyDetail*>(blob + layout.detailMeshes);
    tile.detailVerts = reinterpret_cast<const float*>(blob + layout.detailVerts);
    tile.detailTris = reinterpret_cast<const NavMeshDetailTri*>(blob + layout.detailTris);
    return tile;
}

NavMeshStatus NavMesh::eraseTile(NavMeshPolyRef ref, unsigned char** blob, int* blobSize)
{
    const MeshTile* found = tileByRef(ref);
    // tileByRef compares only index and salt, so a free slot or a reference of another kind has to
    // be turned away here.
    if (found == nullptr || found->header == nullptr || NavDecodeKind(ref) != kNavPolyKind)
        return kNavFailure | kNavInvalidParam;
    const int32_t index = int32_t(found - m_Tiles);
    MeshTile& tile = m_Tiles[index];
    const int x = tile.header->x, y = tile.header->y;

    // chain points at the index to change, either the bucket's head or the next field of the tile
    // before, so both cases are unhooked alike.
    int32_t* chain = &m_Lookup[LookupBucket(x, y)];
    while (*chain != -1 && *chain != index)
        chain = &m_Tiles[*chain].next;
    if (*chain == index)
        *chain = tile.next;

    unlinkTile(tile);
    detachConnectionsOnTile(x, y);
    // Read before the blob is freed, since the header lies inside it.
    m_PolyCount -= tile.header->polyCount;

    // A blob the mesh owns is freed and reported as null with size 0; any other goes back to the
    // caller with its size.
    if ((tile.flags & kTileFreeBlob) != 0)
    {
        navFree(tile.blob);
        if (blob != nullptr)
            *blob = nullptr;
        if (blobSize != nullptr)
            *blobSize = 0;
    }
    else
    {
        if (blob != nullptr)
            *blob = tile.blob;
        if (blobSize != nullptr)
            *blobSize = tile.blobSize;
    }
    navFree(tile.firstLinks);
    NavFreeTileBorder(tile.border);
    // The raised salt makes old references to this slot fail in tileByRef and tileAndPolyByRef. It
    // wraps within 16 bits and skips 0, so 65535 is followed by 1.
    const uint32_t salt = (tile.salt + 1) & 0xFFFF;
    std::memset(&tile, 0, sizeof(tile));
    tile.salt = salt == 0 ? 1 : salt;
    tile.next = m_TileFree;
    m_TileFree = index;
    --m_TileCount;
    return kNavSuccess;
}

// Releases the links of the tile's polygons and, in other tiles and in connections, the links that
// lead back to them. It needs the header and firstLinks, so eraseTile runs it before freeing
// either.
void NavMesh::unlinkTile(MeshTile& tile)
{
    const NavMeshPolyRef base = tileRefBase(&tile);
    const uint32_t tileIndex = uint32_t(&tile - m_Tiles);
    int32_t* firstLinks = tile.firstLinks;
    const int polyCount = tile.header->polyCount;
    for (int i = 0; i < polyCount; ++i)
    {
        // The list is taken off the polygon first, so that the reverse removals never walk it.
        int32_t index = firstLinks[i];
        firstLinks[i] = -1;
        while (index != -1)
        {
            const NavMeshLink link = m_Links[index];
            // A link inside the tile has its reverse in a list of this tile, which goes whole.
            const bool inside = !NavIsConnectionRef(link.ref) && NavDecodeTileIndex(link.ref) == tileIndex;
            // For a connection the endpoint has to match as well, so that the right one of its two
            // ends is detached; between polygons -1 accepts the first link back, whatever its
            // edge.
            if (!inside)
                removeLink(link.ref, base | NavMeshPolyRef(i), NavIsConnectionRef(link.ref) ? link.edge : -1);
            releaseLink(index);
            index = link.next;
        }
    }
}

// Answers where the list head is stored rather than its value, so that removeLink can change it. A
// dead reference gives null, which removeLink takes as nothing to do.
int32_t* NavMesh::linkHeadOf(NavMeshPolyRef ref)
{
    if (NavIsConnectionRef(ref))
        return validConnectionRef(ref) ? &m_Connections[NavDecodeIndex(ref)].firstLink : nullptr;
    const MeshTile* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavStatusFailed(tileAndPolyByRef(ref, &tile, &poly)))
        return nullptr;
    return &tile->firstLinks[poly - tile->polys];
}

void NavMesh::removeLink(NavMeshPolyRef from, NavMeshPolyRef to, int endpoint)
{
    int32_t* head = linkHeadOf(from);
    if (head == nullptr)
        return;
    for (int32_t* at = head; *at != -1; at = &m_Links[*at].next)
    {
        const int32_t index = *at;
        NavMeshLink& link = m_Links[index];
        if (link.ref != to || (endpoint >= 0 && link.edge != endpoint))
            continue;
        *at = link.next;
        // In a connection's list, a link's edge is the number of its endpoint, and losing the link
        // marks that endpoint as unattached.
        if (NavIsConnectionRef(from))
            m_Connections[NavDecodeIndex(from)].endPoints[link.edge & 1].attached = 0;
        releaseLink(index);
        return;
    }
}

const MeshTile* NavMesh::tileAt(int x, int y, uint32_t surfaceId) const
{
    if (m_Lookup == nullptr)
        return nullptr;
    // Chained tiles have a header, because insertTile sets it before anything walks the chain and
    // eraseTile unhooks the tile before clearing it.
    for (int32_t index = m_Lookup[LookupBucket(x, y)]; index != -1; index = m_Tiles[index].next)
    {
        const MeshTile& tile = m_Tiles[index];
        if (tile.header->x == x && tile.header->y == y && tile.surfaceId == surfaceId)
            return &tile;
    }
    return nullptr;
}

NavMeshPolyRef NavMesh::tileRefAt(int x, int y, uint32_t surfaceId) const
{
    return tileRefBase(tileAt(x, y, surfaceId));
}

int NavMesh::tilesAt(int x, int y, const MeshTile** tiles, int maxTiles) const
{
    if (m_Lookup == nullptr)
        return 0;
    int count = 0;
    for (int32_t index = m_Lookup[LookupBucket(x, y)]; index != -1 && count < maxTiles; index = m_Tiles[index].next)
    {
        const MeshTile& tile = m_Tiles[index];
        if (tile.header->x == x && tile.header->y == y)
            tiles[count++] = &tile;
    }
    return count;
}

int NavMesh::neighbourTilesAt(int x, int y, int side, const MeshTile** tiles, int maxTiles) const
{
    // The 64-bit sums keep a step past the largest int from overflowing; no tile can lie there, so
    // the answer is 0.
    const int64_t nx = int64_t(x) + kSideOffsets[side & 7][0];
    const int64_t ny = int64_t(y) + kSideOffsets[side & 7][1];
    if (nx != int32_t(nx) || ny != int32_t(ny))
        return 0;
    return tilesAt(int(nx), int(ny), tiles, maxTiles);
}

bool NavMesh::tileCoordsAt(const float* pos, int& tx, int& ty) const
{
    tx = ty = 0;
    const float qx = pos[0] / m_Params.tileSize;
    const float qz = pos[2] / m_Params.tileSize;
    // A tile size of 0 gives NaN at position 0, which is refused here, but infinity elsewhere,
    // which the clamp turns into the limit.
    if (!std::isfinite(pos[0]) || !std::isfinite(pos[2]) || std::isnan(qx) || std::isnan(qz))
        return false;
    // floor is needed because a plain cast rounds towards zero: with a tile size of 10, x = -0.5
    // lies in tile -1, not in tile 0.
    tx = int(std::floor(ClampTileQuotient(qx)));
    ty = int(std::floor(ClampTileQuotient(qz)));
    return true;
}

NavMeshPolyRef NavMesh::tileRefBase(const MeshTile* tile) const
{
    if (tile == nullptr)
        return 0;
    // The polygon index is left at 0, so callers can add one with a bitwise or.
    return NavEncodePolyRef(tile->salt, uint32_t(tile - m_Tiles), 0);
}

const MeshTile* NavMesh::tileByRef(NavMeshPolyRef ref) const
{
    if (ref == 0)
        return nullptr;
    const uint32_t index = NavDecodeTileIndex(ref);
    if (index >= uint32_t(m_TileCapacity) || m_Tiles[index].salt != NavDecodeSalt(ref))
        return nullptr;
    return &m_Tiles[index];
}

// The null reference is a plain failure, without kNavInvalidParam. tile and poly are written only
// on success.
NavMeshStatus NavMesh::tileAndPolyByRef(NavMeshPolyRef ref, const MeshTile** tile, const NavMeshPoly** poly) const
{
    if (ref == 0)
        return kNavFailure;
    const uint32_t index = NavDecodeTileIndex(ref);
    const uint32_t polyIndex = NavDecodeIndex(ref);
    if (NavDecodeKind(ref) != kNavPolyKind || index >= uint32_t(m_TileCapacity))
        return kNavFailure | kNavInvalidParam;
    const MeshTile& found = m_Tiles[index];
    if (found.salt != NavDecodeSalt(ref) || found.header == nullptr || polyIndex >= uint32_t(found.header->polyCount))
        return kNavFailure | kNavInvalidParam;
    *tile = &found;
    *poly = &found.polys[polyIndex];
    return kNavSuccess;
}

// For references already known to be live: neither salt nor range is compared, so a stale one
// would read whatever the slot holds now. A connection has no polygon and gives null for both.
void NavMesh::tileAndPolyByRefUnchecked(NavMeshPolyRef ref, const MeshTile** tile, const NavMeshPoly** poly) const
{
    if (NavIsConnectionRef(ref))
    {
        *tile = nullptr;
        *poly = nullptr;
        return;
    }
    const MeshTile& found = m_Tiles[NavDecodeTileIndex(ref)];
    *tile = &found;
    *poly = &found.polys[NavDecodeIndex(ref)];
}

bool NavMesh::isLiveRef(NavMeshPolyRef ref) const
{
    if (NavIsConnectionRef(ref))
        return validConnectionRef(ref);
    const MeshTile* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    return !NavStatusFailed(tileAndPolyByRef(ref, &tile, &poly));
}

void NavMesh::tileBounds(int& minX, int& minY, int& maxX, int& maxY) const
{
    minX = m_MinTileX;
    minY = m_MinTileY;
    maxX = m_MaxTileX;
    maxY = m_MaxTileY;
}

// Takes the closest point over the polygon's detail triangles. closest is overwritten while pos is
// still being read, so the two must not share storage. Without triangles closest is left untouched
// and the answer is false.
bool NavMesh::closestPointOnDetail(const MeshTile* tile, const NavMeshPoly* poly, const float* pos, float* closest) const
{
    const NavMeshPolyDetail& detail = tile->detailMeshes[poly - tile->polys];
    float best = kNoDistance;
    bool found = false;
    for (int t = 0; t < detail.triCount; ++t)
    {
        const NavMeshDetailTri& tri = tile->detailTris[detail.triBase + t];
        float point[3];
        navClosestPointOnTriangle(point, pos, NavDetailVertex(*tile, *poly, detail, tri.index[0]), NavDetailVertex(*tile, *poly, detail, tri.index[1]),
                                  NavDetailVertex(*tile, *poly, detail, tri.index[2]));
        const float d = navVdistSqr(pos, point);
        if (!found || d < best)
        {
            best = d;
            navVcopy(closest, point);
            found = true;
        }
    }
    return found;
}

// Accessors.

const NavMeshLink* NavMesh::firstLinkOf(NavMeshPolyRef ref) const
{
    if (NavIsConnectionRef(ref))
    {
        const NavMeshConnection* connection = connectionByRef(ref);
        return connection != nullptr ? linkAt(connection->firstLink) : nullptr;
    }
    const MeshTile* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavStatusFailed(tileAndPolyByRef(ref, &tile, &poly)))
        return nullptr;
    return linkAt(tile->firstLinks[poly - tile->polys]);
}

void NavMesh::polyFlagsAndArea(NavMeshPolyRef ref, uint32_t* flags, uint8_t* area) const
{
    // Cleared first, so a dead reference answers 0 for both; polyFlags and polyArea rely on this
    // for their uninitialised variables.
    if (flags != nullptr)
        *flags = 0;
    if (area != nullptr)
        *area = 0;
    if (NavIsConnectionRef(ref))
    {
        const NavMeshConnection* connection = connectionByRef(ref);
        if (connection == nullptr)
            return;
        if (flags != nullptr)
            *flags = connection->flags;
        if (area != nullptr)
            *area = connection->area;
        return;
    }
    const MeshTile* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavStatusFailed(tileAndPolyByRef(ref, &tile, &poly)))
        return;
    if (flags != nullptr)
        *flags = poly->flags;
    if (area != nullptr)
        *area = poly->area;
}

uint32_t NavMesh::polyFlags(NavMeshPolyRef ref) const
{
    uint32_t flags;
    polyFlagsAndArea(ref, &flags, nullptr);
    return flags;
}

uint8_t NavMesh::polyArea(NavMeshPolyRef ref) const
{
    uint8_t area;
    polyFlagsAndArea(ref, nullptr, &area);
    return area;
}

// Answers the corner count, or 0 for a connection or a dead reference. verts needs 3 floats per
// corner and neighbours maxPerEdge entries per corner: with maxPerEdge 4, edge 2 owns entries 8 to
// 11. They fill from the front, unused ones are 0, and links beyond maxPerEdge are left out.
int NavMesh::polyVertsAndNeighbours(NavMeshPolyRef ref, float* verts, NavMeshPolyRef* neighbours, int maxPerEdge) const
{
    const MeshTile* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavIsConnectionRef(ref) || NavStatusFailed(tileAndPolyByRef(ref, &tile, &poly)))
        return 0;
    const int count = poly->vertCount;
    if (verts != nullptr)
    {
        for (int i = 0; i < count; ++i)
            navVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    }
    if (neighbours != nullptr && maxPerEdge > 0)
    {
        for (int i = 0; i < count * maxPerEdge; ++i)
            neighbours[i] = 0;
        for (const NavMeshLink* link = linkAt(tile->firstLinks[poly - tile->polys]); link != nullptr; link = linkAt(link->next))
        {
            // For a link to a connection, edge is an endpoint number and not an edge of the
            // polygon, so it must not pick a group.
            if (NavIsConnectionRef(link->ref) || link->edge >= count)
                continue;
            NavMeshPolyRef* group = &neighbours[link->edge * maxPerEdge];
            for (int k = 0; k < maxPerEdge; ++k)
            {
                if (group[k] == 0)
                {
                    group[k] = link->ref;
                    break;
                }
            }
        }
    }
    return count;
}

// Lookups.

NavMeshStatus NavMesh::queryPolysInBox(const float* center, const float* halfExtents, QueryCallback& callback) const
{
    // A box with infinite or NaN numbers finds nothing, and this is not reported as a failure.
    if (!AllFinite(center) || !AllFinite(halfExtents))
        return kNavSuccess;
    const float quotients[4] = {(center[0] - halfExtents[0]) / m_Params.tileSize, (center[0] + halfExtents[0]) / m_Params.tileSize,
                                (center[2] - halfExtents[2]) / m_Params.tileSize, (center[2] + halfExtents[2]) / m_Params.tileSize};
    int range[4];
    for (int i = 0; i < 4; ++i)
    {
        if (std::isnan(quotients[i]))
            return kNavSuccess;
        range[i] = int(std::floor(ClampTileQuotient(quotients[i])));
    }
    // Cutting the range to the mesh's tile bounds keeps a huge box from walking locations beyond
    // them. In a mesh that never had a tile the reversed bounds give xMin > xMax, which ends the
    // query.
    const int xMin = range[0] > m_MinTileX ? range[0] : m_MinTileX;
    const int xMax = range[1] < m_MaxTileX ? range[1] : m_MaxTileX;
    const int yMin = range[2] > m_MinTileY ? range[2] : m_MinTileY;
    const int yMax = range[3] < m_MaxTileY ? range[3] : m_MaxTileY;
    if (xMin > xMax || yMin > yMax)
        return kNavSuccess;
    const auto queryLocation = [&](int x, int y) {
        const MeshTile* tiles[kMaxTilesPerLocation];
        const int count = tilesAt(x, y, tiles, kMaxTilesPerLocation);
        for (int i = 0; i < count; ++i)
            queryPolysInTile(tiles[i], center, halfExtents, callback);
    };
    const uint64_t width = uint64_t(int64_t(xMax) - xMin + 1), height = uint64_t(int64_t(yMax) - yMin + 1);
    // Compares width * height with the tile count by division, which cannot overflow. With 10
    // tiles a box of 3 by 2 locations is walked directly (3 <= 5), but one of 6 by 2 is not.
    if (width <= uint64_t(m_TileCount) / height)
    {
        for (int64_t y = yMin; y <= yMax; ++y)
        {
            for (int64_t x = xMin; x <= xMax; ++x)
                queryLocation(int(x), int(y));
        }
        return kNavSuccess;
    }
    // A box over more locations than the mesh has tiles (tiles far apart, or a tile size far below
    // the box) visits the tiles' own locations instead, in the same row-by-row order, so that the
    // walk is bounded by the tiles rather than by the box.
    const auto locationKey = [](int64_t x, int64_t y) { return y * 4294967296LL + (x - INT32_MIN); };
    int64_t previous = INT64_MIN;
    // Each pass over the pool picks the smallest key above the previous one. A location shared by
    // several tiles is thus visited once, and no list of visited locations has to be stored.
    for (;;)
    {
        int64_t next = INT64_MAX;
        int nextX = 0, nextY = 0;
        for (int32_t i = 0; i < m_TileCapacity; ++i)
        {
            const NavMeshTileHeader* header = m_Tiles[i].header;
            if (header == nullptr || header->x < xMin || header->x > xMax || header->y < yMin || header->y > yMax)
                continue;
            const int64_t key = locationKey(header->x, header->y);
            if (key > previous && key < next)
            {
                next = key;
                nextX = header->x;
                nextY = header->y;
            }
        }
        if (next == INT64_MAX)
            return kNavSuccess;
        queryLocation(nextX, nextY);
        previous = next;
    }
}

void NavMesh::queryPolysInTile(const MeshTile* tile, const float* center, const float* halfExtents, QueryCallback& callback) const
{
    // Polygons go to the callback in batches of up to 32 from stack arrays, so the collecting
    // itself allocates nothing; the last, partly filled batch is handed over after the search.
    const int kBatchSize = 32;
    NavMeshPolyRef refs[kBatchSize];
    const NavMeshPoly* polys[kBatchSize];
    int pending = 0;
    const NavMeshPolyRef base = tileRefBase(tile);
    auto collect = [&](int polyIndex) {
        if (pending == kBatchSize)
        {
            callback.processPolys(tile, refs, polys, pending);
            pending = 0;
        }
        refs[pending] = base | NavMeshPolyRef(polyIndex);
        polys[pending] = &tile->polys[polyIndex];
        ++pending;
    };
    float bmin[3], bmax[3];
    navVsub(bmin, center, halfExtents);
    navVadd(bmax, center, halfExtents);
    const NavMeshTileHeader& header = *tile->header;
    if (tile->bvTree != nullptr)
    {
        int qmin[3], qmax[3];
        for (int k = 0; k < 3; ++k)
        {
            // Clamped into the tile first, so that a box reaching far beyond it still converts to
            // integers within the tile's own range.
            const float lo = std::fmin(std::fmax(bmin[k], header.boundsMin[k]), header.boundsMax[k]) - header.boundsMin[k];
            const float hi = std::fmin(std::fmax(bmax[k], header.boundsMin[k]), header.boundsMax[k]) - header.boundsMin[k];
            // The lower end is rounded down to even and the upper one up to odd, so rounding can
            // only widen the box: with a factor of 10, a low of 1.35 gives 12 and a high of 1.35
            // gives 15.
            qmin[k] = int(lo * header.bvQuantFactor) & 0xFFFE;
            qmax[k] = int(hi * header.bvQuantFactor + 1.0f) | 1;
        }
        for (int i = 0; i < header.bvNodeCount;)
        {
            const NavMeshBVNode& node = tile->bvTree[i];
            const bool overlap = node.boundsMin[0] <= qmax[0] && node.boundsMax[0] >= qmin[0] && node.boundsMin[1] <= qmax[1] &&
                                 node.boundsMax[1] >= qmin[1] && node.boundsMin[2] <= qmax[2] && node.boundsMax[2] >= qmin[2];
            const bool leaf = node.index >= 0;
            if (leaf && overlap)
                collect(node.index);
            // A missed inner node holds minus the number of nodes to move on: index -5 at node 3
            // leads to node 8, past everything below it.
            i += (overlap || leaf) ? 1 : -node.index;
        }
    }
    else
    {
        for (int i = 0; i < header.polyCount; ++i)
        {
            const NavMeshPoly& poly = tile->polys[i];
            float pmin[3], pmax[3];
            navVcopy(pmin, &tile->verts[poly.verts[0] * 3]);
            navVcopy(pmax, pmin);
            for (int j = 1; j < poly.vertCount; ++j)
            {
                const float* v = &tile->verts[poly.verts[j] * 3];
                for (int k = 0; k < 3; ++k)
                {
                    pmin[k] = std::fmin(pmin[k], v[k]);
                    pmax[k] = std::fmax(pmax[k], v[k]);
                }
            }
            if (bmin[0] <= pmax[0] && bmax[0] >= pmin[0] && bmin[1] <= pmax[1] && bmax[1] >= pmin[1] && bmin[2] <= pmax[2] && bmax[2] >= pmin[2])
                collect(i);
        }
    }
    if (pending > 0)
        callback.processPolys(tile, refs, polys, pending);
}

// Distance is measured from the centre to the detail surface, while the box only picks candidates
// by their bounds, so the point found may lie outside the box. With no candidate the answer is 0
// and nearest becomes the origin.
NavMeshPolyRef NavMesh::findNearestPoly(const float* center, const float* halfExtents, float* nearest) const
{
    NearestPolyCollector collector(*this, center);
    queryPolysInBox(center, halfExtents, collector);
    if (nearest != nullptr)
        navVcopy(nearest, collector.m_BestPoint);
    return collector.m_BestRef;
}
