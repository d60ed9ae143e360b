#include "Runtime/Particles/ParticleCollisionPlaneCache.h"

#include <climits>
#include <cmath>

#include <sparsehash/dense_hash_map>

#include "Runtime/CoreServices/Utilities/HashFunctions.h"

namespace
{
constexpr uint64_t kCellSeed = 0xDEADBEEF186726FEull;

// floor(value) as a 32-bit cell, saturated at the ends of the range (NaN gives 0).
int32_t Cell(float value)
{
    const double cell = std::floor(double(value));
    if (!(cell == cell))
        return 0;
    if (cell <= double(INT32_MIN))
        return INT32_MIN;
    if (cell >= double(INT32_MAX))
        return INT32_MAX;
    return int32_t(cell);
}

uint64_t DirectionCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ay <= ax && az <= ax)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}
} // namespace

// Open addressing from 32 buckets, doubling before it is more than half full.
struct ParticleCollisionPlaneCache::Map : google::dense_hash_map<uint64_t, ParticleCollisionPlaneEntry>
{
    Map()
    {
        set_empty_key(kEmptyKey);
        set_deleted_key(kDeletedKey);
    }
};

ParticleCollisionPlaneCache::ParticleCollisionPlaneCache() : m_Map(std::make_unique<Map>()),
                                                             m_HasReserved{false, false}
{
}

ParticleCollisionPlaneCache::~ParticleCollisionPlaneCache() = default;

size_t ParticleCollisionPlaneCache::Size() const
{
    return m_Map->size() + (m_HasReserved[0] ? 1 : 0) + (m_HasReserved[1] ? 1 : 0);
}

uint64_t ParticleCollisionPlaneCache::Key(const Vector3f& start, const Vector3f& direction, float s)
{
    const int32_t cells[3] = {Cell(start.x / s), Cell(start.y / (4.0f * s)), Cell(start.z / s)};
    uint8_t bytes[12];
    for (int k = 0; k < 3; ++k)
    {
        const uint32_t word = uint32_t(cells[k]);
        for (int b = 0; b < 4; ++b)
            bytes[k * 4 + b] = uint8_t(word >> (8 * b));
    }
    return MurmurHash64A(bytes, sizeof(bytes), kCellSeed) ^ DirectionCode(direction);
}

bool ParticleCollisionPlaneCache::Insert(const Vector3f& start, const Vector3f& direction,
                                         const ParticleCollisionPlaneEntry& entry, float s)
{
    const uint64_t key = Key(start, direction, s);
    const int reserved = ReservedSlot(key);
    if (reserved >= 0)
    {
        m_Reserved[reserved] = entry;
        m_HasReserved[reserved] = true;
        return true;
    }
    (*m_Map)[key] = entry;
    return true;
}

bool ParticleCollisionPlaneCache::Find(const Vector3f& start, const Vector3f& direction, ParticleCollisionPlaneEntry& entry,
                                       float s) const
{
    const uint64_t key = Key(start, direction, s);
    const int reserved = ReservedSlot(key);
    if (reserved >= 0)
    {
        if (m_HasReserved[reserved])
            entry = m_Reserved[reserved];
        return m_HasReserved[reserved];
    }
    const auto it = m_Map->find(key);
    if (it == m_Map->end())
        return false;
    entry = it->second;
    return true;
}

void ParticleCollisionPlaneCache::Reset()
{
    // A fresh map: clearing would keep the grown bucket array.
    m_Map = std::make_unique<Map>();
    m_HasReserved[0] = m_HasReserved[1] = false;
}
