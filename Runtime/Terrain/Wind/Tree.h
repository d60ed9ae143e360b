#pragma once

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/TreeWindSystem.h"

class Renderer;
struct MessageArgument;

// Sits on a tree's game object and, each time one of its renderers is about to be drawn, fills
// that renderer's property block with the tree's wind: the tree wind system's record when the
// tree names a wind asset, else the summed wind-zone vector "_Wind" in the object's local space.
// Renderers of one LOD group that share a wind asset follow the first of them, which updates
// its block once per time value. Main thread.
class Tree final : public Component
{
public:
    enum
    {
        kClassID = 193
    };

    explicit Tree(MemLabelId label) : Component(label) {}
    ~Tree() override;

    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS
    uint32_t GetSupportedMessages() override;
    void WillBeDestroyed() override;

    PPtr<SpeedTreeWindAsset> GetWindAsset() const { return m_SpeedTreeWindAsset; }
    void SetWindAsset(PPtr<SpeedTreeWindAsset> asset) { m_SpeedTreeWindAsset = asset; }
    // -1 before the first update and after one that found no wind.
    float GetLastWindTime() const { return m_LastWindTime; }
    const TreeLocalWind* GetLocalWind() const { return m_LocalWind; }
    const TreeWindInstance& GetWindInstance() const { return m_WindInstance; }

    // The "OnWillRenderObject" handler.
    void OnWillRenderObject();

    static const char* GetTypeString() { return "Tree"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_SpeedTreeWindAsset, "m_SpeedTreeWindAsset");
    }

    static void RegisterClass();
    static void InitializeClass();
    static void InstallClassCallbacks();

private:
    // Writes the asset's wind into the renderer's block (or the block of the tree it follows);
    // true when the wind is enabled.
    bool UpdateTreeWind(Renderer& renderer, const SpeedTreeWindAsset& asset);
    // The tree whose block a renderer of a LOD group follows: the tree of the group's first mesh
    // renderer with the same asset, else this one.
    Tree& FindOwnerTree(const Renderer& renderer, Renderer*& ownerRenderer);
    static void OnWillRenderObjectMessage(Object* receiver, int messageID, MessageArgument& argument);

    PPtr<SpeedTreeWindAsset> m_SpeedTreeWindAsset;
    float m_LastWindTime = -1.0f;
    // A block of the wind system's pool while a spherical zone reaches the tree.
    TreeLocalWind* m_LocalWind = nullptr;
    TreeWindInstance m_WindInstance;
};
