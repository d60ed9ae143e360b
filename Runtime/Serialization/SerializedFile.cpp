/*
 * Opens a serialized file through a cacher, turns its header and metadata into in-memory tables,
 * and fills objects from their stored bytes. Opening runs one way: the header gives the byte order
 * and bounds, the metadata block fills the type, object, script and external tables, and the
 * script indices are then validated before class IDs are patched. Later calls look objects up by
 * path ID in the sorted object table and reach their stored type through the type ID. ReadObject
 * uses these tables, the byte order and a layout result cached per type to choose between a
 * checked read and a plain stream read. Nothing can be looked up until InitializeRead has returned
 * 0.
 */
#include "Runtime/Serialization/SerializedFile.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/ReadUnaligned.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/FileLoadFailures.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/ResourceImage.h"

namespace
{
const int kMonoBehaviourClassID = 114;
// A script reference must carry this path ID before its external file is even looked at.
const int kBuiltinScriptPathID = 12000;
const int kBuiltinScriptClassID = 218;

template<class T>
T ReadBigEndian(const uint8_t* bytes)
{
    // The swap is unconditional, so this relies on a little-endian host: bytes 00 00 00 14 load as
    // 0x14000000 and swap to 20.
    return SwapEndianBytes(ReadUnaligned<T>(bytes));
}

// Gives the class ID that replaces a script object's own when its script lives in the builtin
// resources, or -1 when the object stays a script object.
int ResolveBuiltinScriptClass(const ExternalFileRef& ref, int64_t scriptPathID)
{
    if (scriptPathID != kBuiltinScriptPathID)
        return -1;
    // Either the GUID or the path is enough. Formats below 5 store no GUID, so their references
    // can match by path alone.
    bool builtinGUID = ref.guid[0] == 0 && ref.guid[1] == 0 && ref.guid[2] == 14 && ref.guid[3] == 0;
    if (builtinGUID || ref.path == "library/zolva default resources")
        return kBuiltinScriptClassID;
    return -1;
}

int ReplaceRetiredClassID(int classID)
{
    // One pass is enough because no replacement is itself a retired ID: 245 becomes 272, and 272
    // maps to itself.
    switch (classID)
    {
        case 241:
            return 240;
        case 243:
            return 273;
        case 245:
            return 272;
        case 1012:
            return 1011;
        default:
            return classID;
    }
}
} // namespace

const char* GetSerializedFileVersionText()
{
    return "1.0.0f1";
}

// Reads the metadata block in the file's byte order. Every read is bounded by the block end; a
// read that does not fit fails and leaves the cursor where it was.
struct SerializedFile::MetadataCursor
{
    // Needed only as the origin for Align4; reads move cur alone.
    const uint8_t* begin;
    const uint8_t* cur;
    const uint8_t* end;
    bool swap;

    size_t Remaining() const { return size_t(end - cur); }

    template<class T>
    bool Read(T& value)
    {
        // Tested before cur moves, so cur never passes end and Remaining() cannot wrap to a huge
        // value.
        if (Remaining() < sizeof(T))
            return false;
        value = ReadUnaligned<T>(cur);
        cur += sizeof(T);
        if (swap)
            value = SwapEndianBytes(value);
        return true;
    }

    bool ReadHash(uint32_t (&words)[4])
    {
        // Each word is swapped on its own; the order of the four words is the same in both byte
        // orders.
        for (uint32_t& word : words)
        {
            if (!Read(word))
                return false;
        }
        return true;
    }

    // The text up to its 0 byte or the block end, whichever comes first; the cursor moves past
    // the 0 byte, or to the block end. Whatever must follow the text then fails to fit.
    void ReadCString(std::string* text)
    {
        // With nothing left the search is skipped, the text comes out empty and the cursor stays
        // at the end.
        const uint8_t* terminator = Remaining() > 0 ? static_cast<const uint8_t*>(memchr(cur, 0, Remaining())) : nullptr;
        const uint8_t* textEnd = terminator != nullptr ? terminator : end;
        // A null text skips the string, which is how ReadMetadata passes over texts it does not
        // keep.
        if (text != nullptr)
            text->assign(reinterpret_cast<const char*>(cur), size_t(textEnd - cur));
        cur = terminator != nullptr ? terminator + 1 : end;
    }

    // Aligns to 4 counted from the metadata start.
    bool Align4()
    {
        // The outer modulo keeps an aligned cursor in place: at offset 5 the padding is 3, at
        // offset 8 it is (4 - 0) % 4 = 0 rather than 4.
        size_t padding = (4 - size_t(cur - begin) % 4) % 4;
        if (Remaining() < padding)
            return false;
        cur += padding;
        return true;
    }

    // Whether count records of at least recordSize bytes can still follow.
    bool Fits(int32_t count, size_t recordSize) const
    {
        // The sign is tested first, since a negative count would turn into a huge unsigned one.
        // The 64-bit product cannot wrap for the small record sizes used here: 3 records of 22
        // bytes need 66 bytes left. Callers test this before they size a table, so a false count
        // cannot force a large allocation.
        return count >= 0 && uint64_t(count) * recordSize <= Remaining();
    }
};

SerializedType::~SerializedType()
{
    ZOLVA_DELETE(m_Tree, kMemTypeTree);
}

SerializedFile::SerializedFile() = default;

SerializedFile::~SerializedFile()
{
    // The stored trees need no step here: each SerializedType deletes its own when m_Types is
    // destroyed after this body.
    ZOLVA_DELETE(m_Cacher, kMemFile);
    for (ResourceImage* image : m_ResourceImages)
        ZOLVA_DELETE(image, kMemResource);
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The count
    // starts at 1, held by the creator. The acquire-release order lets the deleting thread see
    // what other threads wrote before they released.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZOLVA_DELETE(this, kMemSerialization);
}

int SerializedFile::InitializeRead(const char* path, ResourceImage* const resourceImages[3], size_t cacheBlockSize,
                                   uint32_t options, size_t startOffset, size_t size)
{
    // The other overload takes ownership at once, so the cacher needs no cleanup here when opening
    // fails.
    CacheReaderBase* cacher = ZOLVA_NEW(FileCacherRead, kMemFile)(path, cacheBlockSize);
    return InitializeRead(cacher, resourceImages, options, startOffset, size);
}

int SerializedFile::InitializeRead(CacheReaderBase* cacher, ResourceImage* const resourceImages[3], uint32_t options,
                                   size_t startOffset, size_t size)
{
    // The cacher and images are stored before any check, so every failure return below leaves them
    // to the destructor.
    m_Cacher = cacher;
    if (resourceImages != nullptr)
        std::copy(resourceImages, resourceImages + 3, m_ResourceImages);
    m_OpenFlags = options | TransferFlags::SerializedFileRead;
    // Provisional: ReadHeader replaces it with the byte order stored in the file once the header
    // has passed its checks.
    m_ByteOrder = (options & TransferFlags::SwapEndian) ? 1 : 0;
    m_StartOffset = startOffset;
    size_t length = cacher->GetFileLength();
    // Must come before the subtractions below, which would wrap for a start past the end. With
    // length 100 and start 40, size -1 becomes 60, and an explicit size of 70 is refused.
    if (startOffset > length)
        return -1;
    m_Size = size == size_t(-1) ? length - startOffset : size;
    // The file may not claim bytes its source does not have.
    if (m_Size > length - startOffset)
        return -1;
    return ReadHeader();
}

// Works out where the metadata lies, loads it and runs the steps that build the tables. The result
// follows InitializeRead: 0, 1 for a newer format, or -1.
int SerializedFile::ReadHeader()
{
    if (m_Size < kSerializedFileHeaderSize)
        return -1;
    uint8_t header[kSerializedFileHeaderSize];
    if (!ReadFromCacher(*m_Cacher, header, m_StartOffset, sizeof(header)))
        return -1;
    // The header fields are big-endian whatever byte order the file declares for the rest.
    uint32_t metadataSize = ReadBigEndian<uint32_t>(header);
    uint32_t fileSize = ReadBigEndian<uint32_t>(header + 4);
    m_FormatVersion = ReadBigEndian<uint32_t>(header + 8);
    uint32_t dataOffset = ReadBigEndian<uint32_t>(header + 12);

    if (metadataSize == 0xFFFFFFFFu || m_FormatVersion == 1)
        return -1;
    // Tested before the sizes are used, so a newer format is reported as 1 and not as a damaged
    // file.
    if (m_FormatVersion > kNewestSerializedFileFormat)
        return 1;

    // Sums in 64 bits: no header field can wrap a bound.
    uint8_t endianness;
    uint64_t metadataPosition;
    uint32_t metadataLength;
    // Formats below 9 keep the metadata at the end of the file, led by the byte-order byte, which
    // metadataSize includes. With fileSize 1000 and metadataSize 200, that byte is at 800, the
    // metadata is the 199 bytes from 801, and objects must end by 800. Later formats put the
    // metadata right after the header.
    if (m_FormatVersion < 9)
    {
        // A zero metadataSize has no room for the byte-order byte and would make metadataSize - 1
        // wrap.
        if (metadataSize == 0 || uint64_t(fileSize) > m_Size || metadataSize > fileSize)
            return -1;
        uint64_t endiannessPosition = uint64_t(fileSize) - metadataSize;
        if (!ReadFromCacher(*m_Cacher, &endianness, m_StartOffset + endiannessPosition, 1))
            return -1;
        metadataPosition = endiannessPosition + 1;
        metadataLength = metadataSize - 1;
        // Object starts in these formats already count from the start of the file.
        m_DataOffset = 0;
        m_ObjectLimit = uint32_t(endiannessPosition);
    }
    else
    {
        if (uint64_t(fileSize) > m_Size || dataOffset > fileSize)
            return -1;
        // The metadata must lie inside the file.
        if (uint64_t(kSerializedFileHeaderSize) + metadataSize > fileSize)
            return -1;
        endianness = header[16];
        metadataPosition = kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        m_DataOffset = dataOffset;
        m_ObjectLimit = fileSize;
    }
    // The value selects the reader for every later read, so nothing other than 0 (no swap) and 1
    // (swap) may pass.
    if (endianness > 1)
        return -1;
    m_ByteOrder = endianness;

    // The length was bounded by the file size above. The buffer lives only until this function
    // returns, and the cursor points into it.
    std::vector<uint8_t, stl_allocator<uint8_t, kMemSerializationId>> metadata(metadataLength);
    if (!ReadFromCacher(*m_Cacher, metadata.data(), m_StartOffset + size_t(metadataPosition), metadataLength))
        return -1;
    MetadataCursor cursor{metadata.data(), metadata.data(), metadata.data() + metadata.size(), m_ByteOrder == 1};
    if (!ReadMetadata(cursor))
        return -1;
    // Formats up to 10 store no script table, so it is rebuilt from the objects. This needs the
    // object and type tables, and must precede validation, which checks the indices it assigns.
    if (m_FormatVersion <= 10 && !ExtractScriptReferences())
        return -1;
    if (!ValidateReferenceIndices())
        return -1;
    // Comes last because it indexes the script and external tables without checks of its own,
    // relying on the validation just done.
    PatchClassIDs();
    return 0;
}

// The blocks have no tags or offsets, so they must be read in exactly this order; a wrong size in
// one shifts everything after it.
bool SerializedFile::ReadMetadata(MetadataCursor& cursor)
{
    if (m_FormatVersion >= 7)
        cursor.ReadCString(&m_VersionText);
    if (m_FormatVersion >= 8)
    {
        if (!cursor.Read(m_TargetPlatform))
            return false;
        // Formats below 8 store no target, so they skip this test and m_TargetPlatform keeps its
        // initial -2.
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ErrorStringMsg("The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                           "Please make sure to build AssetBundles using the build target platform that it is used by.\n"
                           "File's Build target is: %d\n",
                           m_TargetPlatform);
            return false;
        }
    }
    if (!ReadTypeTable(cursor))
        return false;
    // The value is read only to move the cursor on to the object table.
    if (m_FormatVersion >= 7 && m_FormatVersion <= 13)
    {
        int32_t skipped;
        if (!cursor.Read(skipped))
            return false;
    }
    if (!ReadObjectTable(cursor))
        return false;
    // Has to wait for both tables, since files with type trees or without objects are exempt.
    if (!CheckVersionText())
        return false;

    if (m_FormatVersion >= 11)
    {
        int32_t count;
        // The smallest record is a 4-byte index plus an 8-byte path ID from format 14, or a 4-byte
        // one before. Padding is not counted here; the reads below still check it.
        if (!cursor.Read(count) || !cursor.Fits(count, m_FormatVersion >= 14 ? 12 : 8))
            return false;
        m_ScriptReferences.resize(size_t(count));
        for (ScriptReference& ref : m_ScriptReferences)
        {
            if (!cursor.Read(ref.localFileIndex))
                return false;
            if (m_FormatVersion >= 14)
            {
                // Padding can fall between the two fields when earlier texts left the cursor
                // unaligned: an index at 41 ends at 45, 3 bytes are skipped and the path ID starts
                // at 48.
                if (!cursor.Align4() || !cursor.Read(ref.pathID))
                    return false;
            }
            else
            {
                int32_t pathID;
                if (!cursor.Read(pathID))
                    return false;
                ref.pathID = pathID;
            }
        }
    }

    int32_t externalCount;
    // The smallest record has empty texts: 1 byte for the path's terminator, plus 16 for the GUID
    // and 4 for the type from format 5 (21), plus another terminator from format 6 (22).
    size_t externalRecordSize = m_FormatVersion < 5 ? 1 : m_FormatVersion == 5 ? 21
                                                                               : 22;
    if (!cursor.Read(externalCount) || !cursor.Fits(externalCount, externalRecordSize))
        return false;
    m_Externals.resize(size_t(externalCount));
    for (ExternalFileRef& ref : m_Externals)
    {
        if (m_FormatVersion >= 6)
            cursor.ReadCString(nullptr);
        if (m_FormatVersion >= 5 && (!cursor.ReadHash(ref.guid) || !cursor.Read(ref.type)))
            return false;
        cursor.ReadCString(&ref.path);
    }
    if (m_FormatVersion >= 5)
        cursor.ReadCString(nullptr);
    return true;
}

bool SerializedFile::ReadTypeTable(MetadataCursor& cursor)
{
    int32_t count;
    if (m_FormatVersion >= 13)
    {
        uint8_t hasTypeTrees;
        if (!cursor.Read(hasTypeTrees) || !cursor.Read(count))
            return false;
        // From format 13 types can be listed without trees, so a flag tells; in older formats a
        // listed type always comes with its tree.
        m_HasTypeTrees = hasTypeTrees != 0;
    }
    else
    {
        if (!cursor.Read(count))
            return false;
        m_HasTypeTrees = count > 0;
    }
    // A negative count reads no types; a positive one must fit one class ID per type.
    if (count > 0 && !cursor.Fits(count, 4))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t classID;
        if (!cursor.Read(classID))
            return false;
        // A class ID listed twice gets the same record back, so the later entry overwrites the
        // earlier hashes and tree.
        SerializedType& type = GetOrAddType(classID);
        if (m_FormatVersion >= 13)
        {
            // Only negative IDs are followed by a script hash. Reading it for others would take
            // the type hash in its place.
            if (classID < 0 && !cursor.ReadHash(type.m_ScriptID))
                return false;
            if (!cursor.ReadHash(type.m_TypeHash))
                return false;
        }
        if (!m_HasTypeTrees)
            continue;
        TypeTree* tree = ZOLVA_NEW(TypeTree, kMemTypeTree)();
        // Parsed before it is attached: on failure the partial tree is deleted here and the record
        // never points to it.
        if (!tree->Read(cursor.cur, cursor.end, int(m_FormatVersion), cursor.swap))
        {
            ZOLVA_DELETE(tree, kMemTypeTree);
            return false;
        }
        // Frees the tree of an earlier entry with the same class ID.
        ZOLVA_DELETE(type.m_Tree, kMemTypeTree);
        type.m_Tree = tree;
    }
    return true;
}

bool SerializedFile::ReadObjectTable(MetadataCursor& cursor)
{
    int32_t count;
    // 16 bytes of fixed fields (4 + 4 + 4 + 2 + 2) plus a path ID of 4 bytes gives 20, or of 8
    // bytes gives 24; format 15 adds the stripped byte.
    size_t entrySize = m_FormatVersion >= 15 ? 25 : m_FormatVersion >= 14 ? 24
                                                                          : 20;
    if (!cursor.Read(count) || !cursor.Fits(count, entrySize))
        return false;
    m_Objects.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        int64_t pathID;
        if (m_FormatVersion >= 14)
        {
            if (!cursor.Align4() || !cursor.Read(pathID))
                return false;
        }
        else
        {
            int32_t shortPathID;
            if (!cursor.Read(shortPathID))
                return false;
            pathID = shortPathID;
        }
        SerializedObjectInfo info;
        int16_t scriptTypeIndex;
        if (!cursor.Read(info.byteStart) || !cursor.Read(info.byteSize) || !cursor.Read(info.typeID) ||
            !cursor.Read(info.classID) || !cursor.Read(scriptTypeIndex))
            return false;
        // Before format 11 the two stored bytes are read but not used; ExtractScriptReferences
        // sets the index for script objects later.
        info.scriptTypeIndex = m_FormatVersion >= 11 ? scriptTypeIndex : -1;
        info.stripped = 0;
        if (m_FormatVersion >= 15 && !cursor.Read(info.stripped))
            return false;
        // With data offset 4096, start 100 and size 50, the object covers 4196 to 4246, and 4246
        // may not exceed m_ObjectLimit. Start and end must also fit 32 bits, because the sum is
        // stored back into byteStart.
        uint64_t start = uint64_t(info.byteStart) + m_DataOffset;
        if (start > 0xFFFFFFFFu || start + info.byteSize > 0xFFFFFFFFu || start + info.byteSize > m_ObjectLimit)
            return false;
        info.byteStart = uint32_t(start);
        // Lookups are binary searches: a table out of order would hide objects.
        if (!m_Objects.empty() && pathID <= m_Objects.back().first)
            return false;
        // Path IDs are strictly ascending at this point, duplicates having been refused, so the
        // last entry holds the highest ID, as GetHighestPathID expects.
        m_Objects.emplace_back(pathID, info);
    }
    return true;
}

bool SerializedFile::CheckVersionText() const
{
    // Without trees the stored bytes can be read only by the current class layouts, so only such
    // files must match the version.
    if (m_Objects.empty() || m_HasTypeTrees || (m_OpenFlags & TransferFlags::BuiltinResourceFile))
        return true;
    // If the text has a line break, only the part after the first one counts, and it must be
    // exactly "2": "1.0.0f1\n2" passes and "1.0.0f1\n3" does not. Without a break the whole text
    // must equal the version.
    size_t lineBreak = m_VersionText.find('\n');
    bool matches = lineBreak != std::string::npos ? m_VersionText.compare(lineBreak + 1, std::string::npos, "2") == 0
                                                  : m_VersionText == GetSerializedFileVersionText();
    if (!matches)
    {
        ErrorStringMsg("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                       m_Cacher->GetPathName(), GetSerializedFileVersionText(), m_VersionText.c_str());
    }
    return matches;
}

// Finds each script object's m_Script field through its stored type tree, reads the reference from
// the object's bytes and gives equal references one shared table entry. A script object without a
// stored tree fails the whole file.
bool SerializedFile::ExtractScriptReferences()
{
    for (auto& entry : m_Objects)
    {
        SerializedObjectInfo& info = entry.second;
        if (info.classID != kMonoBehaviourClassID)
            continue;
        const TypeTree* tree = FindTypeTreeOfObject(entry.first);
        bool found = false;
        uint64_t offset = 0;
        if (tree != nullptr)
        {
            // Adds up the sizes of the fields before m_Script at the top level to get its offset
            // within the object.
            for (TypeTreeIterator child = tree->Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
            {
                const char* name = child.GetName();
                if (name != nullptr && strcmp(name, "m_Script") == 0)
                {
                    found = true;
                    break;
                }
                // A size of -1 gives no fixed length, so the offset of anything after it is
                // unknown; the search ends as not found.
                if (child.GetNode()->m_ByteSize == -1)
                    break;
                offset += uint32_t(child.GetNode()->m_ByteSize);
                // Rounds up to the next multiple of 4, so 13 becomes 16 and 16 stays.
                if (child.GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter)
                    offset = (offset + 3) & ~uint64_t(3);
            }
        }
        // The 8 bytes must lie inside the object's own stored bytes.
        uint8_t bytes[8];
        if (!found || offset + sizeof(bytes) > info.byteSize ||
            !ReadFromCacher(*m_Cacher, bytes, m_StartOffset + info.byteStart + size_t(offset), sizeof(bytes)))
        {
            ErrorString("Script extraction failure");
            return false;
        }
        int32_t fileID = ReadUnaligned<int32_t>(bytes);
        int32_t pathID = ReadUnaligned<int32_t>(bytes + 4);
        // These bytes come straight from the cacher and not through a stream reader, so the swap
        // is done by hand.
        if (m_ByteOrder == 1)
        {
            fileID = SwapEndianBytes(fileID);
            pathID = SwapEndianBytes(pathID);
        }
        auto match = std::find_if(m_ScriptReferences.begin(), m_ScriptReferences.end(), [&](const ScriptReference& ref) {
            return ref.localFileIndex == fileID && ref.pathID == pathID;
        });
        // insert returns an iterator into the possibly reallocated vector, so the index computed
        // from begin() below is right for new and existing entries alike.
        if (match == m_ScriptReferences.end())
            match = m_ScriptReferences.insert(m_ScriptReferences.end(), ScriptReference{fileID, pathID});
        info.scriptTypeIndex = int16_t(match - m_ScriptReferences.begin());
    }
    return true;
}

// Indices the file itself follows must name an entry of its tables: every object's script type
// index, and the external index of a script reference that class patching looks up for a script
// object. Other stored indices are left to whoever resolves them.
bool SerializedFile::ValidateReferenceIndices() const
{
    for (const auto& entry : m_Objects)
    {
        const SerializedObjectInfo& info = entry.second;
        // Compared as signed 64-bit, so -1 (no script) is not converted to a large unsigned value.
        if (info.scriptTypeIndex < -1 || info.scriptTypeIndex >= int64_t(m_ScriptReferences.size()))
            return false;
        if (info.classID != kMonoBehaviourClassID || info.scriptTypeIndex == -1)
            continue;
        int32_t fileIndex = m_ScriptReferences[size_t(info.scriptTypeIndex)].localFileIndex;
        // Indices count from 1, so with 2 externals 2 passes and 3 fails. Values below 1 pass
        // because PatchClassIDs does not look them up.
        if (fileIndex >= 1 && uint64_t(fileIndex) > m_Externals.size())
            return false;
    }
    return true;
}

// Changes only classID and scriptTypeIndex. typeID keeps its stored value, so a patched object
// still finds its stored type and tree.
void SerializedFile::PatchClassIDs()
{
    for (auto& entry : m_Objects)
    {
        SerializedObjectInfo& info = entry.second;
        if (info.classID == kMonoBehaviourClassID && info.scriptTypeIndex != -1)
        {
            const ScriptReference& script = m_ScriptReferences[size_t(info.scriptTypeIndex)];
            if (script.localFileIndex >= 1)
            {
                // Index 1 names the first external, hence the - 1.
                int classID = ResolveBuiltinScriptClass(m_Externals[size_t(script.localFileIndex - 1)], script.pathID);
                if (classID != -1)
                {
                    info.classID = uint16_t(classID);
                    // The object now counts as a builtin class, so GetObjectInfo reports no script
                    // for it.
                    info.scriptTypeIndex = -1;
                }
            }
        }
        // Runs for every object, not only for scripts.
        info.classID = uint16_t(ReplaceRetiredClassID(info.classID));
    }
}

const SerializedObjectInfo* SerializedFile::FindObjectInfo(int64_t pathID) const
{
    // Finds the first entry whose ID is not below pathID, which may be a larger one or the end,
    // hence the equality test. The pointer stays valid while the file lives, as the table is not
    // changed after opening.
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                  [](const auto& entry, int64_t id) { return entry.first < id; });
    return found != m_Objects.end() && found->first == pathID ? &found->second : nullptr;
}

// Returns the ID after patching: an object stored as 241 reports 240.
int SerializedFile::GetClassIDOfObject(int64_t pathID) const
{
    const SerializedObjectInfo* info = FindObjectInfo(pathID);
    return info ? info->classID : -1;
}

const TypeTree* SerializedFile::FindTypeTreeOfObject(int64_t pathID)
{
    const SerializedObjectInfo* info = FindObjectInfo(pathID);
    if (info == nullptr)
        return nullptr;
    // Looks up without adding, so asking about an unknown type leaves m_Types as it was. Null can
    // mean an absent object, an unknown type or a type without a tree.
    auto type = m_Types.find(info->typeID);
    return type != m_Types.end() ? type->second.m_Tree : nullptr;
}

bool SerializedFile::GetObjectInfo(int64_t pathID, int& classID, ScriptReference& script, MemLabelId& label) const
{
    const SerializedObjectInfo* info = FindObjectInfo(pathID);
    // The outputs are left untouched when the object is absent.
    if (info == nullptr)
        return false;
    classID = info->classID;
    script = info->scriptTypeIndex >= 0 ? m_ScriptReferences[size_t(info->scriptTypeIndex)] : ScriptReference{-1, 0};
    label = m_ObjectMemLabel;
    return true;
}

void SerializedFile::CollectObjectIDs(std::vector<int64_t>& pathIDs) const
{
    pathIDs.reserve(pathIDs.size() + m_Objects.size());
    for (const auto& entry : m_Objects)
    {
        const ClassRecord* record = Object::GetClassRecord(entry.second.classID);
        // Skips classes that have no record or no factory to produce an object with.
        if (record != nullptr && record->factory != nullptr)
            pathIDs.push_back(entry.first);
    }
}

SerializedType& SerializedFile::GetOrAddType(int32_t typeID)
{
    // Builds the record in place, since SerializedType cannot be copied. References to map entries
    // stay valid when others are added, so callers may hold on to the result.
    return m_Types.try_emplace(typeID).first->second;
}

void SerializedFile::ReadObject(int64_t pathID, int readMode, bool persistent, const TypeTree** storedTree,
                                bool* didCheckedRead, Object& object)
{
    // Both outputs are cleared before the lookup, so they are defined even when the path ID is
    // absent.
    if (didCheckedRead != nullptr)
        *didCheckedRead = false;
    if (storedTree != nullptr)
        *storedTree = nullptr;
    const SerializedObjectInfo* info = FindObjectInfo(pathID);
    if (info == nullptr)
        return;
    // Adds an empty record if the file lists no such type; its null tree then leads to a stream
    // read.
    SerializedType& type = GetOrAddType(info->typeID);

    // Script types (type ID other than the class ID) are never compared and stay at -1.
    if (m_HasTypeTrees && type.m_LayoutState == -1 && object.GetClassID() == info->typeID)
    {
        // Built once per type: the result is kept in m_LayoutState, and later objects of the type
        // skip this.
        TypeTree current;
        GenerateTypeTreeForObject(object, current, m_OpenFlags | TransferFlags::LayoutComparison);
        type.m_LayoutState = type.m_Tree != nullptr && type.m_Tree->Root().EqualLayout(current.Root()) ? 0 : 1;
    }

    object.SetIsPersistentFlag(persistent);

    uint32_t flags = m_OpenFlags | TransferFlags::FileReferences;
    if (m_ByteOrder == 1)
        flags |= TransferFlags::SwapEndian;
    if (readMode == 1)
        flags |= TransferFlags::ReadFromFile;
    // byteStart already includes the data offset, so only the file's own start within its source
    // is added.
    size_t position = m_StartOffset + info->byteStart;
    const char* className = Object::ClassIDToString(info->classID);

    // State 1 (differs) and state -1 (never compared, as for script types) both take the checked
    // read; only a layout found equal may be streamed directly.
    if (type.m_Tree != nullptr && type.m_LayoutState != 0)
    {
        CheckedReader reader(type.m_Tree->Root(), position, info->byteSize, flags, object.GetMemoryLabel());
        reader.GetCacheReader().InitRead(*m_Cacher, position, info->byteSize);
        // Must run before the transfer, or it would overwrite the values just read.
        object.SetDefaults();
        // The root always matches (a composite), so the class transfer always runs.
        reader.BeginTransfer("Base", Object::ClassIDToString(object.GetClassID()), nullptr, true);
        object.TransferChecked(reader);
        reader.EndTransfer();
        size_t consumed = reader.GetCacheReader().End() - position;
        // Only reading too much is an error here, while the stream reads below need an exact
        // match: of 40 stored bytes, consuming 36 passes here and is reported there.
        if (consumed > info->byteSize)
            ReportSerializationLayoutMismatch(info->classID, className, int(info->byteSize), int(consumed));
        if (consumed > info->byteSize || reader.GetCacheReader().IsOutOfBounds())
            RecordFileLoadFailure(m_Cacher->GetPathName());
        if (didCheckedRead != nullptr)
            *didCheckedRead = true;
    }
    else if (m_ByteOrder == 1)
    {
        SwappedStreamReader reader(flags, object.GetMemoryLabel());
        reader.GetCacheReader().InitRead(*m_Cacher, position, info->byteSize);
        object.TransferReadSwapped(reader);
        size_t consumed = reader.GetCacheReader().End() - position;
        if (consumed != info->byteSize)
            ReportSerializationLayoutMismatch(info->classID, className, int(info->byteSize), int(consumed));
        if (consumed != info->byteSize || reader.GetCacheReader().IsOutOfBounds())
            RecordFileLoadFailure(m_Cacher->GetPathName());
    }
    else
    {
        NativeStreamReader reader(flags, object.GetMemoryLabel());
        // In this function only the native reader is given the resource images. Arrays read from
        // them borrow their bytes, so the object depends on this file staying alive.
        reader.GetCacheReader().SetResourceImages(m_ResourceImages);
        reader.GetCacheReader().InitRead(*m_Cacher, position, info->byteSize);
        object.TransferRead(reader);
        size_t consumed = reader.GetCacheReader().End() - position;
        if (consumed != info->byteSize)
            ReportSerializationLayoutMismatch(info->classID, className, int(info->byteSize), int(consumed));
        if (consumed != info->byteSize || reader.GetCacheReader().IsOutOfBounds())
            RecordFileLoadFailure(m_Cacher->GetPathName());
    }

    // The tree remains owned by the type record, so the caller must not delete it or use it after
    // the file is gone.
    if (storedTree != nullptr)
        *storedTree = type.m_Tree;
    // Done after the read, so it replaces any hide flags the transfer may have set.
    if (m_OpenFlags & TransferFlags::BuiltinResourceFile)
        object.SetHideFlags(0x3f);
}

void ReportSerializationLayoutMismatch(int classID, const char* className, int expectedBytes, int readBytes)
{
    // Script objects get a message without className. An object that patching turned into a
    // builtin class arrives with its new ID and takes the other branch.
    if (classID == kMonoBehaviourClassID)
        ErrorStringMsg("A script behaviour has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\n"
                       "Did you #ifdef ZOLVA_EDITOR a section of your serialized properties in any of your scripts?",
                       readBytes, expectedBytes);
    else
        ErrorStringMsg("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                       className, readBytes, expectedBytes);
}
