/*
 * Sorts a terrain's mesh trees into a binary tree of cells and turns far cells into shared
 * billboard meshes. BuildTreeCells collects instance indices, and SplitTreeCell divides them until
 * the leaves are small enough. For a camera, CullTreeCells visits the nearer side first: a distant
 * leaf gets meshes that EnsureCellMesh builds once and SortCellIndices reorders when the camera
 * changes sector, while a closer leaf hands out its trees singly. Cells hold indices into the
 * database's instances, so they must be rebuilt when that list is reordered or shortened.
 */
#include "Runtime/Terrain/Trees/TreeCells.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Terrain/Trees/TreeDatabase.h"

namespace
{
// Indexed by the result of TreeCellSector; an entry points from the cell towards a camera in that
// sector. Entry 4, for a camera over the cell, has no direction.
const Vector3f kSectorDirections[9] = {Vector3f(-1, 0, 1), Vector3f(0, 0, 1), Vector3f(1, 0, 1),
                                       Vector3f(-1, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0),
                                       Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1)};

float SquaredHorizontalDistance(const MinMaxAABB& bounds, const Vector3f& position)
{
    // Zero when the camera is over the box, whatever its height. With x from 10 to 20, a camera at
    // x 4 gives dx 6.
    const float dx = std::max({bounds.m_Min.x - position.x, 0.0f, position.x - bounds.m_Max.x});
    const float dz = std::max({bounds.m_Min.z - position.z, 0.0f, position.z - bounds.m_Max.z});
    return dx * dx + dz * dz;
}

// The prototype index is not checked here; BuildTreeCells leaves out trees whose index is out of
// range.
const TreePrototypeRecord& PrototypeOf(const TreeCellContext& context, const TreeInstance& tree)
{
    return context.database->GetPrototypeRecords()[size_t(tree.index)];
}

TreeInstance& InstanceOf(const TreeCellContext& context, int tree)
{
    return context.database->GetInstances()[size_t(tree)];
}

float SrgbToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.2f);
}

ColorRGBA32 BillboardColor(const TreeInstance& tree, bool linear)
{
    // Tint and lightmap colour multiply as fractions, so 200 and 128 give about 100 of 255. Alpha
    // takes no part in the conversion to linear.
    ColorRGBA color(float(tree.color.r) / 255.0f * (float(tree.lightmapColor.r) / 255.0f),
                    float(tree.color.g) / 255.0f * (float(tree.lightmapColor.g) / 255.0f),
                    float(tree.color.b) / 255.0f * (float(tree.lightmapColor.b) / 255.0f),
                    float(tree.color.a) / 255.0f * (float(tree.lightmapColor.a) / 255.0f));
    if (linear)
        color = ColorRGBA(SrgbToLinear(color.r), SrgbToLinear(color.g), SrgbToLinear(color.b), color.a);
    ColorRGBA32 packed;
    ColorRGBA32::FromFloat(packed, color);
    return packed;
}

void SetQuadIndices(Mesh& mesh, size_t count)
{
    std::vector<uint16_t> indices;
    indices.reserve(count * 6);
    for (size_t k = 0; k < count; ++k)
    {
        // The corner order must match FillBillboardMesh, and 16-bit indices reach no further than
        // 16384 quads in a mesh. Quad 2 uses 8, 9, 10, 10, 9, 11.
        const uint16_t first = uint16_t(4 * k);
        for (uint16_t offset : {0, 1, 2, 2, 1, 3})
            indices.push_back(uint16_t(first + offset));
    }
    mesh.SetIndices16(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles);
}
} // namespace

TreeCell::~TreeCell()
{
    DestroyMeshes();
}

void TreeCell::DestroyMeshes()
{
    for (Mesh* mesh : meshes)
        DestroySingleObject(mesh);
    meshes.clear();
    state = kNoMesh;
}

Vector3f TreeWorldPosition(const TreeCellContext& context, const TreeInstance& tree)
{
    return Vector3f(tree.position.x * context.terrainSize.x, tree.position.y * context.terrainSize.y, tree.position.z * context.terrainSize.z) +
           context.terrainPosition;
}

MinMaxAABB TreeBox(const TreeCellContext& context, const TreeInstance& tree, const TreePrototypeRecord& prototype)
{
    const Vector3f p = TreeWorldPosition(context, tree);
    const Vector3f& c = prototype.bounds.m_Center;
    const Vector3f& e = prototype.bounds.m_Extent;
    const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
    // The scaled corners are put in order afterwards, because a negative scale would swap them.
    // The tree's rotation is not considered.
    const Vector3f a = p + Scale(scale, c - e), b = p + Scale(scale, c + e);
    return MinMaxAABB(Min(a, b), Max(a, b));
}

int TreeCellSector(const MinMaxAABB& bounds, const Vector3f& position)
{
    // Columns follow rising x and rows falling z. Against a box from 0 to 10, a position with x 15
    // and z 5 gives 2 + 3 * 1 = 5. On a lower edge the position counts as outside, on an upper
    // edge as inside.
    const int column = position.x <= bounds.m_Min.x ? 0 : position.x <= bounds.m_Max.x ? 1
                                                                                       : 2;
    const int row = position.z > bounds.m_Max.z ? 0 : position.z > bounds.m_Min.z ? 1
                                                                                  : 2;
    return column + 3 * row;
}

std::unique_ptr<TreeCell> BuildTreeCells(const TreeCellContext& context, int limit)
{
    const std::vector<TreePrototypeRecord>& records = context.database->GetPrototypeRecords();
    std::unique_ptr<TreeCell> root;
    const std::vector<TreeInstance>& instances = context.database->GetInstances();
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const int index = instances[i].index;
        if (index < 0 || size_t(index) >= records.size() || records[size_t(index)].kind != kTreeMesh)
            continue;
        // Created with the first fitting tree, so a null result means that there is no mesh tree
        // at all.
        if (root == nullptr)
            root = std::make_unique<TreeCell>();
        root->trees.push_back(int(i));
    }
    if (root != nullptr)
        SplitTreeCell(context, *root, limit);
    return root;
}

// A cell ends up with either trees or two children. The bounds enclose whole tree boxes while the
// split goes by tree positions, so the bounds of two children may overlap.
void SplitTreeCell(const TreeCellContext& context, TreeCell& cell, int limit)
{
    if (cell.trees.empty())
        cell.bounds = MinMaxAABB(context.terrainPosition, context.terrainPosition);
    for (size_t k = 0; k < cell.trees.size(); ++k)
    {
        const TreeInstance& tree = InstanceOf(context, cell.trees[k]);
        const MinMaxAABB box = TreeBox(context, tree, PrototypeOf(context, tree));
        if (k == 0)
            cell.bounds = box;
        cell.bounds.Encapsulate(box.m_Min);
        cell.bounds.Encapsulate(box.m_Max);
    }
    if (cell.trees.size() <= size_t(limit))
        return;
    Vector3f low = TreeWorldPosition(context, InstanceOf(context, cell.trees[0])), high = low;
    for (int tree : cell.trees)
    {
        const Vector3f p = TreeWorldPosition(context, InstanceOf(context, tree));
        low = Min(low, p);
        high = Max(high, p);
    }
    const float hx = (high.x - low.x) * 0.5f, hz = (high.z - low.z) * 0.5f;
    // Trees on one horizontal spot cannot be parted by a plane across x or z, so such a leaf may
    // exceed the limit.
    if (hx <= 0.000001f && hz <= 0.000001f)
        return;
    const Vector3f normal = hx > hz ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    const Vector3f centre = (low + high) * 0.5f;
    // With x from 0 to 100 and a smaller spread in z, the distance is -50: a tree at x 70 yields
    // 20 and goes to side 0, one at 50 yields 0 and goes to side 1.
    const float distance = -Dot(normal, centre);
    std::vector<int> sides[2];
    for (int tree : cell.trees)
    {
        const Vector3f p = TreeWorldPosition(context, InstanceOf(context, tree));
        sides[Dot(normal, p) + distance > 0.0f ? 0 : 1].push_back(tree);
    }
    // Rounding can put nearly coincident trees on one side, and splitting on would recurse with
    // the same list. Returning before the cell is changed keeps it a leaf.
    if (sides[0].empty() || sides[1].empty())
        return;
    cell.planeNormal = normal;
    cell.planeDistance = distance;
    cell.trees.clear();
    for (int side = 0; side < 2; ++side)
    {
        cell.children[side] = std::make_unique<TreeCell>();
        cell.children[side]->trees = std::move(sides[side]);
        SplitTreeCell(context, *cell.children[side], limit);
    }
}

void CullTreeCells(const TreeCellContext& context, TreeCell& cell, const Vector3f& cameraPosition, const Plane* planes,
                   float meshDistanceSquared, float treeDistanceSquared, std::vector<int>& loose, std::vector<int>& nearTrees)
{
    const float d2 = SquaredHorizontalDistance(cell.bounds, cameraPosition);
    if (d2 > treeDistanceSquared)
        return;
    if (!cell.IsLeaf())
    {
        // The camera's side goes first, so drawn cells and output trees come out roughly from near
        // to far. The sign test must match the one in SplitTreeCell.
        const int first = Dot(cell.planeNormal, cameraPosition) + cell.planeDistance > 0.0f ? 0 : 1;
        CullTreeCells(context, *cell.children[first], cameraPosition, planes, meshDistanceSquared, treeDistanceSquared, loose, nearTrees);
        CullTreeCells(context, *cell.children[1 - first], cameraPosition, planes, meshDistanceSquared, treeDistanceSquared, loose,
                      nearTrees);
        return;
    }
    if (d2 > meshDistanceSquared)
    {
        if (!IntersectAABBPlaneBounds(ToAABB(cell.bounds), planes, 6))
            return;
        cell.currentSector = TreeCellSector(cell.bounds, cameraPosition);
        // Has to come before the sector comparison: newly built meshes have no indices, and the
        // lastSector of -1 set with them forces the sort that writes them.
        EnsureCellMesh(context, cell);
        if (cell.currentSector != cell.lastSector)
        {
            cell.lastSector = cell.currentSector;
            SortCellIndices(context, cell);
        }
        return;
    }
    for (int index : cell.trees)
    {
        TreeInstance& tree = InstanceOf(context, index);
        const Vector3f p = TreeWorldPosition(context, tree);
        const float dx = p.x - cameraPosition.x, dz = p.z - cameraPosition.z;
        const float f = dx * dx + dz * dz;
        // Written before the range test, so the trees skipped below have a current distance too.
        tree.distanceSquared = f;
        if (f >= treeDistanceSquared)
            continue;
        // The loose list takes trees past the mesh distance that the six planes do not reject. The
        // rest go to nearTrees, which can therefore contain trees outside the view.
        if (f >= meshDistanceSquared && IntersectAABBPlaneBounds(ToAABB(TreeBox(context, tree, PrototypeOf(context, tree))), planes, 6))
            loose.push_back(index);
        else
            nearTrees.push_back(index);
    }
}

void EnsureCellMesh(const TreeCellContext& context, TreeCell& cell)
{
    if (cell.state == TreeCell::kNoMesh)
    {
        cell.DestroyMeshes();
        FillBillboardMeshes(context, cell.meshes, cell.trees, false, false);
        cell.lastSector = -1;
    }
    cell.state = TreeCell::kMeshUsed;
    if (context.drawnCells != nullptr)
        context.drawnCells->push_back(&cell);
}

void SortCellIndices(const TreeCellContext& context, TreeCell& cell)
{
    for (size_t m = 0; m < cell.meshes.size(); ++m)
    {
        // Slices the trees as FillBillboardMeshes does. Sorting works within one mesh, not across
        // the meshes of a cell.
        const size_t first = m * kMaxTreesPerBillboardMesh;
        const size_t count = std::min(kMaxTreesPerBillboardMesh, cell.trees.size() - first);
        std::vector<uint32_t> order(count);
        for (size_t k = 0; k < count; ++k)
            order[k] = uint32_t(k);
        if (cell.currentSector != 4)
        {
            const Vector3f& direction = kSectorDirections[cell.currentSector];
            std::vector<float> depth(count);
            for (size_t k = 0; k < count; ++k)
            {
                const Vector3f& position = InstanceOf(context, cell.trees[first + k]).position;
                // The direction points at the camera, so a smaller depth is farther away and is
                // drawn first, as blending needs. In sector 5 a tree at x 0.2 comes before one at
                // 0.8.
                depth[k] = direction.x * position.x + direction.z * position.z;
            }
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return depth[a] < depth[b]; });
        }
        std::vector<uint16_t> indices;
        indices.reserve(count * 6);
        for (uint32_t k : order)
            for (uint16_t offset : {0, 1, 2, 2, 1, 3})
                indices.push_back(uint16_t(4 * k + offset));
        // Replaces the indices alone; the vertices stay in the order of cell.trees.
        cell.meshes[m]->SetIndices16(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles);
    }
}

void FillBillboardMeshes(const TreeCellContext& context, std::vector<Mesh*>& meshes, const std::vector<int>& trees, bool withIndices,
                         bool dynamic)
{
    // Rounds up: one tree more than a full mesh needs two meshes, and no trees need none. Meshes
    // already in the list are reused, and surplus ones are destroyed.
    const size_t needed = (trees.size() + kMaxTreesPerBillboardMesh - 1) / kMaxTreesPerBillboardMesh;
    while (meshes.size() > needed)
    {
        DestroySingleObject(meshes.back());
        meshes.pop_back();
    }
    while (meshes.size() < needed)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemTerrain, kCreateObjectDefault));
        if (mesh == nullptr)
            return;
        mesh->SetHideFlags(Object::kHideAndDontSave);
        mesh->SetName("tree billboard");
        if (dynamic)
            mesh->MarkDynamic();
        meshes.push_back(mesh);
    }
    for (size_t m = 0; m < meshes.size(); ++m)
    {
        const size_t first = m * kMaxTreesPerBillboardMesh;
        FillBillboardMesh(context, *meshes[m], trees.data() + first, std::min(kMaxTreesPerBillboardMesh, trees.size() - first), withIndices);
    }
}

// The four corners of a quad share the tree's position and carry their offsets from it in the
// second texture coordinates, so the vertices do not depend on the camera.
void FillBillboardMesh(const TreeCellContext& context, Mesh& mesh, const int* trees, size_t count, bool withIndices)
{
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                              (1u << kShaderChannelTexCoord1);
    mesh.ResizeVertices(uint32_t(4 * count), channels);
    // The channels are fetched after ResizeVertices, which lays out the storage they point into.
    const StridedChannel<Vector3f> positions = mesh.GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    const StridedChannel<ColorRGBA32> colors = mesh.GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
    const StridedChannel<Vector2f> uv0 = mesh.GetStridedChannel<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    const StridedChannel<Vector2f> uv1 = mesh.GetStridedChannel<Vector2f>(kShaderChannelTexCoord1, kChannelFormatFloat, 2);
    MinMaxAABB bounds;
    for (size_t k = 0; k < count; ++k)
    {
        const TreeInstance& tree = InstanceOf(context, trees[k]);
        const TreePrototypeRecord& prototype = PrototypeOf(context, tree);
        const Vector3f p = TreeWorldPosition(context, tree);
        const float w = tree.widthScale, h = tree.heightScale;
        const float size = std::max(prototype.height, prototype.billboardWidth);
        const Rectf area = context.atlasAreas != nullptr && size_t(tree.index) < context.atlasAreas->size()
                               ? (*context.atlasAreas)[size_t(tree.index)]
                               : Rectf(0, 0, 1, 1);
        const float u = area.x, du = area.width, s = 0.5f * w * size;
        const float b = 0.5f * prototype.billboardWidth * w;
        // The atlas picture is as high as size and centred on the tree's middle, so a tree wider
        // than tall has a margin above and below. With height 4, width 6, top 4 and scale 1, half
        // is 1 and the quad runs from -1 to 5.
        const float half = (size - prototype.height) * 0.5f;
        const float bottom = -h * (prototype.height - prototype.top + half), top = h * (prototype.top + half);
        const ColorRGBA32 color = BillboardColor(tree, context.linearColorSpace);
        const Vector2f corners0[4] = {Vector2f(u, -s), Vector2f(u + du, -s), Vector2f(u, s), Vector2f(u + du, s)};
        const Vector2f corners1[4] = {Vector2f(-b, bottom), Vector2f(b, bottom), Vector2f(-b, top), Vector2f(b, top)};
        for (uint32_t corner = 0; corner < 4; ++corner)
        {
            const uint32_t vertex = uint32_t(4 * k) + corner;
            positions.At(vertex) = p;
            colors.At(vertex) = color;
            uv0.At(vertex) = corners0[corner];
            uv1.At(vertex) = corners1[corner];
        }
        // The bounds come from the prototype's size, because the vertex positions are collapsed to
        // one point per tree and would not enclose the quads.
        const Vector3f centre(p.x, p.y + h * (prototype.top - prototype.height * 0.5f), p.z);
        const Vector3f extent(prototype.billboardWidth * w * 0.5f, prototype.height * h * 0.5f, prototype.billboardWidth * w * 0.5f);
        if (k == 0)
            bounds = MinMaxAABB(centre - extent, centre + extent);
        bounds.Encapsulate(centre - extent);
        bounds.Encapsulate(centre + extent);
    }
    mesh.SetChannelsDirty(channels, false);
    if (withIndices)
        SetQuadIndices(mesh, count);
    // Without trees the loop assigns no bounds, so a box of zero size is set instead.
    mesh.SetBounds(count > 0 ? ToAABB(bounds) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}
