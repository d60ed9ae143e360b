#pragma once

#include <cstdint>
#include <limits>
#include <map>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/InstanceID.h"

class Mesh;
class ShaderPropertyBlock;
struct UIVertex;

// What a record stands for in the drawing order.
enum CanvasMaskKind : int32_t
{
    kCanvasElementPlain = 0,
    kCanvasElementMask = 1, // writes the stencil
    kCanvasElementUnmask = 2 // clears it again after the mask's descendants
};

// One piece of UI geometry of a canvas, or the placeholder of a nested canvas drawn in its place.
// A plain record kept by value in the canvas's element list; the vertices are borrowed from the
// canvas renderer that wrote the record and must outlive every rebuild that reads them.
struct CanvasElementRecord
{
    CanvasElementRecord() { matrix.SetIdentity(); }

    InstanceID material = 0; // drawn with this material; 0 draws nothing
    InstanceID texture = 0; // bound as "_MainTex"; 0 for none
    int32_t orderIndex = 0; // sorting tie-break: the index of the element's primary record
    Matrix4x4f matrix; // element space to root-canvas space
    MinMaxAABB localBounds = MinMaxAABB(Vector3f(kEmpty, kEmpty, kEmpty), Vector3f(-kEmpty, -kEmpty, -kEmpty));
    Rectf canvasRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f); // 2D bounds of localBounds under matrix
    ColorRGBA color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    float alpha = 1.0f; // product of the group alphas between the element and its canvas
    const UIVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    int32_t maskKind = kCanvasElementPlain;
    bool isNestedCanvas = false;

private:
    static constexpr float kEmpty = std::numeric_limits<float>::infinity();
};

// Consecutive sorted records drawn with one material and texture (scratch of one rebuild).
struct CanvasBatch
{
    int32_t vertexCount; // sum over its records
    const CanvasElementRecord* first;
    int32_t elementCount;
    bool isGeometry; // false for a nested-canvas placeholder
};

// One generated mesh with one sub-mesh per batch and the per-batch tables the drawing reads:
// for batch i, isNested[i], materialIds[i], propertyBlocks[i] (null without a usable texture)
// and sub-mesh i of mesh. Owns the mesh and the property blocks; destroying the entry frees them.
struct CanvasBatchMesh
{
    CanvasBatchMesh() = default;
    ~CanvasBatchMesh() { Clear(); }
    CanvasBatchMesh(const CanvasBatchMesh&) = delete;
    CanvasBatchMesh& operator=(const CanvasBatchMesh&) = delete;

    // Destroys the mesh and the property blocks and frees the tables; the entry stays usable.
    void Clear();
    size_t GetBatchCount() const { return materialIds.size(); }

    dynamic_array<InstanceID> materialIds{kMemBatchedGeometry};
    dynamic_array<ShaderPropertyBlock*> propertyBlocks{kMemBatchedGeometry};
    Mesh* mesh = nullptr; // named "BatchedMesh", hide flags 61
    dynamic_array<bool> isNested{kMemBatchedGeometry};
};

// A canvas's generated meshes by mesh index 0, 1, 2, ...; drawn in index order.
using CanvasBatchMeshes = std::map<uint32_t, CanvasBatchMesh>;

// Turns a canvas's element records into batch meshes in root-canvas space. Overlapping elements
// keep their drawing order; elements sharing material and texture come together; vertices are
// transformed once and carry their final colour and alpha. Main thread only.
namespace CanvasBatchBuilder
{
// A mesh holds at most this many vertices, so that 16-bit indices reach all of them.
constexpr int kMaxBatchMeshVertices = 65535;

// Rebuilds the whole map from the records: every entry is cleared, then entries 0, 1, ... are
// refilled with runs of at most kMaxBatchMeshVertices vertices. A single batch larger than that
// logs an error and draws nothing. Pass recordCount 0 for a canvas whose alpha is not above 0.
void BuildBatches(const CanvasElementRecord* records, int recordCount, CanvasBatchMeshes& meshes, float canvasAlpha);

// Writes one run of batches into batchMesh, whose mesh must exist.
void BuildBatchMesh(const CanvasBatch* batches, int batchCount, CanvasBatchMesh& batchMesh, float canvasAlpha);

// Assigns drawing depths, sorts by (depth, material, texture, orderIndex) and copies the records
// that draw into out (room for count records); returns how many were kept.
int SortElements(const CanvasElementRecord* records, int count, CanvasElementRecord* out);

// Groups sorted records into batches; out needs room for count batches. Returns the batch count.
int GroupBatches(const CanvasElementRecord* sorted, int count, CanvasBatch* out);

// The clearing step of BuildBatches alone (a disabled canvas keeps its entries, empty).
void ClearBatchMeshes(CanvasBatchMeshes& meshes);
} // namespace CanvasBatchBuilder
