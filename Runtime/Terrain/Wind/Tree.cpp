/*
 * Puts wind into a renderer's property block just before it is drawn. The will-render message
 * reaches OnWillRenderObject, which takes one of two paths: with a wind asset UpdateTreeWind asks
 * the tree wind system, without one the wind zones give a single vector. In a LOD group one tree
 * owns the wind block, the local wind and the last update time, and members with the same asset
 * copy from it. WillBeDestroyed hands the local wind back to the system.
 */
#include "Runtime/Terrain/Wind/Tree.h"

#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Terrain/Wind/WindZone.h"

namespace
{
// The supported-message bit that has renderers send "OnWillRenderObject".
constexpr uint32_t kSupportsWillRenderObject = 0x10;

struct TreeProperties
{
    FastPropertyName windQuality{"_WindQuality"};
    FastPropertyName wind{"_Wind"};
};

const TreeProperties& Properties()
{
    static const TreeProperties properties;
    return properties;
}

// The Tree of the renderer's game object when it names asset, else null.
Tree* TreeWithAsset(const Renderer& renderer, const PPtr<SpeedTreeWindAsset>& asset)
{
    // GetGameObject() is used without a test here, so a caller that walks a LOD group checks
    // GetGameObjectPtr() first.
    Tree* tree = static_cast<Tree*>(renderer.GetGameObject().QueryComponentExactType(Tree::kClassID));
    return tree != nullptr && tree->GetWindAsset() == asset ? tree : nullptr;
}

// Wind needs a first material that has a non-zero "_WindQuality".
bool RendererHasWindQuality(const Renderer& renderer)
{
    if (renderer.GetMaterialCount() < 1)
        return false;
    Material* material = renderer.GetMaterial(0);
    // HasProperty comes first, so GetFloat is asked only about a property the material has.
    return material != nullptr && material->HasProperty(Properties().windQuality) &&
           material->GetFloat(Properties().windQuality) != 0.0f;
}

void Encapsulate(MinMaxAABB& box, bool& any, const AABB& add)
{
    // The first bounds replace the box outright, so its starting value never enters the union.
    if (!any)
    {
        box = MinMaxAABB(add.GetMin(), add.GetMax());
        any = true;
        return;
    }
    box.Encapsulate(add.GetMin());
    box.Encapsulate(add.GetMax());
}

// The union of the bounds of the group's renderers whose tree names asset; the renderer's own
// bounds without a group or without such a renderer.
AABB TreeBounds(Renderer& renderer, const PPtr<SpeedTreeWindAsset>& asset)
{
    MinMaxAABB box;
    bool any = false;
    if (const LODGroup* group = renderer.GetLODGroup())
    {
        // All LODs count, not just the drawn one, so the bounds do not depend on which member
        // renders. A renderer listed in two LODs changes nothing.
        for (const LOD& lod : group->GetLODs())
        {
            for (const LODRenderer& entry : lod.renderers)
            {
                Renderer* member = entry.renderer;
                if (member == nullptr || member->GetGameObjectPtr() == nullptr || TreeWithAsset(*member, asset) == nullptr)
                    continue;
                AABB bounds;
                member->GetWorldAABB(bounds);
                Encapsulate(box, any, bounds);
            }
        }
    }
    if (any)
        return ToAABB(box);
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    return bounds;
}
} // namespace

Tree::~Tree() = default;

ZOLVA_DEFINE_TRANSFER_SLOTS(Tree)

uint32_t Tree::GetSupportedMessages()
{
    return kSupportsWillRenderObject;
}

void Tree::WillBeDestroyed()
{
    // Without this the mesh renderer would keep the last wind values and its wind flag after the
    // tree is gone.
    if (auto* renderer = static_cast<MeshRenderer*>(GetGameObject().QueryComponentByType(kMeshRendererClassID)))
    {
        renderer->ClearPropertyBlock();
        renderer->SetTreeWind(false);
    }
    if (TreeWindSystem* system = GetTreeWindSystem())
        system->ReleaseLocalWind(m_LocalWind);
    m_LocalWind = nullptr;
}

void Tree::OnWillRenderObject()
{
    auto* renderer = static_cast<Renderer*>(GetGameObject().QueryComponentByType(kRendererClassID));
    if (renderer == nullptr)
        return;
    bool windEnabled = false;
    // An unset reference converts to null and leads to the wind-zone path, where windEnabled stays
    // false.
    if (const SpeedTreeWindAsset* asset = m_SpeedTreeWindAsset)
        windEnabled = UpdateTreeWind(*renderer, *asset);
    else
    {
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        Vector4f wind = WindManager::ComputeWindVector(bounds);
        ShaderPropertyBlock& block = renderer->GetOrCreatePropertyBlock();
        // Cleared first, so that a tree without zone wind ends with an empty block and not with an
        // earlier vector.
        block.Clear();
        if (wind.x != 0.0f || wind.y != 0.0f || wind.z != 0.0f || wind.w != 0.0f)
        {
            // Only the direction is turned into local space; w is carried over unchanged.
            const Vector3f local = GetGameObject().GetTransform()->InverseTransformDirection(Vector3f(wind.x, wind.y, wind.z));
            wind = Vector4f(local.x, local.y, local.z, wind.w);
            block.AddVector(Properties().wind, &wind.x);
        }
        block.ComputeHash();
    }
    if (renderer->IsDerivedFrom(kMeshRendererClassID))
        static_cast<MeshRenderer*>(renderer)->SetTreeWind(windEnabled);
}

Tree& Tree::FindOwnerTree(const Renderer& renderer, Renderer*& ownerRenderer)
{
    // The group fixes the search order, so its members with this asset arrive at the same owner. A
    // billboard is never picked here, only a mesh renderer.
    if (const LODGroup* group = renderer.GetLODGroup())
    {
        for (const LOD& lod : group->GetLODs())
        {
            for (const LODRenderer& entry : lod.renderers)
            {
                Renderer* member = entry.renderer;
                if (member == nullptr || !member->IsDerivedFrom(kMeshRendererClassID) || member->GetGameObjectPtr() == nullptr)
                    continue;
                Tree* owner = static_cast<Tree*>(member->GetGameObject().QueryComponentExactType(kClassID));
                if (owner == nullptr || owner->m_SpeedTreeWindAsset != m_SpeedTreeWindAsset)
                    continue;
                ownerRenderer = member;
                return *owner;
            }
        }
    }
    ownerRenderer = const_cast<Renderer*>(&renderer);
    return *this;
}

bool Tree::UpdateTreeWind(Renderer& renderer, const SpeedTreeWindAsset& asset)
{
    if (!RendererHasWindQuality(renderer))
    {
        // The reset to -1 makes the next update run even at an unchanged time value.
        m_LastWindTime = -1.0f;
        renderer.ClearPropertyBlock();
        return false;
    }
    Renderer* ownerRenderer = nullptr;
    Tree& owner = FindOwnerTree(renderer, ownerRenderer);
    ShaderPropertyBlock& windBlock = ownerRenderer->GetOrCreatePropertyBlock();
    const bool billboard = renderer.IsDerivedFrom(kBillboardRendererClassID);

    const TimeManager* timeManager = GetTimeManager();
    const float time = timeManager != nullptr ? float(timeManager->GetCurTime()) : 0.0f;
    // With two mesh LODs drawn at time 12.5, the first call refreshes the block and stores 12.5 in
    // the owner; the second finds the times equal and only copies. The initial -1 differs from the
    // 0 used without a time manager, so a first update still runs.
    if (time != owner.m_LastWindTime)
    {
        const AABB bounds = TreeBounds(renderer, m_SpeedTreeWindAsset);
        TreeWindSystem* system = GetTreeWindSystem();
        const TreeWind* wind =
            system != nullptr ? system->GetWindForTree(owner.m_WindInstance, owner.m_LocalWind, bounds, &asset) : nullptr;
        ApplyTreeWindProperties(windBlock, false, billboard && &owner == this, wind, owner.m_WindInstance);
        owner.m_LastWindTime = time;
    }

    // A mesh follower is given the owner's whole block; a billboard keeps its own block, has the
    // wind copied into it and takes the owner's first phase.
    if (&owner != this)
    {
        if (renderer.IsDerivedFrom(kMeshRendererClassID))
            renderer.SetPropertyBlock(windBlock);
        else if (billboard)
        {
            CopyBillboardWindProperties(renderer.GetOrCreatePropertyBlock(), windBlock);
            static_cast<BillboardRenderer&>(renderer).SetWindValue(owner.m_WindInstance.phases[0]);
        }
    }
    else if (billboard)
        static_cast<BillboardRenderer&>(renderer).SetWindValue(m_WindInstance.phases[0]);
    // Read from the block and not from the wind lookup, which is skipped when the owner is already
    // up to date.
    return IsTreeWindEnabled(windBlock);
}

void Tree::OnWillRenderObjectMessage(Object* receiver, int, MessageArgument&)
{
    // The callback is registered for this class ID, so the receiver is a Tree.
    static_cast<Tree*>(receiver)->OnWillRenderObject();
}

void Tree::RegisterClass()
{
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kClassID, kComponentClassID, "Tree", sizeof(Tree), &Object::ProduceHelper<Tree>, false);
}

void Tree::InitializeClass()
{
    RegisterMessageCallback(kClassID, kWillRenderObject, &Tree::OnWillRenderObjectMessage, 0);
}

void Tree::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &Tree::RegisterClass, &Tree::InitializeClass, nullptr, nullptr);
}
