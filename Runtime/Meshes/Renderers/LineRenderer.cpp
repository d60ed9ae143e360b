/*
 * Keeps a polyline's points and, at every draw, turns them into world positions and hands them to
 * the shared strip builder. Reset and AwakeAfterLoad set visibility to match the point count,
 * while UpdateTransformInfo derives the world and local boxes from the same points. Render reads
 * the points afresh and does not use those boxes.
 */
#include "Runtime/Meshes/Renderers/LineRenderer.h"

#include <limits>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(LineRenderer)

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);
} // namespace

LineRenderer::LineRenderer(MemLabelId label) : Renderer(kRendererLine, label),
                                               m_Positions(kMemRenderer)
{
    // A new line has no points yet, so it starts hidden until Reset or AwakeAfterLoad shows it.
    SetVisible(false);
}

LineRenderer::~LineRenderer() = default;

void LineRenderer::Reset()
{
    Renderer::Reset();
    m_UseWorldSpace = true;
    m_Positions.clear();
    m_Positions.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    m_Positions.push_back(Vector3f(0.0f, 0.0f, 1.0f));
    m_Parameters.m_StartColor = kWhite;
    m_Parameters.m_EndColor = kWhite;
    SetVisible(true);
}

void LineRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeAfterLoad(mode);
    SetVisible(m_Positions.size() >= 2);
    if ((mode & 1) == 0)
        SetTransformInfoDirty();
}

void LineRenderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformForBounds();
    if (transform == nullptr)
        return;
    // Refreshed ahead of the bounds test, so a transform change with unchanged bounds still
    // updates the matrix.
    if (m_TransformDirty)
        m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
    if (!m_BoundsDirty)
        return;
    // The points alone: the width is not added.
    const float infinity = std::numeric_limits<float>::infinity();
    // Starts inside out, so the first point sets both corners; starting at zero would pull the
    // origin into the box.
    MinMaxAABB box(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
    for (const Vector3f& point : m_Positions)
        box.Encapsulate(point);
    const AABB points = ToAABB(box);
    // The points are exact in one space only; the other box is the first one transformed, so it
    // can be looser than the points need.
    if (m_UseWorldSpace)
    {
        m_WorldAABB = points;
        TransformAABB(points, transform->GetWorldToLocalMatrix(), m_LocalAABB);
    }
    else
    {
        m_LocalAABB = points;
        TransformAABB(points, transform->GetLocalToWorldMatrix(), m_WorldAABB);
    }
}

void LineRenderer::UpdateRenderer()
{
    Renderer::UpdateRenderer();
    // Dirty bounds are rebuilt in UpdateTransformInfo, so a bounds change alone must also mark the
    // transform info dirty.
    if (m_BoundsDirty)
        SetTransformInfoDirty();
}

bool LineRenderer::Render(int, const ChannelAssigns& channels)
{
    const size_t count = m_Positions.size();
    if (count < 2)
        return false;
    // Null means the points are already in world space and are copied as they stand.
    const Transform* transform = m_UseWorldSpace ? nullptr : GetGameObject().GetTransform();
    const size_t bytes = count * sizeof(Vector3f) + 15;
    alignas(16) unsigned char stack[kStackScratchBytes];
    // Declared outside the branch because world may point into it until the draw returns.
    dynamic_array<Vector3f> heap(kMemTempAlloc);
    Vector3f* world = reinterpret_cast<Vector3f*>(stack);
    // At 12 bytes a point, 165 points need 1995 bytes and stay on the stack; 166 need 2007 and go
    // to the heap.
    if (bytes > sizeof(stack))
    {
        heap.resize(count);
        world = heap.data();
    }
    for (size_t i = 0; i < count; ++i)
        world[i] = transform != nullptr ? transform->TransformPoint(m_Positions[i]) : m_Positions[i];
    // Only receives the box DrawLineStrip reports; it is dropped on return.
    MinMaxAABB drawn(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    return DrawLineStrip(*this, m_Parameters, world, count, drawn, channels);
}

void LineRenderer::RegisterClass()
{
    // The base's number is higher, so its own registration would come too late for the record.
    Renderer::RegisterClass();
    Object::RegisterClass(kLineRendererClassID, kRendererClassID, "LineRenderer", sizeof(LineRenderer),
                          &Object::ProduceHelper<LineRenderer>, false);
}

void LineRenderer::InitializeClass()
{
    // Lets data saved with the field name m_WorldSpace load into m_UseWorldSpace.
    RegisterRenamedField("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

void LineRenderer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kLineRendererClassID, &LineRenderer::RegisterClass, &LineRenderer::InitializeClass,
                                   nullptr, nullptr);
}
