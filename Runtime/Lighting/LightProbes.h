#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Serialization/LightProbesLayout.h"

struct SphericalHarmonicsL2;

// A scene's baked light probes: positions, their lighting as spherical harmonics and a
// tetrahedralization of the positions closed towards infinity by outer cells on the hull. A
// position's lighting blends the probes at the corners of the cell it lies in. Indices read from
// the data (corners, neighbours, hull rays) are checked: a walk that meets one out of range ends
// with the black probe. The asset does not change once read, except for the realtime output the
// GI runtime links. Main thread.
class LightProbes : public NamedObject
{
public:
    enum
    {
        kClassID = 258,
        kVersion = 1
    };

    explicit LightProbes(MemLabelId label);
    ~LightProbes() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "LightProbes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.SetVersion(kVersion);
        m_Probes.Transfer(transfer);
    }

    // The blended lighting at position, into coefficients (cleared first). hint is the cell to start
    // from and comes back as the cell found (-1 when there is none); weights are the corners'.
    // realtimeScale weighs the linked realtime output. Converted to gamma in a gamma project.
    void GetInterpolatedProbe(const Vector3f& position, int& hint, float weights[4], float& hullParameter,
                              SphericalHarmonicsL2& coefficients, float realtimeScale) const;
    // One probe's baked lighting plus its realtime output × scale; zero for an index out of range.
    void GetProbeCoefficients(int index, float realtimeScale, SphericalHarmonicsL2& coefficients) const;
    // The probe's coefficients, converted to gamma in a gamma project.
    bool GetCoefficientsForShader(int index, SphericalHarmonicsL2& coefficients, float realtimeScale) const;

    // The weights of position in the outer cell (corners v0, v1, v2 on the hull, quadratic or
    // cubic by marker); (0, 0, 0, -1) and the face distance for a point behind the hull face.
    void GetOuterCellWeights(const Tetrahedron& cell, const Vector3f& position, float weights[4],
                             float& hullParameter) const;

    // (offset, size) of a probe set outside the tetrahedralization; (-1, 0) for an unknown hash.
    std::pair<int, int> FindProbeSetOffset(const SerializedHash128& hash) const;
    void BuildProbeSetLookup();
    // The first probe of the set through the lookup; -1 for a hash the lookup lacks.
    int FindProbeSetLookupOffset(const SerializedHash128& hash) const;

    // Links the GI runtime's per-probe output (12 floats per probe), borrowed until cleared; a
    // non-null array is linked only when count equals the probe count. Null clears the link.
    void SetRealtimeOutput(const float* output, int count);
    const float* GetRealtimeOutput() const { return m_RealtimeOutput; }
    int GetProbeCount() const { return int(m_Probes.m_Data.m_Positions.size()); }
    int GetTetrahedraCount() const { return int(m_Probes.m_Data.m_Tetrahedralization.m_Tetrahedra.size()); }

    LightProbesData& GetData() { return m_Probes; }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    // Walks from hint towards position; see GetInterpolatedProbe. False when it met data out of range.
    bool FindTetrahedron(const Vector3f& position, int& hint, float weights[4], float& hullParameter) const;
    bool CellCornersValid(const Tetrahedron& cell) const;
    void BlendProbes(const Tetrahedron& cell, const float weights[4], float realtimeScale,
                     SphericalHarmonicsL2& coefficients) const;

    LightProbesData m_Probes;
    std::vector<std::pair<SerializedHash128, ProbeSetIndex>> m_ProbeSetLookup;
    const float* m_RealtimeOutput = nullptr;
    int m_RealtimeOutputCount = 0;
};

// The probes of the scene's lightmap settings, or null.
LightProbes* GetCurrentLightProbes();
