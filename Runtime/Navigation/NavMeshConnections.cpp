// Off-mesh connections: links between two points no polygon edge joins. Each end attaches to the
// nearest polygon within the agent's radius and climb when a tile is there, detaches when its
// tile goes and attaches again to the next tile at that place.
#include "Runtime/Navigation/NavMesh.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Navigation/NavGeometry.h"

// A ref holds a slot index and the salt the slot had when the ref was made. The index is tested
// before the slot is read, and since removeConnection changes the salt, refs to a removed
// connection fail here even after the slot is used again.
bool NavMesh::validConnectionRef(NavMeshPolyRef ref) const
{
    const uint32_t index = NavDecodeIndex(ref);
    return NavIsConnectionRef(ref) && index < uint32_t(m_ConnectionCapacity) && m_Connections[index].salt == NavDecodeSalt(ref);
}

// Marks a change to the set of connections or to their cost or flags; attaching and detaching by
// tile do not call it. It counts unsigned so that passing the largest int32_t is no signed
// overflow, and it skips 0: from -1 (0xFFFFFFFF) it goes to 1.
void NavMesh::bumpConnectionStamp()
{
    uint32_t stamp = uint32_t(m_ConnectionStamp) + 1;
    if (stamp == 0)
        stamp = 1;
    m_ConnectionStamp = int32_t(stamp);
}

// Returns the new connection's ref, or 0 when the mesh has no tiles or no slot can be had. A ref
// comes back even if neither end found a polygon; such ends wait for attachConnectionsOnTile.
NavMeshPolyRef NavMesh::addConnection(const NavMeshConnectionParams& params)
{
    if (m_TileCount == 0)
        return 0;
    const int32_t index = takeConnection();
    if (index < 0)
        return 0;
    NavMeshConnection& connection = m_Connections[index];
    // The salt must outlive the clearing of the slot, or refs to its earlier users could match
    // again. The clearing also sets both ends to not attached, which attachConnection relies on.
    const uint32_t salt = connection.salt;
    std::memset(&connection, 0, sizeof(connection));
    connection.salt = salt;
    connection.next = m_FirstConnection;
    m_FirstConnection = index;
    navVcopy(connection.endPoints[0].position, params.start);
    navVcopy(connection.endPoints[1].position, params.end);
    connection.radius = params.radius;
    connection.costOverride = params.costOverride;
    connection.direction = params.direction;
    connection.flags = params.flags;
    connection.area = params.area;
    connection.linkType = params.linkType;
    connection.userId = params.userId;
    connection.firstLink = -1;
    // Keeps the tile under each end, by which the two OnTile methods later find the ends a tile
    // concerns.
    for (NavMeshConnectionEndPoint& endPoint : connection.endPoints)
        tileCoordsAt(endPoint.position, endPoint.tileX, endPoint.tileY);
    attachConnection(index);
    bumpConnectionStamp();
    return NavEncodeConnectionRef(salt, uint32_t(index));
}

// Tries each end that is not attached yet and leaves attached ones alone, so it can be called
// again whenever a tile arrives. An end that finds no polygon in reach is skipped without
// affecting the other.
void NavMesh::attachConnection(int32_t index)
{
    const NavMeshPolyRef connectionRef = NavEncodeConnectionRef(m_Connections[index].salt, uint32_t(index));
    const float radius = m_Params.walkableRadius;
    const float climb = m_Params.walkableClimb;
    const float extents[3] = {radius, climb, radius};
    for (int i = 0; i < 2; ++i)
    {
        NavMeshConnectionEndPoint& endPoint = m_Connections[index].endPoints[i];
        if (endPoint.attached)
            continue;
        float nearest[3];
        const NavMeshPolyRef polyRef = findNearestPoly(endPoint.position, extents, nearest);
        if (polyRef == 0)
            continue;
        const float dx = nearest[0] - endPoint.position[0];
        const float dz = nearest[2] - endPoint.position[2];
        const float dy = nearest[1] - endPoint.position[1];
        int32_t* polyHead = linkHeadOf(polyRef);
        // The search covers a box, so its corners lie beyond the radius: with radius 0.5, a point
        // off by 0.4 in both x and z is in the box, but 0.32 exceeds 0.25 and it is refused. The
        // negated tests also refuse NaN.
        if (!(dx * dx + dz * dz <= radius * radius) || !(std::fabs(dy) <= climb) || polyHead == nullptr)
            continue;
        navVcopy(endPoint.attachedPosition, nearest);

        // The connection links to the polygon at both ends, with the end's number as the link's
        // edge. The polygon links back at the start, but at the other end only if bit 0 of
        // direction is set. With direction 0 a path can thus enter at end 0 and leave at end 1,
        // not the reverse.
        addLink(m_Connections[index].firstLink, polyRef, i, kNavLinkInternalSide);
        if (i == 0 || (m_Connections[index].direction & 1) != 0)
            addLink(*polyHead, connectionRef, i, kNavLinkInternalSide);
        endPoint.attached = 1;
    }
}

void NavMesh::attachConnectionsOnTile(int x, int y)
{
    for (int32_t index = m_FirstConnection; index != -1; index = m_Connections[index].next)
    {
        const NavMeshConnection& connection = m_Connections[index];
        bool wanted = false;
        for (const NavMeshConnectionEndPoint& endPoint : connection.endPoints)
            wanted = wanted || (!endPoint.attached && endPoint.tileX == x && endPoint.tileY == y);
        // One call per connection is enough even if both ends lie on this tile, as
        // attachConnection goes through both.
        if (wanted)
            attachConnection(index);
    }
}

// Undoes attachConnection for the ends on this tile, while the connection itself stays in the list
// with its other end still linked.
void NavMesh::detachConnectionsOnTile(int x, int y)
{
    for (int32_t index = m_FirstConnection; index != -1; index = m_Connections[index].next)
    {
        NavMeshConnection& connection = m_Connections[index];
        const NavMeshPolyRef connectionRef = NavEncodeConnectionRef(connection.salt, uint32_t(index));
        for (int i = 0; i < 2; ++i)
        {
            NavMeshConnectionEndPoint& endPoint = connection.endPoints[i];
            if (!endPoint.attached || endPoint.tileX != x || endPoint.tileY != y)
                continue;
            // Walks by the address of the index that leads to each link, so the head and later
            // links are unhooked alike. After a removal it stays put, since it already leads to
            // the next link.
            int32_t* at = &connection.firstLink;
            while (*at != -1)
            {
                const int32_t link = *at;
                if (m_Links[link].edge != i)
                {
                    at = &m_Links[link].next;
                    continue;
                }
                // The target is read before the link is released, as it is still needed to take
                // out the polygon's link back.
                const NavMeshPolyRef target = m_Links[link].ref;
                *at = m_Links[link].next;
                releaseLink(link);
                removeLink(target, connectionRef, i);
            }
            // Also when its link could not be had: the endpoint attaches again with a new tile.
            endPoint.attached = 0;
        }
    }
}

NavMeshStatus NavMesh::removeConnection(NavMeshPolyRef ref)
{
    if (!validConnectionRef(ref))
        return kNavFailure | kNavInvalidParam;
    const int32_t index = int32_t(NavDecodeIndex(ref));
    NavMeshConnection& connection = m_Connections[index];
    for (int32_t link = connection.firstLink; link != -1;)
    {
        // Copied because the link's next index is needed after its release.
        const NavMeshLink copy = m_Links[link];
        removeLink(copy.ref, ref, copy.edge);
        releaseLink(link);
        link = copy.next;
    }
    connection.firstLink = -1;
    // The slot must leave the active list before its next field is reused for the free list below.
    for (int32_t* at = &m_FirstConnection; *at != -1; at = &m_Connections[*at].next)
    {
        if (*at == index)
        {
            *at = connection.next;
            break;
        }
    }
    // The salt stays within 16 bits and skips 0, so 0xFFFF is followed by 1. From here on the
    // caller's ref is no longer valid, and a second removal with it fails.
    const uint32_t salt = (connection.salt + 1) & 0xFFFF;
    connection.salt = salt == 0 ? 1 : salt;
    connection.endPoints[0].attached = connection.endPoints[1].attached = 0;
    connection.next = m_ConnectionFree;
    m_ConnectionFree = index;
    bumpConnectionStamp();
    return kNavSuccess;
}

const NavMeshConnection* NavMesh::connectionByRef(NavMeshPolyRef ref) const
{
    return validConnectionRef(ref) ? &m_Connections[NavDecodeIndex(ref)] : nullptr;
}

// Gives the end points in the order of travel from fromRef: arriving from the polygon at end 1
// yields end 1 as start and end 0 as end. The positions are those given to addConnection, not the
// attached ones. If fromRef is not linked, the failure carries no kNavInvalidParam.
NavMeshStatus NavMesh::connectionEndPoints(NavMeshPolyRef fromRef, NavMeshPolyRef ref, float* start, float* end) const
{
    const NavMeshConnection* connection = connectionByRef(ref);
    if (connection == nullptr)
        return kNavFailure | kNavInvalidParam;
    for (int32_t link = connection->firstLink; link != -1; link = m_Links[link].next)
    {
        if (m_Links[link].ref != fromRef)
            continue;
        const int first = m_Links[link].edge == 0 ? 0 : 1;
        navVcopy(start, connection->endPoints[first].position);
        navVcopy(end, connection->endPoints[1 - first].position);
        return kNavSuccess;
    }
    return kNavFailure;
}

NavMeshStatus NavMesh::setConnectionCost(NavMeshPolyRef ref, float cost)
{
    if (!validConnectionRef(ref))
        return kNavFailure | kNavInvalidParam;
    // Negative costs and NaN are all stored as -1, so -5 becomes -1 while 0 is kept.
    m_Connections[NavDecodeIndex(ref)].costOverride = cost >= 0.0f ? cost : -1.0f;
    bumpConnectionStamp();
    return kNavSuccess;
}

NavMeshStatus NavMesh::setConnectionFlags(NavMeshPolyRef ref, uint32_t flags)
{
    if (!validConnectionRef(ref))
        return kNavFailure | kNavInvalidParam;
    m_Connections[NavDecodeIndex(ref)].flags = flags;
    bumpConnectionStamp();
    return kNavSuccess;
}

NavMeshStatus NavMesh::connectionUserId(NavMeshPolyRef ref, uint32_t& id) const
{
    const NavMeshConnection* connection = connectionByRef(ref);
    if (connection == nullptr)
        return kNavFailure | kNavInvalidParam;
    id = connection->userId;
    return kNavSuccess;
}
