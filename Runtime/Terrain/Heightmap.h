#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class TerrainData;
class TerrainRenderer;
class HeightmapCollider;
struct PhysicsHeightFieldDesc;

// One entry of a heightmap's collider list. It lives inside the collider, which links it when it
// makes its shape from the heightmap's height field and unlinks it when the shape goes.
struct HeightmapColliderLink
{
    HeightmapColliderLink* previous = nullptr;
    HeightmapColliderLink* next = nullptr;
    HeightmapCollider* collider = nullptr;

    bool IsLinked() const { return previous != nullptr; }
    // Inserts this entry after head (an entry already linked elsewhere is unlinked first).
    void InsertAfter(HeightmapColliderLink& head);
    void Unlink();
};

// A collider whose physics shape is made from a heightmap's height field.
class HeightmapCollider
{
public:
    // Re-creates the physics shape (with no rigid body) after the height field was rebuilt. The
    // collider may unlink and relink its list entry meanwhile.
    virtual void RecreateHeightmapShape() = 0;

protected:
    ~HeightmapCollider() = default;
};

// The height grid of one terrain, embedded in and owned by its TerrainData. Sample (x, z) is
// element x * m_Height + z; a sample value of 32766 is the full height m_Scale.y. Positions are
// relative to the terrain's origin. Main thread only.
class Heightmap
{
public:
    enum
    {
        kPatchSize = 16,
        kPatchVertexCount = 17 * 17
    };
    static constexpr float kMaxSampleValue = 32766.0f;

    explicit Heightmap(TerrainData* owner);
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;
    virtual ~Heightmap();
    // Nothing to do; kept as the class's third operation.
    virtual void AwakeFromLoad() {}

    // The height of sample (x, z), clamped into the grid; 0 for an empty grid.
    float GetSampleHeight(int x, int z) const;
    // The height at a normalised point: the cell is split along its diagonal from (ix, iz) to
    // (ix + 1, iz + 1), as the rendered triangles are. A non-finite u or v is taken as the
    // nearest grid edge (NaN as 0).
    float InterpolateHeight(float u, float v) const;
    Vector3f InterpolateNormal(float u, float v) const;
    // Both of the above at one point, from one read of the samples around it.
    void InterpolateHeightAndNormal(float u, float v, float& height, Vector3f& normal) const;
    // InterpolateHeightAndNormal at count points (u[i], v[i]).
    void InterpolateHeightsAndNormals(const float* u, const float* v, size_t count, float* heights, Vector3f* normals) const;
    // Starts fetching the samples that interpolating anywhere in the normalised rectangle
    // [u0, u1] x [v0, v1] reads, for callers about to sample it at scattered points.
    void PrefetchArea(float u0, float v0, float u1, float v1) const;
    // The unit normal of sample (x, z) of a width x height grid of samples under scales
    // (m_Scale.x, m_Scale.y / 32766, m_Scale.z); neighbours outside the grid are clamped.
    static Vector3f ComputeSampleNormal(int x, int z, int width, int height, const int16_t* samples, const Vector3f& scales);
    // The height of a sample that may lie one step outside the grid, taken from renderer's
    // neighbour terrain on that side (x first, then z); clamped when there is none. renderer may
    // be null.
    float GetSampleHeightWithNeighbors(int x, int z, const TerrainRenderer* renderer) const;
    Vector3f ComputeNormalWithNeighbors(int x, int z, const TerrainRenderer* renderer) const;

    Vector3f GetSize() const;
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    float GetThickness() const { return m_Thickness; }
    const Vector3f& GetScale() const { return m_Scale; }
    const dynamic_array<int16_t>& GetHeights() const { return m_Heights; }
    // False for an empty grid, which has no patch structure.
    bool HasPatches() const { return !m_PrecomputedError.empty(); }

    // Patch arguments are not validated: x and z lie in [0, 2^(levels - level)), level in
    // [0, levels].
    int GetPatchIndex(int x, int z, int level) const;
    float GetPatchError(int x, int z, int level) const;
    AABB GetPatchBounds(int x, int z, int level) const;
    // The bounds of the whole terrain; an empty AABB at the origin without patches.
    AABB GetBounds() const;
    // Writes the 17 x 17 vertices of patch (x, z, level) into three streams (pointer and byte
    // stride each): positions and normals as three floats, texture coordinates as two. Border
    // normals take their heights across renderer's neighbour terrains. The patch must lie inside
    // the grid.
    void FillPatchVertices(uint8_t* positions, int positionStride, uint8_t* normals, int normalStride, uint8_t* uvs,
                           int uvStride, int x, int z, int level, const TerrainRenderer* renderer) const;

    // The physics kit's height field, built first when there is none (a failed build is tried
    // again on the next request); null without the physics module. Owned by the heightmap.
    void* GetHeightField();
    // Releases and re-creates the height field; without the physics module an existing one stays.
    void RebuildHeightField();
    // Rebuilds the height field, then has every listed collider re-create its shape.
    void RefreshPhysics();
    HeightmapColliderLink& GetColliderList() { return m_Colliders; }

    // Sets the grid directly (the bundle builder and tests); arrays are copied.
    void SetGrid(int width, int height, int levels, const Vector3f& scale, const int16_t* heights,
                 const float* errors, const float* minMaxHeights);

    static const char* GetTypeString() { return "Heightmap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Heights, "m_Heights");
        transfer.Align();
        transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
        transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Thickness, "m_Thickness");
        transfer.Transfer(m_Levels, "m_Levels");
        transfer.Transfer(m_Scale, "m_Scale");
        if (transfer.IsReading())
            EmptyWhenInconsistent();
    }

    // The number of patches of all levels of a map with levels above the finest.
    static int64_t GetTotalPatchCount(int levels);

private:
    friend struct HeightmapTestAccess;

    // Fills the kit's description with 32-bit samples in a temporary block that the caller frees;
    // false after logging when the block cannot be had.
    bool BuildHeightFieldDesc(PhysicsHeightFieldDesc& desc, void*& samples) const;
    // Data whose arrays disagree with its sizes is logged and replaced by an empty grid, so that
    // nothing reads past the arrays.
    void EmptyWhenInconsistent();
    void ReleaseHeightField();

    TerrainData* m_Owner;
    dynamic_array<int16_t> m_Heights;
    dynamic_array<float> m_PrecomputedError;
    dynamic_array<float> m_MinMaxPatchHeights;
    HeightmapColliderLink m_Colliders;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    float m_Thickness = 1.0f;
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    void* m_HeightField = nullptr;
};
