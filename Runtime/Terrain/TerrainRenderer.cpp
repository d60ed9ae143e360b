#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Terrain/TerrainData.h"

TerrainRenderer::TerrainRenderer(InstanceID terrainData, const Vector3f& terrainPosition)
    : m_TerrainData(terrainData), m_TerrainPosition(terrainPosition)
{
}

void TerrainRenderer::SetNeighbours(TerrainRenderer* left, TerrainRenderer* right, TerrainRenderer* bottom, TerrainRenderer* top)
{
    m_Neighbors[kNeighborLeft] = left;
    m_Neighbors[kNeighborRight] = right;
    m_Neighbors[kNeighborBottom] = bottom;
    m_Neighbors[kNeighborTop] = top;
}

TerrainData* TerrainRenderer::GetTerrainData() const
{
    return PPtr<TerrainData>(m_TerrainData).Resolve();
}
