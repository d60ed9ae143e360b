/*
 * Loads serialized objects in two stages that meet in m_ActivationTable. Any thread may produce an
 * object and read its data into a table entry; on the main thread, integration then takes the
 * entry out, registers the instance ID and awakens the object. An entry's loadRequested says that
 * a read has been claimed, and readComplete that the read and the loading-thread awakening are
 * over. m_MainMutex serialises the reads and m_ActivationMutex guards the table. Where both are
 * needed, m_MainMutex is taken first, and both are re-entered by nested calls.
 */
#include "Runtime/Serialization/PersistentManager.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Serialization/InstanceIDQueue.h"
#include "Runtime/Serialization/FileLoadFailures.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"
#include "Runtime/Serialization/LoadingClassIDs.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
// Null means no binder is installed; ProduceObject then leaves script objects unbound.
ScriptComponentBinder s_ScriptComponentBinder = nullptr;

// Read mode of SerializedFile::ReadObject whose references only name their targets.
const int kReadReferencesWithoutLoading = 1;
} // namespace

void SetScriptComponentBinder(ScriptComponentBinder binder)
{
    s_ScriptComponentBinder = binder;
}

// Returns null when the ID maps to no file, the file lacks the object, production fails, or this
// thread is already inside a read.
Object* PersistentManager::LoadObjectChecked(InstanceID instanceID)
{
    // Registration and awakening belong to the main thread. There an object a background load has
    // read is integrated at once, ahead of its time slice; another thread only reads the object
    // into the activation table, where the main thread's integration (a load operation's queue, or
    // the next on-demand load) takes it.
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    if (mainThread)
    {
        // No unlock follows here: IntegrateLoadedObject takes over this hold and releases it
        // whether or not it finds the object.
        m_ActivationMutex.Lock();
        if (Object* integrated = IntegrateLoadedObject(instanceID))
            return integrated;
    }
    else if (Object* read = FindReadObjectInActivationTable(instanceID))
        return read;

    MutexLock lock(m_MainMutex);
    // Another thread's read holds the main mutex until it ends, so a read still marked active
    // here is this thread's own.
    if (m_ActiveReadFileIndex != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
                    "classes may not load objects either eg. EditorGUIUtility.TextContent should be moved to OnEnable. See "
                    "stacktrace.)");
        // The index of the interrupted read names the file to blame, which is the one being read
        // and not the one holding the requested object.
        RecordFileLoadFailure(PathIndexToPathName(m_ActiveReadFileIndex));
        return nullptr;
    }
    Object* object = LoadObjectCore(instanceID);
    if (object == nullptr)
        return nullptr;
    // FinishLoading integrates the whole table, so objects that a background load has read are
    // awakened here along with the requested one. Off the main thread the referenced objects are
    // only read, and all of them stay in the table.
    if (mainThread)
        FinishLoading();
    else
        LoadPendingActivationObjects();
    return object;
}

// Reads one object into the table without integrating it. The caller holds m_MainMutex, so no
// other thread's read is half done when the table is checked.
Object* PersistentManager::LoadObjectCore(InstanceID instanceID)
{
    {
        MutexLock activation(m_ActivationMutex);
        ActivationTable::const_iterator found = m_ActivationTable.find(instanceID);
        // An entry made by GetOrPreallocateObject has loadRequested false and falls through to be
        // read into the object it already holds. With the flag set, the object is returned without
        // a second read.
        if (found != m_ActivationTable.end() && found->second.loadRequested)
            return found->second.object;
    }

    FileIdentifier location;
    if (!m_Remapper.InstanceIDToFileIdentifier(instanceID, location))
        return nullptr;
    SerializedFile* file = GetSerializedFileIfObjectAvailable(location.fileIndex, location.pathID);
    if (file == nullptr)
        return nullptr;

    Object* object;
    {
        MutexLock activation(m_ActivationMutex);
        ActivationEntry* entry = FindOrProduceActivationObject(*file, location.fileIndex, location.pathID, instanceID, true);
        if (entry == nullptr)
            return nullptr;
        // The object pointer is copied out because the entry's address is good only until the
        // table changes, and the read below may add entries.
        object = entry->object;
    }
    ReadObject(*file, location.fileIndex, location.pathID, true, *object);
    MarkObjectRead(instanceID);
    return object;
}

// Brackets the read with m_ActiveReadFileIndex, where -1 means no read is running.
// LoadObjectChecked tests this to refuse a nested load, so the caller must hold m_MainMutex for
// the whole call.
void PersistentManager::ReadObject(SerializedFile& file, int32_t fileIndex, int64_t pathID, bool persistent, Object& object)
{
    m_ActiveReadFileIndex = fileIndex;
    file.ReadObject(pathID, kReadReferencesWithoutLoading, persistent, nullptr, nullptr, object);
    m_ActiveReadFileIndex = -1;
}

// Ends the read of a table object. readComplete is set after the loading-thread awakening, so
// IntegrateLoadedObject on the main thread cannot take the object before that has run. An ID no
// longer in the table is ignored.
void PersistentManager::MarkObjectRead(InstanceID instanceID)
{
    MutexLock activation(m_ActivationMutex);
    ActivationTable::iterator found = m_ActivationTable.find(instanceID);
    if (found == m_ActivationTable.end())
        return;
    // The awakening may load further objects, whose entries can move the table's storage: the
    // entry is looked up again afterwards.
    found->second.object->AwakeOnLoadingThread();
    found = m_ActivationTable.find(instanceID);
    if (found != m_ActivationTable.end())
        found->second.readComplete = true;
}

// Returns the entry for an ID, producing an unread object when there is none. The caller holds
// m_ActivationMutex and must not keep the returned pointer past the next change to the table. Null
// means production failed, in which case nothing was inserted.
ActivationEntry* PersistentManager::FindOrProduceActivationObject(SerializedFile& file, int32_t fileIndex, int64_t pathID,
                                                                  InstanceID instanceID, bool request)
{
    ActivationTable::iterator found = m_ActivationTable.find(instanceID);
    if (found != m_ActivationTable.end())
    {
        // The flag is only ever raised: a later preallocation with request false does not undo a
        // claim made earlier.
        if (request)
            found->second.loadRequested = true;
        return &found->second;
    }
    Object* object = ProduceObject(file, fileIndex, pathID, instanceID);
    if (object == nullptr)
        return nullptr;
    ActivationEntry entry;
    entry.instanceID = instanceID;
    entry.object = object;
    entry.loadRequested = request;
    return &m_ActivationTable.insert(ActivationTable::value_type(instanceID, entry)).first->second;
}

// Creates the empty object from the class ID and memory label stored in the file. Its data is not
// read here and its instance ID is not registered; integration does that later.
Object* PersistentManager::ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t pathID, InstanceID instanceID)
{
    int classID = 0;
    ScriptReference script;
    MemLabelId label = kMemBaseObject;
    if (!file.GetObjectInfo(pathID, classID, script, label))
        return nullptr;

    // The non-main-thread mode is used whichever thread is calling, since registration is put off
    // until integration in both cases.
    Object* object = Object::Produce(classID, instanceID, label, kCreateObjectFromNonMainThread);
    if (object == nullptr)
    {
        ErrorStringMsg("Could not produce class with ID %d", classID);
        return nullptr;
    }

    // Only MonoBehaviour-derived objects with a script reference are bound. This happens before
    // the object's data is read.
    if (script.pathID != 0 && Object::IsDerivedFromClassID(classID, kMonoBehaviourClassID))
    {
        // The script reference is relative to the file that holds it, so the file's own index is
        // needed to turn it into an instance ID.
        const InstanceID scriptID = FileIDToInstanceIDForFile(fileIndex, script.localFileIndex, script.pathID);
        // The script is looked up among waiting objects and then live ones, but its load is not
        // started from here. The lookup re-enters m_ActivationMutex, which callers of
        // FindOrProduceActivationObject already hold.
        Object* loadedScript = FindInActivationTable(scriptID);
        if (loadedScript == nullptr)
        {
            LockObjectCreation();
            loadedScript = FindLiveObject(scriptID);
            UnlockObjectCreation();
        }
        // An object of another type under the script's ID counts as no script. The binder is still
        // called, with the ID and a null script, so it must accept null.
        if (loadedScript != nullptr && !loadedScript->IsDerivedFrom(kMonoScriptClassID))
            loadedScript = nullptr;
        if (s_ScriptComponentBinder != nullptr)
            s_ScriptComponentBinder(*object, scriptID, loadedScript);
    }
    return object;
}

// Reads every entry that was produced but not yet claimed. Reading one object can preallocate
// more, so the table is scanned again until a pass finds nothing: if reading A adds B, the first
// pass reads A and the second reads B. The caller holds m_MainMutex, as LoadObjectCore needs.
void PersistentManager::LoadPendingActivationObjects()
{
    for (;;)
    {
        // The IDs are copied first because LoadObjectCore changes the table, which would break an
        // iteration over it.
        std::vector<InstanceID> pending;
        {
            MutexLock activation(m_ActivationMutex);
            for (const ActivationTable::value_type& entry : m_ActivationTable)
            {
                if (!entry.second.loadRequested)
                    pending.push_back(entry.first);
            }
        }
        if (pending.empty())
            return;
        for (InstanceID instanceID : pending)
        {
            if (LoadObjectCore(instanceID) != nullptr)
                continue;
            // Its file went away or lost the object since it was produced: the object can never
            // be read, and leaving it would make this loop spin forever.
            MutexLock activation(m_ActivationMutex);
            ActivationTable::iterator found = m_ActivationTable.find(instanceID);
            // loadRequested is tested again so that only an entry whose read was never claimed is
            // destroyed.
            if (found != m_ActivationTable.end() && !found->second.loadRequested)
            {
                Object::DestroyAndFree(found->second.object);
                m_ActivationTable.erase(found);
            }
        }
    }
}

// Reads and integrates until the table is empty. Awakening objects may put new entries in the
// table, so one round is not always enough. m_ActivationMutex is held throughout, and the calls
// inside lock it again.
void PersistentManager::FinishLoading()
{
    MutexLock activation(m_ActivationMutex);
    while (!m_ActivationTable.empty())
    {
        LoadPendingActivationObjects();
        IntegrateActivationTable();
    }
}

// Hands all waiting objects to the queue and empties the table. The caller holds
// m_ActivationMutex; in between, objects are in both places.
void PersistentManager::QueueWholeActivationTable(LoadedObjectQueue& queue)
{
    queue.Reserve(m_ActivationTable.size());
    for (const ActivationTable::value_type& entry : m_ActivationTable)
        queue.Add(*entry.second.object);
    m_ActivationTable.clear();
}

void PersistentManager::IntegrateActivationTable()
{
    // The objects move to a local queue before any is awakened, so loads started by an awakening
    // add entries to an emptied table and not to one being walked.
    LoadedObjectQueue queue(kMemSerialization);
    {
        MutexLock activation(m_ActivationMutex);
        QueueWholeActivationTable(queue);
    }
    // All IDs are registered before the first object is integrated, so an object can find the
    // others of its batch by ID while it awakens.
    queue.RegisterInstanceIDs();
    queue.IntegrateAll();
}

// Takes one fully read object out of the table and awakens it. It must be entered with
// m_ActivationMutex locked and gives up that hold on both paths. Null means the object is absent
// or not yet read, and the caller goes on to load it.
Object* PersistentManager::IntegrateLoadedObject(InstanceID instanceID)
{
    ActivationTable::iterator found = m_ActivationTable.find(instanceID);
    if (found == m_ActivationTable.end() || !found->second.readComplete)
    {
        m_ActivationMutex.Unlock();
        return nullptr;
    }
    Object* object = found->second.object;
    m_ActivationTable.erase(found);
    // Removal and registration happen under the same hold, so no other thread using the table can
    // run between them. The hold ends before the awakening, which may be long or load more
    // objects.
    Object::RegisterInstanceIDLocked(object);
    m_ActivationMutex.Unlock();
    object->CheckConsistency();
    object->AwakeAfterLoad(AwakeFromLoadMode(kDidLoadFromDiskAwakeFromLoad));
    return object;
}

// Gives a reference something to point at without reading it: the live object, the waiting one, or
// a newly produced empty one. The result may therefore hold no data yet.
Object* PersistentManager::GetOrPreallocateObject(InstanceID instanceID)
{
    LockObjectCreation();
    Object* live = FindLiveObject(instanceID);
    UnlockObjectCreation();
    if (live != nullptr)
        return live;
    if (Object* waiting = FindInActivationTable(instanceID))
        return waiting;

    MutexLock lock(m_MainMutex);
    FileIdentifier location;
    if (!m_Remapper.InstanceIDToFileIdentifier(instanceID, location))
        return nullptr;
    SerializedFile* file = GetSerializedFileIfObjectAvailable(location.fileIndex, location.pathID);
    if (file == nullptr)
        return nullptr;
    MutexLock activation(m_ActivationMutex);
    // With request false the entry stays unclaimed, which is how LoadPendingActivationObjects
    // knows it still has to be read.
    ActivationEntry* entry = FindOrProduceActivationObject(*file, location.fileIndex, location.pathID, instanceID, false);
    return entry != nullptr ? entry->object : nullptr;
}

// Unlike FindInActivationTable, this hides objects that are preallocated or still being read, so
// the caller gets one whose data is in place.
Object* PersistentManager::FindReadObjectInActivationTable(InstanceID instanceID)
{
    MutexLock activation(m_ActivationMutex);
    ActivationTable::const_iterator found = m_ActivationTable.find(instanceID);
    return found != m_ActivationTable.end() && found->second.readComplete ? found->second.object : nullptr;
}

// Finds an entry in any state, so the object returned may not have been read yet.
Object* PersistentManager::FindInActivationTable(InstanceID instanceID)
{
    MutexLock activation(m_ActivationMutex);
    ActivationTable::const_iterator found = m_ActivationTable.find(instanceID);
    return found != m_ActivationTable.end() ? found->second.object : nullptr;
}

size_t PersistentManager::GetActivationTableSize()
{
    MutexLock activation(m_ActivationMutex);
    return m_ActivationTable.size();
}

// Appends to ids and does not clear what the vector already holds.
void PersistentManager::GetActivationIDs(std::vector<InstanceID>& ids)
{
    MutexLock activation(m_ActivationMutex);
    for (const ActivationTable::value_type& entry : m_ActivationTable)
        ids.push_back(entry.first);
}

void PersistentManager::CopyActivationIDsToQueue(InstanceIDQueue& queue)
{
    MutexLock activation(m_ActivationMutex);
    for (const ActivationTable::value_type& entry : m_ActivationTable)
        queue.Push(entry.first);
}

// Reads the stored data over an existing object, which keeps its address and instance ID. False
// means the object has no file location or its file does not provide it; the object is then left
// as it was.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    MutexLock lock(m_MainMutex);
    FileIdentifier location;
    if (!m_Remapper.InstanceIDToFileIdentifier(object.GetInstanceID(), location))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = GetSerializedFileIfObjectAvailable(location.fileIndex, location.pathID);
    if (file == nullptr)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    ReadObject(*file, location.fileIndex, location.pathID, true, object);
    // The object is not in the activation table, so MarkObjectRead and the integration queue
    // cannot awaken it. Their steps are repeated here in the same order, and FinishLoading then
    // deals with any entries in the table.
    object.AwakeOnLoadingThread();
    object.CheckConsistency();
    object.AwakeAfterLoad(AwakeFromLoadMode(kDidLoadFromDiskAwakeFromLoad));
    FinishLoading();
    return true;
}

// Edits the caller's array in place, writing 0 for IDs that need no load; the loading loops skip
// zeros. Positions are kept, so the array still lines up with a parallel one.
void PersistentManager::ClearIDsAlreadyLoaded(InstanceID* ids, size_t count)
{
    {
        MutexLock activation(m_ActivationMutex);
        std::vector<InstanceID> waiting;
        waiting.reserve(m_ActivationTable.size());
        for (const ActivationTable::value_type& entry : m_ActivationTable)
            waiting.push_back(entry.first);
        // Sorted because binary_search needs an ordered range. With 3 and 7 waiting, an input of
        // 7, 9 becomes 0, 9 in this pass.
        std::sort(waiting.begin(), waiting.end());
        for (size_t i = 0; i < count; ++i)
        {
            if (std::binary_search(waiting.begin(), waiting.end(), ids[i]))
                ids[i] = 0;
        }
    }
    LockObjectCreation();
    InstanceIDMap::ClearUnknownIDs(ids, count);
    UnlockObjectCreation();
}

// Reads a list of objects into the table and leaves integration to the main thread. IDs that
// cannot be located or produced are skipped without an error.
void PersistentManager::LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress& progress)
{
    if (count <= 0)
        return;
    MutexLock lock(m_MainMutex);
    std::vector<InstanceID> load(ids, ids + count);
    // Works on a copy, so the caller's IDs are untouched. A preallocated but unread object is
    // zeroed here as well; the LoadPendingActivationObjects call at the end reads it.
    ClearIDsAlreadyLoaded(load.data(), load.size());

    for (InstanceID instanceID : load)
    {
        // Stepped before the skips, so progress advances by count even when some IDs are not
        // loaded.
        progress.Step();
        if (instanceID == 0)
            continue;
        FileIdentifier location;
        if (!m_Remapper.InstanceIDToFileIdentifier(instanceID, location))
            continue;
        SerializedFile* file = GetSerializedFileIfObjectAvailable(location.fileIndex, location.pathID);
        if (file == nullptr)
            continue;
        Object* object;
        {
            MutexLock activation(m_ActivationMutex);
            ActivationEntry* entry = FindOrProduceActivationObject(*file, location.fileIndex, location.pathID, instanceID, true);
            if (entry == nullptr)
                continue;
            object = entry->object;
        }
        ReadObject(*file, location.fileIndex, location.pathID, true, *object);
        MarkObjectRead(instanceID);
        // The callback runs on the loading thread, and the object has been read but not
        // integrated.
        if (progress.callback != nullptr)
            progress.callback(*object, progress.userData);
    }
    LoadPendingActivationObjects();
}

// Returns true when the file cannot be opened and false when the load ran, even if single objects
// were skipped. A count of -1 loads the whole file; otherwise ids receives one instance ID for
// each entry of pathIDs.
bool PersistentManager::LoadFileCompletelyThreaded(const char* path, const int64_t* pathIDs, InstanceID* ids, int count,
                                                   uint32_t flags, LoadProgress& progress)
{
    MutexLock lock(m_MainMutex);
    const int32_t fileIndex = InsertPathName(path, true);
    SerializedFile* file = OpenSerializedFile(fileIndex).file;
    if (file == nullptr)
        return true;

    std::vector<int64_t> allPathIDs;
    std::vector<InstanceID> allIDs;
    if (count == -1)
    {
        GetPathIDsOfFile(path, allPathIDs);
        count = int(allPathIDs.size());
        // The caller could not know the object count beforehand, so the total grows here to match
        // the steps taken below.
        progress.total += float(count);
        allIDs.assign(allPathIDs.size(), 0);
        pathIDs = allPathIDs.data();
        ids = allIDs.data();
    }

    const bool sceneObjects = (flags & kLoadAsSceneObjects) != 0;
    std::vector<InstanceID> load;
    if (sceneObjects)
    {
        // Scene objects get a reserved block of IDs written to ids, and are not checked against
        // objects already loaded. Other objects get the ID the remapper gives their file and path
        // ID.
        m_Remapper.ReserveRange(fileIndex, pathIDs, size_t(count), ids);
        load.assign(ids, ids + count);
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            FileIdentifier identifier;
            identifier.fileIndex = fileIndex;
            identifier.pathID = pathIDs[i];
            ids[i] = m_Remapper.FileIdentifierToInstanceID(identifier);
        }
        // Only the copy is zeroed. If ID 40 of 40, 41 is already waiting, load becomes 0, 41 while
        // the caller still receives 40, 41.
        load.assign(ids, ids + count);
        ClearIDsAlreadyLoaded(load.data(), load.size());
    }

    // Set once for the whole loop, since the file is read directly here and not through
    // ReadObject. It stays set during the awakenings in MarkObjectRead too.
    m_ActiveReadFileIndex = fileIndex;
    for (int i = 0; i < count; ++i)
    {
        progress.Step();
        if (load[size_t(i)] == 0)
            continue;
        Object* object;
        {
            MutexLock activation(m_ActivationMutex);
            ActivationEntry* entry = FindOrProduceActivationObject(*file, fileIndex, pathIDs[i], load[size_t(i)], true);
            if (entry == nullptr)
                continue;
            object = entry->object;
        }
        file->ReadObject(pathIDs[i], kReadReferencesWithoutLoading, !sceneObjects, nullptr, nullptr, *object);
        MarkObjectRead(load[size_t(i)]);
        if (progress.callback != nullptr)
            progress.callback(*object, progress.userData);
    }
    m_ActiveReadFileIndex = -1;
    LoadPendingActivationObjects();
    // The range is dropped after the pending objects are read, because LoadObjectCore looks up
    // their locations through the same remapper.
    if (sceneObjects)
        m_Remapper.ClearReservedRange();
    return false;
}

// Moves the listed objects from the table to the queue in the order of ids. An ID that is not
// waiting is skipped, so a repeated ID or one already integrated on demand is queued no second
// time.
void PersistentManager::QueueActivationObjects(const InstanceID* ids, int count, LoadedObjectQueue& queue)
{
    MutexLock activation(m_ActivationMutex);
    for (int i = 0; i < count; ++i)
    {
        ActivationTable::iterator found = m_ActivationTable.find(ids[i]);
        if (found == m_ActivationTable.end())
            continue;
        queue.Add(*found->second.object);
        m_ActivationTable.erase(found);
    }
}
