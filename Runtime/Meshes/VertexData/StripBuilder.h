#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Working structures of Stripify. Memory comes from the global allocator; nothing is kept
// between builds.

// Sorts 32-bit keys by answering a permutation. A call starts from the permutation the previous
// call left (for the same count), so successive sorts compose into a stable multi-key sort.
class RankRadixSort
{
public:
    // keys[GetRanks()[i]] is non-decreasing afterwards (signed or unsigned comparison).
    const uint32_t* Sort(const uint32_t* keys, uint32_t count, bool isSigned);
    const uint32_t* GetRanks() const { return m_Ranks.get(); }

private:
    uint32_t m_Histogram[4][256];
    uint32_t m_Offsets[256];
    std::unique_ptr<uint32_t[]> m_Ranks;
    std::unique_ptr<uint32_t[]> m_Ranks2;
    uint32_t m_Capacity = 0;
};

// An append-only buffer of 32-bit values in a chain of doubling blocks (the first of 4096
// bytes), copied into one array once at the end.
class BlockIntBuffer
{
public:
    void Append(uint32_t value);
    uint32_t GetCount() const { return m_Count; }
    // All values in one array, valid until the next Collapse or the buffer's end; null when
    // nothing was stored.
    const uint32_t* Collapse();

private:
    std::vector<std::vector<uint32_t>> m_Blocks;
    std::vector<uint32_t> m_Collapsed;
    uint32_t m_Count = 0;
};

// Triangles and their neighbours across each edge. Edge e of a face: 0 = (A, B), 1 = (A, C),
// 2 = (B, C); adj[e] is kBoundary, or the neighbour's index in the low 30 bits with the
// neighbour's own number for the shared edge in the top 2 bits.
struct TriangleAdjacency
{
    enum : uint32_t
    {
        kBoundary = 0xFFFFFFFFu,
        kFaceMask = 0x3FFFFFFFu
    };
    struct Face
    {
        uint32_t vertex[3];
        uint32_t adj[3];
    };
    std::vector<Face> faces;
};

// Grows strips over a triangle list and joins them into one strip.
class StripBuilder
{
public:
    // Builds the adjacency of faceCount triangles; false when an edge has three or more faces.
    bool Init(uint32_t faceCount, const uint16_t* indices);
    bool Init(uint32_t faceCount, const uint32_t* indices);
    // Grows the strips and joins them; false without an adjacency.
    bool Build();

    // After Build: 1, and the joined strip.
    uint32_t GetStripCount() const { return m_StripCount; }
    uint32_t GetStripLength() const { return m_JoinedLength; }
    const uint32_t* GetStrip() const { return m_Joined.data(); }

private:
    template<class Index>
    bool BuildAdjacency(uint32_t faceCount, const Index* indices);
    uint32_t GrowBestStrip(uint32_t face);
    uint32_t WalkStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces,
                       std::vector<uint8_t>& tags, uint32_t parity) const;
    void JoinStrips(const uint32_t* lengths, const uint32_t* indices);

    TriangleAdjacency m_Adjacency;
    bool m_HasAdjacency = false;
    std::vector<uint8_t> m_Tags;
    BlockIntBuffer m_Lengths;
    BlockIntBuffer m_Indices;
    uint32_t m_StripCount = 0;
    // Candidate strips, face lists and tags of the three directions, reused across strips.
    std::vector<uint32_t> m_CandidateStrips[3];
    std::vector<uint32_t> m_CandidateFaces[3];
    std::vector<uint8_t> m_CandidateTags;
    std::vector<uint32_t> m_Joined;
    uint32_t m_JoinedLength = 0;
};
