#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/TransferSlots.h"

class Renderer;
struct MinMaxAABB;

enum
{
    kLODGroupClassID = 205
};

enum LODFadeMode
{
    kLODFadeModeNone = 0,
    kLODFadeModeCrossFade = 1,
    kLODFadeModePercentageFade = 2
};

struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

// One level of detail: shown while the object's screen-relative height is above
// screenRelativeHeight (and below the finer level's).
struct LOD
{
    float screenRelativeHeight = 0.0f;
    // Fraction of the level's own height range, at its coarse end, in which it cross-fades with the
    // next level; 1e-5 or less for none.
    float fadeTransitionWidth = 0.0f;
    std::vector<LODRenderer> renderers;

    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
        transfer.Transfer(renderers, "renderers");
    }
};

// The stored level of version 1, which kept the fade mode per level.
struct LODStruct50
{
    float screenRelativeHeight = 0.0f;
    int32_t fadeMode = 0;
    float fadeTransitionWidth = 0.0f;
    std::vector<LODRenderer> renderers;

    static const char* GetTypeString() { return "LODStruct50"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(fadeMode, "fadeMode");
        transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
        transfer.Transfer(renderers, "renderers");
    }
};

// Gathers the renderers of one object into at most eight levels of detail and keeps a record of
// them in the global LOD group manager while its game object is active. It claims its renderers
// (each renderer belongs to at most one group, the first to register) and writes into their scene
// nodes which levels they belong to, so culling keeps only the levels the camera shows. The
// renderers are borrowed: a renderer being destroyed takes itself off the group's list.
class LODGroup : public Component
{
public:
    explicit LODGroup(MemLabelId label);
    ~LODGroup() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SetDefaults() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kLODGroupClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Deactivate(int mode) override;

    void AddToManager();
    // Nothing when the group is not registered.
    void RemoveFromManager();
    // Re-registers after the fields changed, when registered.
    void UpdateInManager();

    const LOD& GetLOD(int index) const { return m_LODs[size_t(index)]; }
    int GetLODCount() const { return int(m_LODs.size()); }
    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    void SetLODs(const std::vector<LOD>& lods);
    int GetFadeMode() const { return m_FadeMode; }
    void SetFadeMode(int mode) { m_FadeMode = mode; }
    bool GetAnimateCrossFading() const { return m_AnimateCrossFading; }
    void SetAnimateCrossFading(bool animate) { m_AnimateCrossFading = animate; }
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point) { m_LocalReferencePoint = point; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    // -1 unregistered; 0 registered without a slot (disabled); above 0 the manager's slot.
    int GetLODGroupIndex() const { return m_LODGroupIndex; }
    // Stores the index and writes it into the scene nodes of the claimed renderers.
    void SetLODGroupIndex(int index);
    // The group's index and the mask of the levels listing the renderer.
    void GetLODGroupIndexAndMask(const Renderer& renderer, uint32_t& index, uint32_t& mask) const;
    // Moves the last claimed renderer into the renderer's place.
    void RemoveFromCachedRenderers(Renderer* renderer);
    const dynamic_array<Renderer*>& GetCachedRenderers() const { return m_CachedRenderers; }

    // Largest absolute component of the transform's world scale.
    float GetWorldSpaceScale() const;
    Vector3f GetWorldReferencePoint() const;
    // The union of the bounds of every resolvable renderer of every level, in the group's local
    // space; the empty box (+infinity minimum, -infinity maximum) without any.
    void CalculateLocalBounds(MinMaxAABB& bounds) const;

    static const char* GetTypeString() { return "LODGroup"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void InstallClassCallbacks();

private:
    void RegisterCachedRenderers();
    void ClearCachedRenderers();
    void OnTransformChanged(int changeMask);
    void UpgradeLegacyLODs(const std::vector<LODStruct50>& legacy);
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument);

    Vector3f m_LocalReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    float m_Size = 1.0f;
    int32_t m_FadeMode = kLODFadeModeNone;
    bool m_AnimateCrossFading = false;
    std::vector<LOD> m_LODs;
    int32_t m_LODGroupIndex = -1;
    bool m_Enabled = true;
    dynamic_array<Renderer*> m_CachedRenderers;
};

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    enum : uint32_t
    {
        kReferencePointMetaFlags = 0x200000,
        kHidden = 0x1
    };
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint", kReferencePointMetaFlags);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_FadeMode, "m_FadeMode");
    transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
    transfer.Align();
    bool upgraded = false;
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); })
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            std::vector<LODStruct50> legacy;
            transfer.Transfer(legacy, "m_LODs");
            UpgradeLegacyLODs(legacy);
            upgraded = true;
        }
    }
    if (!upgraded)
        transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled", kHidden);
    transfer.Align();
}
