#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Vector3.h"

// What the plane cache remembers of one cast: the plane hit and what was hit.
struct ParticleCollisionPlaneEntry
{
    Plane plane;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

// Planes found by world-collision casts, keyed by the cast's start cell (cells four times taller in
// y) and its main direction, so that particles moving the same way through a cell can reuse a plane
// another one found. Entries are only ever added or replaced. Every 64-bit value can be a key, so the
// two values the hash map reserves for itself keep their entries beside it. Owned by one collision
// module and used only by its system's update: no lock.
class ParticleCollisionPlaneCache
{
public:
    ParticleCollisionPlaneCache();
    ~ParticleCollisionPlaneCache();

    // Stores the entry under the key of (start, direction) with cell size s, replacing one there.
    bool Insert(const Vector3f& start, const Vector3f& direction, const ParticleCollisionPlaneEntry& entry, float s);
    bool Find(const Vector3f& start, const Vector3f& direction, ParticleCollisionPlaneEntry& entry, float s) const;
    // Back to 32 empty buckets.
    void Reset();
    size_t Size() const;

    // The key: the cell's hash XOR the direction code (0/1 ±x, 2/3 ±y, 4/5 ±z). Cell coordinates
    // beyond 32 bits (a cell size of 0, far points) saturate.
    static uint64_t Key(const Vector3f& start, const Vector3f& direction, float s);

    static constexpr uint64_t kEmptyKey = ~uint64_t(0);
    static constexpr uint64_t kDeletedKey = ~uint64_t(0) - 1;

private:
    // The entry slot for a reserved key, else null.
    int ReservedSlot(uint64_t key) const { return key == kEmptyKey ? 0 : key == kDeletedKey ? 1
                                                                                            : -1; }

    // The hash map, kept out of this header.
    struct Map;
    std::unique_ptr<Map> m_Map;
    ParticleCollisionPlaneEntry m_Reserved[2];
    bool m_HasReserved[2];
};
