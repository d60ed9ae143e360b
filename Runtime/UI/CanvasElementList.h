#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/UI/CanvasBatchBuilder.h"

class Material;
struct CanvasElementList;

// The live material of a record's material ID, or null when it names none (or no material).
Material* ResolveCanvasMaterial(InstanceID id);

// A box that contains nothing (min +inf, max -inf): encapsulating any point makes it that point.
MinMaxAABB MakeEmptyCanvasBounds();
// The 2D bounds (x, y, width, height) of a box under a matrix; zero for an empty box.
Rectf CanvasRectOfBounds(const MinMaxAABB& bounds, const Matrix4x4f& matrix);

// Where one record of a canvas renderer lives. Owned by the renderer; the list keeps a pointer to
// it in a handle slot so that emptying the list can release it. A released handle is
// (null, -1, -1, -1).
struct CanvasElementHandle
{
    CanvasElementList* elementList = nullptr;
    int32_t recordIndex = -1;
    int32_t handleIndex = -1;
    int32_t absoluteDepth = -1; // drawing order among every element under the sorting root

    bool IsPlaced() const { return elementList != nullptr; }
};

// A canvas's flat element list: the records the batch builder reads, and the handle slots of the
// renderers that wrote them (placeholder records of nested canvases have no handle). Embedded in
// its canvas; the handles it points at belong to the renderers and must stay alive while placed.
struct CanvasElementList
{
    CanvasElementList() { rootWorldToLocal.SetIdentity(); }
    ~CanvasElementList() { Free(); }
    CanvasElementList(const CanvasElementList&) = delete;
    CanvasElementList& operator=(const CanvasElementList&) = delete;

    // Appends a fresh record for the handle and places the handle on it; both dirty bytes are set.
    CanvasElementRecord& Allocate(CanvasElementHandle& handle);
    // Appends a record that has no handle (a nested canvas's placeholder).
    CanvasElementRecord& AppendRecord();
    // Clears the handle's slot (the slot stays, null) and releases the handle; both dirty bytes are set.
    void Release(CanvasElementHandle& handle);
    // Releases every placed handle and empties both arrays; their storage is kept.
    void ReleaseAll();
    // Releases every placed handle and frees both arrays.
    void Free();

    CanvasElementRecord& GetRecord(const CanvasElementHandle& handle) { return records[size_t(handle.recordIndex)]; }
    void MarkDirty() { batchesDirty = 1, hierarchyDirty = 1; }

    Matrix4x4f rootWorldToLocal;
    dynamic_array<CanvasElementHandle*> handles{kMemBatchedGeometry};
    dynamic_array<CanvasElementRecord> records{kMemBatchedGeometry};
    uint8_t batchesDirty = 0;
    uint8_t hierarchyDirty = 0;
};
