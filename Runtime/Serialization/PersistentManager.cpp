/*
 * Keeps a table with one slot per path index, opens serialized files into it on demand, and
 * translates references between instance IDs and file locations. Opening resolves the path through
 * the redirections, reads the file and maps its external references to path indices in two
 * per-file tables, which the conversions for reading and writing consult together with the
 * remapper. Closing a slot clears both tables; opening fills them again. The main mutex is
 * recursive, so locked methods may call one another. The object model and the transfer passes come
 * in through hooks, installed after the global pointer is set and removed before the manager is
 * deleted.
 */
#include "Runtime/Serialization/PersistentManager.h"

#include <algorithm>

#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameManagerLoading.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/ObjectModelHooks.h"
#include "Runtime/Serialization/FileLoadFailures.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"
#include "Runtime/Serialization/PathNamePersistentManager.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedLocation.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

namespace
{
// Set by CreatePathNamePersistentManager and cleared by DestroyPersistentManager. The hooks and
// the location converter use it without a null check, so they may be installed only while it is
// set.
PersistentManager* s_PersistentManager = nullptr;

// The position is the slot number in the images array passed to InitializeRead, so reordering the
// list means changing kStreamedResourceImageSlot too.
const char* const kResourceImageExtensions[3] = {"resG", "res", "resS"};
// The streamed image is read on demand; the others whole when the file opens.
const int kStreamedResourceImageSlot = 2;

// Instance IDs below which the project managers' objects lie.
const InstanceID kFileObjectIDFloor = 10000;

// Matches the whole path, ignoring case, against the path as the manager knows it and not its
// resolved absolute form.
bool IsBuiltinResourcePath(const std::string& path)
{
    return StrICmp(path.c_str(), "library/zolva default resources") == 0 ||
           StrICmp(path.c_str(), "library/zolva editor resources") == 0;
}

// The transfer passes' view of the manager: references of the file being read or written.
class ManagerLocationConverter : public SerializedLocationConverter
{
public:
    // Neither conversion takes a lock: the pass that calls them must run under the main mutex.
    // Writing depends on m_ActiveWriteFileIndex and reading on m_ActiveReadFileIndex; with no
    // active file both give the null reference.
    void InstanceIDToSerializedLocation(int32_t instanceID, int32_t& fileID, int64_t& pathID) override
    {
        s_PersistentManager->InstanceIDToFileIdentifier(instanceID, fileID, pathID);
    }
    int32_t SerializedLocationToInstanceID(int32_t fileID, int64_t pathID) override
    {
        return s_PersistentManager->FileIDToInstanceID(fileID, pathID);
    }
};
// Registered by address, so it has static storage and outlives the manager.
ManagerLocationConverter s_LocationConverter;

// The lambdas capture nothing and find the manager through s_PersistentManager when they are
// called, so the pointer must be set first.
void InstallObjectModelHooks()
{
    PersistentManagerHooks persistent;
    persistent.makeObjectUnpersistent = [](InstanceID id, int mode) { s_PersistentManager->MakeObjectUnpersistent(id, mode); };
    persistent.loadObjectChecked = [](InstanceID id) { return s_PersistentManager->LoadObjectChecked(id); };
    persistent.loadObjectThreaded = [](InstanceID id) { return s_PersistentManager->GetOrPreallocateObject(id); };
    persistent.findObjectAwaitingIntegration = [](InstanceID id) {
        return s_PersistentManager->FindReadObjectInActivationTable(id);
    };
    persistent.isObjectAvailable = [](InstanceID id) { return s_PersistentManager->IsObjectLoadable(id); };
    // Both reference conversions expect the caller to hold the main mutex, which callers from the
    // object model do not have, so the hooks take it here.
    persistent.instanceIDToFileIdentifier = [](InstanceID id, SerializedLocation& out) {
        s_PersistentManager->Lock();
        s_PersistentManager->InstanceIDToFileIdentifier(id, out.fileID, out.pathID);
        s_PersistentManager->Unlock();
    };
    persistent.fileIDToInstanceID = [](const SerializedLocation& location, InstanceID& out) {
        s_PersistentManager->Lock();
        out = s_PersistentManager->FileIDToInstanceID(location.fileID, location.pathID);
        s_PersistentManager->Unlock();
    };
    // Lookup and path name are read under one lock, so they describe the same state. When the ID
    // has no location the outputs stay untouched and the result is false.
    persistent.instanceIDToPathName = [](InstanceID id, std::string& pathName, int64_t& pathID) {
        s_PersistentManager->Lock();
        FileIdentifier location;
        const bool found = s_PersistentManager->GetRemapper().InstanceIDToFileIdentifier(id, location);
        if (found)
        {
            pathName = s_PersistentManager->PathIndexToPathName(location.fileIndex);
            pathID = location.pathID;
        }
        s_PersistentManager->Unlock();
        return found;
    };
    SetPersistentManagerHooks(persistent);

    ManagerLoadingHooks loading;
    // Lets the manager loader hold the main mutex over several calls; the hooks below lock it
    // again inside, which works because it is recursive.
    loading.lock = [] { s_PersistentManager->Lock(); };
    loading.unlock = [] { s_PersistentManager->Unlock(); };
    loading.getAllFileIDs = [](const char* path, std::vector<int64_t>& pathIDs, std::vector<int32_t>& classIDs) {
        s_PersistentManager->GetPathIDsAndClassIDsOfFile(path, pathIDs, classIDs);
    };
    loading.getInstanceIDFromPathAndFileID = [](const char* path, int64_t pathID) {
        return s_PersistentManager->GetInstanceIDForPath(path, pathID);
    };
    loading.setInstanceIDFloors = [] { s_PersistentManager->RaiseInstanceIDFloor(); };
    loading.integrateBucket = [](LoadedObjectQueue& queue, int bucket, int mode) {
        queue.IntegrateBucket(bucket, AwakeFromLoadMode(mode));
    };
    loading.clearBucket = [](LoadedObjectQueue& queue, int bucket) { queue.ClearBucket(bucket); };
    SetManagerLoadingHooks(loading);

    SetSerializedLocationConverter(&s_LocationConverter);
    InstallLoadedObjectQueueFactory();
}

// Undoes the installation in reverse order. Default-constructed hook sets replace the lambdas, so
// that none of them is left to dereference the manager after its deletion.
void UninstallObjectModelHooks()
{
    SetAwakeQueueFactory(nullptr);
    SetSerializedLocationConverter(nullptr);
    SetManagerLoadingHooks(ManagerLoadingHooks());
    SetPersistentManagerHooks(PersistentManagerHooks());
}
} // namespace

// Counts one finished object and reports the share scaled to the end value. With total 4 and scale
// 0.5 the first step writes 0.125 and the fourth 0.5; further steps stay at 0.5 because done is
// capped. A total of zero writes 1 and so avoids the division.
void LoadProgress::Step()
{
    done = std::min(done + 1.0f, total);
    if (output != nullptr)
        *output = total == 0.0f ? 1.0f : done * scale / total;
}

PersistentManager::PersistentManager()
{
    // dense_hash_map needs its empty key before the first insertion and its deleted key before the
    // first erase. Both values are reserved by this, so -1 and -2 can't be used as instance IDs in
    // the table.
    m_ActivationTable.set_empty_key(-1);
    m_ActivationTable.set_deleted_key(-2);
}

PersistentManager::~PersistentManager()
{
    // Main mutex before activation mutex, the order the whole class keeps.
    m_MainMutex.Lock();
    for (StreamEntry& slot : m_Streams)
    {
        ZOLVA_DELETE(slot.destroyedList, kMemSerialization);
        slot.destroyedList = nullptr;
        // Gives up the one reference the slot holds.
        if (slot.file != nullptr)
            slot.file->Release();
        slot.file = nullptr;
    }
    // Objects never integrated were never registered: nothing else knows them.
    m_ActivationMutex.Lock();
    for (ActivationTable::value_type& entry : m_ActivationTable)
        Object::DestroyAndFree(entry.second.object);
    m_ActivationTable.clear();
    m_ActivationMutex.Unlock();
    ClearTypeConverters();
    m_MainMutex.Unlock();
}

// The three tables are indexed by the same path index and must grow together. Growth may move the
// slots, which ends the validity of any StreamEntry reference held by a caller.
void PersistentManager::AppendStreamSlot()
{
    m_Streams.emplace_back();
    m_LocalToGlobal.emplace_back();
    m_GlobalToLocal.emplace_back();
}

// Keeps the table sorted by key with one entry per key, as the binary search in FindTableValue
// requires. In {(1,4), (3,9)}, key 3 has its value overwritten, while key 2 is inserted between
// the two.
void PersistentManager::SetTableValue(FileTable& table, int32_t key, int32_t value)
{
    FileTable::iterator at = std::lower_bound(table.begin(), table.end(), key,
                                              [](const std::pair<int32_t, int32_t>& entry, int32_t k) { return entry.first < k; });
    if (at != table.end() && at->first == key)
        at->second = value;
    else
        table.insert(at, std::make_pair(key, value));
}

// Leaves value unchanged when the key is missing.
bool PersistentManager::FindTableValue(const FileTable& table, int32_t key, int32_t& value)
{
    FileTable::const_iterator at = std::lower_bound(
        table.begin(), table.end(), key, [](const std::pair<int32_t, int32_t>& entry, int32_t k) { return entry.first < k; });
    if (at == table.end() || at->first != key)
        return false;
    value = at->second;
    return true;
}

// A redirection is applied once: its target is returned as it stands, neither looked up again nor
// made absolute. Paths without one go through ToAbsoluteFilePath.
std::string PersistentManager::RemapToAbsolutePath(const std::string& path) const
{
    for (const std::pair<std::string, std::string>& remap : m_PathRemap)
    {
        if (StrICmp(remap.first.c_str(), path.c_str()) == 0)
            return remap.second;
    }
    return ToAbsoluteFilePath(path.c_str());
}

void PersistentManager::AddPathRemap(const char* from, const char* to)
{
    // The same case-insensitive order is used for search and insertion, which keeps the list
    // sorted and free of names differing only in case.
    std::vector<std::pair<std::string, std::string>>::iterator at = std::lower_bound(
        m_PathRemap.begin(), m_PathRemap.end(), from,
        [](const std::pair<std::string, std::string>& entry, const char* key) { return StrICmp(entry.first.c_str(), key) < 0; });
    const bool exists = at != m_PathRemap.end() && StrICmp(at->first.c_str(), from) == 0;
    if (to[0] == '\0')
    {
        if (exists)
            m_PathRemap.erase(at);
        return;
    }
    // A redirection already present stays as it is; to change its target, remove it first with an
    // empty target.
    if (!exists)
        m_PathRemap.insert(at, std::make_pair(std::string(from), std::string(to)));
}

// Gives back the slot with a null file when the path is empty, the file does not exist or reading
// it fails. A missing file leaves loadError as it was, so only an actual read attempt changes it.
// A failed file is tried again on the next call. The slot is indexed anew at each use because
// mapping the references can move the table.
StreamEntry& PersistentManager::OpenSerializedFile(int32_t index)
{
    if (m_Streams[size_t(index)].file != nullptr)
        return m_Streams[size_t(index)];
    const std::string path = PathIndexToPathName(index);
    if (path.empty())
        return m_Streams[size_t(index)];
    const std::string resolved = RemapToAbsolutePath(path);
    if (!IsFileCreated(resolved.c_str()))
        return m_Streams[size_t(index)];

    // Tested on the path before redirection, so a built-in file that was redirected elsewhere
    // still gets its flag.
    const uint32_t flags = IsBuiltinResourcePath(path) ? uint32_t(TransferFlags::BuiltinResourceFile) : 0u;
    SerializedFile* file = ZOLVA_NEW(SerializedFile, kMemSerialization)();
    m_Streams[size_t(index)].file = file;

    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    for (int slot = 0; slot < 3; ++slot)
    {
        // The extension is added to the full resolved name: data/level0 looks for
        // data/level0.resG, data/level0.res and data/level0.resS. An image that does not exist
        // leaves its entry null.
        const std::string imagePath = resolved + "." + kResourceImageExtensions[slot];
        if (IsFileCreated(imagePath.c_str()))
            images[slot] = ZOLVA_NEW(ResourceImage, kMemResource)(imagePath.c_str(), slot == kStreamedResourceImageSlot);
    }

    // Offset 0 and size -1 read the file from its start to its end.
    const int result = file->InitializeRead(resolved.c_str(), images, kCacheBlockSize, flags, 0, size_t(-1));
    m_Streams[size_t(index)].loadError = result;
    if (result != 0)
    {
        RecordFileLoadFailure(path);
        file->Release();
        m_Streams[size_t(index)].file = nullptr;
        return m_Streams[size_t(index)];
    }
    // May insert paths and so move the stream table.
    MapExternalReferences(index);
    return m_Streams[size_t(index)];
}

SerializedFile* PersistentManager::GetSerializedFileIfObjectAvailable(int32_t index, int64_t pathID)
{
    // Checked here because OpenSerializedFile indexes the table without a range check.
    if (index < 0 || size_t(index) >= m_Streams.size())
        return nullptr;
    StreamEntry& slot = OpenSerializedFile(index);
    if (slot.file == nullptr || !slot.file->HasObject(pathID))
        return nullptr;
    // The file on disk still contains an object destroyed at run time; the list hides it so that
    // it isn't loaded again.
    if (slot.destroyedList != nullptr &&
        std::find(slot.destroyedList->begin(), slot.destroyedList->end(), pathID) != slot.destroyedList->end())
        return nullptr;
    return slot.file;
}

bool PersistentManager::IsFileOpen(const char* path)
{
    MutexLock lock(m_MainMutex);
    // Looks the path up without inserting it, so asking about an unknown path leaves the tables
    // unchanged.
    const int32_t index = InsertPathName(path, false);
    return index != -1 && m_Streams[size_t(index)].file != nullptr;
}

std::string PersistentManager::GetLoadError(const char* path)
{
    MutexLock lock(m_MainMutex);
    const int32_t index = InsertPathName(path, true);
    // Opens the file if needed so that the error is current. A file that is missing and was never
    // read has error 0 and yields the empty string, as success does.
    const int32_t error = OpenSerializedFile(index).loadError;
    if (error == 1)
        return Format("Failed to load '%s' because its serialized file version is higher than what this version of Zolva supports.", path);
    if (error == -1)
        return Format("Unknown error occurred while loading '%s'.", path);
    return std::string();
}

bool PersistentManager::FileReferences(const char* referrer, const char* path)
{
    MutexLock lock(m_MainMutex);
    // Inserted when absent: a scene loaded later may be the first to name itself and its asset file.
    const int32_t from = InsertPathName(referrer, true);
    // Keeps the file pointer and not the slot, because the insertion on the next line may move the
    // stream table.
    const SerializedFile* file = OpenSerializedFile(from).file;
    const int32_t to = InsertPathName(path, true);
    if (file == nullptr)
        return false;
    for (const ExternalFileRef& reference : file->GetExternalRefs())
    {
        // References are compared by path index, so different spellings count as equal only if the
        // path insertion gives them the same index.
        if (InsertExternalReference(reference, false) == to)
            return true;
    }
    return false;
}

// The content comes from streamPath, while the slot, the error and the references belong to path.
// The slot must be closed. Unlike OpenSerializedFile, this uses streamPath without redirection and
// passes no resource images.
bool PersistentManager::LoadExternalStream(const char* path, const char* streamPath, uint32_t flags, size_t offset, size_t size)
{
    MutexLock lock(m_MainMutex);
    const int32_t index = InsertPathName(path, true);
    if (m_Streams[size_t(index)].file != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!IsFileCreated(streamPath))
        return false;

    SerializedFile* file = ZOLVA_NEW(SerializedFile, kMemSerialization)();
    m_Streams[size_t(index)].file = file;
    const int result = file->InitializeRead(streamPath, nullptr, kCacheBlockSize, flags, offset, size);
    m_Streams[size_t(index)].loadError = result;
    if (result != 0)
    {
        RecordFileLoadFailure(path);
        file->Release();
        m_Streams[size_t(index)].file = nullptr;
        return false;
    }
    // Pins the file: UnloadUnusedStreams skips external streams, so it stays open until
    // UnloadStream closes it.
    file->SetIsExternalStream(true);
    MapExternalReferences(index);
    // Taken last, inside the main mutex. IsStreamLoaded needs this mutex alone, so it does not
    // have to wait for a threaded load that holds the main one.
    MutexLock streams(m_ExternalStreamMutex);
    m_ExternalStreams.insert(path);
    return true;
}

bool PersistentManager::IsStreamLoaded(const char* path)
{
    MutexLock lock(m_ExternalStreamMutex);
    return m_ExternalStreams.count(path) != 0;
}

// The slot must hold an open file and the caller the main mutex. Releasing drops the manager's
// reference only.
void PersistentManager::CloseSlot(int32_t index, bool freeDestroyedList)
{
    StreamEntry& slot = m_Streams[size_t(index)];
    slot.file->Release();
    slot.file = nullptr;
    // A list that is kept still applies after the file is opened again, so its destroyed objects
    // stay hidden; freeing it makes them available once more.
    if (freeDestroyedList)
    {
        ZOLVA_DELETE(slot.destroyedList, kMemSerialization);
        slot.destroyedList = nullptr;
    }
    // These mappings belong to the closed file. The next opening may be of different content, and
    // leftover entries would then resolve local IDs to the wrong files.
    m_LocalToGlobal[size_t(index)].clear();
    m_GlobalToLocal[size_t(index)].clear();
}

// Closes ordinary files as well as external streams. An unknown path or a closed slot is left
// alone.
void PersistentManager::UnloadStream(const char* path, bool freeDestroyedList)
{
    MutexLock lock(m_MainMutex);
    const int32_t index = InsertPathName(path, false);
    if (index == -1 || m_Streams[size_t(index)].file == nullptr)
        return;
    CloseSlot(index, freeDestroyedList);
    MutexLock streams(m_ExternalStreamMutex);
    m_ExternalStreams.erase(path);
}

void PersistentManager::UnloadUnusedStreams()
{
    MutexLock lock(m_MainMutex);
    int closed = 0;
    int kept = 0;
    for (size_t index = 0; index < m_Streams.size(); ++index)
    {
        const StreamEntry& slot = m_Streams[index];
        if (slot.file == nullptr)
            continue;
        // Destroyed path IDs live only in the slot, so closing the file and dropping them would
        // bring those objects back.
        if (slot.file->IsExternalStream() || (slot.destroyedList != nullptr && !slot.destroyedList->empty()))
        {
            ++kept;
            continue;
        }
        // Freeing the list loses nothing, since at this point it is null or empty.
        CloseSlot(int32_t(index), true);
        ++closed;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, kept);
}

void PersistentManager::GetPathIDsOfFile(const char* path, std::vector<int64_t>& pathIDs)
{
    MutexLock lock(m_MainMutex);
    const int32_t index = InsertPathName(path, true);
    const StreamEntry& slot = OpenSerializedFile(index);
    if (slot.file == nullptr)
        return;
    // Results are appended, and the filter below starts at this position so that entries of the
    // caller stay untouched. With {7} passed in, 1, 3 and 5 in the file and 3 destroyed, the
    // result is {7, 1, 5}.
    const size_t first = pathIDs.size();
    slot.file->CollectObjectIDs(pathIDs);
    if (slot.destroyedList == nullptr)
        return;
    const std::vector<int64_t>& destroyed = *slot.destroyedList;
    pathIDs.erase(std::remove_if(pathIDs.begin() + first, pathIDs.end(),
                                 [&](int64_t id) { return std::find(destroyed.begin(), destroyed.end(), id) != destroyed.end(); }),
                  pathIDs.end());
}

void PersistentManager::GetPathIDsAndClassIDsOfFile(const char* path, std::vector<int64_t>& pathIDs,
                                                    std::vector<int32_t>& classIDs)
{
    MutexLock lock(m_MainMutex);
    const size_t first = pathIDs.size();
    GetPathIDsOfFile(path, pathIDs);
    // Nothing was added, which includes the case of a file that could not be opened. Past this
    // check the slot has an open file and the path is known, so the lookup and dereference below
    // are valid.
    if (pathIDs.size() == first)
        return;
    const SerializedFile& file = *m_Streams[size_t(InsertPathName(path, false))].file;
    // One class ID is appended per new path ID, in the same order, so the two lists match if they
    // had equal lengths on entry.
    for (size_t i = first; i < pathIDs.size(); ++i)
        classIDs.push_back(file.GetClassIDOfObject(pathIDs[i]));
}

int32_t PersistentManager::GetSerializedClassID(InstanceID instanceID)
{
    MutexLock lock(m_MainMutex);
    FileIdentifier location;
    if (!m_Remapper.InstanceIDToFileIdentifier(instanceID, location))
        return -1;
    SerializedFile* file = GetSerializedFileIfObjectAvailable(location.fileIndex, location.pathID);
    return file != nullptr ? file->GetClassIDOfObject(location.pathID) : -1;
}

// The class must be registered and not abstract, because an instance has to be produced from it.
// This does not read the object itself, though it may open its file.
bool PersistentManager::IsObjectLoadable(InstanceID instanceID)
{
    const int32_t classID = GetSerializedClassID(instanceID);
    if (classID == -1)
        return false;
    const ClassRecord* record = Object::GetClassRecord(classID);
    return record != nullptr && !record->isAbstract;
}

void PersistentManager::MakeObjectUnpersistent(InstanceID instanceID, int mode)
{
    // The object lock is released before the main mutex is taken, because the lock order puts the
    // main mutex first; holding it on would risk a deadlock.
    LockObjectCreation();
    Object* object = FindLiveObject(instanceID);
    UnlockObjectCreation();
    // A live object that isn't persistent has nothing to forget. An object that isn't loaded goes
    // on, since its ID can still have a file location.
    if (object != nullptr && !object->IsPersistent())
        return;

    MutexLock lock(m_MainMutex);
    FileIdentifier location;
    // The location must be read before RemoveInstanceID below discards it.
    if (mode == 1 && m_Remapper.InstanceIDToFileIdentifier(instanceID, location))
    {
        // Opening again if it was closed keeps the record with a live slot, which pins the file.
        StreamEntry& slot = OpenSerializedFile(location.fileIndex);
        if (slot.file != nullptr)
        {
            if (slot.destroyedList == nullptr)
                slot.destroyedList = ZOLVA_NEW(std::vector<int64_t>, kMemSerialization)();
            slot.destroyedList->push_back(location.pathID);
        }
    }
    m_Remapper.RemoveInstanceID(instanceID);
    if (object != nullptr)
        object->SetIsPersistentFlag(false);
}

// Neither opens the file nor checks that it contains pathID; the path is inserted when unknown.
InstanceID PersistentManager::GetInstanceIDForPath(const char* path, int64_t pathID)
{
    MutexLock lock(m_MainMutex);
    FileIdentifier identifier;
    identifier.fileIndex = InsertPathName(path, true);
    identifier.pathID = pathID;
    return m_Remapper.FileIdentifierToInstanceID(identifier);
}

bool PersistentManager::GetFileIdentifier(InstanceID instanceID, FileIdentifier& out)
{
    MutexLock lock(m_MainMutex);
    return m_Remapper.InstanceIDToFileIdentifier(instanceID, out);
}

// With no read running the active index is -1, which the range check in the next method turns into
// 0.
InstanceID PersistentManager::FileIDToInstanceID(int32_t localFileID, int64_t pathID)
{
    return FileIDToInstanceIDForFile(m_ActiveReadFileIndex, localFileID, pathID);
}

// Path ID 0 is the null reference. Local file ID 0 means the file itself and needs no table; other
// IDs are looked up. In file 5, whose second reference is path index 8, local ID 2 leads to file
// 8. An ID missing from the table gives 0, as happens for external references once the file is
// closed.
InstanceID PersistentManager::FileIDToInstanceIDForFile(int32_t fileIndex, int32_t localFileID, int64_t pathID)
{
    if (pathID == 0 || fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
        return 0;
    FileIdentifier target;
    target.pathID = pathID;
    if (localFileID == 0)
        target.fileIndex = fileIndex;
    else if (!FindTableValue(m_LocalToGlobal[size_t(fileIndex)], localFileID, target.fileIndex))
        return 0;
    return m_Remapper.FileIdentifierToInstanceID(target);
}

void PersistentManager::InstanceIDToFileIdentifier(InstanceID instanceID, int32_t& localFileID, int64_t& pathID)
{
    // Cleared first, so each early return below leaves the null reference (0, 0).
    localFileID = 0;
    pathID = 0;
    FileIdentifier location;
    const int32_t writeIndex = m_ActiveWriteFileIndex;
    if (instanceID == 0 || writeIndex < 0 || size_t(writeIndex) >= m_Streams.size() ||
        !m_Remapper.InstanceIDToFileIdentifier(instanceID, location))
        return;

    int32_t local = 0;
    // The file's own index maps to 0, so only a target not yet referenced by the file being
    // written gets here.
    if (!FindTableValue(m_GlobalToLocal[size_t(writeIndex)], location.fileIndex, local))
    {
        SerializedFile* writeFile = m_Streams[size_t(writeIndex)].file;
        if (writeFile == nullptr)
            return;
        ExternalFileRef reference;
        reference.path = PathIndexToPathName(location.fileIndex);
        writeFile->AddExternalRef(reference);
        // Local IDs are one-based because 0 is the file itself, so the size after appending is the
        // new entry's ID: with two references present, the third gets 3.
        local = int32_t(writeFile->GetExternalRefs().size());
        // Both directions are recorded, so a later reference to the same file reuses this ID and
        // adds no second external entry.
        SetTableValue(m_GlobalToLocal[size_t(writeIndex)], location.fileIndex, local);
        SetTableValue(m_LocalToGlobal[size_t(writeIndex)], local, location.fileIndex);
    }
    localFileID = local;
    pathID = location.pathID;
}

void PersistentManager::MapExternalReferences(int32_t fileIndex)
{
    const SerializedFile* file = m_Streams[size_t(fileIndex)].file;
    // Records never move, so they may be walked while paths are inserted.
    const std::deque<ExternalFileRef>& references = file->GetExternalRefs();
    for (size_t i = 0; i < references.size(); ++i)
    {
        const int32_t global = InsertExternalReference(references[i], true);
        // When two references lead to the same path index, the later one wins for writing, while
        // both local IDs still resolve for reading.
        SetTableValue(m_GlobalToLocal[size_t(fileIndex)], global, int32_t(i + 1));
        SetTableValue(m_LocalToGlobal[size_t(fileIndex)], int32_t(i + 1), global);
    }
    // Set last so that it overrides an entry by which the file refers to itself. If file 4 lists
    // itself as reference 2, writing uses local ID 0, and reading local ID 2 still leads to file
    // 4.
    SetTableValue(m_GlobalToLocal[size_t(fileIndex)], fileIndex, 0);
    SetTableValue(m_LocalToGlobal[size_t(fileIndex)], 0, fileIndex);
}

// Raises the remapper's highest ID under the main mutex, which guards the remapper, then resets
// the floor for run-time IDs.
void PersistentManager::RaiseInstanceIDFloor()
{
    MutexLock lock(m_MainMutex);
    m_Remapper.RaiseHighestID(kFileObjectIDFloor);
    Object::ResetInstanceIDFloor();
}

PersistentManager* CreatePathNamePersistentManager()
{
    // The pointer is set before the hooks are installed, because they reach the manager through
    // it.
    s_PersistentManager = ZOLVA_NEW(PathNamePersistentManager, kMemSerialization)();
    RegisterDefaultTypeConverters();
    InstallObjectModelHooks();
    return s_PersistentManager;
}

// Dereferences without a check; code that may run before creation or after destruction should use
// the pointer version and test it for null.
PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}

void DestroyPersistentManager()
{
    // A repeated call ends here, so the asynchronous reader isn't destroyed a second time through
    // this function.
    if (s_PersistentManager == nullptr)
        return;
    // Hooks go first, while the manager still exists; the pointer is cleared only after deletion.
    UninstallObjectModelHooks();
    ZOLVA_DELETE(s_PersistentManager, kMemSerialization);
    s_PersistentManager = nullptr;
    DestroyAsyncReadManager();
}
