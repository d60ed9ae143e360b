#include "Runtime/UI/CanvasElementList.h"

#include <limits>

#include "Runtime/Shaders/Material.h"

namespace
{
void ResetHandle(CanvasElementHandle& handle)
{
    handle = CanvasElementHandle();
}
} // namespace

Material* ResolveCanvasMaterial(InstanceID id)
{
    Object* object = id != 0 ? Object::IDToPointer(id, 0) : nullptr;
    return object != nullptr && object->IsDerivedFrom(Material::kClassID) ? static_cast<Material*>(object) : nullptr;
}

MinMaxAABB MakeEmptyCanvasBounds()
{
    const float inf = std::numeric_limits<float>::infinity();
    return MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
}

Rectf CanvasRectOfBounds(const MinMaxAABB& bounds, const Matrix4x4f& matrix)
{
    if (!(bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y && bounds.m_Min.z <= bounds.m_Max.z))
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f corners[8];
    bounds.GetVertices(corners);
    MinMaxAABB result = MakeEmptyCanvasBounds();
    for (const Vector3f& corner : corners)
        result.Encapsulate(matrix.MultiplyPoint3(corner));
    return Rectf(result.m_Min.x, result.m_Min.y, result.m_Max.x - result.m_Min.x, result.m_Max.y - result.m_Min.y);
}

CanvasElementRecord& CanvasElementList::Allocate(CanvasElementHandle& handle)
{
    handle.elementList = this;
    handle.handleIndex = int32_t(handles.size());
    handle.recordIndex = int32_t(records.size());
    handles.push_back(&handle);
    MarkDirty();
    records.push_back(CanvasElementRecord());
    return records.back();
}

CanvasElementRecord& CanvasElementList::AppendRecord()
{
    records.push_back(CanvasElementRecord());
    return records.back();
}

void CanvasElementList::Release(CanvasElementHandle& handle)
{
    if (handle.elementList != this)
        return;
    handles[size_t(handle.handleIndex)] = nullptr;
    ResetHandle(handle);
    MarkDirty();
}

void CanvasElementList::ReleaseAll()
{
    for (CanvasElementHandle* handle : handles)
    {
        if (handle != nullptr && handle->elementList == this)
            ResetHandle(*handle);
    }
    handles.clear();
    records.clear();
}

void CanvasElementList::Free()
{
    ReleaseAll();
    handles = dynamic_array<CanvasElementHandle*>(kMemBatchedGeometry);
    records = dynamic_array<CanvasElementRecord>(kMemBatchedGeometry);
}
