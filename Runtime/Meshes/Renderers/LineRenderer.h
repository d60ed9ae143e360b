#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Meshes/Renderers/LineBuilder.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

enum
{
    kLineRendererClassID = 120
};

// Draws a polyline as one camera-facing ribbon whose width and colour run from the first point to
// the last. The points are world positions or local to the game object; the strip is rebuilt for
// the drawing camera at every draw and never kept. The renderer is in the scene only while it has
// at least two points. Main thread only.
class LineRenderer : public Renderer
{
public:
    explicit LineRenderer(MemLabelId label);
    ~LineRenderer() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kLineRendererClassID; }
    ZOLVA_TRANSFER_SLOTS
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    bool Render(int subsetIndex, const ChannelAssigns& channels) override;

    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    dynamic_array<Vector3f>& GetPositionsForEditing() { return m_Positions; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool worldSpace) { m_UseWorldSpace = worldSpace; }
    LineParameters& GetParameters() { return m_Parameters; }

    static const char* GetTypeString() { return "LineRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        enum : uint32_t
        {
            kFlags = 0x800
        };
        Renderer::Transfer(transfer);
        transfer.Transfer(m_Positions, "m_Positions", kFlags);
        transfer.Transfer(m_Parameters, "m_Parameters", kFlags);
        transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
        transfer.Align();
    }

    static void RegisterClass();
    static void InitializeClass();
    static void InstallClassCallbacks();

    // Points whose world-space copy fits this many bytes (with alignment slack) are copied on
    // the stack; more go to the temporary allocator.
    enum
    {
        kStackScratchBytes = 1999
    };

private:
    bool m_UseWorldSpace = false;
    LineParameters m_Parameters;
    dynamic_array<Vector3f> m_Positions;
};
