#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/Serialization/InstanceIDRemapper.h"

class InstanceIDQueue;
class LoadedObjectQueue;
class Object;
class SerializedFile;
struct ExternalFileRef;

// One slot of the stream table, per path index. A new slot is all zero.
struct StreamEntry
{
    // The open file (one reference held), null while closed or when opening failed.
    SerializedFile* file = nullptr;
    // Path IDs of objects of this file destroyed at run time; created on first use.
    std::vector<int64_t>* destroyedList = nullptr;
    // Result of the last attempt to open: 0 success, 1 format newer than supported, -1 other failure.
    int32_t loadError = 0;
};

// Progress of a threaded load, owned by its caller.
struct LoadProgress
{
    using ObjectCallback = void (*)(Object& object, void* userData);

    float* output = nullptr;
    // Progress value at completion.
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    ObjectCallback callback = nullptr;
    void* userData = nullptr;

    void Step();
};

// An object produced for loading but not yet integrated; owned by the activation table.
struct ActivationEntry
{
    InstanceID instanceID = 0;
    Object* object = nullptr;
    // Data read and AwakeOnLoadingThread run.
    bool readComplete = false;
    // Claimed by a load; false for an object produced only on request.
    bool loadRequested = false;
};

// Binds a script component produced from a file to its script before it is read: the script's
// instance ID and the script when it is already loaded (else null). Installed by the scripting
// layer; without it script components are produced unbound.
using ScriptComponentBinder = void (*)(Object& component, InstanceID scriptInstanceID, Object* script);
void SetScriptComponentBinder(ScriptComponentBinder binder);

// The single owner of every serialized file the engine reads, of the mapping between instance
// IDs and file locations, and of the activation table of objects read but not yet integrated.
// One instance per process (CreatePathNamePersistentManager), reached through GetPersistentManager.
//
// Locks: a recursive main mutex (stream and path tables, remapper, every file read; a threaded
// load holds it across a whole scene), the activation mutex (the activation table) and the
// external-stream mutex. Order: main mutex, activation mutex, then the object lock; the
// external-stream mutex is always taken last. Operations marked "caller holds the main mutex"
// expect Lock() around them.
class PersistentManager
{
public:
    enum
    {
        kCacheBlockSize = 7168
    };
    // Flags of LoadFileCompletelyThreaded.
    enum
    {
        kLoadAsSceneObjects = 1
    };

    PersistentManager();
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // Path names; the caller holds the main mutex. Insertion with create false gives -1 for an
    // unknown path. The index passed to PathIndexToPathName must be valid.
    virtual int32_t InsertExternalReference(const ExternalFileRef& reference, bool create) = 0;
    virtual int32_t InsertPathName(const char* path, bool create) = 0;
    virtual std::string PathIndexToPathName(int32_t index) const = 0;

    void Lock() { m_MainMutex.Lock(); }
    void Unlock() { m_MainMutex.Unlock(); }
    Mutex& GetActivationMutex() { return m_ActivationMutex; }

    // Files and streams.
    // The slot after trying to open its file when closed (caller holds the main mutex). The
    // reference is valid until the next path insertion.
    StreamEntry& OpenSerializedFile(int32_t index);
    // The file when it holds pathID and the path ID was not destroyed; else null (caller holds the
    // main mutex).
    SerializedFile* GetSerializedFileIfObjectAvailable(int32_t index, int64_t pathID);
    bool IsFileOpen(const char* path);
    // Empty, or the message for the path's last load error (opens the file when closed).
    std::string GetLoadError(const char* path);
    // Whether the file at referrer (opened when closed) lists path among its external references.
    bool FileReferences(const char* referrer, const char* path);
    // Makes the file at streamPath (size -1: to its end) the pinned stream of path.
    bool LoadExternalStream(const char* path, const char* streamPath, uint32_t flags, size_t offset, size_t size);
    bool IsStreamLoaded(const char* path);
    void UnloadStream(const char* path, bool freeDestroyedList);
    // Closes every open file that is neither an external stream nor holds destroyed path IDs.
    void UnloadUnusedStreams();
    // Start-up only (takes no lock). An empty to removes the redirection of from.
    void AddPathRemap(const char* from, const char* to);
    std::string RemapToAbsolutePath(const std::string& path) const;

    // Stored objects.
    void GetPathIDsOfFile(const char* path, std::vector<int64_t>& pathIDs);
    void GetPathIDsAndClassIDsOfFile(const char* path, std::vector<int64_t>& pathIDs, std::vector<int32_t>& classIDs);
    // -1 when the ID has no available file object.
    int32_t GetSerializedClassID(InstanceID instanceID);
    bool IsObjectLoadable(InstanceID instanceID);
    // Forgets the ID's file location; mode 1 also records the path ID as destroyed in its file.
    void MakeObjectUnpersistent(InstanceID instanceID, int mode);

    // Instance-ID remapping.
    InstanceID GetInstanceIDForPath(const char* path, int64_t pathID);
    bool GetFileIdentifier(InstanceID instanceID, FileIdentifier& out);
    // A reference stored in the file being read (caller holds the main mutex).
    InstanceID FileIDToInstanceID(int32_t localFileID, int64_t pathID);
    InstanceID FileIDToInstanceIDForFile(int32_t fileIndex, int32_t localFileID, int64_t pathID);
    // An instance ID as a reference of the file being written; (0, 0) when it has no location or
    // no file is being written (caller holds the main mutex).
    void InstanceIDToFileIdentifier(InstanceID instanceID, int32_t& localFileID, int64_t& pathID);
    // Fills the local/global tables of a file just opened (caller holds the main mutex).
    void MapExternalReferences(int32_t fileIndex);
    // After the project managers loaded: file IDs continue at 10002 and run-time IDs at -10000.
    void RaiseInstanceIDFloor();
    // The path index of the open file being written, -1 when none (caller holds the main mutex).
    void SetActiveWriteFileIndex(int32_t index) { m_ActiveWriteFileIndex = index; }
    InstanceIDRemapper& GetRemapper() { return m_Remapper; }

    // On-demand loading (the dereferencing thread).
    // The dereference path: integrates a read object at once, else loads and integrates it. Off
    // the main thread the object is only read (or found read) and left for the main thread to
    // integrate.
    Object* LoadObjectChecked(InstanceID instanceID);
    // Reads one object into the activation table without integrating it (caller holds the main mutex).
    Object* LoadObjectCore(InstanceID instanceID);
    // Reads what was only produced and integrates the whole table until it is empty (caller holds
    // the main mutex).
    void FinishLoading();
    Object* GetOrPreallocateObject(InstanceID instanceID);
    Object* FindReadObjectInActivationTable(InstanceID instanceID);
    Object* FindInActivationTable(InstanceID instanceID);
    bool ReloadFromDisk(Object& object);

    // Threaded loading (the preload thread); both take the main mutex for their whole run.
    void LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress& progress);
    // All objects of a file (count -1; pathIDs and ids are then ignored) or the listed ones, whose
    // IDs go to ids. True when the file could not be used.
    bool LoadFileCompletelyThreaded(const char* path, const int64_t* pathIDs, InstanceID* ids, int count, uint32_t flags,
                                    LoadProgress& progress);
    // Moves the entries of the listed IDs into the queue; IDs without an entry are skipped.
    void QueueActivationObjects(const InstanceID* ids, int count, LoadedObjectQueue& queue);
    // The ID of every activation entry, in table order.
    void GetActivationIDs(std::vector<InstanceID>& ids);
    // Pushes the ID of every activation entry to an operation's integration queue.
    void CopyActivationIDsToQueue(InstanceIDQueue& queue);

    // Main-thread integration.
    // Caller holds the activation mutex; it is released on every path. Integrates the entry when
    // its read is complete, else answers null.
    Object* IntegrateLoadedObject(InstanceID instanceID);
    void IntegrateActivationTable();
    size_t GetActivationTableSize();

    // For the stream owners; -1 when no read runs.
    int32_t GetActiveReadFileIndex() const { return m_ActiveReadFileIndex; }
    size_t GetStreamCount() const { return m_Streams.size(); }

protected:
    // Grows the stream and file tables by one slot; for path insertion.
    void AppendStreamSlot();

private:
    using FileTable = std::vector<std::pair<int32_t, int32_t>>;
    using ActivationTable = google::dense_hash_map<InstanceID, ActivationEntry>;

    static void SetTableValue(FileTable& table, int32_t key, int32_t value);
    static bool FindTableValue(const FileTable& table, int32_t key, int32_t& value);
    void CloseSlot(int32_t index, bool freeDestroyedList);

    ActivationEntry* FindOrProduceActivationObject(SerializedFile& file, int32_t fileIndex, int64_t pathID,
                                                   InstanceID instanceID, bool request);
    Object* ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t pathID, InstanceID instanceID);
    void ReadObject(SerializedFile& file, int32_t fileIndex, int64_t pathID, bool persistent, Object& object);
    void MarkObjectRead(InstanceID instanceID);
    void LoadPendingActivationObjects();
    void ClearIDsAlreadyLoaded(InstanceID* ids, size_t count);
    void QueueWholeActivationTable(LoadedObjectQueue& queue);

    std::vector<StreamEntry> m_Streams;
    std::vector<FileTable> m_LocalToGlobal;
    std::vector<FileTable> m_GlobalToLocal;
    InstanceIDRemapper m_Remapper;
    // (from, to), sorted by from ignoring ASCII case.
    std::vector<std::pair<std::string, std::string>> m_PathRemap;
    std::set<std::string> m_ExternalStreams;
    int32_t m_ActiveReadFileIndex = -1;
    int32_t m_ActiveWriteFileIndex = -1;
    Mutex m_MainMutex;
    Mutex m_ActivationMutex;
    Mutex m_ExternalStreamMutex;
    ActivationTable m_ActivationTable;
};

// Creates the process's manager (it becomes the global one), connects it to the object model
// (dereferences, destruction, manager loading, awake queues) and to the transfer passes, and
// registers the checked reader's default type converters.
PersistentManager* CreatePathNamePersistentManager();
// The manager; only between CreatePathNamePersistentManager and DestroyPersistentManager.
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
// Disconnects and destroys the manager, then the asynchronous file reader. Loading must have stopped.
void DestroyPersistentManager();
