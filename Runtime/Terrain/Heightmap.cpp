/*
 * Holds a terrain's heights as 16-bit samples, x major, and answers height, normal, bounds and
 * patch vertex queries from them. Single sample lookups clamp to the border; the neighbour-aware
 * ones first step into the adjoining terrain. The one-point and four-point interpolators keep the
 * same rounding order, so batching leaves results unchanged. SetGrid fills the samples and the
 * per-patch errors and height ranges, and EmptyWhenInconsistent clears the map when their sizes
 * disagree. The physics height field is built on demand; after a change of samples, RefreshPhysics
 * has to run to rebuild it and make the listed colliders recreate their shapes.
 */
#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/FloatLanes.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
using Float4 = FloatLanes;
using Short4 = int16_t __attribute__((vector_size(8)));

// A non-finite normalised coordinate is taken as the grid edge nearest to it (NaN as 0), since
// converting it to a grid index is undefined.
float FiniteCoordinate(float value)
{
    if (std::isnan(value))
        return 0.0f;
    if (std::isinf(value))
        return value > 0.0f ? 1.0f : 0.0f;
    return value;
}

// The Sobel weights add up to 4 on each side and the sides lie two samples apart, so dX and dZ are
// eight times the slope; 8 is the matching y and 64 its square. A rise of 1 per unit along x gives
// dX = 8, length 11.31 and normal (-0.707, 0.707, 0). Flat ground gives (0, 1, 0).
Vector3f SobelNormal(float dX, float dZ)
{
    const float length = std::sqrt(dX * dX + 64.0f + dZ * dZ);
    return Vector3f(-dX / length, 8.0f / length, -dZ / length);
}

// The Sobel differences of the 3 x 3 heights around (x, z), as height(i, j) gives them.
template<class Height>
Vector3f NormalFromHeights(int x, int z, const Vector3f& scales, Height&& height)
{
    // The centre height is not read. The order of the additions is repeated by the vector forms
    // below; changing it in one place makes their last bits differ.
    const float dX = (height(x + 1, z - 1) + 2.0f * height(x + 1, z) + height(x + 1, z + 1) - height(x - 1, z - 1) -
                      2.0f * height(x - 1, z) - height(x - 1, z + 1)) /
                     scales.x;
    const float dZ = (height(x - 1, z + 1) + 2.0f * height(x, z + 1) + height(x + 1, z + 1) - height(x - 1, z - 1) -
                      2.0f * height(x, z - 1) - height(x + 1, z - 1)) /
                     scales.z;
    return SobelNormal(dX, dZ);
}

// The neighbour on one side when it counts: present and with terrain data that resolves.
const TerrainRenderer* CountingNeighbor(const TerrainRenderer* renderer, TerrainRenderer::Neighbor side, TerrainData*& data)
{
    // When null is returned, data is either untouched or null, so callers may use it only with a
    // non-null result.
    if (renderer == nullptr)
        return nullptr;
    const TerrainRenderer* neighbor = renderer->GetNeighbor(side);
    if (neighbor == nullptr)
        return nullptr;
    data = neighbor->GetTerrainData();
    return data != nullptr ? neighbor : nullptr;
}

// Heightmap::InterpolateHeightAndNormal over a grid of countX x countZ samples (x major) under
// scale; inlined into the one-point and the many-point forms.
inline __attribute__((always_inline)) void InterpolateHeightAndNormalAt(const int16_t* samples, int countX, int countZ,
                                                                        const Vector3f& scale, float u, float v, float& height,
                                                                        Vector3f& normal)
{
    // Grid position split into cell and fraction: with 513 samples, u = 0.3 gives 153.6, so cell
    // 153 and fraction 0.6. At u = 1 the cell is the last sample with fraction 0, which the
    // clamped branch handles.
    float fx = float(countX - 1) * FiniteCoordinate(u);
    float fz = float(countZ - 1) * FiniteCoordinate(v);
    const int ix = int(fx);
    const int iz = int(fz);
    fx -= float(ix);
    fz -= float(iz);
    // The y here is the height of one raw unit, used for the normals; x and z are the sample
    // spacings.
    const Vector3f scales(scale.x, scale.y / Heightmap::kMaxSampleValue, scale.z);
    // The 4 x 4 samples around the cell, read once, a row of four along z per x: the cell's
    // corners give the height as InterpolateHeight computes it, and the four corners' Sobel
    // normals are computed from them exactly as ComputeSampleNormal computes each.
    Float4 raw[4] = {};
    // Without a grid the samples stay zero, so the height is 0 and, with non-zero spacings, the
    // normal points straight up.
    if (countX > 0 && countZ > 0 && samples != nullptr)
    {
        // The reads run from ix - 1 to ix + 2, so with 513 samples the cells 1 to 510 qualify, and
        // likewise along z.
        if (ix >= 1 && ix + 2 < countX && iz >= 1 && iz + 2 < countZ)
        {
            // Inside, no sample is clamped: each row's four are side by side.
            const int16_t* first = samples + size_t(ix - 1) * size_t(countZ) + size_t(iz - 1);
            for (int a = 0; a < 4; ++a)
            {
                Short4 row;
                // memcpy loads the four 16-bit samples without asking for alignment, which a row
                // starting at any sample cannot promise.
                std::memcpy(&row, first + size_t(a) * size_t(countZ), sizeof(row));
                raw[a] = __builtin_convertvector(row, Float4);
            }
        }
        else
        {
            // Clamping repeats the border sample: for iz = 0 the columns are 0, 0, 1 and 2. They
            // are worked out once and shared by the four rows.
            size_t columns[4];
            for (int b = 0; b < 4; ++b)
                columns[b] = size_t(std::clamp(iz - 1 + b, 0, countZ - 1));
            for (int a = 0; a < 4; ++a)
            {
                const int16_t* row = samples + size_t(std::clamp(ix - 1 + a, 0, countX - 1)) * size_t(countZ);
                raw[a] = Float4{float(row[columns[0]]), float(row[columns[1]]), float(row[columns[2]]), float(row[columns[3]])};
            }
        }
    }
    // Multiplies before dividing, as GetSampleHeight does. Using the ready-made scales.y would
    // round differently and break the match with InterpolateHeight.
    const auto sampleHeight = [&](int a, int b) { return raw[a][b] * scale.y / Heightmap::kMaxSampleValue; };
    const float h00 = sampleHeight(1, 1), h11 = sampleHeight(2, 2);
    // The cell is split into two triangles along the diagonal from (0, 0) to (1, 1), and this is
    // the one holding the (1, 0) corner. With h00 = 2, h10 = 6, h11 = 8, fx = 0.75 and fz = 0.25
    // the height is 2 + 3 + 0.5 = 5.5. On the diagonal both formulas describe the same height.
    if (fx > fz)
    {
        const float h10 = sampleHeight(2, 1);
        height = (h00 + fx * (h10 - h00)) + fz * (h11 - h10);
    }
    else
    {
        const float h01 = sampleHeight(1, 2);
        height = (h00 + fx * (h11 - h01)) + fz * (h01 - h00);
    }
    Float4 block[4];
    // The normals use the divided scale times the sample, the order ComputeSampleNormal has,
    // unlike the heights above.
    for (int a = 0; a < 4; ++a)
        block[a] = scales.y * raw[a];
    // The corners (ix, iz), (ix + 1, iz), (ix, iz + 1), (ix + 1, iz + 1) in the lanes, each lane
    // taking the steps NormalFromHeights takes in the same order.
    const auto lanes = [&](int di, int dj) {
        // Offsets of -1 to 1 around the four corners stay within the 4 x 4 block: lanes(1, -1)
        // reads block[2][0], block[3][0], block[2][1] and block[3][1].
        return Float4{block[1 + di][1 + dj], block[2 + di][1 + dj], block[1 + di][2 + dj], block[2 + di][2 + dj]};
    };
    const Float4 dX = (lanes(1, -1) + 2.0f * lanes(1, 0) + lanes(1, 1) - lanes(-1, -1) - 2.0f * lanes(-1, 0) - lanes(-1, 1)) / scales.x;
    const Float4 dZ = (lanes(-1, 1) + 2.0f * lanes(0, 1) + lanes(1, 1) - lanes(-1, -1) - 2.0f * lanes(0, -1) - lanes(1, -1)) / scales.z;
    const Float4 lengths = LaneSquareRoots(dX * dX + 64.0f + dZ * dZ);
    const Float4 corner[3] = {-dX / lengths, 8.0f / lengths, -dZ / lengths};
    // The blend of the corners per component (x, y, z in the lanes), then the normalisation, in
    // the order of the per-component formula.
    const auto cornerOf = [&](int k) { return Float4{corner[0][k], corner[1][k], corner[2][k], 0.0f}; };
    // Normals are blended bilinearly over the whole cell, while the height follows the two
    // triangles. The unused fourth lane is zero and is left out of the length.
    const Float4 n = (1.0f - fz) * ((1.0f - fx) * cornerOf(0) + fx * cornerOf(1)) + fz * ((1.0f - fx) * cornerOf(2) + fx * cornerOf(3));
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Opposing corner normals could cancel out; the zero vector is then returned instead of
    // dividing by zero.
    if (length == 0.0f)
    {
        normal = Vector3f(n[0], n[1], n[2]);
        return;
    }
    const Float4 unit = n / length;
    normal = Vector3f(unit[0], unit[1], unit[2]);
}

using Int4 = int32_t __attribute__((vector_size(16)));

// The four rows of four consecutive values at first, first + stride, ..., one Float4 per value
// of a row: out[b][r] is row r's value b.
inline __attribute__((always_inline)) void TransposeRows(const Float4 rows[4], Float4 out[4])
{
    for (int b = 0; b < 4; ++b)
        out[b] = Float4{rows[0][b], rows[1][b], rows[2][b], rows[3][b]};
}

// InterpolateHeightAndNormalAt at four points at once, one point per lane, when every point's
// 4 x 4 samples lie inside the grid (false, nothing written, otherwise). Each lane takes the
// steps the one-point form takes, in the same order, so the results are the same bits.
inline __attribute__((always_inline)) bool InterpolateFourInside(const int16_t* samples, int countX, int countZ,
                                                                 const Vector3f& scale, const float* u, const float* v,
                                                                 float* heights, Vector3f* normals)
{
    Float4 us, vs;
    std::memcpy(&us, u, sizeof(us));
    std::memcpy(&vs, v, sizeof(vs));
    // Inside the unit square, the coordinates are finite and need no clamping.
    const Int4 inUnit = (us >= 0.0f) & (us <= 1.0f) & (vs >= 0.0f) & (vs <= 1.0f);
    // A true comparison sets all bits of its lane and a false one none, so the AND is non-zero
    // only when all four points pass. NaN fails each comparison and so leads to the one-point
    // form.
    if ((inUnit[0] & inUnit[1] & inUnit[2] & inUnit[3]) == 0)
        return false;
    Float4 fx = float(countX - 1) * us;
    Float4 fz = float(countZ - 1) * vs;
    const Int4 ix = __builtin_convertvector(fx, Int4);
    const Int4 iz = __builtin_convertvector(fz, Int4);
    // One point near the border sends the whole group back, since the rows below are read without
    // clamping. A coordinate of 1 fails here too, its cell being the last sample.
    const Int4 inside = (ix >= 1) & (ix + 2 < countX) & (iz >= 1) & (iz + 2 < countZ);
    if ((inside[0] & inside[1] & inside[2] & inside[3]) == 0)
        return false;
    fx -= __builtin_convertvector(ix, Float4);
    fz -= __builtin_convertvector(iz, Float4);
    // raw[a][b]: sample (ix - 1 + a, iz - 1 + b) of each point in the lanes.
    Float4 raw[4][4];
    {
        Float4 rows[4][4];
        for (int p = 0; p < 4; ++p)
        {
            // The offset is computed in size_t so that a large grid does not overflow the 32-bit
            // lane values.
            const int16_t* first = samples + size_t(ix[p] - 1) * size_t(countZ) + size_t(iz[p] - 1);
            for (int a = 0; a < 4; ++a)
            {
                Short4 row;
                std::memcpy(&row, first + size_t(a) * size_t(countZ), sizeof(row));
                // Loading gives one point per vector, rows[a][p]; the transposition below turns
                // this into one sample position per vector with the points in the lanes.
                rows[a][p] = __builtin_convertvector(row, Float4);
            }
        }
        for (int a = 0; a < 4; ++a)
            TransposeRows(rows[a], raw[a]);
    }
    // Both scales are kept because heights multiply by scale.y and then divide, while normals
    // multiply by the divided value. Merging them would change the rounding against the one-point
    // form.
    const float scaleY = scale.y, sampleScale = scale.y / Heightmap::kMaxSampleValue;
    const auto sampleHeight = [&](int a, int b) { return raw[a][b] * scaleY / Heightmap::kMaxSampleValue; };
    const Float4 h00 = sampleHeight(1, 1), h11 = sampleHeight(2, 2), h10 = sampleHeight(2, 1), h01 = sampleHeight(1, 2);
    const Int4 below = fx > fz;
    // Both triangles are computed for all lanes and the mask picks per lane, since the four points
    // may lie on different sides of their diagonals.
    const Float4 lower = (h00 + fx * (h10 - h00)) + fz * (h11 - h10);
    const Float4 upper = (h00 + fx * (h11 - h01)) + fz * (h01 - h00);
    const Float4 height = below ? lower : upper;
    Float4 block[4][4];
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            block[a][b] = sampleScale * raw[a][b];
    // The Sobel normal of the sample at block (a, b), as NormalFromHeights computes it.
    Float4 corner[4][3];
    const auto sobel = [&](int a, int b, Float4* out) {
        const Float4 dX = (block[a + 1][b - 1] + 2.0f * block[a + 1][b] + block[a + 1][b + 1] - block[a - 1][b - 1] -
                           2.0f * block[a - 1][b] - block[a - 1][b + 1]) /
                          scale.x;
        const Float4 dZ = (block[a - 1][b + 1] + 2.0f * block[a][b + 1] + block[a + 1][b + 1] - block[a - 1][b - 1] -
                           2.0f * block[a][b - 1] - block[a + 1][b - 1]) /
                          scale.z;
        const Float4 length = LaneSquareRoots(dX * dX + 64.0f + dZ * dZ);
        out[0] = -dX / length;
        out[1] = 8.0f / length;
        out[2] = -dZ / length;
    };
    // Same corner order as the one-point form: (ix, iz), (ix + 1, iz), (ix, iz + 1), (ix + 1, iz +
    // 1). The blend below depends on it.
    sobel(1, 1, corner[0]);
    sobel(2, 1, corner[1]);
    sobel(1, 2, corner[2]);
    sobel(2, 2, corner[3]);
    Float4 n[3];
    for (int k = 0; k < 3; ++k)
        n[k] = (1.0f - fz) * ((1.0f - fx) * corner[0][k] + fx * corner[1][k]) + fz * ((1.0f - fx) * corner[2][k] + fx * corner[3][k]);
    const Float4 length = LaneSquareRoots(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Lanes of zero length divide too, but the mask keeps their undivided value, matching the
    // early return of the one-point form.
    const Int4 zero = length == 0.0f;
    for (int k = 0; k < 3; ++k)
        n[k] = zero ? n[k] : n[k] / length;
    std::memcpy(heights, &height, sizeof(height));
    for (int p = 0; p < 4; ++p)
        normals[p] = Vector3f(n[0][p], n[1][p], n[2][p]);
    return true;
}
} // namespace

// Puts this entry right behind the head, so the latest one inserted is visited first: inserting A
// and then B gives head, B, A. An entry already in a list is taken out first, otherwise its old
// neighbours would go on pointing at it.
void HeightmapColliderLink::InsertAfter(HeightmapColliderLink& head)
{
    if (IsLinked())
        Unlink();
    // An empty list's head links to itself.
    if (head.next == nullptr)
        head.next = head.previous = &head;
    previous = &head;
    next = head.next;
    // The old first entry is reached through head.next, so this has to come before head.next is
    // overwritten.
    head.next->previous = this;
    head.next = this;
}

// Removing the last collider leaves the head linked to itself, not null, so an empty list has two
// forms and walks have to cope with both.
void HeightmapColliderLink::Unlink()
{
    if (!IsLinked())
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

Heightmap::Heightmap(TerrainData* owner)
    : m_Owner(owner),
      m_Heights(kMemTerrain),
      m_PrecomputedError(kMemTerrain),
      m_MinMaxPatchHeights(kMemTerrain)
{
}

Heightmap::~Heightmap()
{
    // Colliders still listed keep no links into the gone list.
    if (m_Colliders.next != nullptr)
    {
        HeightmapColliderLink* entry = m_Colliders.next;
        while (entry != &m_Colliders)
        {
            // The successor is saved before the links are cleared, since the walk would otherwise
            // have nowhere to go. The collider objects themselves are not destroyed here.
            HeightmapColliderLink* following = entry->next;
            entry->previous = entry->next = nullptr;
            entry = following;
        }
        m_Colliders.previous = m_Colliders.next = nullptr;
    }
    ReleaseHeightField();
    // The arrays free themselves (a borrowed view is left alone) in reverse order of declaration:
    // min/max heights, errors, heights.
}

// Coordinates off the grid take the nearest border sample, and an empty grid gives 0. Samples of
// one x are contiguous: in a 513 x 513 grid, (2, 5) is at index 2 * 513 + 5 = 1031.
float Heightmap::GetSampleHeight(int x, int z) const
{
    if (m_Width <= 0 || m_Height <= 0 || m_Heights.empty())
        return 0.0f;
    x = std::clamp(x, 0, m_Width - 1);
    z = std::clamp(z, 0, m_Height - 1);
    return float(m_Heights[size_t(x) * size_t(m_Height) + size_t(z)]) * m_Scale.y / kMaxSampleValue;
}

float Heightmap::InterpolateHeight(float u, float v) const
{
    float fx = float(m_Width - 1) * FiniteCoordinate(u);
    float fz = float(m_Height - 1) * FiniteCoordinate(v);
    const int ix = int(fx);
    const int iz = int(fz);
    fx -= float(ix);
    fz -= float(iz);
    const float h00 = GetSampleHeight(ix, iz);
    // Same diagonal split as in InterpolateHeightAndNormalAt; the two have to agree or heights
    // from the two paths would part. Just three of the four corners are read for either triangle.
    if (fx > fz)
    {
        const float h10 = GetSampleHeight(ix + 1, iz);
        const float h11 = GetSampleHeight(ix + 1, iz + 1);
        return (h00 + fx * (h10 - h00)) + fz * (h11 - h10);
    }
    const float h01 = GetSampleHeight(ix, iz + 1);
    const float h11 = GetSampleHeight(ix + 1, iz + 1);
    return (h00 + fx * (h11 - h01)) + fz * (h01 - h00);
}

// The y of scales is the height of one raw sample unit here, not the full terrain height that
// m_Scale.y holds. A missing grid reads as all zero heights.
Vector3f Heightmap::ComputeSampleNormal(int x, int z, int width, int height, const int16_t* samples, const Vector3f& scales)
{
    return NormalFromHeights(x, z, scales, [&](int i, int j) {
        if (width <= 0 || height <= 0 || samples == nullptr)
            return 0.0f;
        const size_t index = size_t(std::clamp(i, 0, width - 1)) * size_t(height) + size_t(std::clamp(j, 0, height - 1));
        return scales.y * float(samples[index]);
    });
}

// The height is computed along the way and dropped.
Vector3f Heightmap::InterpolateNormal(float u, float v) const
{
    float height;
    Vector3f normal;
    InterpolateHeightAndNormal(u, v, height, normal);
    return normal;
}

void Heightmap::InterpolateHeightAndNormal(float u, float v, float& height, Vector3f& normal) const
{
    InterpolateHeightAndNormalAt(m_Heights.empty() ? nullptr : m_Heights.data(), m_Width, m_Height, m_Scale, u, v, height, normal);
}

// Works through groups of four and finishes the rest singly: 10 points make two groups and two
// single points. A group that InterpolateFourInside declines is done point by point, with the same
// results, so callers need not sort or filter their points.
void Heightmap::InterpolateHeightsAndNormals(const float* u, const float* v, size_t count, float* heights, Vector3f* normals) const
{
    const int16_t* samples = m_Heights.empty() ? nullptr : m_Heights.data();
    size_t i = 0;
    // A side of fewer than 4 samples has no cell with a full 4 x 4 block inside, so the group
    // attempt would fail each time.
    if (samples != nullptr && m_Width >= 4 && m_Height >= 4)
    {
        for (; i + 4 <= count; i += 4)
            if (!InterpolateFourInside(samples, m_Width, m_Height, m_Scale, u + i, v + i, heights + i, normals + i))
                for (size_t k = i; k < i + 4; ++k)
                    InterpolateHeightAndNormalAt(samples, m_Width, m_Height, m_Scale, u[k], v[k], heights[k], normals[k]);
    }
    for (; i < count; ++i)
        InterpolateHeightAndNormalAt(samples, m_Width, m_Height, m_Scale, u[i], v[i], heights[i], normals[i]);
}

// A hint to the processor that changes no result. It suits a caller about to interpolate many
// points within the rectangle from (u0, v0) to (u1, v1), given in ascending order.
void Heightmap::PrefetchArea(float u0, float v0, float u1, float v1) const
{
    if (m_Width <= 0 || m_Height <= 0 || m_Heights.empty())
        return;
    // The interpolated normal reads one sample beyond each side of the cells it lands in.
    const auto range = [](float from, float to, int count, int& first, int& last) {
        // Takes one sample before the first cell and two past the last cell's index. With 513
        // samples, 0.25 to 0.5 covers cells 128 to 256 and so samples 127 to 258.
        first = std::clamp(int(float(count - 1) * FiniteCoordinate(from)) - 1, 0, count - 1);
        last = std::clamp(int(float(count - 1) * FiniteCoordinate(to)) + 2, 0, count - 1);
    };
    int x0, x1, z0, z1;
    range(u0, u1, m_Width, x0, x1);
    range(v0, v1, m_Height, z0, z1);
    constexpr size_t kLine = 64;
    for (int x = x0; x <= x1; ++x)
    {
        const char* row = reinterpret_cast<const char*>(m_Heights.data() + size_t(x) * size_t(m_Height));
        const char* end = row + size_t(z1) * sizeof(int16_t);
        // Steps by 64 bytes, or 32 samples. Rows need not start on a line boundary, so stepping
        // could miss the line holding the last sample; the extra pass, held at end, fetches it.
        // For 80 bytes the offsets are 0, 64 and 80.
        for (const char* at = row + size_t(z0) * sizeof(int16_t); at < end + kLine; at += kLine)
            __builtin_prefetch(at < end ? at : end);
    }
}

// Crosses along x first and then along z from the terrain reached, so a diagonal corner goes
// through the side neighbour. When no neighbour counts, the coordinate stays outside and the final
// lookup clamps it. The height is in the scale of the map that was reached.
float Heightmap::GetSampleHeightWithNeighbors(int x, int z, const TerrainRenderer* renderer) const
{
    const Heightmap* map = this;
    const TerrainRenderer* current = renderer;
    // Moves to the neighbour on one side when it counts.
    auto cross = [&](TerrainRenderer::Neighbor side) {
        TerrainData* data = nullptr;
        const TerrainRenderer* neighbor = CountingNeighbor(current, side, data);
        if (neighbor == nullptr)
            return false;
        current = neighbor;
        map = &data->GetHeightmap();
        return true;
    };
    // Adjoining terrains share their border samples, so the step skips one. With 513 samples in
    // the left map, x = -1 becomes 511, because its sample 512 is the same place as sample 0 here.
    if (x < 0 && cross(TerrainRenderer::kNeighborLeft))
        x += map->m_Width - 1;
    // The width is read before crossing, since the amount to subtract belongs to the map being
    // left: x = 513 becomes 1. On the left and bottom sides it is the size of the map entered that
    // counts.
    if (const int width = map->m_Width; x >= width && cross(TerrainRenderer::kNeighborRight))
        x += 1 - width;
    if (z < 0 && cross(TerrainRenderer::kNeighborBottom))
        z += map->m_Height - 1;
    if (const int height = map->m_Height; z >= height && cross(TerrainRenderer::kNeighborTop))
        z += 1 - height;
    return map->GetSampleHeight(x, z);
}

Vector3f Heightmap::ComputeNormalWithNeighbors(int x, int z, const TerrainRenderer* renderer) const
{
    const Vector3f scales(m_Scale.x, m_Scale.y / kMaxSampleValue, m_Scale.z);
    // The heights arrive already scaled, so only the x and z spacings of scales have an effect.
    return NormalFromHeights(x, z, scales, [&](int i, int j) { return GetSampleHeightWithNeighbors(i, j, renderer); });
}

Vector3f Heightmap::GetSize() const
{
    // Samples bound intervals, so 513 samples at a spacing of 2 measure 512 * 2 = 1024. The y is
    // the full height range, not the highest sample present.
    return Vector3f(float(m_Width - 1) * m_Scale.x, m_Scale.y, float(m_Height - 1) * m_Scale.z);
}

// Sum of 4^k for k from 0 to levels, the patches of all levels together: for 2 levels (64 - 1) / 3
// = 21, which is 16 + 4 + 1. The 64-bit type holds the 26 levels EmptyWhenInconsistent admits.
int64_t Heightmap::GetTotalPatchCount(int levels)
{
    return ((int64_t(1) << (2 * (levels + 1))) - 1) / 3;
}

// Levels lie one after another from the finest, level 0, to the single top patch, each row by row
// in z. With m_Levels = 2, level 1 starts at 16 and is 2 patches wide, so its patch (1, 1) has
// index 16 + 1 + 2 = 19.
int Heightmap::GetPatchIndex(int x, int z, int level) const
{
    int index = 0;
    for (int i = 0; i < level; ++i)
        index += 1 << (2 * (m_Levels - i));
    return index + x + z * (1 << (m_Levels - level));
}

float Heightmap::GetPatchError(int x, int z, int level) const
{
    const size_t index = size_t(GetPatchIndex(x, z, level));
    return index < m_PrecomputedError.size() ? m_PrecomputedError[index] : 0.0f;
}

AABB Heightmap::GetPatchBounds(int x, int z, int level) const
{
    const size_t index = size_t(GetPatchIndex(x, z, level));
    // Each patch has two entries, low then high, and both have to exist; otherwise an empty box at
    // the origin is returned.
    if (2 * index + 1 >= m_MinMaxPatchHeights.size())
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    // Samples covered along one side, doubling with each level.
    const float span = float((1 << level) * kPatchSize);
    const float xMin = float(x) * span * m_Scale.x, xMax = float(x + 1) * span * m_Scale.x;
    const float zMin = float(z) * span * m_Scale.z, zMax = float(z + 1) * span * m_Scale.z;
    const float low = m_MinMaxPatchHeights[2 * index] * m_Scale.y;
    const float high = m_MinMaxPatchHeights[2 * index + 1] * m_Scale.y;
    // A flat patch keeps a little thickness, so its box does not collapse into a plane.
    const float extentY = std::max((high - low) / 2.0f, 0.0001f);
    return AABB(Vector3f((xMin + xMax) / 2.0f, (low + high) / 2.0f, (zMin + zMax) / 2.0f),
                Vector3f((xMax - xMin) / 2.0f, extentY, (zMax - zMin) / 2.0f));
}

AABB Heightmap::GetBounds() const
{
    // The top level consists of one patch over the whole grid.
    return GetPatchBounds(0, 0, m_Levels);
}

// Writes (kPatchSize + 1) squared vertices, z running fastest, taking each 2^level-th sample.
// Strides are in bytes, so the three streams may be interleaved in one buffer. The samples are
// read without clamping, so the patch has to lie within the grid.
void Heightmap::FillPatchVertices(uint8_t* positions, int positionStride, uint8_t* normals, int normalStride, uint8_t* uvs,
                                  int uvStride, int x, int z, int level, const TerrainRenderer* renderer) const
{
    const int step = 1 << level;
    const float heightScale = m_Scale.y / kMaxSampleValue;
    const float uStep = float(step) * (1.0f / float(m_Width - 1));
    const float vStep = float(step) * (1.0f / float(m_Height - 1));
    const float uStart = float(kPatchSize * x * step) / float(m_Width - 1);
    const float vStart = float(kPatchSize * z * step) / float(m_Height - 1);
    for (int i = 0; i <= kPatchSize; ++i)
    {
        for (int j = 0; j <= kPatchSize; ++j)
        {
            const int sampleX = kPatchSize * x + i;
            const int sampleZ = kPatchSize * z + j;
            const size_t vertex = size_t(i * (kPatchSize + 1) + j);
            // Multiplying the whole sum by step is the same as (sampleX * step) * m_Height +
            // sampleZ * step.
            const size_t sample = (size_t(sampleX) * size_t(m_Height) + size_t(sampleZ)) * size_t(step);
            const float position[3] = {float(step) * (m_Scale.x * float(sampleX)), heightScale * float(m_Heights[sample]),
                                       float(step) * (m_Scale.z * float(sampleZ))};
            const float uv[2] = {uStart + float(i) * uStep, vStart + float(j) * vStep};
            // The normal comes from the directly adjacent samples at full resolution whatever the
            // level, and reaches into neighbouring terrains at the border, so shading there takes
            // their heights into account.
            const Vector3f normal = ComputeNormalWithNeighbors(sampleX * step, sampleZ * step, renderer);
            const float normalValues[3] = {normal.x, normal.y, normal.z};
            memcpy(positions + vertex * size_t(positionStride), position, sizeof(position));
            memcpy(normals + vertex * size_t(normalStride), normalValues, sizeof(normalValues));
            memcpy(uvs + vertex * size_t(uvStride), uv, sizeof(uv));
        }
    }
}

// On success the caller owns samples and frees it under kMemTempAlloc; desc points into it, so it
// has to outlive the use of desc. On failure samples is null and there is nothing to free.
bool Heightmap::BuildHeightFieldDesc(PhysicsHeightFieldDesc& desc, void*& samples) const
{
    // Computed in 64 bits: 30000 x 30000 samples need 3.6 billion bytes, more than a 32-bit int
    // can hold.
    const long long size = (long long)m_Width * (long long)m_Height * 4;
    samples = AllocateWithLabel(size_t(size), 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (samples == nullptr)
    {
        ErrorStringObjectMsg(m_Owner != nullptr ? m_Owner->GetInstanceID() : 0,
                             "Insufficient memory for allocating terrain physics data of %lld bytes", size);
        return false;
    }
    // Rows run along x and columns along z, which matches the x major storage and lets the samples
    // be copied in order.
    desc.rows = uint32_t(m_Width);
    desc.columns = uint32_t(m_Height);
    desc.sampleStride = 4;
    desc.samples = samples;
    desc.thickness = -m_Thickness;
    desc.convexEdgeThreshold = 4.0f;
    uint32_t* words = static_cast<uint32_t*>(samples);
    const size_t count = size_t(m_Width) * size_t(m_Height);
    for (size_t i = 0; i < count; ++i)
        words[i] = uint32_t(uint16_t(m_Heights[i])) | 0x00800000u;
    return true;
}

void Heightmap::ReleaseHeightField()
{
    if (m_HeightField == nullptr)
        return;
    // Without the physics module the handle is just forgotten.
    if (IPhysics* physics = GetIPhysics())
        physics->ReleaseHeightField(m_HeightField);
    m_HeightField = nullptr;
}

void Heightmap::RebuildHeightField()
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    // The old field goes before the new one is attempted, so after a failure m_HeightField is null
    // and does not refer to outdated samples. Without a physics module the method has already
    // returned and the old handle stays.
    ReleaseHeightField();
    // An empty grid has no field to make.
    if (m_Width <= 0 || m_Height <= 0)
        return;
    PhysicsHeightFieldDesc desc;
    void* samples = nullptr;
    if (!BuildHeightFieldDesc(desc, samples))
        return;
    m_HeightField = physics->CreateHeightField(desc);
    // The samples last just until CreateHeightField has returned.
    FreeWithLabel(samples, kMemTempAlloc);
}

// Built on first request. The result is null without physics, with an empty grid or when memory
// runs out, and the next call then tries again.
void* Heightmap::GetHeightField()
{
    if (m_HeightField == nullptr)
        RebuildHeightField();
    return m_HeightField;
}

void Heightmap::RefreshPhysics()
{
    // Comes before the walk so that colliders recreating their shapes find the new field.
    RebuildHeightField();
    if (m_Colliders.next == nullptr)
        return;
    // A collider may unlink and relink itself meanwhile; the walk goes on from the saved successor.
    for (HeightmapColliderLink* entry = m_Colliders.next; entry != &m_Colliders;)
    {
        HeightmapColliderLink* following = entry->next;
        entry->collider->RecreateHeightmapShape();
        entry = following;
    }
}

// Copies width * height samples, one error per patch and two heights per patch, so the arrays
// passed in have to be that long. The physics field and colliders are not touched; GetHeightField
// goes on returning an existing field until it is rebuilt.
void Heightmap::SetGrid(int width, int height, int levels, const Vector3f& scale, const int16_t* heights,
                        const float* errors, const float* minMaxHeights)
{
    m_Width = width;
    m_Height = height;
    m_Levels = levels;
    m_Scale = scale;
    const size_t patches = size_t(GetTotalPatchCount(levels));
    m_Heights.assign(heights, heights + size_t(width) * size_t(height));
    m_PrecomputedError.assign(errors, errors + patches);
    m_MinMaxPatchHeights.assign(minMaxHeights, minMaxHeights + 2 * patches);
}

void Heightmap::EmptyWhenInconsistent()
{
    // A map that was never given a grid is consistently empty.
    if (m_Width == 0 && m_Height == 0 && m_Heights.empty() && m_PrecomputedError.empty() && m_MinMaxPatchHeights.empty())
        return;
    // Patch structures beyond this would not fit a grid of 32-bit sizes.
    const bool sizesFit = m_Width > 0 && m_Height > 0 && m_Levels >= 0 && m_Levels <= 26;
    // The level limits are checked first because the shifts below need a small, non-negative level
    // count. The product is taken in 64 bits so that an overflow cannot imitate a match.
    bool consistent = sizesFit && uint64_t(m_Heights.size()) == uint64_t(m_Width) * uint64_t(m_Height);
    if (consistent)
    {
        const uint64_t patches = uint64_t(GetTotalPatchCount(m_Levels));
        // The finest patches side by side need kPatchSize * 2^levels intervals and one closing
        // sample; at 3 levels that is 8 * kPatchSize + 1. A larger grid passes, a smaller one
        // would let patch vertices read outside it.
        const int64_t patchSamples = int64_t(kPatchSize) * (int64_t(1) << m_Levels) + 1;
        consistent = m_PrecomputedError.size() >= patches && m_MinMaxPatchHeights.size() >= 2 * patches &&
                     patchSamples <= m_Width && patchSamples <= m_Height;
    }
    if (consistent)
        return;
    // Logged before the sizes are zeroed, so the message shows the mismatched values.
    ErrorStringObjectMsg(m_Owner != nullptr ? m_Owner->GetInstanceID() : 0,
                         "The height map of terrain data '%s' does not match its size (%d x %d samples, %d levels); it is "
                         "kept empty",
                         m_Owner != nullptr ? m_Owner->GetName() : "", int(m_Width), int(m_Height), int(m_Levels));
    // The field was built from the samples being dropped, so it goes with them.
    ReleaseHeightField();
    m_Heights = dynamic_array<int16_t>(kMemTerrain);
    m_PrecomputedError = dynamic_array<float>(kMemTerrain);
    m_MinMaxPatchHeights = dynamic_array<float>(kMemTerrain);
    // With zero sizes and empty arrays, sample lookups return 0 and a later call takes the early
    // return at the top.
    m_Width = m_Height = m_Levels = 0;
}
