/*
 * Turns an object's movement into a time-stamped list of world positions and draws that list as a
 * ribbon. A transform message only raises m_Moved; the next UpdateRenderer expires old points,
 * records at most one new point and grows the world-space bounds. Render draws from a copy of the
 * list and replaces the bounds with the box of what it drew. m_Points and m_Times are parallel
 * arrays, so each insertion, removal or clear must touch both.
 */
#include "Runtime/Meshes/Renderers/TrailRenderer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(TrailRenderer)

namespace
{
// Destroys at the next pass of the delayed calls, whatever the clock.
constexpr float kDestroyAtOnce = -100.0f;

float GameTime()
{
    // Without a time manager the clock reads 0, so points recorded then all carry time 0.
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? float(time->GetCurTime()) : 0.0f;
}
} // namespace

TrailRenderer::TrailRenderer(MemLabelId label)
    : Renderer(kRendererTrail, label),
      m_Points(kMemRenderer),
      m_Times(kMemRenderer)
{
}

TrailRenderer::~TrailRenderer() = default;

void TrailRenderer::CleanupBeforeDestroy()
{
    m_Points.clear();
    m_Times.clear();
    Renderer::CleanupBeforeDestroy();
}

void TrailRenderer::Reset()
{
    Renderer::Reset();
    for (int k = 0; k < 4; ++k)
        m_Colors[k] = ColorRGBA32(255, 255, 255, 255);
    // Only the alpha differs from the other four entries, so the default trail fades out without
    // changing its tint.
    m_Colors[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Counts as moved, so the next update records a first point even if no transform message has
    // arrived.
    m_Moved = true;
    m_Points.clear();
    m_Times.clear();
}

float TrailRenderer::HalfWidth() const
{
    // The wider end serves for the whole ribbon: widths 1 and 0.2 give 0.5, enough padding at any
    // point along it.
    return std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
}

void TrailRenderer::UpdateRenderer()
{
    Renderer::UpdateRenderer();
    const float now = GameTime();
    // Newest first: the oldest points are at the end.
    while (!m_Points.empty() && now > m_Times.back() + m_Time)
    {
        m_Points.pop_back();
        m_Times.pop_back();
    }
    // Expiry has already run, so after a pause longer than m_Time the list is empty here and a new
    // trail starts at the current position.
    if (m_Moved)
    {
        const Vector3f position = GetGameObject().GetTransform()->GetPosition();
        // Squared lengths avoid a square root. With a minimum of 0.1, a point exactly 0.1 away is
        // still skipped.
        if (m_Points.empty() || SqrMagnitude(m_Points[0] - position) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.insert(m_Points.begin(), position);
            m_Times.insert(m_Times.begin(), now);
        }
        // The list cannot be empty here, so m_Points[0] is valid. This step only enlarges the box;
        // shrinking is left to Render.
        const Vector3f w(HalfWidth(), HalfWidth(), HalfWidth());
        m_Bounds.Encapsulate(m_Points[0] - w);
        m_Bounds.Encapsulate(m_Points[0] + w);
        SetTransformInfoDirty();
    }
    // m_HadTrail keeps a new object alive while it has fewer than two points: self-destruction
    // needs a trail that existed and then ran out.
    if (m_Points.size() > 1)
        m_HadTrail = true;
    else if (m_Autodestruct && m_HadTrail && IsPlayMode())
        DestroyObjectDelayed(GetGameObjectPtr(), kDestroyAtOnce);
    SetPendingUpdate(true);
    m_Moved = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    const Transform* transform = GetGameObject().GetTransform();
    m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
    // The recorded points are already in world space, so the box is taken as it is and the local
    // box is derived from it, not the other way round.
    m_WorldAABB = ToAABB(m_Bounds);
    // Into the object's frame by its position and rotation only.
    InverseTransformAABB(m_WorldAABB, transform->GetPosition(), transform->GetRotation(), m_LocalAABB);
}

bool TrailRenderer::Render(int, const ChannelAssigns& channels)
{
    const size_t count = m_Points.size();
    if (count < 2)
        return false;
    // A copy is drawn so that moving the head leaves the recorded point, and the distance test
    // against it, unchanged.
    dynamic_array<Vector3f> points(kMemTempAlloc);
    points.assign(m_Points.begin(), m_Points.end());
    // The head stays on the object.
    points[0] = GetGameObject().GetTransform()->GetPosition();
    const float infinity = std::numeric_limits<float>::infinity();
    // An inverted box: the first point added to it sets both corners.
    MinMaxAABB drawn(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
    // The table is lent for this one call and taken back before either return, so m_Parameters
    // keeps no pointer into this object.
    m_Parameters.colorTable = m_Colors;
    const bool drew = DrawLineStrip(*this, m_Parameters, points.data(), count, drawn, channels);
    m_Parameters.colorTable = nullptr;
    if (!drew)
        return false;
    const Vector3f w(HalfWidth(), HalfWidth(), HalfWidth());
    drawn.m_Min = drawn.m_Min - w;
    drawn.m_Max = drawn.m_Max + w;
    // A bitwise comparison: an unchanged trail does not mark its transform info dirty on every
    // draw.
    if (std::memcmp(&drawn, &m_Bounds, sizeof(MinMaxAABB)) != 0)
    {
        m_Bounds = drawn;
        SetTransformInfoDirty();
    }
    return true;
}

void TrailRenderer::OnTransformChangedMessage(Object* receiver, int, MessageArgument&)
{
    // The cast relies on InitializeClass registering this callback under the trail's own class ID.
    // Several moves between two updates merge into one, since the position is read only in
    // UpdateRenderer.
    auto& trail = *static_cast<TrailRenderer*>(receiver);
    trail.TransformChanged();
    trail.m_Moved = true;
}

void TrailRenderer::RegisterClass()
{
    // The base's number is higher, so its own registration would come too late for the record.
    Renderer::RegisterClass();
    Object::RegisterClass(kTrailRendererClassID, kRendererClassID, "TrailRenderer", sizeof(TrailRenderer),
                          &Object::ProduceHelper<TrailRenderer>, false);
}

void TrailRenderer::InitializeClass()
{
    RegisterMessageCallback(kTrailRendererClassID, kTransformChanged, &TrailRenderer::OnTransformChangedMessage,
                            kMessageParameterInt);
}

void TrailRenderer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kTrailRendererClassID, &TrailRenderer::RegisterClass, &TrailRenderer::InitializeClass,
                                   nullptr, nullptr);
}
