#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/SerializedFile.h"

// Builds a whole serialized file of the newest format, little-endian, in the layout SerializedFile
// reads: header, metadata (version text, target platform, type table with packed type trees,
// object table, script references, external references) and the objects' stream data.
class SerializedFileWriter
{
public:
    SerializedFileWriter() = default;
    SerializedFileWriter(const SerializedFileWriter&) = delete;
    SerializedFileWriter& operator=(const SerializedFileWriter&) = delete;

    // Whether the type entries carry their trees; true by default.
    void SetHasTypeTrees(bool hasTypeTrees) { m_HasTypeTrees = hasTypeTrees; }
    void SetVersionText(const char* text) { m_VersionText = text; }

    // The entry of typeID; tree (may be null when the file has no type trees) and the hashes are copied.
    void AddType(int32_t typeID, const TypeTree* tree, const uint32_t* scriptID = nullptr, const uint32_t* typeHash = nullptr);

    // Writes object with the write pass (flags as given) as the object at pathID. False, with an
    // error, when pathID is 0 or already used.
    template<class T>
    bool AddObject(int64_t pathID, int32_t typeID, int classID, T& object, uint32_t flags = TransferFlags::None,
                   int16_t scriptTypeIndex = -1);
    bool AddObjectData(int64_t pathID, int32_t typeID, int classID, const void* data, size_t size,
                       int16_t scriptTypeIndex = -1, uint8_t stripped = 0);

    void AddScriptReference(const ScriptReference& ref) { m_ScriptReferences.push_back(ref); }
    void AddExternalRef(const ExternalFileRef& ref) { m_Externals.push_back(ref); }

    // The whole file. False, with an error, when an object names a type that was not added, when a
    // script type index or external reference index names no entry, or when the file would
    // exceed the 32-bit sizes of the format.
    bool WriteToMemory(std::vector<uint8_t>& out) const;
    bool WriteToFile(const char* path) const;

private:
    struct TypeEntry
    {
        std::unique_ptr<TypeTree> tree;
        uint32_t scriptID[4] = {0, 0, 0, 0};
        uint32_t typeHash[4] = {0, 0, 0, 0};
    };
    struct ObjectEntry
    {
        int32_t typeID;
        uint16_t classID;
        int16_t scriptTypeIndex;
        uint8_t stripped;
        std::vector<uint8_t> data;
    };

    bool m_HasTypeTrees = true;
    std::string m_VersionText = GetSerializedFileVersionText();
    std::map<int32_t, TypeEntry> m_Types;
    std::map<int64_t, ObjectEntry> m_Objects;
    std::vector<ScriptReference> m_ScriptReferences;
    std::vector<ExternalFileRef> m_Externals;
};

template<class T>
bool SerializedFileWriter::AddObject(int64_t pathID, int32_t typeID, int classID, T& object, uint32_t flags,
                                     int16_t scriptTypeIndex)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(flags);
    writer.GetCacheWriter().InitWrite(memory);
    writer.TransferValue(object);
    writer.GetCacheWriter().CompleteWriting();

    std::vector<uint8_t> data(memory.GetFileLength());
    for (size_t offset = 0; offset < data.size(); offset += BlockMemoryCacheWriter::kBlockSize)
    {
        size_t piece = std::min<size_t>(BlockMemoryCacheWriter::kBlockSize, data.size() - offset);
        memcpy(data.data() + offset, memory.GetCacheBlocks()[offset / BlockMemoryCacheWriter::kBlockSize], piece);
    }
    return AddObjectData(pathID, typeID, classID, data.data(), data.size(), scriptTypeIndex);
}
