#pragma once

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Meshes/Renderers/LineBuilder.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

enum
{
    kTrailRendererClassID = 96
};

// A fading ribbon behind a moving game object. Once per frame, after the object moved, it records
// the object's world position when it is farther than the minimum distance from the newest point;
// points expire a fixed time after they were recorded. It draws the points newest first, the head
// pinned to the object, as the line renderer's strip with its width running from head to tail and
// its colour through a five-colour table. Recorded points are never stored. Main thread only.
class TrailRenderer : public Renderer
{
public:
    explicit TrailRenderer(MemLabelId label);
    ~TrailRenderer() override;

    void CleanupBeforeDestroy() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kTrailRendererClassID; }
    ZOLVA_TRANSFER_SLOTS
    void UpdateTransformInfo() override;
    // The per-frame point update; the trail queues itself again each time.
    void UpdateRenderer() override;
    bool Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Newest first, one time per point.
    const dynamic_array<Vector3f>& GetPoints() const { return m_Points; }
    const dynamic_array<float>& GetTimes() const { return m_Times; }
    const MinMaxAABB& GetBoundsBox() const { return m_Bounds; }

    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
    ColorRGBA32 m_Colors[5];
    LineParameters m_Parameters;

    static const char* GetTypeString() { return "TrailRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void InstallClassCallbacks();

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument);
    float HalfWidth() const;

    bool m_Moved = false;
    bool m_HadTrail = false;
    dynamic_array<Vector3f> m_Points;
    dynamic_array<float> m_Times;
    MinMaxAABB m_Bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
};

// The colour table, stored as a gradient of five colours, each child named "m_Color[k]".
struct TrailColorTable
{
    ColorRGBA32* colors;

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int k = 0; k < 5; ++k)
            transfer.Transfer(colors[k], kNames[k], 0x800);
    }
};

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    enum : uint32_t
    {
        kFlags = 0x800
    };
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", kFlags);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", kFlags);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", kFlags);
    TrailColorTable table{m_Colors};
    transfer.Transfer(table, "m_Colors", kFlags);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    transfer.Align();
    if (transfer.IsReading() && !m_Autodestruct)
        m_HadTrail = false;
}
