#pragma once

#include <map>
#include <vector>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Navigation/NavMeshData.h"

// Precise ground heights under agents, from the height meshes and terrain heightmaps of the loaded
// navigation assets, registered by surface ID. It reads the assets' lists in place (they must stay
// loaded while registered) and the terrain manager, and allocates nothing while it answers, so the
// crowd's jobs may ask it while nothing registers or removes data.
class HeightMeshQuery
{
public:
    HeightMeshQuery() = default;
    virtual ~HeightMeshQuery();

    // verticalRange: how far above a point the probe starts; cellSize: half the side of the
    // sampled square, at least 0.001.
    void Init(float verticalRange, float cellSize);
    float GetVerticalRange() const { return m_VerticalRange; }
    float GetCellSize() const { return m_CellSize; }

    // Registers an asset's height data under surfaceId, replacing an earlier entry, when it has a
    // height mesh or a heightmap. A height mesh whose indices or tree leave its arrays is left
    // out with one error naming it and the asset.
    void AddData(int surfaceId, const std::vector<HeightMeshData>* heightMeshes, const dynamic_array<HeightmapData>* heightmaps,
                 const char* assetName);
    void RemoveData(int surfaceId);
    bool HasData(int surfaceId) const { return m_Entries.count(surfaceId) != 0; }
    bool HasAnyData() const { return !m_Entries.empty(); }

    // Replaces point.y by the highest surface just below the probe verticalRange above point;
    // false, point unchanged, when nothing is found.
    bool GetHeight(Vector3f& point) const;

private:
    struct Entry
    {
        // The sound height meshes of the asset.
        std::vector<const HeightMeshData*> heightMeshes;
        const dynamic_array<HeightmapData>* heightmaps;
    };

    bool SampleHeightMeshes(const Vector3f& probe, float& height) const;
    bool SampleHeightmaps(const Vector3f& probe, float& height) const;
    void SampleMesh(const HeightMeshData& mesh, const Vector3f& probe, float& best) const;

    std::map<int, Entry> m_Entries;
    float m_VerticalRange = 0.0f;
    float m_CellSize = 0.001f;
};

// Whether the triangles and tree of mesh stay inside its arrays.
bool IsHeightMeshSound(const HeightMeshData& mesh);
