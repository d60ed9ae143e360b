/*
 * Keeps a game object's component list, its active state and its place in the global active lists
 * in step. Components enter through AddComponentInternal and leave through RemoveComponentAtIndex,
 * which send a message and then rebuild the supported-message mask. A change of activity
 * recomputes a cached state down the transform hierarchy, deactivating components during the walk
 * and queueing those to awaken until it ends. CheckConsistency repairs a loaded component list
 * and, outside persistent objects, merges surplus transforms into one at index 0. InitializeClass
 * must run before active objects can be linked into the lists.
 */
#include "Runtime/ObjectModel/GameObject.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/AwakeQueue.h"
#include "Runtime/ObjectModel/DependencyCollector.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
ActiveGameObjectLists* s_ActiveGameObjectLists = nullptr;

// Where a walk of the components resumes after dispatching to the component at index.
template<class List>
size_t NextComponentAfter(const List& components, size_t index, const Component* component)
{
    // The usual case is that the list did not change, and no search is needed. With A, B, C and B
    // dispatched at index 1, a handler that removes A moves B to 0 and the search resumes at 1,
    // which is C. If B itself was removed, index 1 already holds C.
    if (index < components.size() && components[index].component == component)
        return index + 1;
    for (size_t i = 0; i < components.size(); ++i)
    {
        if (components[i].component == component)
            return i + 1;
    }
    return index;
}
} // namespace

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return s_ActiveGameObjectLists;
}

void GameObject::InitializeClass()
{
    // A second call keeps the existing lists, since nodes may already be linked into them.
    if (s_ActiveGameObjectLists != nullptr)
        return;
    s_ActiveGameObjectLists = ZOLVA_NEW(ActiveGameObjectLists, kMemBaseObject)();
    s_ActiveGameObjectLists->tagged.MakeEmptyHead();
    s_ActiveGameObjectLists->untagged.MakeEmptyHead();
}

void GameObject::CleanupClass()
{
    MessageHandler::Destroy();
    ZOLVA_DELETE(s_ActiveGameObjectLists, kMemBaseObject);
    // With the pointer null, UpdateActiveGONode no longer inserts nodes, and InitializeClass can
    // build new lists.
    s_ActiveGameObjectLists = nullptr;
}

// Starts inactive and with a dirty cache, so the first IsActive call works out the state. The list
// node gets its owner here but is linked only by UpdateActiveGONode.
GameObject::GameObject(MemLabelId label)
    : EditorExtension(label),
      m_Layer(0),
      m_Tag(0),
      m_IsActive(false),
      m_IsActiveCached(kActiveCacheDirty),
      m_IsDestroying(false),
      m_IsActivating(false),
      m_SupportedMessages(0)
{
    m_ActiveGONode.owner = this;
}

GameObject::~GameObject()
{
    // The node is a member, so it has to leave its list before its memory goes.
    m_ActiveGONode.Unlink();
    m_Name.Release();
}

// UpdateActiveGONode asks IsActive, so a dirty cache is filled here as well. The components are
// not awakened from here.
void GameObject::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    SetSupportedMessagesDirty();
    UpdateActiveGONode();
}

void GameObject::SetDefaults()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name, GetMemoryLabel());
}

// Copies the object's own fields and no components. The cached state is not taken over, because it
// depends on the clone's own parents and persistence; it is worked out on the next IsActive call.
void GameObject::CopyFieldsForClone(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    m_Name.AssignShared(source.m_Name);
    m_IsActiveCached = kActiveCacheDirty;
}

void GameObject::SetHideFlags(int flags)
{
    Object::SetHideFlags(flags);
    for (const ComponentPair& pair : m_Component)
        pair.component->SetHideFlags(flags);
}

// Searches by recorded class instead of trusting index 0, since the transform is moved there only
// by EnsureTransform. After that the first entry matches at once.
Transform* GameObject::GetTransform() const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (IsTransformClassID(pair.classID))
            return static_cast<Transform*>(pair.component);
    }
    return nullptr;
}

Component* GameObject::QueryComponentExactType(int classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.classID == classID)
            return pair.component;
    }
    return nullptr;
}

// Accepts derived classes, where QueryComponentExactType does not. With several matches the first
// in list order wins.
Component* GameObject::QueryComponentByType(int classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (Object::IsDerivedFromClassID(pair.classID, classID))
            return pair.component;
    }
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (Object::IsDerivedFromClassID(pair.classID, classID))
            ++count;
    }
    return count;
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return int(i);
    }
    return -1;
}

// Only stores the entry and the back reference: no awake call, no message and no new mask, unlike
// AddComponentInternal.
void GameObject::AppendComponentRaw(Component* component)
{
    m_Component.push_back(ComponentPair{component->GetClassID(), component});
    component->SetGameObjectInternal(this);
}

// The back reference is set before the awake call, so the component can reach its game object
// there. The entry is already in the list when the message goes out, so the new component can
// receive kDidAddComponent about itself.
void GameObject::AddComponentInternal(Component* component)
{
    m_Component.push_back(ComponentPair{component->GetClassID(), component});
    component->SetHideFlags(GetHideFlags());
    component->SetGameObjectInternal(this);
    component->AwakeAfterLoad(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
    MessageArgument argument(component, kComponentClassID);
    SendMessageAny(kDidAddComponent, argument);
    SetSupportedMessagesDirty();
}

void GameObject::RemoveComponentPairAt(int index)
{
    m_Component.erase(m_Component.begin() + index);
}

// The entry goes before the message is sent, so the removed component does not receive it, and the
// new mask leaves that component out. The component is detached, not destroyed. An index out of
// range is ignored.
void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || index >= GetComponentCount())
        return;
    Component* component = m_Component[index].component;
    RemoveComponentPairAt(index);
    component->SetGameObjectInternal(nullptr);
    MessageArgument argument(component, kComponentClassID);
    SendMessageAny(kDidRemoveComponent, argument);
    SetSupportedMessagesDirty();
}

void GameObject::WillDestroyGameObject()
{
    // Set first, so that a later change to the components no longer rebuilds the mask or notifies
    // the others.
    m_IsDestroying = true;
    for (const ComponentPair& pair : m_Component)
        pair.component->WillBeDestroyed();
}

void GameObject::SetLayer(uint32_t layer)
{
    // Layers run from 0 to 31; 32 or more is reported and leaves the layer as it was. Setting the
    // current layer again still sends the message.
    if (layer >= 32)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageArgument argument;
    SendMessageAny(kLayersChanged, argument);
}

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageArgument& argument)
{
    MessageHandler* handler = GetMessageHandler();
    if (handler == nullptr)
        return;
    // The length is read again after every dispatch: components a handler adds get it too. A
    // game object not yet repaired after loading may hold entries whose reference did not resolve.
    // A handler may destroy this game object at once, which ends the walk, or remove components:
    // the walk goes on after the component it dispatched to, wherever that now stands, or at its
    // place when it was removed. The object is looked up only when the object table changed.
    const InstanceID self = GetInstanceID();
    for (size_t i = 0; i < m_Component.size();)
    {
        // A copy, because a handler that adds or removes components can move the list's storage
        // and leave a reference dangling.
        const ComponentPair pair = m_Component[i];
        if (pair.component == nullptr || !handler->HandlesMessage(pair.classID, message.messageID))
        {
            ++i;
            continue;
        }
        const uint32_t tableChanges = InstanceIDMap::GetChangeCount();
        MessageHandler::Dispatch(handler->GetClassCallbacks(pair.classID), pair.component, message.messageID, argument);
        // No member may be touched after a dispatch until this test has passed, since the handler
        // may have destroyed the object; that is why the ID was read before the loop. An unchanged
        // counter spares the lookup.
        if (InstanceIDMap::GetChangeCount() != tableChanges && FindLiveObject(self) != this)
            return;
        i = NextComponentAfter(m_Component, i, pair.component);
    }
}

// Asks in two stages without dispatching anything: whether the class handles the message, then
// whether this particular component would.
bool GameObject::HasMessageReceiver(const MessageIdentifier& message) const
{
    MessageHandler* handler = GetMessageHandler();
    if (handler == nullptr)
        return false;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr && handler->HandlesMessage(pair.classID, message.messageID) &&
            MessageHandler::WillHandleMessage(handler->GetClassCallbacks(pair.classID), pair.component, message))
            return true;
    }
    return false;
}

void GameObject::RecomputeSupportedMessages()
{
    m_SupportedMessages = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            m_SupportedMessages |= pair.component->GetSupportedMessages();
    }
}

// The mask is cleared before the early return, so a game object being destroyed ends with 0 and
// its components hear nothing. Otherwise the mask is the union of the components' masks: 1 and 4
// give 5. Components are notified only when the union differs from the old one.
void GameObject::SetSupportedMessagesDirty()
{
    uint32_t oldMask = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    RecomputeSupportedMessages();
    if (m_SupportedMessages == oldMask)
        return;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            pair.component->SupportedMessagesDidChange(m_SupportedMessages);
    }
}

// Active means that the own flag is set, the object is not persistent and the parent, if there is
// one, is active too. The answer is cached here, and asking the parent fills its cache as well. A
// child with its flag set under an inactive parent therefore caches false.
bool GameObject::IsActive() const
{
    if (m_IsActiveCached != kActiveCacheDirty)
        return m_IsActiveCached != 0;
    // Assets such as prefabs are never active, whatever their own flag says.
    bool result = m_IsActive && !IsPersistent();
    m_IsActiveCached = result;
    Transform* transform = GetTransform();
    if (result && transform != nullptr && transform->GetParent() != nullptr)
    {
        if (GameObject* parent = transform->GetParent()->GetGameObjectPtr())
        {
            result = parent->IsActive();
            m_IsActiveCached = result;
        }
    }
    return result;
}

// Reads the own flags up to the root, past the cache and without regard to persistence. A prefab
// whose flags are all set gives true here and false from IsActive.
bool GameObject::IsSelfActiveChain() const
{
    for (const GameObject* walk = this; walk != nullptr;)
    {
        if (!walk->m_IsActive)
            return false;
        Transform* transform = walk->GetTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        walk = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return true;
}

void GameObject::Activate()
{
    // Besides the early return, this call fills a dirty cache before the flag changes, so the walk
    // has an old state to compare with. Under an inactive parent the flag is set, but old and new
    // state are both false and no component is awakened.
    if (IsActive())
        return;
    m_IsActive = true;
    ActivateAwakeRecursively(0);
}

void GameObject::Deactivate(int mode)
{
    if (!IsActive())
    {
        // An object already inactive through its parent only loses its own flag, so it stays
        // inactive when the parent comes back. Its effective state does not change, and no walk is
        // needed.
        m_IsActive = false;
        return;
    }
    m_IsActive = false;
    ActivateAwakeRecursively(mode);
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::TransformParentHasChanged()
{
    // A dirty cache means no state has been worked out yet; the next IsActive call will use the
    // new parent anyway.
    if (m_IsActiveCached != kActiveCacheDirty)
        ActivateAwakeRecursively(0);
}

void GameObject::ActivateAwakeRecursively(int mode)
{
    AwakeQueue* queue = CreateAwakeQueue(kMemBaseObject);
    ActivateAwakeRecursivelyInternal(mode, *queue);
    // Awakening waits until the whole walk is over, when the caches below are up to date and the
    // m_IsActivating flags set by the walk are cleared. An awake call that changes activity can
    // then start a walk of its own.
    queue->AwakeAll(kActivateAwakeFromLoad);
    DestroyAwakeQueue(queue, kMemBaseObject);
}

void GameObject::ActivateAwakeRecursivelyInternal(int mode, AwakeQueue& queue)
{
    // Catches a nested call, such as one from a component's Deactivate during the walk, before it
    // can recompute the state halfway.
    if (m_IsActivating)
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_IsActivating = true;

    bool newActive;
    bool changed;
    if (m_IsActiveCached == kActiveCacheDirty)
    {
        // With no earlier state to compare, the object counts as changed, and its components are
        // awakened or deactivated whichever way the answer falls.
        newActive = IsActive();
        changed = true;
    }
    else
    {
        bool oldActive = m_IsActiveCached != 0;
        // The cache must be made dirty first, or IsActive would return the old answer. The new one
        // is stored before the children are visited, because their own IsActive calls read it.
        m_IsActiveCached = kActiveCacheDirty;
        newActive = IsActive();
        changed = oldActive != newActive;
    }

    // Children go before this object's own components.
    if (Transform* transform = GetTransform())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                child->ActivateAwakeRecursivelyInternal(mode, queue);
        }
    }

    // When the effective state is the same as before, the components and the list node are left
    // alone. This happens to a child whose own flag is off while its parent is switched on.
    if (changed)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (newActive)
            {
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
            {
                component->Deactivate(mode);
            }
        }
        if (newActive)
            UpdateActiveGONode();
        else
            m_ActiveGONode.Unlink();
    }

    m_IsActivating = false;
}

bool GameObject::UpdateActiveGONode()
{
    // Unlinking first makes repeated calls harmless and lets a node move between the tagged and
    // untagged lists. The result tells whether the object is active, even when there are no lists
    // to join.
    m_ActiveGONode.Unlink();
    if (!IsActive())
        return false;
    if (s_ActiveGameObjectLists != nullptr)
        m_ActiveGONode.InsertAfter(m_Tag != 0 ? s_ActiveGameObjectLists->tagged : s_ActiveGameObjectLists->untagged);
    return true;
}

void GameObject::CheckConsistency()
{
    // 1. Duplicate entries of one component.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // An empty entry counts as ID 0, so two empty entries are duplicates as well and the later
        // one goes. After a removal j stays, because the next entry has moved into its place.
        InstanceID id = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
        for (size_t j = i + 1; j < m_Component.size();)
        {
            InstanceID other = m_Component[j].component != nullptr ? m_Component[j].component->GetInstanceID() : 0;
            if (other != id)
            {
                ++j;
                continue;
            }
            ErrorStringObjectMsg(GetInstanceID(), "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                                 GetClassName(), GetName(), Object::ClassIDToString(m_Component[i].classID));
            RemoveComponentPairAt(int(j));
        }
    }

    // 2. Entries whose component can be neither found nor loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        const ComponentPair pair = m_Component[i];
        InstanceID id = pair.component != nullptr ? pair.component->GetInstanceID() : 0;
        if (Object::IsInstanceIDLoadable(id))
        {
            ++i;
            continue;
        }
        // Entries of class 17 name no class of this engine; they are dropped without a word.
        if (pair.classID == 17)
            DestroyObjectByInstanceID(id);
        else
            ErrorStringObjectMsg(GetInstanceID(), "Component %s could not be loaded when loading game object. Cleaning up!",
                                 Object::ClassIDToString(pair.classID));
        RemoveComponentPairAt(int(i));
    }

    // 3. Refresh the recorded classes.
    for (ComponentPair& pair : m_Component)
    {
        // The recorded class may differ from the component's real one in loaded data.
        // EnsureTransform picks transforms by the recorded class, so this has to come before it.
        if (pair.component != nullptr)
            pair.classID = pair.component->GetClassID();
    }

    // 4. Back references.
    for (size_t i = 0; i < m_Component.size();)
    {
        ComponentPair& pair = m_Component[i];
        // Three cases follow: a component that names this object stays, one that names no object
        // is adopted, and one that names another object loses its entry here but keeps its owner.
        if (pair.component != nullptr && pair.component->GetGameObjectPtr() == this)
        {
            ++i;
            continue;
        }
        if (pair.component != nullptr && pair.component->GetGameObjectPtr() == nullptr)
        {
            ErrorStringObjectMsg(GetInstanceID(), "Component (%s) has a broken GameObject reference. Fixing!",
                                 pair.component->GetClassName());
            pair.component->SetGameObjectInternal(this);
            ++i;
            continue;
        }
        if (pair.component != nullptr)
        {
            pair.component->SetHideFlags(Object::kHideAndDontSave);
            ErrorStringObjectMsg(GetInstanceID(), "Failed to load component (%s)! Removing it!", pair.component->GetClassName());
        }
        else
        {
            ErrorStringObjectMsg(GetInstanceID(), "Failed to load component (%s)! Removing it!",
                                 Object::ClassIDToString(pair.classID));
        }
        RemoveComponentPairAt(int(i));
    }

    // 5. Exactly one transform, at index 0.
    if (EnsureTransform(false, false) == kMultipleTransformsFound)
    {
        if (IsPersistent())
            ErrorStringObject("Prefab has multiple Transform components! Removing them automatically would not be safe.",
                              GetInstanceID());
        else
            ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", GetInstanceID());
    }
}

namespace
{
// Looks through the live transforms one by one, which is acceptable because EnsureTransform needs
// it only when the list holds no transform.
Transform* FindTransformNaming(GameObject& gameObject)
{
    std::vector<Object*> transforms;
    Object::FindObjectsOfType(kTransformClassID, &transforms, false);
    for (Object* object : transforms)
    {
        auto* transform = static_cast<Transform*>(object);
        if (transform->GetGameObjectPtr() == &gameObject)
            return transform;
    }
    return nullptr;
}
} // namespace

// Leaves one transform at index 0, merging the hierarchy of each extra one into the survivor.
// Without preferLater a RectTransform wins over a plain Transform in either order; with it, the
// later one wins at the first difference in kind. After that first difference, further extras
// merge into the survivor whatever their kind. The result tells how many transforms were found,
// not how many there are now.
GameObject::EnsureTransformResult GameObject::EnsureTransform(bool preferLater, bool allowPersistent)
{
    int survivorIndex = -1;
    int found = 0;
    bool mergedDifferentKinds = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!IsTransformClassID(m_Component[i].classID) || m_Component[i].component == nullptr)
        {
            ++i;
            continue;
        }
        ++found;
        if (survivorIndex < 0)
        {
            survivorIndex = int(i);
            ++i;
            continue;
        }
        if (IsPersistent() && !allowPersistent)
            return kMultipleTransformsFound;

        // These refer to the components, not to the list entries, so they stay valid when an entry
        // is erased. In each branch the entry goes before the object is destroyed, so the list
        // holds no pointer to it.
        Transform& survivor = static_cast<Transform&>(*m_Component[survivorIndex].component);
        Transform& extra = static_cast<Transform&>(*m_Component[i].component);
        bool sameKind = m_Component[i].classID == m_Component[survivorIndex].classID;
        if (sameKind || mergedDifferentKinds)
        {
            Transform::MergeHierarchy(extra, survivor, false);
            RemoveComponentPairAt(int(i));
            DestroySingleObject(&extra);
        }
        else if (m_Component[survivorIndex].classID == kRectTransformClassID && !preferLater)
        {
            mergedDifferentKinds = true;
            Transform::MergeHierarchy(extra, survivor, true);
            RemoveComponentPairAt(int(i));
            DestroySingleObject(&extra);
        }
        else
        {
            // The later transform replaces the survivor and takes its place in the hierarchy.
            mergedDifferentKinds = true;
            Transform::MergeHierarchy(survivor, extra, true);
            RemoveComponentPairAt(survivorIndex);
            DestroySingleObject(&survivor);
            // Erasing the old survivor, which stood earlier, moves the later one down by one: with
            // the survivor at 0 and the extra at 2, the extra is now at 1. Index i already points
            // to the next entry to examine.
            survivorIndex = int(i) - 1;
        }
    }

    if (survivorIndex < 0)
    {
        // A transform that still names this game object lost only its entry (damaged data): it
        // stays linked under its parent, so it is taken back. A new one beside it would leave it
        // in its parent's children after the game object is gone.
        if (Transform* orphan = FindTransformNaming(*this))
        {
            ErrorStringObject("Transform component could not be found on game object. Taking back the one that names it!",
                              GetInstanceID());
            m_Component.push_back(ComponentPair{orphan->GetClassID(), orphan});
            // A swap, not a shift: A, B and the transform become the transform, B and A.
            std::swap(m_Component[0], m_Component.back());
            return kOneTransformFound;
        }
        ErrorStringObject("Transform component could not be found on game object. Adding one!", GetInstanceID());
        Object* transform = Object::Produce(kTransformClassID, 0, GetMemoryLabel(), kCreateObjectDefault);
        if (transform == nullptr)
            return kNoTransformFound;
        AddComponentInternal(static_cast<Component*>(transform));
        // AddComponentInternal appends, so the new transform is normally the last entry, and the
        // swap below brings it to the front.
        survivorIndex = GetComponentCount() - 1;
    }

    if (survivorIndex != 0)
        std::swap(m_Component[0], m_Component[survivorIndex]);
    // Still reports that none was found, although one has just been added; CheckConsistency
    // therefore raises no further message.
    if (found == 0)
        return kNoTransformFound;
    return found == 1 ? kOneTransformFound : kMultipleTransformsFound;
}

void GameObject::RegisterClass()
{
    if (Object::GetClassRecord(kEditorExtensionClassID) == nullptr)
        EditorExtension::RegisterClass();
    Object::RegisterClass(kGameObjectClassID, kEditorExtensionClassID, "GameObject", sizeof(GameObject),
                          &Object::ProduceHelper<GameObject>, false);
}

void GameObject::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kGameObjectClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                                   &GameObject::CleanupClass);
}

// Reports the components by instance ID and nothing else; what they refer to in turn is not
// followed here.
void GameObject::CollectDependencies(DependencyCollector& collector) const
{
    for (const ComponentPair& pair : m_Component)
        collector.MarkInstanceID(pair.component->GetInstanceID());
}
