#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTree.h"

class Object;
class ResourceImage;

// The engine version text written into every serialized file; files without type trees must carry it.
const char* GetSerializedFileVersionText();

enum
{
    kNewestSerializedFileFormat = 15,
    // This player's build target number; files made for another target are refused.
    kSerializedFileTargetPlatform = 9,
    kSerializedFileHeaderSize = 20
};

// One stored type. Owns its tree.
struct SerializedType
{
    SerializedType() = default;
    ~SerializedType();
    SerializedType(const SerializedType&) = delete;
    SerializedType& operator=(const SerializedType&) = delete;

    uint32_t m_ScriptID[4] = {0, 0, 0, 0};
    uint32_t m_TypeHash[4] = {0, 0, 0, 0};
    TypeTree* m_Tree = nullptr;
    // -1 not compared yet, 0 the stored layout equals the class's current one, 1 it differs.
    int32_t m_LayoutState = -1;
};

struct SerializedObjectInfo
{
    // Already includes the data offset.
    uint32_t byteStart;
    uint32_t byteSize;
    int32_t typeID;
    uint16_t classID;
    int16_t scriptTypeIndex;
    uint8_t stripped;
};

struct ScriptReference
{
    // 0 this file, i from 1 the i-th external reference.
    int32_t localFileIndex;
    int64_t pathID;
};

struct ExternalFileRef
{
    std::string path;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

// One open serialized file: header, metadata and object data, read through its owned cacher.
// Create it with ZOLVA_NEW(SerializedFile, kMemSerialization) and end it with Release(). Used by
// one thread at a time; the reference count may drop on any thread.
//
// Every count, size and offset read from the file is bounded by the bytes that remain and by the
// table it indexes before anything is sized or read; a file that fails a check fails to open.
class SerializedFile
{
public:
    using ObjectTable = std::vector<std::pair<int64_t, SerializedObjectInfo>, stl_allocator<std::pair<int64_t, SerializedObjectInfo>, kMemSerializationId>>;

    SerializedFile();
    // Destroys the owned cacher, resource images, types and tables; callers use Release() instead.
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens path through a FileCacherRead with the given block size. size -1 means the whole file.
    // Result 0 success, 1 a format newer than this reader, -1 any other failure. The file takes
    // over resourceImages (three, each null or made with ZOLVA_NEW(ResourceImage, kMemResource)),
    // also on failure, and destroys them when it is destroyed; arrays read from them borrow their
    // bytes only while the file lives.
    int InitializeRead(const char* path, ResourceImage* const resourceImages[3], size_t cacheBlockSize,
                       uint32_t options, size_t startOffset = 0, size_t size = size_t(-1));
    // The same over any cacher made with ZOLVA_NEW(..., kMemFile), which the file takes over (also on failure).
    int InitializeRead(CacheReaderBase* cacher, ResourceImage* const resourceImages[3], uint32_t options,
                       size_t startOffset = 0, size_t size = size_t(-1));

    void Release();

    bool HasObject(int64_t pathID) const { return FindObjectInfo(pathID) != nullptr; }
    // -1 for a path ID the file does not hold.
    int GetClassIDOfObject(int64_t pathID) const;
    const TypeTree* FindTypeTreeOfObject(int64_t pathID);
    // False when absent; the script reference is (-1, 0) when the object has none. Its local file
    // index is checked only for script objects (class 114); callers resolving another one check it
    // against GetExternalRefs().
    bool GetObjectInfo(int64_t pathID, int& classID, ScriptReference& script, MemLabelId& label) const;
    const SerializedObjectInfo* FindObjectInfo(int64_t pathID) const;
    // Appends, in table order, the path ID of every object whose class has a factory.
    void CollectObjectIDs(std::vector<int64_t>& pathIDs) const;
    int64_t GetHighestPathID() const { return m_Objects.empty() ? 0 : m_Objects.back().first; }
    SerializedType& GetOrAddType(int32_t typeID);
    void AddExternalRef(const ExternalFileRef& ref) { m_Externals.push_back(ref); }

    // Fills a produced object from its stored bytes. The first object of each type compares the
    // type's stored tree with the class's current layout; the checked read (after
    // Object::SetDefaults) serves a type that has a stored tree not found equal, the stream read of
    // the file's byte order every other. Sets the persistent bit to persistent; readMode 1 reads
    // references through the persistent manager without loading their targets. Outputs (each may
    // be null): the type's stored tree, and whether the checked read ran. Nothing is read for an
    // absent path ID.
    void ReadObject(int64_t pathID, int readMode, bool persistent, const TypeTree** storedTree, bool* didCheckedRead,
                    Object& object);

    // Reads one object's stored bytes into data with the stream pass of the file's byte order,
    // reporting a consumed size other than the stored one. False when the object is absent or
    // the read left its stored range (the data then holds zeros from that point on).
    template<class T>
    bool ReadObjectData(int64_t pathID, T& data, MemLabelId label, const char* className);

    // Set by the owner of a file loaded as an external stream, which keeps it open.
    void SetIsExternalStream(bool isExternalStream) { m_IsExternalStream = isExternalStream; }
    bool IsExternalStream() const { return m_IsExternalStream; }

    uint32_t GetFormatVersion() const { return m_FormatVersion; }
    uint8_t GetByteOrder() const { return m_ByteOrder; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    uint32_t GetOpenFlags() const { return m_OpenFlags; }
    const std::string& GetVersionText() const { return m_VersionText; }
    const ObjectTable& GetObjects() const { return m_Objects; }
    const std::map<int32_t, SerializedType>& GetTypes() const { return m_Types; }
    const std::vector<ScriptReference>& GetScriptReferences() const { return m_ScriptReferences; }
    // Records never move once added.
    const std::deque<ExternalFileRef>& GetExternalRefs() const { return m_Externals; }
    CacheReaderBase* GetCacher() const { return m_Cacher; }

private:
    struct MetadataCursor;

    int ReadHeader();
    bool ReadMetadata(MetadataCursor& cursor);
    bool ReadTypeTable(MetadataCursor& cursor);
    bool ReadObjectTable(MetadataCursor& cursor);
    bool CheckVersionText() const;
    bool ExtractScriptReferences();
    bool ValidateReferenceIndices() const;
    void PatchClassIDs();

    std::map<int32_t, SerializedType> m_Types;
    size_t m_StartOffset = 0;
    size_t m_Size = 0;
    ObjectTable m_Objects;
    uint8_t m_ByteOrder = 0;
    bool m_IsExternalStream = false;
    uint32_t m_OpenFlags = 0;
    bool m_HasTypeTrees = false;
    int32_t m_TargetPlatform = -2;
    MemLabelId m_ObjectMemLabel = kMemBaseObject;
    std::vector<ScriptReference> m_ScriptReferences;
    std::deque<ExternalFileRef> m_Externals;
    CacheReaderBase* m_Cacher = nullptr;
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
    std::atomic<int> m_RefCount{1};

    uint32_t m_FormatVersion = 0;
    uint32_t m_DataOffset = 0;
    // Objects must end at or before this position.
    uint32_t m_ObjectLimit = 0;
    std::string m_VersionText;
};

// Logs that reading an object consumed another number of bytes than stored.
void ReportSerializationLayoutMismatch(int classID, const char* className, int expectedBytes, int readBytes);

template<class T>
bool SerializedFile::ReadObjectData(int64_t pathID, T& data, MemLabelId label, const char* className)
{
    const SerializedObjectInfo* info = FindObjectInfo(pathID);
    if (info == nullptr)
        return false;
    uint32_t flags = m_OpenFlags | TransferFlags::FileReferences | TransferFlags::ReadFromFile;
    size_t position = m_StartOffset + info->byteStart;
    size_t end;
    bool outOfBounds;
    if (m_ByteOrder == 1)
    {
        SwappedStreamReader reader(flags | TransferFlags::SwapEndian, label);
        reader.GetCacheReader().InitRead(*m_Cacher, position, info->byteSize);
        reader.TransferValue(data);
        end = reader.GetCacheReader().End();
        outOfBounds = reader.GetCacheReader().IsOutOfBounds();
    }
    else
    {
        NativeStreamReader reader(flags, label);
        reader.GetCacheReader().SetResourceImages(m_ResourceImages);
        reader.GetCacheReader().InitRead(*m_Cacher, position, info->byteSize);
        reader.TransferValue(data);
        end = reader.GetCacheReader().End();
        outOfBounds = reader.GetCacheReader().IsOutOfBounds();
    }
    if (end - position != info->byteSize)
        ReportSerializationLayoutMismatch(info->classID, className, int(info->byteSize), int(end - position));
    return !outOfBounds;
}
