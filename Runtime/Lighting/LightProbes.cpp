/*
 * Finds the lighting at a point by walking a tetrahedral mesh of probes and blending the spherical
 * harmonics at the corners of the cell it reaches. GetInterpolatedProbe drives this:
 * FindTetrahedron steps from the caller's hint to neighbour after neighbour, guided by the
 * weights, and BlendProbes sums the corner probes, with the realtime output added when one is
 * linked. Hull cells have no fourth probe; their weights come from moving the hull face out along
 * its rays until it meets the point. Probe sets outside the mesh are found by binary search on
 * their hash, which needs tables in HashLess order.
 */
#include "Runtime/Lighting/LightProbes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"
#include "Runtime/Lighting/LightingHash.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferSlots.h"

namespace
{
enum
{
    // Three vectors of four floats each; probe 5 starts at float 60.
    kRealtimeFloatsPerProbe = 12
};

// Row r, column c of a cell's matrix, as it is kept column by column.
float Element(const Matrix3x4f& matrix, int row, int column)
{
    // Row 1 of column 2 is float 2 * 3 + 1 = 7. Column 3 holds the constant terms, which only
    // outer cells use.
    return matrix.m_Data[column * 3 + row];
}

// The real root of t³ + a t² + b t + c that moves a hull face out to the point.
double SolveCubic(double a, double b, double c)
{
    // With x = t + A the cubic loses its square term and becomes x³ + 3 B x + 2 D = 0; the sign of
    // q then tells how many real roots there are. Each return subtracts A to get back to t.
    const double A = a / 3.0;
    const double B = b / 3.0 - A * A;
    const double C = B * B * B;
    const double D = A * A * A - A * b / 2.0 + c / 2.0;
    const double q = C + D * D;
    if (q >= 0.0)
    {
        const double u = std::sqrt(q) - D;
        const double w = u <= 0.0 ? -std::cbrt(-u) : std::cbrt(u);
        return w - A - B / w;
    }
    // Three real roots, solved by cosine; phi / 3 lies in 0..π/3, which selects the largest. For
    // t³ - 6 t² + 11 t - 6, A is -2, B -1/3 and D 0, so phi is π/2 and the result 1.1547 * 0.8660
    // + 2 = 3, the largest of 1, 2 and 3.
    const double r = std::sqrt(-C);
    const double phi = std::acos(-D / r);
    const double k = std::pow(r, 1.0 / 3.0);
    return (k - B / k) * std::cos(phi / 3.0) - A;
}

float SolveQuadratic(float a, float b, float c)
{
    // With almost no square term the division by 2 a would blow up, so the equation is solved as a
    // line; when b vanishes too, the face stays where it is at 0.
    if (std::fabs(a) < 0.00001f)
        return std::fabs(b) > 0.00001f ? -c / b : 0.0f;
    // For positive a this is the larger root: a = 1, b = 1, c = -6 gives (5 - 1) / 2 = 2, not -3.
    // Without a real root the result is 0.
    const float discriminant = b * b - 4.0f * a * c;
    return discriminant < 0.0f ? 0.0f : (std::sqrt(discriminant) - b) / (2.0f * a);
}

// Twice the signed area of the triangle in the plane of axes u and v.
float ProjectedArea(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, int u, int v)
{
    return (p1[u] - p0[u]) * (p2[v] - p0[v]) - (p2[u] - p0[u]) * (p1[v] - p0[v]);
}

// Barycentric weights of p in the triangle, in the coordinate plane that drops the axis the
// triangle's normal is largest along (x before y before z on ties).
void TriangleWeights(const Vector3f& p, const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, float weights[4])
{
    const Vector3f normal = Cross(q1 - q0, q2 - q0);
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    int u = 1, v = 2;
    if (ay > ax && ay >= az)
        u = 0, v = 2;
    else if (az > ax && az > ay)
        u = 0, v = 1;
    // The sign of the area follows the winding and cancels in the divisions, so either winding
    // gives the same weights. The fourth weight stays 0, so an outer cell is accepted on its three
    // hull corners alone.
    const float area = ProjectedArea(q0, q1, q2, u, v);
    weights[0] = ProjectedArea(p, q1, q2, u, v) / area;
    weights[1] = ProjectedArea(p, q2, q0, u, v) / area;
    weights[2] = 1.0f - weights[0] - weights[1];
    weights[3] = 0.0f;
}

bool IndexIn(int index, size_t count)
{
    return index >= 0 && size_t(index) < count;
}
} // namespace

LightProbes::LightProbes(MemLabelId label) : NamedObject(label) {}

LightProbes::~LightProbes() = default;

void LightProbes::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void LightProbes::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
// The asset refers to no other object.
void LightProbes::TransferRemap(PPtrRemapper& transfer) { NamedObject::Transfer(transfer); }
void LightProbes::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void LightProbes::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }
void LightProbes::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }

void LightProbes::RegisterClass()
{
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kClassID, kNamedObjectClassID, "LightProbes", sizeof(LightProbes),
                          &Object::ProduceHelper<LightProbes>, false);
}

void LightProbes::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
}

bool LightProbes::CellCornersValid(const Tetrahedron& cell) const
{
    const size_t positions = m_Probes.m_Data.m_Positions.size();
    const size_t rays = m_Probes.m_Data.m_Tetrahedralization.m_HullRays.size();
    // A negative fourth index marks an outer cell. Its three corners also index the hull rays, so
    // they must be in range in both arrays.
    const bool outer = cell.indices[3] < 0;
    for (int i = 0; i < 3; ++i)
    {
        if (!IndexIn(cell.indices[i], positions) || (outer && !IndexIn(cell.indices[i], rays)))
            return false;
    }
    return outer || IndexIn(cell.indices[3], positions);
}

void LightProbes::GetOuterCellWeights(const Tetrahedron& cell, const Vector3f& p, float weights[4],
                                      float& hullParameter) const
{
    const dynamic_array<Vector3f>& positions = m_Probes.m_Data.m_Positions;
    const dynamic_array<Vector3f>& rays = m_Probes.m_Data.m_Tetrahedralization.m_HullRays;
    const Vector3f& v0 = positions[size_t(cell.indices[0])];
    const Vector3f& v1 = positions[size_t(cell.indices[1])];
    const Vector3f& v2 = positions[size_t(cell.indices[2])];
    // Positive on the outer side of the face. The cross product is not normalised, so the value is
    // the distance times twice the face's area.
    const float side = Dot(p - v0, Cross(v2 - v0, v1 - v0));
    if (side < 0.0f)
    {
        // The lone negative weight makes the walk leave through neighbour 3, across the hull face.
        weights[0] = weights[1] = weights[2] = 0.0f;
        weights[3] = -1.0f;
        hullParameter = side;
        return;
    }
    const Matrix3x4f& m = cell.matrix;
    // The matrix turns the point into the coefficients of the polynomial in t, the distance along
    // the rays at which the moved face contains the point.
    float coefficients[3];
    for (int row = 0; row < 3; ++row)
        coefficients[row] = Element(m, row, 0) * p.x + Element(m, row, 1) * p.y + Element(m, row, 2) * p.z +
                            Element(m, row, 3);
    const float a = coefficients[0], b = coefficients[1], c = coefficients[2];
    // A marker of -1 means a cubic; other negative markers mean a quadratic, whose leading
    // coefficient may be near zero.
    const float t = cell.indices[3] == -1 ? float(SolveCubic(a, b, c)) : SolveQuadratic(a, b, c);
    hullParameter = t;
    const Vector3f q0 = v0 + rays[size_t(cell.indices[0])] * t;
    const Vector3f q1 = v1 + rays[size_t(cell.indices[1])] * t;
    const Vector3f q2 = v2 + rays[size_t(cell.indices[2])] * t;
    TriangleWeights(p, q0, q1, q2, weights);
}

bool LightProbes::FindTetrahedron(const Vector3f& position, int& hint, float weights[4], float& hullParameter) const
{
    const dynamic_array<Tetrahedron>& cells = m_Probes.m_Data.m_Tetrahedralization.m_Tetrahedra;
    const dynamic_array<Vector3f>& positions = m_Probes.m_Data.m_Positions;
    const int count = int(cells.size());
    // A hint of -1, as a failed lookup leaves it, restarts the walk at cell 0. The caller makes
    // sure that there is a cell.
    if (!IndexIn(hint, cells.size()))
        hint = 0;
    int previous = -1;
    int beforePrevious = -1;
    // The step limit ends the walk even if the neighbours lead round in a circle.
    for (int step = 0; step < count; ++step)
    {
        const int current = hint;
        const Tetrahedron& cell = cells[size_t(current)];
        if (!CellCornersValid(cell))
            return false;
        if (cell.indices[3] >= 0)
        {
            // An inner cell's matrix maps the offset from the fourth corner to the first three
            // weights, and the fourth makes the sum 1. hullParameter is not written here, so it
            // keeps its earlier value.
            const Vector3f d = position - positions[size_t(cell.indices[3])];
            for (int row = 0; row < 3; ++row)
                weights[row] = Element(cell.matrix, row, 0) * d.x + Element(cell.matrix, row, 1) * d.y +
                               Element(cell.matrix, row, 2) * d.z;
            weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
        }
        else
            GetOuterCellWeights(cell, position, weights, hullParameter);
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            return true;
        // The walk is going back and forth between two cells, as with 7, 9, 7, which rounding can
        // cause for a point near their shared face. The current cell is accepted although a weight
        // is slightly negative.
        if (current == beforePrevious)
            return true;
        // The most negative weight belongs to the corner the point lies farthest behind, and the
        // neighbour of the same index is across the face opposite that corner. The comparisons are
        // strict, so ties go to the later index.
        int across = 3;
        if (weights[0] < weights[1] && weights[0] < weights[2] && weights[0] < weights[3])
            across = 0;
        else if (weights[1] < weights[2] && weights[1] < weights[3])
            across = 1;
        else if (weights[2] < weights[3])
            across = 2;
        hint = cell.neighbors[across];
        if (!IndexIn(hint, cells.size()))
            return false;
        beforePrevious = previous;
        previous = current;
    }
    return true;
}

void LightProbes::GetProbeCoefficients(int index, float realtimeScale, SphericalHarmonicsL2& coefficients) const
{
    const dynamic_array<SerializedSphericalHarmonicsL2>& baked = m_Probes.m_BakedCoefficients;
    // Nine coefficients for each of the three colour channels make 27 floats.
    if (IndexIn(index, baked.size()))
        std::copy(baked[size_t(index)].sh, baked[size_t(index)].sh + 27, coefficients.sh);
    else
        coefficients.SetZero();
    if (m_RealtimeOutput != nullptr && IndexIn(index, size_t(m_RealtimeOutputCount)))
    {
        const float* entry = m_RealtimeOutput + size_t(index) * kRealtimeFloatsPerProbe;
        const Vector4f l1[3] = {Vector4f(entry[0], entry[1], entry[2], entry[3]),
                                Vector4f(entry[4], entry[5], entry[6], entry[7]),
                                Vector4f(entry[8], entry[9], entry[10], entry[11])};
        coefficients.AddWeightedL1(l1, realtimeScale);
    }
}

void LightProbes::BlendProbes(const Tetrahedron& cell, const float weights[4], float realtimeScale,
                              SphericalHarmonicsL2& coefficients) const
{
    // The fourth index of an outer cell is a marker, not a probe.
    const int corners = cell.indices[3] < 0 ? 3 : 4;
    SphericalHarmonicsL2 probe;
    for (int k = 0; k < corners; ++k)
    {
        GetProbeCoefficients(cell.indices[k], realtimeScale, probe);
        coefficients.AddWeighted(probe, weights[k]);
    }
    // The conversion comes after the sum because it is not linear; converting each probe first
    // would blend differently.
    if (GetActiveColorSpace() == 0)
        coefficients.ConvertLinearToGamma();
}

void LightProbes::GetInterpolatedProbe(const Vector3f& position, int& hint, float weights[4], float& hullParameter,
                                       SphericalHarmonicsL2& coefficients, float realtimeScale) const
{
    coefficients.SetZero();
    const dynamic_array<Tetrahedron>& cells = m_Probes.m_Data.m_Tetrahedralization.m_Tetrahedra;
    if (cells.empty() || m_Probes.m_Data.m_Positions.empty() || !FindTetrahedron(position, hint, weights, hullParameter))
    {
        // The caller sees no cell, zero weights and the black probe set above; passing this hint
        // back in is allowed.
        hint = -1;
        weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
        return;
    }
    if (IndexIn(hint, cells.size()))
        BlendProbes(cells[size_t(hint)], weights, realtimeScale, coefficients);
}

bool LightProbes::GetCoefficientsForShader(int index, SphericalHarmonicsL2& coefficients, float realtimeScale) const
{
    GetProbeCoefficients(index, realtimeScale, coefficients);
    if (GetActiveColorSpace() == 0)
        coefficients.ConvertLinearToGamma();
    return true;
}

std::pair<int, int> LightProbes::FindProbeSetOffset(const SerializedHash128& hash) const
{
    const auto& map = m_Probes.m_Data.m_NonTetrahedralizedProbeSetIndexMap;
    auto found = std::lower_bound(map.begin(), map.end(), hash,
                                  [](const auto& pair, const SerializedHash128& key) { return HashLess(pair.first, key); });
    // lower_bound gives the first entry not less than the hash, which may be a different one, so
    // equality is tested as well. The stored set index comes from the data and is checked before
    // use.
    if (found == map.end() || !HashesEqual(found->first, hash) || !IndexIn(found->second, m_Probes.m_Data.m_ProbeSets.size()))
        return std::make_pair(-1, 0);
    const ProbeSetIndex& set = m_Probes.m_Data.m_ProbeSets[size_t(found->second)];
    return std::make_pair(int(set.m_Offset), int(set.m_Size));
}

void LightProbes::BuildProbeSetLookup()
{
    // The lookup holds copies of the sets, so it has to be built again when they change; until the
    // first build each search in it gives -1.
    m_ProbeSetLookup.clear();
    for (const ProbeSetIndex& set : m_Probes.m_Data.m_ProbeSets)
        m_ProbeSetLookup.emplace_back(set.m_Hash, set);
    std::sort(m_ProbeSetLookup.begin(), m_ProbeSetLookup.end(),
              [](const auto& a, const auto& b) { return HashLess(a.first, b.first); });
}

int LightProbes::FindProbeSetLookupOffset(const SerializedHash128& hash) const
{
    auto found = std::lower_bound(m_ProbeSetLookup.begin(), m_ProbeSetLookup.end(), hash,
                                  [](const auto& pair, const SerializedHash128& key) { return HashLess(pair.first, key); });
    if (found == m_ProbeSetLookup.end() || !HashesEqual(found->first, hash))
        return -1;
    return found->second.m_Offset;
}

void LightProbes::SetRealtimeOutput(const float* output, int count)
{
    if (output == nullptr)
    {
        m_RealtimeOutput = nullptr;
        m_RealtimeOutputCount = 0;
        return;
    }
    // A count that does not match leaves the earlier link in place instead of clearing it.
    if (count != GetProbeCount())
        return;
    m_RealtimeOutput = output;
    m_RealtimeOutputCount = count;
}

LightProbes* GetCurrentLightProbes()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}
