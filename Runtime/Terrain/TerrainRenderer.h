#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/ObjectModel/InstanceID.h"

class Camera;
class Heightmap;
class IntermediateRenderers;
class Material;
class TerrainData;
class Transform;
class VertexFormat;

// The squared distance from point to the nearest point of box; 0 inside.
float SquaredDistanceToBox(const Vector3f& point, const AABB& box);

// One patch of the quad tree: level 0 is the finest. Its buffers belong to the TerrainRenderer
// (the vertex buffer is the node's until it goes back to the pool; the index buffer is shared by
// every node of its edge mask). What every culling pass reads comes first, in the node's first
// cache line; the buffers only drawn patches touch follow.
struct alignas(64) QuadTreeNode
{
    enum State
    {
        kNotDrawn = 0,
        kSplit = 1,
        kDrawn = 2
    };
    enum Flags : uint8_t
    {
        kWithinBaseMapDistance = 1,
        kVerticesDirty = 2,
        kIndicesDirty = 4
    };

    int state = kNotDrawn;
    // kDrawn exactly when the last render drew the node; otherwise what it was when it stopped
    // being drawn, or kNotDrawn.
    int previousState = kNotDrawn;
    float error = 1.0f;
    int x = 0;
    int z = 0;
    int level = 0;
    AABB worldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    int edgeMask = -1;
    uint8_t flags = 0;
    // The directions whose neighbour was null or drawn at this level or finer when the neighbour
    // levels were last enforced, and the renderer's pass that was in. Enforcing only ever turns
    // neighbours from not drawn to drawn, so those edges stay full for the pass's emission.
    uint8_t fullEdges = 0;
    uint32_t fullEdgesPass = 0;

    IndexBuffer* indexBuffer = nullptr;
    VertexBuffer* vertexBuffer = nullptr;
    int vertexStride = 0;
    DrawBuffersRange drawRange;
    AABB localBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
};

// Draws the height field of one terrain for one camera: a complete quad tree of 17 x 17-vertex
// patches over the Heightmap, of which each culling pass draws those whose projected error is
// small enough, within one level of their neighbours (across neighbour terrains too), through one
// QuadTreeNodeRenderer per patch and material. Owned by the Terrain's renderer set of the camera;
// it owns its device buffers. Main thread; the current graphics device must outlive it.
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
    enum
    {
        kPatchVertexCount = 289,
        kVertexStride = 32
    };

    TerrainRenderer(InstanceID terrainData, const Vector3f& terrainPosition);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    // Chooses the drawn patches for the camera: those beyond their error distance, or at the
    // maximum level of detail (negative: the finest may be drawn).
    void SetupCamera(Camera& camera, int maximumLOD, float pixelError, float baseMapDistance);
    // The renderers of the terrains beside this one for the same camera, borrowed until the next
    // call; null when absent.
    void SetNeighbours(TerrainRenderer* left, TerrainRenderer* right, TerrainRenderer* bottom, TerrainRenderer* top);
    // Splits drawn patches until none borders a drawn patch more than one level coarser; run after
    // every terrain chose.
    void EnforceNeighbourLevels();
    // Hands a renderer per drawn patch to the camera: one per splat material within the base-map
    // distance, one with the base-map material beyond; returns the buffers of patches no longer
    // drawn to the pool.
    void Render(Camera& camera, int layer, bool castShadows, int reflectionProbeUsage, Transform* probeAnchor,
                Material* const* splatMaterials, int splatMaterialCount, Material* baseMapMaterial);
    // The heightmap's resolution changed: every node starts anew.
    void ResetTree();
    // Heights changed: errors are read again and every patch rebuilds its vertices.
    void RefreshErrors();
    // Deletes every device buffer; drawn patches rebuild theirs on their next draw.
    void ReleaseBuffers();

    // The shared index buffer of an edge mask, made on first use; count receives its length.
    IndexBuffer* GetIndexBuffer(int edgeMask, uint32_t& indexCount);
    // A pooled or new vertex buffer filled with the patch's vertices.
    VertexBuffer* BuildPatchVertices(int x, int z, int level, int& stride, int& vertexCount);
    void ReturnVertexBuffer(VertexBuffer* buffer);
    VertexFormat* GetVertexFormat();

    TerrainRenderer* GetNeighbor(Neighbor side) const { return m_Neighbors[side]; }
    // The terrain data, resolved (and loaded when needed); null when it is gone.
    TerrainData* GetTerrainData() const;
    InstanceID GetTerrainDataID() const { return m_TerrainData; }
    const Vector3f& GetTerrainPosition() const { return m_TerrainPosition; }
    int GetLevels() const { return m_Levels; }
    int GetMaximumLOD() const { return m_MaximumLOD; }
    float GetErrorScale() const { return m_ErrorScale; }
    size_t GetPooledVertexBufferCount() const { return m_FreeVertexBuffers.size(); }
    // The node of (x, z, level), on this renderer or, one step outside, on a neighbour; null when
    // there is none. owner, when given, receives the renderer it lies on.
    QuadTreeNode* FindNode(int x, int z, int level, TerrainRenderer** owner = nullptr);
    static int GetNodeIndex(int levels, int x, int z, int level);

    void SetLightmapIndex(int slot, int index) { m_LightmapIndices[slot & 1] = int16_t(index); }
    void SetLightmapScaleOffset(int slot, const Vector4f& scaleOffset) { m_LightmapScaleOffsets[slot & 1] = scaleOffset; }

private:
    void BuildNodes();
    void ChooseNode(QuadTreeNode& node);
    void SetDescendantsNotDrawn(const QuadTreeNode& node);
    void RestrictNode(QuadTreeNode& node);
    // RestrictNode of a drawn node.
    void RestrictDrawnNode(QuadTreeNode& node);
    // Its part for the neighbour in direction (the edge-mask order).
    void RestrictEdge(QuadTreeNode& node, int direction);
    void ForceNode(QuadTreeNode& node);
    // squaredDistance: the camera's from the node's bounds.
    void MarkDrawn(QuadTreeNode& node, float squaredDistance);
    // map: the terrain data's, resolved once a pass; list: the camera's renderers, or null for none.
    void EmitNode(QuadTreeNode& node, const Heightmap& map, IntermediateRenderers* list);
    // EmitNode of a drawn node.
    void EmitDrawnNode(QuadTreeNode& node, const Heightmap& map, IntermediateRenderers* list);
    void ReleaseNodeVertices(QuadTreeNode& node);
    void AddNodeRenderers(QuadTreeNode& node, IntermediateRenderers& list);
    QuadTreeNode& Child(const QuadTreeNode& node, int child);
    // FindNode of the node's same-level neighbour in direction (the edge-mask order).
    QuadTreeNode* FindNeighbour(QuadTreeNode& node, int direction, TerrainRenderer** owner);
    QuadTreeNode& Root() { return m_Nodes.back(); }
    float SquaredDistance(const QuadTreeNode& node) const;

    TerrainRenderer* m_Neighbors[4] = {};
    std::vector<QuadTreeNode> m_Nodes;
    // The nodes the last camera set-up chose to draw, in tree order.
    std::vector<QuadTreeNode*> m_ChosenNodes;
    // The nodes the last render drew, in tree order: exactly those whose previous state is drawn.
    std::vector<QuadTreeNode*> m_EmittedNodes;
    int m_Levels = 0;
    Vector3f m_TerrainPosition;
    // The translation to the terrain's position every patch renderer of a pass is placed by.
    Matrix4x4f m_TerrainMatrix;
    bool m_CastShadows = false;
    Vector3f m_CameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    int m_MaximumLOD = 0;
    // Counts the camera set-ups, so that a node's full edges are known to be this pass's.
    uint32_t m_Pass = 0;
    float m_ErrorScale = 0.0f;
    // The tangent of the last half field of view (radians) the error scale was made from.
    float m_TangentOf = std::numeric_limits<float>::quiet_NaN();
    float m_Tangent = 0.0f;
    float m_BaseMapDistanceSquared = 0.0f;
    int m_Layer = 0;
    Camera* m_Camera = nullptr;
    Material* m_BaseMapMaterial = nullptr;
    std::vector<Material*> m_SplatMaterials;
    int m_ReflectionProbeUsage = 0;
    Transform* m_ProbeAnchor = nullptr;
    InstanceID m_TerrainData;
    Vector4f m_LightmapScaleOffsets[2] = {Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)};
    int16_t m_LightmapIndices[2] = {-1, -1};
    std::vector<VertexBuffer*> m_FreeVertexBuffers;
    struct SharedIndexBuffer
    {
        uint32_t count = 0;
        IndexBuffer* buffer = nullptr;
    };
    SharedIndexBuffer m_IndexBuffers[16];
    VertexChannelsLayout m_ChannelLayout;
    VertexFormat* m_VertexFormat = nullptr;
};
