#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ConstantString.h"
#include "Runtime/ObjectModel/EditorExtension.h"

class AwakeQueue;
class DependencyCollector;
class GameObject;
class Transform;

// One entry of a game object's component list. The class ID is the component's class at the
// time the pair was made; the consistency check refreshes it.
struct ComponentPair
{
    int32_t classID;
    Component* component;
};

// Link of a game object in one of the two active lists; owner is the game object itself.
struct ActiveGameObjectNode : IntrusiveListLink<ActiveGameObjectNode>
{
    GameObject* owner = nullptr;
};

// Two circular lists with sentinel heads: game objects active in the hierarchy with a tag other
// than 0, and those with tag 0. Exist between GameObject's class initialise and clean-up.
struct ActiveGameObjectLists
{
    ActiveGameObjectNode tagged;
    ActiveGameObjectNode untagged;
};
ActiveGameObjectLists* GetActiveGameObjectLists();

// The scene's object: a name, a layer, a tag, an active flag and an ordered component list
// whose first entry is the transform. The list refers to its components; it does not own them.
class GameObject : public EditorExtension
{
public:
    using ComponentList = std::vector<ComponentPair>;

    enum EnsureTransformResult
    {
        kNoTransformFound,
        kOneTransformFound,
        kMultipleTransformsFound
    };

    explicit GameObject(MemLabelId label);
    ~GameObject() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SetDefaults() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;
    int GetClassIDVirtual() const override { return kGameObjectClassID; }
    ZOLVA_OBJECT_TRANSFER_SLOTS(GameObject)

    // Component list queries; each walks the list from index 0 and returns the first match.
    Transform* GetTransform() const;
    Component* QueryComponentExactType(int classID) const;
    Component* QueryComponentByType(int classID) const;
    // The first component deriving from a class of classID's conflict list (GameObjectUtility.cpp).
    Component* QueryComponentOfAnyType(int classID) const;
    int CountDerivedComponents(int classID) const;
    int GetComponentIndex(const Component* component) const;
    int GetComponentCount() const { return int(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const { return *m_Component[index].component; }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    ComponentList& GetComponentContainerInternal() { return m_Component; }
    // Marks every component, in list order, in the collector.
    void CollectDependencies(DependencyCollector& collector) const;

    // List changes; requirement checks belong to the add-component path before these.
    void AddComponentInternal(Component* component);
    void AppendComponentRaw(Component* component);
    void RemoveComponentAtIndex(int index);
    void WillDestroyGameObject();
    bool IsBeingDestroyed() const { return m_IsDestroying; }
    bool IsActivating() const { return m_IsActivating; }

    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint32_t GetTag() const { return m_Tag; }
    // The active list follows the tag the next time UpdateActiveGONode runs.
    void SetTag(uint32_t tag) { m_Tag = uint16_t(tag); }

    void SendMessageAny(const MessageIdentifier& message, MessageArgument& argument);
    bool HasMessageReceiver(const MessageIdentifier& message) const;

    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void RecomputeSupportedMessages();
    void SetSupportedMessagesDirty();

    // Active in the hierarchy: its own flag and every parent's, and not an asset.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive; }
    bool IsSelfActiveChain() const;
    void Activate();
    void Deactivate(int mode);
    void SetActive(bool active);
    void TransformParentHasChanged();
    void ActivateAwakeRecursively(int mode);
    bool UpdateActiveGONode();
    const ActiveGameObjectNode& GetActiveGONode() const { return m_ActiveGONode; }

    // Finds the transform-kind components, keeps one (merging the others into it) and puts it
    // at index 0; adds a Transform when there is none.
    EnsureTransformResult EnsureTransform(bool preferLater, bool allowPersistent);

    // Creation and search (GameObjectUtility.cpp, FindGameObjects.cpp).
    void SetUpNewGameObject(const char* name);
    // A clone's own state: layer, tag, active flag and the source's shared name text. The
    // active-in-hierarchy cache is left to be recomputed under the clone's new parent.
    void CopyFieldsForClone(const GameObject& source);
    // Adds each named component; the list ends with null. Failures are logged.
    static void AddComponentsByName(GameObject& gameObject, const char* first, ...);
    static Transform* Find(const char* path);

    // Field list of the passes (class version 4). The component list is left out of cloning passes.
    static const char* GetTypeString() { return "GameObject"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The component list alone, as (class ID, reference) pairs.
    template<class TransferFunction>
    void TransferComponents(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    enum : uint8_t
    {
        kActiveCacheDirty = 255
    };
    enum : uint32_t
    {
        kReferenceListMetaFlags = 0x10041
    };

    void ActivateAwakeRecursivelyInternal(int mode, AwakeQueue& queue);
    void RemoveComponentPairAt(int index);
    static void InitializeClass();
    static void CleanupClass();

    ComponentList m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_IsActiveCached;
    bool m_IsDestroying;
    bool m_IsActivating;
    uint32_t m_SupportedMessages;
    ConstantString m_Name;
    ActiveGameObjectNode m_ActiveGONode;
};

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    if (transfer.GetFlags() & kTransferCloneObject)
        return;
    PPtr<GameObject> owner(m_GameObject);
    transfer.Transfer(owner, "m_GameObject", kOwnerLinkMetaFlags);
    ResolveTransferredPointer(transfer, m_GameObject, owner.GetInstanceID(), kGameObjectClassID);
}

template<class TransferFunction>
void GameObject::TransferComponents(TransferFunction& transfer)
{
    std::vector<std::pair<int32_t, PPtr<Component>>> components;
    components.reserve(m_Component.size());
    for (const ComponentPair& pair : m_Component)
        components.emplace_back(pair.classID, PPtr<Component>(pair.component));
    transfer.Transfer(components, "m_Component", kReferenceListMetaFlags);
    if (transfer.IsReading())
        m_Component.resize(components.size(), ComponentPair{0, nullptr});
    for (size_t i = 0; i < components.size(); ++i)
    {
        m_Component[i].classID = components[i].first;
        ResolveTransferredPointer(transfer, m_Component[i].component, components[i].second.GetInstanceID(), kComponentClassID);
        // Messages and component searches go by the recorded class: a damaged file may record
        // another class than the component's own, and the component is what it is.
        if (transfer.IsReading() && m_Component[i].component != nullptr)
            m_Component[i].classID = m_Component[i].component->GetClassID();
    }
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    if ((transfer.GetFlags() & kTransferCloneObject) == 0)
        TransferComponents(transfer);
    transfer.Transfer(m_Layer, "m_Layer");
    std::string name(m_Name.c_str());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        m_Name.Assign(name.c_str(), kMemString);
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    // A file object stored with layout 3 or older always loads active.
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(3); })
    {
        if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
            m_IsActive = true;
    }
}

inline bool IsTransformClassID(int classID)
{
    return classID == kTransformClassID || classID == kRectTransformClassID;
}
