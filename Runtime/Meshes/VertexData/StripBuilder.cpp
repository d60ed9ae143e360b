/*
 * Turns a triangle list into one strip. BuildAdjacency sorts all edges with RankRadixSort, links
 * the faces that share one and refuses a list where three meet. Build then grows strips from faces
 * not yet in m_Tags until all are covered; GrowBestStrip appends each to two BlockIntBuffers, and
 * JoinStrips strings them together with degenerate triangles. Winding depends on whether a
 * position is even or odd, so each stage keeps track of it. Init must succeed before Build, and
 * the strip can be read only after Build.
 */
#include "Runtime/Meshes/VertexData/StripBuilder.h"

#include <algorithm>
#include <cstring>

namespace
{
// Equal to TriangleAdjacency::kBoundary, so an adj entry that is never linked already reads as a
// boundary.
const uint32_t kNone = 0xFFFFFFFFu;
const uint32_t kFirstBlockValues = 4096 / sizeof(uint32_t);

// The face's number of the undirected edge (a, b), or -1.
int FindEdge(const TriangleAdjacency::Face& face, uint32_t a, uint32_t b)
{
    static const int kEdgeVertices[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int edge = 0; edge < 3; ++edge)
    {
        const uint32_t u = face.vertex[kEdgeVertices[edge][0]];
        const uint32_t v = face.vertex[kEdgeVertices[edge][1]];
        if ((u == a && v == b) || (u == b && v == a))
            return edge;
    }
    return -1;
}

// A face without a third distinct vertex falls back to its last one: (7, 7, 9) asked with 7 and 9
// gives 9.
uint32_t OppositeVertex(const TriangleAdjacency::Face& face, uint32_t a, uint32_t b)
{
    for (uint32_t vertex : face.vertex)
    {
        if (vertex != a && vertex != b)
            return vertex;
    }
    return face.vertex[2];
}

// Whether the face holds the directed edge from -> to among A->B, C->A and B->C.
bool HasDirectedEdge(const TriangleAdjacency::Face& face, uint32_t from, uint32_t to)
{
    const uint32_t* v = face.vertex;
    return (v[0] == from && v[1] == to) || (v[2] == from && v[0] == to) || (v[1] == from && v[2] == to);
}
}

// Works from the lowest byte up. Each pass scatters the ids in their present order, so equal bytes
// keep it and earlier sorts survive as tie-breakers. The answer points into m_Ranks and holds only
// until the next call.
const uint32_t* RankRadixSort::Sort(const uint32_t* keys, uint32_t count, bool isSigned)
{
    if (count > m_Capacity)
    {
        m_Ranks.reset(new uint32_t[count]);
        m_Ranks2.reset(new uint32_t[count]);
        m_Capacity = count;
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
    }
    if (count == 0)
        return m_Ranks.get();

    memset(m_Histogram, 0, sizeof(m_Histogram));
    bool sorted = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[i];
        for (int byte = 0; byte < 4; ++byte)
            ++m_Histogram[byte][(key >> (8 * byte)) & 0xFF];
        // The check goes through the ranks, because the question is whether the order left by the
        // previous sort already suits these keys.
        if (i > 0)
        {
            const uint32_t previous = keys[m_Ranks[i - 1]];
            const uint32_t current = keys[m_Ranks[i]];
            sorted = sorted && (isSigned ? int32_t(previous) <= int32_t(current) : previous <= current);
        }
    }
    if (sorted)
        return m_Ranks.get();

    uint32_t negatives = 0;
    if (isSigned)
    {
        for (int bucket = 128; bucket < 256; ++bucket)
            negatives += m_Histogram[3][bucket];
    }
    for (int byte = 0; byte < 4; ++byte)
    {
        const uint32_t* histogram = m_Histogram[byte];
        if (histogram[(keys[0] >> (8 * byte)) & 0xFF] == count)
            continue;
        // Top bytes 128 to 255 are negative and ascend towards zero, so they go first. For keys
        // {5, -1}, negatives is 1, bucket 255 starts at 0 and bucket 0 at 1, which gives the ranks
        // 1, 0.
        if (isSigned && byte == 3)
        {
            m_Offsets[128] = 0;
            for (int bucket = 129; bucket < 256; ++bucket)
                m_Offsets[bucket] = m_Offsets[bucket - 1] + histogram[bucket - 1];
            m_Offsets[0] = negatives;
            for (int bucket = 1; bucket < 128; ++bucket)
                m_Offsets[bucket] = m_Offsets[bucket - 1] + histogram[bucket - 1];
        }
        else
        {
            m_Offsets[0] = 0;
            for (int bucket = 1; bucket < 256; ++bucket)
                m_Offsets[bucket] = m_Offsets[bucket - 1] + histogram[bucket - 1];
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t id = m_Ranks[i];
            m_Ranks2[m_Offsets[(keys[id] >> (8 * byte)) & 0xFF]++] = id;
        }
        std::swap(m_Ranks, m_Ranks2);
    }
    return m_Ranks.get();
}

void BlockIntBuffer::Append(uint32_t value)
{
    // A block is never filled past its capacity, so growing the buffer does not copy the values
    // already stored.
    if (m_Blocks.empty() || m_Blocks.back().size() == m_Blocks.back().capacity())
    {
        const size_t capacity = m_Blocks.empty() ? kFirstBlockValues : 2 * m_Blocks.back().capacity();
        m_Blocks.emplace_back();
        m_Blocks.back().reserve(capacity);
    }
    m_Blocks.back().push_back(value);
    ++m_Count;
}

const uint32_t* BlockIntBuffer::Collapse()
{
    if (m_Count == 0)
        return nullptr;
    m_Collapsed.clear();
    m_Collapsed.reserve(m_Count);
    for (const std::vector<uint32_t>& block : m_Blocks)
        m_Collapsed.insert(m_Collapsed.end(), block.begin(), block.end());
    return m_Collapsed.data();
}

bool StripBuilder::Init(uint32_t faceCount, const uint16_t* indices)
{
    return BuildAdjacency(faceCount, indices);
}

bool StripBuilder::Init(uint32_t faceCount, const uint32_t* indices)
{
    return BuildAdjacency(faceCount, indices);
}

template<class Index>
bool StripBuilder::BuildAdjacency(uint32_t faceCount, const Index* indices)
{
    m_HasAdjacency = false;
    std::vector<TriangleAdjacency::Face>& faces = m_Adjacency.faces;
    faces.assign(faceCount, TriangleAdjacency::Face{});
    // Edge records as three key arrays: smaller vertex, larger vertex, face.
    const uint32_t edgeCount = 3 * faceCount;
    std::vector<uint32_t> smaller(edgeCount), larger(edgeCount), owner(edgeCount);
    for (uint32_t k = 0; k < faceCount; ++k)
    {
        const uint32_t a = indices[3 * k], b = indices[3 * k + 1], c = indices[3 * k + 2];
        faces[k] = TriangleAdjacency::Face{{a, b, c}, {kNone, kNone, kNone}};
        const uint32_t pairs[3][2] = {{a, b}, {a, c}, {b, c}};
        for (int e = 0; e < 3; ++e)
        {
            smaller[3 * k + e] = std::min(pairs[e][0], pairs[e][1]);
            larger[3 * k + e] = std::max(pairs[e][0], pairs[e][1]);
            owner[3 * k + e] = k;
        }
    }
    // The least important key goes first: the result is ordered by larger vertex, then smaller,
    // then face. One sorter must serve all three calls, since its ranks carry the order over.
    RankRadixSort sort;
    sort.Sort(owner.data(), edgeCount, false);
    sort.Sort(smaller.data(), edgeCount, false);
    const uint32_t* order = sort.Sort(larger.data(), edgeCount, false);

    for (uint32_t run = 0; run < edgeCount;)
    {
        const uint32_t first = order[run];
        uint32_t end = run + 1;
        while (end < edgeCount && smaller[order[end]] == smaller[first] && larger[order[end]] == larger[first])
            ++end;
        if (end - run >= 3)
            return false;
        if (end - run == 2)
        {
            const uint32_t second = order[run + 1];
            const uint32_t faceA = owner[first], faceB = owner[second];
            const int edgeA = FindEdge(faces[faceA], smaller[first], larger[first]);
            const int edgeB = FindEdge(faces[faceB], smaller[first], larger[first]);
            if (edgeA < 0 || edgeB < 0)
                return false;
            // Neighbour 5 across its edge 2 is stored as 0x80000005. Edge numbers end at 2, so the
            // top bits are never both set and no link equals kBoundary.
            faces[faceA].adj[edgeA] = faceB | (uint32_t(edgeB) << 30);
            faces[faceB].adj[edgeB] = faceA | (uint32_t(edgeA) << 30);
        }
        run = end;
    }
    m_HasAdjacency = true;
    return true;
}

// Writes two vertices, then one for each face, leaving each face across the edge (middle, newest).
// It stops at a boundary, a tagged face or a neighbour whose winding does not suit its position,
// so the length is at least 3 and the faces number two fewer. The starting face's own tag is not
// tested.
uint32_t StripBuilder::WalkStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces,
                                 std::vector<uint8_t>& tags, uint32_t parity) const
{
    const std::vector<TriangleAdjacency::Face>& all = m_Adjacency.faces;
    strip[0] = oldest;
    strip[1] = middle;
    uint32_t length = 2;
    uint32_t faceCount = 0;
    for (;;)
    {
        parity ^= 1;
        const TriangleAdjacency::Face& current = all[face];
        const uint32_t newest = OppositeVertex(current, oldest, middle);
        strip[length++] = newest;
        faces[faceCount++] = face;
        tags[face] = 1;
        const int edge = FindEdge(current, middle, newest);
        if (edge < 0 || current.adj[edge] == TriangleAdjacency::kBoundary)
            break;
        const uint32_t next = current.adj[edge] & TriangleAdjacency::kFaceMask;
        if (tags[next])
            break;
        // Parity is 1 where a face is read in its own order. After (0, 1, 2) the next triangle
        // reads (1, 2, x) but is drawn as (2, 1, x), so the neighbour must hold 2 -> 1; one step
        // later the edge is needed as it reads.
        const bool keepsWinding =
            parity == 1 ? HasDirectedEdge(all[next], newest, middle) : HasDirectedEdge(all[next], middle, newest);
        if (!keepsWinding)
            break;
        oldest = middle;
        middle = newest;
        face = next;
    }
    return length;
}

uint32_t StripBuilder::GrowBestStrip(uint32_t face)
{
    const uint32_t faceCount = uint32_t(m_Adjacency.faces.size());
    const uint32_t* v = m_Adjacency.faces[face].vertex;
    const uint32_t starts[3][2] = {{v[0], v[1]}, {v[2], v[0]}, {v[1], v[2]}};
    uint32_t lengths[3];
    uint32_t firstLengths[3];
    for (int d = 0; d < 3; ++d)
    {
        std::vector<uint32_t>& strip = m_CandidateStrips[d];
        std::vector<uint32_t>& faces = m_CandidateFaces[d];
        strip.assign(faceCount + 5, kNone);
        faces.assign(faceCount + 2, kNone);
        // Each direction starts from the faces of finished strips; its second walk also sees those
        // its first walk took, so no face enters twice.
        m_CandidateTags = m_Tags;
        const uint32_t first = WalkStrip(face, starts[d][0], starts[d][1], strip.data(), faces.data(), m_CandidateTags, 0);
        // Reversed, the strip ends in the starting face, and the second walk rewrites that face's
        // three slots and grows past it. From 0 1 2 3 comes 3 2 1 0; the walk starts at slot 1
        // with 2 and 1, writes 0 again and may add 4, so the length is 4 - 3 + 4 = 5. Parity
        // starts at 1 because the face now reads backwards.
        std::reverse(strip.begin(), strip.begin() + first);
        std::reverse(faces.begin(), faces.begin() + (first - 2));
        const uint32_t extension = WalkStrip(face, strip[first - 3], strip[first - 2], strip.data() + first - 3,
                                             faces.data() + first - 3, m_CandidateTags, 1);
        firstLengths[d] = first;
        lengths[d] = first - 3 + extension;
    }
    int best = 0;
    for (int d = 1; d < 3; ++d)
    {
        if (lengths[d] > lengths[best])
            best = d;
    }
    std::vector<uint32_t>& strip = m_CandidateStrips[best];
    const uint32_t length = lengths[best];
    const uint32_t stripFaces = length - 2;
    for (uint32_t i = 0; i < stripFaces; ++i)
        m_Tags[m_CandidateFaces[best][i]] = 1;

    uint32_t written = length;
    // The starting face reads backwards at position first - 3, which is right only if that
    // position is odd. After an odd first length the whole strip is therefore wound the wrong way
    // and must be flipped.
    if (firstLengths[best] & 1)
    {
        // Swapping these slots flips one or two triangles without an extra index: 2 1 0 3 becomes
        // 2 0 1 3, with the same two faces.
        if (length == 3 || length == 4)
            std::swap(strip[1], strip[2]);
        else
        {
            std::reverse(strip.begin(), strip.begin() + length);
            // Reversing puts the starting face, in its own order again, at position length -
            // first. If that is odd, repeating the first vertex shifts the strip by one and costs
            // one degenerate triangle.
            if ((length - firstLengths[best]) & 1)
            {
                std::copy_backward(strip.begin(), strip.begin() + length, strip.begin() + length + 1);
                ++written;
            }
        }
    }
    for (uint32_t i = 0; i < written; ++i)
        m_Indices.Append(strip[i]);
    m_Lengths.Append(written);
    return stripFaces;
}

bool StripBuilder::Build()
{
    if (!m_HasAdjacency)
        return false;
    const uint32_t faceCount = uint32_t(m_Adjacency.faces.size());
    std::vector<uint32_t> order(faceCount);
    std::vector<uint32_t> neighbours(faceCount);
    for (uint32_t face = 0; face < faceCount; ++face)
    {
        order[face] = face;
        for (uint32_t adj : m_Adjacency.faces[face].adj)
            neighbours[face] += adj != TriangleAdjacency::kBoundary ? 1 : 0;
    }
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return neighbours[a] < neighbours[b]; });

    m_Tags.assign(faceCount, 0);
    m_StripCount = 0;
    uint32_t done = 0;
    uint32_t cursor = 0;
    while (done < faceCount)
    {
        // Tags are not cleared while strips grow, so the cursor need not go back, and an untagged
        // face remains while done is below faceCount.
        while (m_Tags[order[cursor]])
            ++cursor;
        done += GrowBestStrip(order[cursor]);
        ++m_StripCount;
    }
    const uint32_t* lengths = m_Lengths.Collapse();
    const uint32_t* indices = m_Indices.Collapse();
    JoinStrips(lengths, indices);
    return true;
}

// Repeating the previous strip's last vertex and the next one's first makes the triangles in
// between degenerate.
void StripBuilder::JoinStrips(const uint32_t* lengths, const uint32_t* indices)
{
    m_Joined.clear();
    m_JoinedLength = 0;
    const uint32_t* previous = nullptr;
    uint32_t previousLength = 0;
    for (uint32_t k = 0; k < m_StripCount; ++k)
    {
        const uint32_t* strip = indices;
        uint32_t length = lengths[k];
        indices += length;
        if (k > 0)
        {
            m_Joined.push_back(previous[previousLength - 1]);
            m_Joined.push_back(strip[0]);
            m_JoinedLength += 2;
            // An odd joined length would flip the next strip. 0 1 2 followed by 3 4 5 has reached
            // 0 1 2 2 3, so one more 3 is added and the strip starts at position 6. A strip that
            // begins with a repeated vertex drops the repeat instead, which saves an index.
            if (m_JoinedLength & 1)
            {
                if (strip[1] == strip[0])
                {
                    ++strip;
                    --length;
                }
                else
                {
                    m_Joined.push_back(strip[0]);
                    ++m_JoinedLength;
                }
            }
        }
        m_Joined.insert(m_Joined.end(), strip, strip + length);
        m_JoinedLength += length;
        previous = strip;
        previousLength = length;
    }
    if (m_StripCount > 0)
        m_StripCount = 1;
}
