#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/InstanceID.h"

class TerrainData;

// Draws one terrain's height field for one camera. Its four neighbours are the renderers of the
// terrains beside it for the same camera (null when absent); they are borrowed and set every
// culling pass.
class TerrainRenderer
{
public:
    enum Neighbor
    {
        kNeighborTop,
        kNeighborRight,
        kNeighborBottom,
        kNeighborLeft
    };

    TerrainRenderer(InstanceID terrainData, const Vector3f& terrainPosition);
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    void SetNeighbours(TerrainRenderer* left, TerrainRenderer* right, TerrainRenderer* bottom, TerrainRenderer* top);
    TerrainRenderer* GetNeighbor(Neighbor side) const { return m_Neighbors[side]; }
    // The terrain data, resolved (and loaded when needed); null when it is gone.
    TerrainData* GetTerrainData() const;
    InstanceID GetTerrainDataID() const { return m_TerrainData; }
    const Vector3f& GetTerrainPosition() const { return m_TerrainPosition; }

private:
    TerrainRenderer* m_Neighbors[4] = {};
    InstanceID m_TerrainData;
    Vector3f m_TerrainPosition;
};
