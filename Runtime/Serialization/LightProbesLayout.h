/*
 * Describes the stored layout of the light-probe data as nested structs, each with a type name and
 * one templated Transfer. Transfer hands every field with its stored name to whichever transfer
 * class it is instantiated with, so one method serves each pass. The calls run from
 * LightProbesData down through LightProbeData to the tetrahedra, hashes and vectors. The order of
 * the calls and the name strings are the format: moving or renaming one makes the layout differ
 * from that of existing data.
 */
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Serialization/RenderSettingsLayout.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SerializedHash128.h"
#include "Runtime/Serialization/StoredOrderMap.h"

// The stored fields of the light-probe asset (class 258) and of the records it holds, for the
// lighting subsystem's class to embed after its name.

// A 3×4 matrix kept as four columns of three floats (row r, column c at float 3c + r) and stored
// row by row as "e00" ... "e23".
struct Matrix3x4f
{
    float m_Data[12] = {};

    // Row 1, column 2 is m_Data[7].
    float& Get(int row, int column) { return m_Data[column * 3 + row]; }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23"};
        for (int row = 0; row < 3; ++row)
        {
            // Memory order and stored order differ: the seventh value stored is kNames[1 * 4 + 2],
            // "e12", which comes from m_Data[7]. Going through Get keeps the two apart, so the
            // array must not be transferred as one block.
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row * 4 + column]);
        }
    }
};

// Stored as twenty 4-byte values: four indices, four neighbors and the twelve matrix elements.
struct Tetrahedron
{
    int32_t indices[4] = {};
    int32_t neighbors[4] = {};
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Each element is a field of its own with the subscript as part of its name, not an array
        // field, which would be stored under a single name. The names must keep the brackets
        // exactly.
        static const char* const kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(indices[i], kIndexNames[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(neighbors[i], kNeighborNames[i]);
        transfer.Transfer(matrix, "matrix");
    }
};

// Where the probes of one probe set lie in the probe arrays.
struct ProbeSetIndex
{
    SerializedHash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Hash, "m_Hash");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};

// Groups the two arrays under one stored node, so they sit one level deeper than the other arrays
// of LightProbeData.
struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra;
    dynamic_array<Vector3f> m_HullRays;

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
        transfer.Transfer(m_HullRays, "m_HullRays");
    }
};

// The nested tetrahedralization comes first, then the probe sets, the positions and the map. The
// member order matches the order in Transfer, and a new field has to be placed in both.
struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets;
    dynamic_array<Vector3f> m_Positions;
    StoredOrderMap<SerializedHash128, int32_t> m_NonTetrahedralizedProbeSetIndexMap;

    static const char* GetTypeString() { return "LightProbeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
        transfer.Transfer(m_ProbeSets, "m_ProbeSets");
        transfer.Transfer(m_Positions, "m_Positions");
        transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
    }
};

// The fields the light-probe asset stores after its "m_Name" (version 1).
struct LightProbesData
{
    LightProbeData m_Data;
    dynamic_array<SerializedSphericalHarmonicsL2> m_BakedCoefficients;

    // The type name is that of the asset, not of this struct, so renaming the struct leaves the
    // stored name as it is.
    static const char* GetTypeString() { return "LightProbes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    }
};
