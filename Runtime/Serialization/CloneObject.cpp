/*
 * Copies live engine objects in passes that must run in order. CollectAndProduceClones first
 * creates the copies, builds the hierarchy links and records source and copy IDs in a table sorted
 * by source ID. CloneObjectImpl then walks that table, streams state from source to copy through
 * memory blocks and redirects references with a remapper fed by the same table. Naming, and posing
 * where asked for, come next, and AwakeAndActivateClones runs last, so awakening code meets
 * finished copies. Objects are carried between passes as instance IDs and resolved again each
 * time.
 */
#include "Runtime/Serialization/CloneObject.h"

#include <algorithm>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/AwakeQueue.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"

namespace
{
const int kMonoBehaviourClassID = 114;
const size_t kReservedRemapEntries = 64;

CopyScriptFromFunction s_CopyScriptFrom = nullptr;

// The caller holds the object lock.
Object* ProduceClone(Object& source)
{
    Object* copy = Object::Produce(source.GetClassID(), 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    if (copy == nullptr)
    {
        ErrorStringObjectMsg(source.GetInstanceID(), "Could not clone an object of class %s", source.GetClassName());
        return nullptr;
    }
    if (s_CopyScriptFrom != nullptr && copy->IsDerivedFrom(kMonoBehaviourClassID))
        s_CopyScriptFrom(static_cast<Component&>(*copy), static_cast<Component&>(source));
    return copy;
}

// Copies the game object with its components and, depth first, the game objects of transform's
// children; answers the copy of transform (null when there is none).
Transform* CloneGameObjectHierarchy(GameObject& gameObject, Transform* transform, CloneRemapTable& table)
{
    GameObject* copy = static_cast<GameObject*>(
        Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefaultNoLock));
    if (copy == nullptr)
        return nullptr;
    // Recorded before components and children are visited; when production fails above, nothing is
    // recorded and the whole subtree below this game object is left out.
    table.emplace_back(gameObject.GetInstanceID(), copy->GetInstanceID());
    copy->CopyFieldsForClone(gameObject);

    GameObject::ComponentList& components = copy->GetComponentContainerInternal();
    components.reserve(gameObject.GetComponentCount());
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& source = gameObject.GetComponentAtIndex(i);
        // A component whose class cannot be produced is left out rather than listed as null.
        auto* component = static_cast<Component*>(ProduceClone(source));
        if (component == nullptr)
            continue;
        components.push_back(ComponentPair{gameObject.GetComponentClassIDAtIndex(i), component});
        // The component list and this back pointer are two sides of one link, and both are set by
        // hand here.
        component->SetGameObjectInternal(copy);
        // The transform is recorded too: its state is not streamed, but references to it still
        // have to find the copy.
        table.emplace_back(source.GetInstanceID(), component->GetInstanceID());
    }

    if (transform == nullptr)
        return nullptr;
    // Usable only after the component loop, which is what gives the copy its transform. When that
    // transform could not be produced, the children are not visited.
    Transform* copyTransform = copy->GetTransform();
    if (copyTransform == nullptr)
        return nullptr;
    copyTransform->CopyLocalPose(*transform);
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform& child = transform->GetChild(i);
        if (child.GetGameObjectPtr() == nullptr)
            continue;
        if (Transform* childCopy = CloneGameObjectHierarchy(child.GetGameObject(), &child, table))
            childCopy->SetParentRaw(copyTransform);
    }
    return copyTransform;
}

// Every copy exists, registered, once this returns; none is awake yet.
void CollectAndProduceClones(Object& source, CloneRemapTable& table)
{
    table.reserve(kReservedRemapEntries);
    GameObject* gameObject = nullptr;
    // A component without a game object leaves the pointer null and is copied alone below.
    if (source.IsDerivedFrom(kGameObjectClassID))
        gameObject = static_cast<GameObject*>(&source);
    else if (source.IsDerivedFrom(kComponentClassID))
        gameObject = static_cast<Component&>(source).GetGameObjectPtr();

    // Held over the whole recursive walk, because objects are produced with the no-lock option.
    LockObjectCreation();
    if (gameObject != nullptr)
        CloneGameObjectHierarchy(*gameObject, gameObject->GetTransform(), table);
    else if (Object* copy = ProduceClone(source))
        table.emplace_back(source.GetInstanceID(), copy->GetInstanceID());
    UnlockObjectCreation();

    // CloneObjectImpl searches the table by bisection, so the order matters: sources appended as
    // 40, 12, 27 end up as 12, 27, 40.
    std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Writes source into the writer's blocks and reads them straight into copy.
void CopySerializedState(Object& source, Object& copy, BlockMemoryCacheWriter& blocks)
{
    NativeStreamWriter writer(TransferFlags::CloneObject);
    writer.GetCacheWriter().InitWrite(blocks);
    source.TransferWrite(writer);
    // The size limits the reader to this object's bytes; the blocks serve one object after another
    // and may be larger than what was written.
    const size_t size = writer.GetCacheWriter().GetPosition();
    writer.GetCacheWriter().CompleteWriting();

    MemoryCacherReadBlocks cacher(blocks.GetCacheBlocks(), size, BlockMemoryCacheWriter::kBlockSize);
    NativeStreamReader reader(TransferFlags::CloneObject | TransferFlags::CloneRead, copy.GetMemoryLabel());
    reader.GetCacheReader().InitRead(cacher, 0, size);
    copy.TransferRead(reader);
    reader.GetCacheReader().End();
}

// Must follow the state copy, since it builds on the name the copy received: "Tree" becomes
// "Tree(Clone)", and cloning that gives "Tree(Clone)(Clone)".
void RenameClone(Object& copy)
{
    std::string name = copy.GetName();
    name += "(Clone)";
    copy.SetName(name.c_str());
}
} // namespace

void SetCopyScriptFromHook(CopyScriptFromFunction hook)
{
    s_CopyScriptFrom = hook;
}

// Entries are appended without clearing the table, so callers pass an empty one; leftover pairs
// would be streamed and remapped again.
Object* CloneObjectImpl(Object* source, CloneRemapTable& table)
{
    if (source == nullptr)
        return nullptr;
    // Produces the full set before any state moves, so a reference to an object handled later in
    // the loop already has a copy to point to.
    CollectAndProduceClones(*source, table);

    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    PPtrRemapper remapper(TransferFlags::CloneObject, true);
    remapper.SetGenerateIDFunctor(&functor);
    for (const auto& [sourceID, copyID] : table)
    {
        Object* original = PPtr<Object>(sourceID).Resolve();
        // Game objects and transforms got their state while they were produced.
        if (original == nullptr || original->GetClassID() == kGameObjectClassID || original->GetClassID() == kTransformClassID)
            continue;
        // The class test above is exact: a rect transform has its own class ID, so it is streamed
        // in addition to the pose copied earlier.
        Object* copy = PPtr<Object>(copyID).Resolve();
        if (copy == nullptr)
            continue;
        CopySerializedState(*original, *copy, blocks);
        // Has to come after the streaming, which fills the copy with the source's own references;
        // remapping earlier would be overwritten.
        copy->TransferRemap(remapper);
    }

    // A source whose copy could not be produced is not in the table: no copy, not the source.
    auto found = std::lower_bound(table.begin(), table.end(), source->GetInstanceID(),
                                  [](const auto& entry, InstanceID id) { return entry.first < id; });
    // The search gives the first entry not below the wanted ID, so equality needs its own check:
    // with sources 12 and 40, looking for 27 lands on 40.
    if (found == table.end() || found->first != source->GetInstanceID())
        return nullptr;
    return PPtr<Object>(found->second).Resolve();
}

Object* InstantiateObject(Object* source)
{
    CloneRemapTable table;
    Object* copy = CloneObjectImpl(source, table);
    if (copy == nullptr)
        return nullptr;
    RenameClone(*copy);
    AwakeAndActivateClones(table);
    return copy;
}

Object* InstantiateWithPose(Object* source, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& table)
{
    Object* copy = CloneObjectImpl(source, table);
    if (copy == nullptr)
        return nullptr;
    RenameClone(*copy);

    // For a component's copy, the game object that owns it is the one moved.
    GameObject* gameObject = nullptr;
    if (copy->IsDerivedFrom(kGameObjectClassID))
        gameObject = static_cast<GameObject*>(copy);
    else if (copy->IsDerivedFrom(kComponentClassID))
        gameObject = static_cast<Component*>(copy)->GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform != nullptr)
    {
        // A rect transform derives its pose from its layout, which is set up on awakening.
        if (transform->GetClassID() == kRectTransformClassID)
            transform->AwakeAfterLoad(kDefaultAwakeFromLoad);
        // The rotation is passed on as received; nothing here normalizes it.
        transform->SetPosition(position);
        transform->SetRotationNormalized(rotation);
    }
    return copy;
}

void AwakeAndActivateClones(const CloneRemapTable& table)
{
    AwakeQueue* queue = CreateAwakeQueue(kMemTempAlloc);
    for (const auto& entry : table)
    {
        Object* copy = PPtr<Object>(entry.second).Resolve();
        if (copy == nullptr)
            continue;
        copy->SetHideFlags(0);
        queue->Add(*copy);
    }
    // Runs once all copies are queued, not inside the loop, so they awaken as one batch.
    queue->AwakeAll(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Takes the same memory label the queue was created with.
    DestroyAwakeQueue(queue, kMemTempAlloc);
}
