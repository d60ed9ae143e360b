#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Mesh;
class TreeDatabase;
struct Plane;
struct TreeInstance;
struct TreePrototypeRecord;

// One node of the binary spatial tree over a terrain's mesh trees. A leaf beyond the mesh distance
// is drawn as billboard meshes of its trees, built once while it stays in view; only their
// triangle order is rebuilt, when the camera moves to another side of the cell.
struct TreeCell
{
    enum State
    {
        kNoMesh = 0,
        kMeshUsed = 1,
        kMeshUnused = -1
    };

    std::vector<int> trees;
    MinMaxAABB bounds;
    // More than one when the leaf holds more trees than one mesh's 16-bit indices reach.
    std::vector<Mesh*> meshes;
    int lastSector = -1;
    int currentSector = 0;
    int state = kNoMesh;
    Vector3f planeNormal = Vector3f(0, 0, 0);
    float planeDistance = 0.0f;
    std::unique_ptr<TreeCell> children[2];

    TreeCell() = default;
    ~TreeCell();
    TreeCell(const TreeCell&) = delete;
    TreeCell& operator=(const TreeCell&) = delete;

    bool IsLeaf() const { return children[0] == nullptr; }
    void DestroyMeshes();
};

// What the cell walk and the billboard meshes read of a tree renderer: the trees, where the
// terrain is, the atlas areas and the colour space.
struct TreeCellContext
{
    TreeDatabase* database = nullptr;
    Vector3f terrainSize = Vector3f(0, 0, 0);
    Vector3f terrainPosition = Vector3f(0, 0, 0);
    const std::vector<Rectf>* atlasAreas = nullptr;
    bool linearColorSpace = false;
    // Cells whose meshes are drawn in this frame; EnsureCellMesh appends to it.
    std::vector<TreeCell*>* drawnCells = nullptr;
};

// At most this many trees share one billboard mesh (four vertices each, 16-bit indices).
constexpr size_t kMaxTreesPerBillboardMesh = 16384;

Vector3f TreeWorldPosition(const TreeCellContext& context, const TreeInstance& tree);
MinMaxAABB TreeBox(const TreeCellContext& context, const TreeInstance& tree, const TreePrototypeRecord& prototype);
// The sector (column + 3 x row) of position around bounds, x and z only.
int TreeCellSector(const MinMaxAABB& bounds, const Vector3f& position);
// The root over every tree of a mesh-tree prototype, split to at most limit trees a leaf; null
// without such trees.
std::unique_ptr<TreeCell> BuildTreeCells(const TreeCellContext& context, int limit);
void SplitTreeCell(const TreeCellContext& context, TreeCell& cell, int limit);
// Chooses the drawn leaves within the tree distance: far leaves in the frustum get their meshes,
// trees of near leaves go to the loose list (beyond the mesh distance, in the frustum) or the near
// list. Stores each near leaf tree's squared horizontal distance on its instance.
void CullTreeCells(const TreeCellContext& context, TreeCell& cell, const Vector3f& cameraPosition, const Plane* planes,
                   float meshDistanceSquared, float treeDistanceSquared, std::vector<int>& loose, std::vector<int>& nearTrees);
void EnsureCellMesh(const TreeCellContext& context, TreeCell& cell);
// Rebuilds the indices of the cell's meshes in back-to-front order for its current sector.
void SortCellIndices(const TreeCellContext& context, TreeCell& cell);
// Fills meshes with the trees' billboard quads, as many meshes as the count needs (made with hide
// flags 61 and the name "tree billboard" where missing, spare ones destroyed).
void FillBillboardMeshes(const TreeCellContext& context, std::vector<Mesh*>& meshes, const std::vector<int>& trees, bool withIndices,
                         bool dynamic);
void FillBillboardMesh(const TreeCellContext& context, Mesh& mesh, const int* trees, size_t count, bool withIndices);
