#include "Runtime/Terrain/TerrainRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/VertexData/TriangleStrips.h"
#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/PatchIndexLists.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr uint8_t kBufferBits = QuadTreeNode::kVerticesDirty | QuadTreeNode::kIndicesDirty;

// Same-level neighbours in direction order: -x, +x, +z, -z (the edge-mask bits).
constexpr int kDirectionX[4] = {-1, 1, 0, 0};
constexpr int kDirectionZ[4] = {0, 0, 1, -1};
// The neighbour renderer a step in each direction leads onto.
constexpr TerrainRenderer::Neighbor kNeighborOfDirection[4] = {TerrainRenderer::kNeighborLeft, TerrainRenderer::kNeighborRight,
                                                               TerrainRenderer::kNeighborTop, TerrainRenderer::kNeighborBottom};

// The directions in which a node's neighbour is its sibling: a split node's children are all
// drawn or split, so those edges are full without looking. The root has no siblings.
int SiblingEdges(const QuadTreeNode& node, int levels)
{
    if (node.level >= levels)
        return 0;
    return ((node.x & 1) != 0 ? 1 : 2) | ((node.z & 1) != 0 ? 8 : 4);
}

} // namespace

float SquaredDistanceToBox(const Vector3f& point, const AABB& box)
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float outside = std::max(std::fabs(point[axis] - box.m_Center[axis]) - box.m_Extent[axis], 0.0f);
        sum += outside * outside;
    }
    return sum;
}

TerrainRenderer::TerrainRenderer(InstanceID terrainData, const Vector3f& terrainPosition)
    : m_TerrainPosition(terrainPosition),
      m_TerrainData(terrainData)
{
    TerrainData* data = GetTerrainData();
    m_Levels = data != nullptr ? data->GetHeightmap().GetLevels() : 0;
    ChannelInfo* channels = m_ChannelLayout.channels;
    channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
    // One texture coordinate serves both sets.
    channels[kShaderChannelTexCoord0] = {0, 24, kChannelFormatFloat, 2};
    channels[kShaderChannelTexCoord1] = {0, 24, kChannelFormatFloat, 2};
    BuildNodes();
}

TerrainRenderer::~TerrainRenderer()
{
    for (QuadTreeNode& node : m_Nodes)
        ReleaseNodeVertices(node);
    ReleaseBuffers();
}

int TerrainRenderer::GetNodeIndex(int levels, int x, int z, int level)
{
    // The finer levels before this one hold 4^levels + 4^(levels - 1) + ... + 4^(levels - level + 1) nodes.
    const int before = ((1 << (2 * (levels + 1))) - (1 << (2 * (levels - level + 1)))) / 3;
    return before + x + (z << (levels - level));
}

TerrainData* TerrainRenderer::GetTerrainData() const
{
    return PPtr<TerrainData>(m_TerrainData).Resolve();
}

void TerrainRenderer::BuildNodes()
{
    m_ChosenNodes.clear();
    m_EmittedNodes.clear();
    m_Nodes.assign(size_t(GetNodeIndex(m_Levels, 0, 0, m_Levels) + 1), QuadTreeNode());
    TerrainData* data = GetTerrainData();
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int count = 1 << (m_Levels - level);
        for (int z = 0; z < count; ++z)
        {
            for (int x = 0; x < count; ++x)
            {
                QuadTreeNode& node = m_Nodes[size_t(GetNodeIndex(m_Levels, x, z, level))];
                node.x = x;
                node.z = z;
                node.level = level;
                if (data == nullptr)
                    continue;
                const Heightmap& map = data->GetHeightmap();
                node.error = map.GetPatchError(x, z, level);
                node.worldBounds = map.GetPatchBounds(x, z, level);
                node.worldBounds.m_Center += m_TerrainPosition;
            }
        }
    }
}

QuadTreeNode& TerrainRenderer::Child(const QuadTreeNode& node, int child)
{
    return m_Nodes[size_t(GetNodeIndex(m_Levels, 2 * node.x + (child & 1), 2 * node.z + (child >> 1), node.level - 1))];
}

QuadTreeNode* TerrainRenderer::FindNode(int x, int z, int level, TerrainRenderer** owner)
{
    // The node of (x, z) on renderer when it has one there.
    auto at = [&](TerrainRenderer* renderer) -> QuadTreeNode* {
        if (renderer == nullptr || level < 0 || level > renderer->m_Levels)
            return nullptr;
        const int count = 1 << (renderer->m_Levels - level);
        if (x < 0 || x >= count || z < 0 || z >= count)
            return nullptr;
        if (owner != nullptr)
            *owner = renderer;
        return &renderer->m_Nodes[size_t(GetNodeIndex(renderer->m_Levels, x, z, level))];
    };
    if (level < 0 || level > m_Levels)
        return nullptr;
    const int count = 1 << (m_Levels - level);
    if (x >= 0 && x < count && z >= 0 && z < count)
    {
        if (owner != nullptr)
            *owner = this;
        return &m_Nodes[size_t(GetNodeIndex(m_Levels, x, z, level))];
    }
    // One step onto a neighbour, whose own level count places the far edge.
    const bool zInside = z >= 0 && z < count, xInside = x >= 0 && x < count;
    TerrainRenderer* neighbor = nullptr;
    if (x == -1 && zInside)
        neighbor = m_Neighbors[kNeighborLeft];
    else if (x == count && zInside)
        neighbor = m_Neighbors[kNeighborRight], x = 0;
    else if (z == count && xInside)
        neighbor = m_Neighbors[kNeighborTop], z = 0;
    else if (z == -1 && xInside)
        neighbor = m_Neighbors[kNeighborBottom];
    if (neighbor == nullptr || level > neighbor->m_Levels)
        return nullptr;
    const int neighborCount = 1 << (neighbor->m_Levels - level);
    if (x == -1)
        x = neighborCount - 1;
    if (z == -1)
        z = neighborCount - 1;
    return at(neighbor);
}

// Same-level neighbours on this renderer are next to the node in its level's rows.
inline QuadTreeNode* TerrainRenderer::FindNeighbour(QuadTreeNode& node, int direction, TerrainRenderer** owner)
{
    const int count = 1 << (m_Levels - node.level);
    const int x = node.x + kDirectionX[direction], z = node.z + kDirectionZ[direction];
    if (x < 0 || x >= count || z < 0 || z >= count)
        return m_Neighbors[kNeighborOfDirection[direction]] != nullptr ? FindNode(x, z, node.level, owner) : nullptr;
    if (owner != nullptr)
        *owner = this;
    return &node + (kDirectionX[direction] + kDirectionZ[direction] * count);
}

float TerrainRenderer::SquaredDistance(const QuadTreeNode& node) const
{
    return SquaredDistanceToBox(m_CameraPosition, node.worldBounds);
}

void TerrainRenderer::SetupCamera(Camera& camera, int maximumLOD, float pixelError, float baseMapDistance)
{
    m_MaximumLOD = maximumLOD < 0 ? 0 : std::min(m_Levels, maximumLOD);
    const float halfFov = camera.GetFieldOfView() * 0.5f / 360.0f * 2.0f * float(M_PI);
    const float nearPlane = camera.GetNear();
    const float viewportHeight = camera.GetRenderTargetRect(true).height;
    // The field of view seldom changes from one pass to the next.
    if (!(halfFov == m_TangentOf))
    {
        m_TangentOf = halfFov;
        m_Tangent = std::tan(halfFov);
    }
    m_ErrorScale = nearPlane / std::fabs(nearPlane * m_Tangent) / (2.0f * pixelError / viewportHeight);
    m_CameraPosition = camera.GetPosition();
    m_BaseMapDistanceSquared = baseMapDistance * baseMapDistance;
    // Pass 0 is never current, so a node's zeroed record never counts as this pass's.
    if (++m_Pass == 0)
        m_Pass = 1;
    m_ChosenNodes.clear();
    ChooseNode(Root());
}

void TerrainRenderer::MarkDrawn(QuadTreeNode& node, float squaredDistance)
{
    // Below a drawn patch or one not drawn nothing is drawn: only a split patch has descendants to clear.
    const bool split = node.state == QuadTreeNode::kSplit;
    node.state = QuadTreeNode::kDrawn;
    const bool near = squaredDistance < m_BaseMapDistanceSquared;
    node.flags = uint8_t((node.flags & ~QuadTreeNode::kWithinBaseMapDistance) | (near ? QuadTreeNode::kWithinBaseMapDistance : 0));
    if (split)
        SetDescendantsNotDrawn(node);
}

void TerrainRenderer::ChooseNode(QuadTreeNode& node)
{
    const float distance = SquaredDistance(node);
    const float errorDistance = m_ErrorScale * node.error;
    if (distance > errorDistance * errorDistance || node.level == m_MaximumLOD)
    {
        MarkDrawn(node, distance);
        m_ChosenNodes.push_back(&node);
        return;
    }
    node.state = QuadTreeNode::kSplit;
    for (int child = 0; child < 4; ++child)
        ChooseNode(Child(node, child));
}

void TerrainRenderer::SetDescendantsNotDrawn(const QuadTreeNode& node)
{
    if (node.level == 0)
        return;
    for (int child = 0; child < 4; ++child)
    {
        // Below a patch that is not drawn nothing is: that subtree is done already.
        QuadTreeNode& descendant = Child(node, child);
        if (descendant.state == QuadTreeNode::kNotDrawn)
            continue;
        descendant.state = QuadTreeNode::kNotDrawn;
        SetDescendantsNotDrawn(descendant);
    }
}

void TerrainRenderer::SetNeighbours(TerrainRenderer* left, TerrainRenderer* right, TerrainRenderer* bottom, TerrainRenderer* top)
{
    m_Neighbors[kNeighborLeft] = left;
    m_Neighbors[kNeighborRight] = right;
    m_Neighbors[kNeighborBottom] = bottom;
    m_Neighbors[kNeighborTop] = top;
}

void TerrainRenderer::EnforceNeighbourLevels()
{
    // Only drawn patches are restricted. One split since it was chosen had its children
    // restricted when it was split.
    for (QuadTreeNode* node : m_ChosenNodes)
        if (node->state == QuadTreeNode::kDrawn)
            RestrictDrawnNode(*node);
}

void TerrainRenderer::RestrictNode(QuadTreeNode& node)
{
    if (node.state == QuadTreeNode::kNotDrawn)
        return;
    if (node.state == QuadTreeNode::kSplit)
    {
        for (int child = 0; child < 4; ++child)
            RestrictNode(Child(node, child));
        return;
    }
    RestrictDrawnNode(node);
}

inline __attribute__((always_inline)) void TerrainRenderer::RestrictDrawnNode(QuadTreeNode& node)
{
    const int siblings = SiblingEdges(node, m_Levels);
    node.fullEdges = uint8_t(siblings);
    node.fullEdgesPass = m_Pass;
    if (siblings == 0)
    {
        for (int direction = 0; direction < 4; ++direction)
            RestrictEdge(node, direction);
        return;
    }
    // The two directions that are not siblings', in direction order.
    RestrictEdge(node, (node.x & 1) != 0 ? 1 : 0);
    RestrictEdge(node, (node.z & 1) != 0 ? 2 : 3);
}

inline __attribute__((always_inline)) void TerrainRenderer::RestrictEdge(QuadTreeNode& node, int direction)
{
    TerrainRenderer* owner = nullptr;
    QuadTreeNode* neighbor = FindNeighbour(node, direction, &owner);
    if (neighbor == nullptr || neighbor->state != QuadTreeNode::kNotDrawn)
    {
        node.fullEdges |= uint8_t(1 << direction);
        return;
    }
    if (neighbor->level >= owner->m_Levels)
        return;
    QuadTreeNode& parent = owner->m_Nodes[size_t(GetNodeIndex(owner->m_Levels, neighbor->x / 2, neighbor->z / 2, neighbor->level + 1))];
    if (parent.state == QuadTreeNode::kNotDrawn)
        owner->ForceNode(parent);
}

void TerrainRenderer::ForceNode(QuadTreeNode& node)
{
    if (node.level >= m_Levels)
        return;
    QuadTreeNode& parent = m_Nodes[size_t(GetNodeIndex(m_Levels, node.x / 2, node.z / 2, node.level + 1))];
    if (parent.state == QuadTreeNode::kNotDrawn)
        ForceNode(parent);
    if (parent.state != QuadTreeNode::kDrawn)
        return;
    for (int child = 0; child < 4; ++child)
    {
        QuadTreeNode& drawn = Child(parent, child);
        MarkDrawn(drawn, SquaredDistance(drawn));
    }
    for (int child = 0; child < 4; ++child)
        RestrictNode(Child(parent, child));
    parent.state = QuadTreeNode::kSplit;
}

void TerrainRenderer::Render(Camera& camera, int layer, bool castShadows, int reflectionProbeUsage, Transform* probeAnchor,
                             Material* const* splatMaterials, int splatMaterialCount, Material* baseMapMaterial)
{
    m_Layer = layer;
    m_Camera = &camera;
    m_CastShadows = castShadows;
    m_SplatMaterials.assign(splatMaterials, splatMaterials + std::max(splatMaterialCount, 0));
    m_BaseMapMaterial = baseMapMaterial;
    m_ReflectionProbeUsage = reflectionProbeUsage;
    m_ProbeAnchor = probeAnchor;
    m_TerrainMatrix.SetTranslate(m_TerrainPosition);
    // Without heights there are no patches to draw.
    TerrainData* data = GetTerrainData();
    if (data == nullptr || !data->GetHeightmap().HasPatches())
        return;
    // The patches drawn last time and not now give their vertices back, in tree order, as a walk
    // from the root comparing each node's state with its last would.
    for (QuadTreeNode* node : m_EmittedNodes)
    {
        if (node->state == QuadTreeNode::kDrawn)
            continue;
        ReleaseNodeVertices(*node);
        node->previousState = node->state;
    }
    m_EmittedNodes.clear();
    // Every patch renderer of the pass joins the camera's list; without one, none is made.
    IntermediateRenderers* list = GetRendererServices().cameraIntermediateRenderers(camera);
    // Every drawn patch lies in the subtree of a chosen one (enforcing the levels only splits
    // drawn patches), and the chosen ones are in tree order.
    const Heightmap& map = data->GetHeightmap();
    for (QuadTreeNode* node : m_ChosenNodes)
    {
        if (node->state == QuadTreeNode::kDrawn)
            EmitDrawnNode(*node, map, list);
        else
            EmitNode(*node, map, list);
    }
}

void TerrainRenderer::EmitNode(QuadTreeNode& node, const Heightmap& map, IntermediateRenderers* list)
{
    if (node.state == QuadTreeNode::kSplit)
    {
        for (int child = 0; child < 4; ++child)
            EmitNode(Child(node, child), map, list);
        return;
    }
    if (node.state == QuadTreeNode::kDrawn)
        EmitDrawnNode(node, map, list);
}

inline __attribute__((always_inline)) void TerrainRenderer::EmitDrawnNode(QuadTreeNode& node, const Heightmap& map, IntermediateRenderers* list)
{
    if (node.previousState != QuadTreeNode::kDrawn || !std::isfinite(node.error))
    {
        node.localBounds = map.GetPatchBounds(node.x, node.z, node.level);
        node.flags |= QuadTreeNode::kVerticesDirty;
    }
    // Edges found full while the levels were enforced in this pass stay full.
    int mask = node.fullEdgesPass == m_Pass ? node.fullEdges : SiblingEdges(node, m_Levels);
    for (int open = ~mask & 15; open != 0; open &= open - 1)
    {
        const int direction = std::countr_zero(unsigned(open));
        const QuadTreeNode* neighbor = FindNeighbour(node, direction, nullptr);
        if (neighbor == nullptr || neighbor->state != QuadTreeNode::kNotDrawn)
            mask |= 1 << direction;
    }
    if (mask != node.edgeMask)
    {
        node.edgeMask = mask;
        node.flags |= QuadTreeNode::kIndicesDirty;
    }
    if (list != nullptr)
        AddNodeRenderers(node, *list);
    node.previousState = QuadTreeNode::kDrawn;
    m_EmittedNodes.push_back(&node);
}

void TerrainRenderer::ReleaseNodeVertices(QuadTreeNode& node)
{
    if (node.vertexBuffer != nullptr)
        ReturnVertexBuffer(node.vertexBuffer);
    node.vertexBuffer = nullptr;
    node.flags &= uint8_t(~kBufferBits);
}

void TerrainRenderer::AddNodeRenderers(QuadTreeNode& node, IntermediateRenderers& list)
{
    const bool splat = (node.flags & QuadTreeNode::kWithinBaseMapDistance) != 0;
    const int count = splat ? int(m_SplatMaterials.size()) : 1;
    const QuadTreeNodeRenderer::Placement placement{m_TerrainMatrix, m_TerrainPosition, m_Layer,
                                                    uint8_t(m_CastShadows ? 2 : 0), m_ReflectionProbeUsage, m_ProbeAnchor,
                                                    m_LightmapIndices, m_LightmapScaleOffsets};
    for (int i = 0; i < count; ++i)
    {
        QuadTreeNodeRenderer* renderer = new QuadTreeNodeRenderer();
        if (renderer == nullptr)
            return;
        renderer->Initialize(placement, this, &node, PPtr<Material>(splat ? m_SplatMaterials[size_t(i)] : m_BaseMapMaterial));
        list.Add(*renderer);
    }
}

void TerrainRenderer::ResetTree()
{
    for (QuadTreeNode& node : m_Nodes)
        ReleaseNodeVertices(node);
    TerrainData* data = GetTerrainData();
    m_Levels = data != nullptr ? data->GetHeightmap().GetLevels() : 0;
    BuildNodes();
}

void TerrainRenderer::RefreshErrors()
{
    TerrainData* data = GetTerrainData();
    for (QuadTreeNode& node : m_Nodes)
    {
        if (data != nullptr)
            node.error = data->GetHeightmap().GetPatchError(node.x, node.z, node.level);
        node.flags |= QuadTreeNode::kVerticesDirty;
    }
}

void TerrainRenderer::ReleaseBuffers()
{
    GfxDevice& device = GetGfxDevice();
    for (QuadTreeNode& node : m_Nodes)
    {
        if (node.vertexBuffer != nullptr)
            m_FreeVertexBuffers.push_back(node.vertexBuffer);
        node.vertexBuffer = nullptr;
        node.indexBuffer = nullptr;
        node.flags |= kBufferBits;
    }
    for (VertexBuffer* buffer : m_FreeVertexBuffers)
        device.DeleteVertexBuffer(buffer);
    m_FreeVertexBuffers.clear();
    for (SharedIndexBuffer& shared : m_IndexBuffers)
    {
        if (shared.buffer != nullptr)
            device.DeleteIndexBuffer(shared.buffer);
        shared = SharedIndexBuffer();
    }
    m_VertexFormat = nullptr;
}

IndexBuffer* TerrainRenderer::GetIndexBuffer(int edgeMask, uint32_t& indexCount)
{
    SharedIndexBuffer& shared = m_IndexBuffers[edgeMask & 15];
    if (shared.buffer == nullptr)
    {
        uint32_t stripCount = 0;
        const uint16_t* strip = GetPatchIndexList(uint32_t(edgeMask), stripCount);
        std::vector<uint16_t> triangles;
        DestripifyAppend(strip, stripCount, triangles);
        GfxDevice& device = GetGfxDevice();
        shared.buffer = device.CreateIndexBuffer();
        if (shared.buffer != nullptr)
            device.UpdateIndexBuffer(shared.buffer, 0, 0, int(triangles.size() * sizeof(uint16_t)), triangles.data());
        shared.count = uint32_t(triangles.size());
    }
    indexCount = shared.count;
    return shared.buffer;
}

VertexBuffer* TerrainRenderer::BuildPatchVertices(int x, int z, int level, int& stride, int& vertexCount)
{
    stride = kVertexStride;
    vertexCount = kPatchVertexCount;
    TerrainData* data = GetTerrainData();
    if (data == nullptr || !data->GetHeightmap().HasPatches())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    VertexBuffer* buffer = nullptr;
    if (!m_FreeVertexBuffers.empty())
    {
        buffer = m_FreeVertexBuffers.front();
        m_FreeVertexBuffers.erase(m_FreeVertexBuffers.begin());
    }
    else
        buffer = device.CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    const int size = kVertexStride * kPatchVertexCount;
    uint8_t* scratch = static_cast<uint8_t*>(
        AllocateWithLabel(size_t(size), 32, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    data->GetHeightmap().FillPatchVertices(scratch, kVertexStride, scratch + 12, kVertexStride, scratch + 24, kVertexStride, x,
                                           z, level, this);
    device.UpdateVertexBuffer(buffer, 1, 0, size, scratch);
    FreeWithLabel(scratch, kMemTempAlloc);
    return buffer;
}

void TerrainRenderer::ReturnVertexBuffer(VertexBuffer* buffer)
{
    m_FreeVertexBuffers.push_back(buffer);
}

VertexFormat* TerrainRenderer::GetVertexFormat()
{
    if (m_VertexFormat == nullptr)
    {
        if (MeshVertexFormatManager* manager = GetMeshVertexFormatManager())
            m_VertexFormat = manager->GetVertexFormatForLayout(m_ChannelLayout);
    }
    return m_VertexFormat;
}
