/*
 * Collects types, objects and references, then lays them out as one file image in memory or on
 * disk. The add calls only store copies in maps keyed by type ID and path ID, so the tables come
 * out in ascending ID order whatever the order of the calls. WriteToMemory checks the cross
 * references, builds the metadata in its own buffer, and derives the data offset from that
 * buffer's size before it copies everything into the output. WriteToFile opens its file only after
 * that has succeeded.
 */
#include "Runtime/Serialization/SerializedFileWriter.h"

#include <cstdio>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
// Appends values in native (little-endian) order; alignment is counted from the buffer start.
class ByteSink
{
public:
    explicit ByteSink(std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}

    template<class T>
    void Put(T value)
    {
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        m_Bytes.insert(m_Bytes.end(), raw, raw + sizeof(T));
    }
    // The extra byte copied is the terminator, so a reader finds the end without a stored length.
    void PutCString(const std::string& text) { m_Bytes.insert(m_Bytes.end(), text.c_str(), text.c_str() + text.size() + 1); }
    void PutHash(const uint32_t (&words)[4])
    {
        for (uint32_t word : words)
            Put(word);
    }
    void AlignTo(size_t alignment)
    {
        // A size of 13 with alignment 4 gets three zeros; a size of 16 gets none.
        while (m_Bytes.size() % alignment != 0)
            m_Bytes.push_back(0);
    }

private:
    std::vector<uint8_t>& m_Bytes;
};

// Header numbers are big-endian although the metadata is not. Shifting yields the bytes without
// regard to host order: 0x130 becomes 00 00 01 30.
void PutBigEndian(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

const size_t kDataAlignment = 16;
const size_t kObjectAlignment = 8;
} // namespace

void SerializedFileWriter::AddType(int32_t typeID, const TypeTree* tree, const uint32_t* scriptID, const uint32_t* typeHash)
{
    // A second call for the same ID replaces the tree, even with null, but a null hash pointer
    // keeps the hash already stored, which is zeros for a new entry.
    TypeEntry& entry = m_Types[typeID];
    entry.tree.reset(tree ? new TypeTree(*tree) : nullptr);
    if (scriptID != nullptr)
        memcpy(entry.scriptID, scriptID, sizeof(entry.scriptID));
    if (typeHash != nullptr)
        memcpy(entry.typeHash, typeHash, sizeof(entry.typeHash));
}

bool SerializedFileWriter::AddObjectData(int64_t pathID, int32_t typeID, int classID, const void* data, size_t size,
                                         int16_t scriptTypeIndex, uint8_t stripped)
{
    if (pathID == 0 || m_Objects.count(pathID) != 0)
    {
        ErrorStringMsg("Cannot write object with path ID %lld: the ID is 0 or already used", (long long)pathID);
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The type is not looked up until WriteToMemory, so AddType may follow this call.
    m_Objects[pathID] = ObjectEntry{typeID, uint16_t(classID), scriptTypeIndex, stripped, std::vector<uint8_t>(bytes, bytes + size)};
    return true;
}

bool SerializedFileWriter::WriteToMemory(std::vector<uint8_t>& out) const
{
    std::vector<uint8_t> metadata;
    ByteSink meta(metadata);
    meta.PutCString(m_VersionText);
    meta.Put(int32_t(kSerializedFileTargetPlatform));
    meta.Put(uint8_t(m_HasTypeTrees ? 1 : 0));
    meta.Put(int32_t(m_Types.size()));
    for (const auto& [typeID, type] : m_Types)
    {
        meta.Put(typeID);
        // No flag marks the script ID; its presence follows from the sign of the type ID alone, so
        // a reader must apply the same test.
        if (typeID < 0)
            meta.PutHash(type.scriptID);
        meta.PutHash(type.typeHash);
        if (!m_HasTypeTrees)
            continue;
        if (type.tree == nullptr)
        {
            ErrorStringMsg("Cannot write serialized file: type %d has no type tree", typeID);
            return false;
        }
        // The tree goes into the same vector that meta refers to, between this type's hash and the
        // next type's ID.
        type.tree->WriteBlob(metadata);
    }

    // Object positions relative to the data offset, each aligned.
    std::vector<uint32_t> starts;
    // Kept in 64 bits so that the sum can pass the 32-bit limit and be noticed instead of
    // wrapping.
    uint64_t dataSize = 0;
    for (const auto& [pathID, object] : m_Objects)
    {
        if (m_Types.count(object.typeID) == 0)
        {
            ErrorStringMsg("Cannot write serialized file: object %lld uses type %d, which was not added", (long long)pathID, object.typeID);
            return false;
        }
        // -1 passes even when there are no script references.
        if (object.scriptTypeIndex < -1 || object.scriptTypeIndex >= int64_t(m_ScriptReferences.size()))
        {
            ErrorStringMsg("Cannot write serialized file: object %lld has script type index %d", (long long)pathID, object.scriptTypeIndex);
            return false;
        }
        // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
        dataSize = (dataSize + kObjectAlignment - 1) / kObjectAlignment * kObjectAlignment;
        starts.push_back(uint32_t(dataSize));
        dataSize += object.data.size();
        // Leaves starts shorter than the object table. The table loop fills in 0 for the rest, and
        // the file size check below then fails, so those zeros reach no output.
        if (dataSize > 0xFFFFFFFFu)
            break;
    }
    for (const ScriptReference& ref : m_ScriptReferences)
    {
        // The upper bound is inclusive: with two external files, 0, 1 and 2 are accepted.
        if (ref.localFileIndex < 0 || size_t(ref.localFileIndex) > m_Externals.size())
        {
            ErrorStringMsg("Cannot write serialized file: script reference names external file %d", ref.localFileIndex);
            return false;
        }
    }

    meta.Put(int32_t(m_Objects.size()));
    size_t index = 0;
    for (const auto& [pathID, object] : m_Objects)
    {
        // An entry takes 25 bytes, so the next one begins 28 bytes later. Padding comes before an
        // entry, hence none follows the last.
        meta.AlignTo(4);
        meta.Put(pathID);
        meta.Put(index < starts.size() ? starts[index] : 0u);
        meta.Put(uint32_t(object.data.size()));
        meta.Put(object.typeID);
        meta.Put(object.classID);
        meta.Put(object.scriptTypeIndex);
        meta.Put(object.stripped);
        ++index;
    }
    meta.Put(int32_t(m_ScriptReferences.size()));
    for (const ScriptReference& ref : m_ScriptReferences)
    {
        meta.Put(ref.localFileIndex);
        meta.AlignTo(4);
        meta.Put(ref.pathID);
    }
    meta.Put(int32_t(m_Externals.size()));
    for (const ExternalFileRef& ref : m_Externals)
    {
        meta.PutCString("");
        meta.PutHash(ref.guid);
        meta.Put(ref.type);
        meta.PutCString(ref.path);
    }
    meta.PutCString("");

    // A header and metadata of 300 bytes together give an offset of 304. As 16 is a multiple of
    // the object alignment, object starts stay aligned in the file too.
    uint64_t dataOffset = (kSerializedFileHeaderSize + metadata.size() + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
    uint64_t fileSize = dataOffset + dataSize;
    if (fileSize > 0xFFFFFFFFu)
    {
        ErrorString("Cannot write serialized file: it would exceed 4 GB");
        return false;
    }

    // All checks are done by now, so a failure leaves out untouched. The zero fill also provides
    // the padding before and between objects.
    out.assign(size_t(fileSize), 0);
    PutBigEndian(out.data(), uint32_t(metadata.size()));
    PutBigEndian(out.data() + 4, uint32_t(fileSize));
    PutBigEndian(out.data() + 8, kNewestSerializedFileFormat);
    PutBigEndian(out.data() + 12, uint32_t(dataOffset));
    out[16] = 0;
    memcpy(out.data() + kSerializedFileHeaderSize, metadata.data(), metadata.size());
    index = 0;
    // Walks the map in the same order as the loop that filled starts, which is what makes index
    // match.
    for (const auto& entry : m_Objects)
    {
        const std::vector<uint8_t>& data = entry.second.data;
        if (!data.empty())
            memcpy(out.data() + dataOffset + starts[index], data.data(), data.size());
        ++index;
    }
    return true;
}

bool SerializedFileWriter::WriteToFile(const char* path) const
{
    std::vector<uint8_t> bytes;
    if (!WriteToMemory(bytes))
        return false;
    FILE* file = fopen(path, "wb");
    if (file == nullptr)
    {
        ErrorStringMsg("Cannot open '%s' for writing", path);
        return false;
    }
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and buffered data may fail to reach the disk
    // only at the close, so both results count.
    if (fclose(file) != 0 || !written)
    {
        ErrorStringMsg("Cannot write '%s'", path);
        return false;
    }
    return true;
}
