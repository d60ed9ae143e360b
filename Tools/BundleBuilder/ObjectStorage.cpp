/*
 * Turns instance IDs into the file and path IDs that a serialized file stores, and captures an
 * object's written form as one byte vector. BeginFile has to bind a writer and file index before
 * each file, because external reference numbers are local to the file being written; with no
 * writer bound, references come out as (0, 0).
 */
#include "Tools/BundleBuilder/ObjectStorage.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferFlags.h"

BuilderLocationConverter::BuilderLocationConverter(const std::vector<BuiltObject>& objects, const std::vector<OutputFile>& files)
    : m_Objects(objects),
      m_Files(files)
{
    for (size_t i = 0; i < objects.size(); ++i)
        m_ByInstanceID[objects[i].instanceID] = i;
}

void BuilderLocationConverter::InstanceIDToSerializedLocation(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    if (instanceID == 0 || m_Writer == nullptr)
        return;
    std::map<InstanceID, size_t>::const_iterator found = m_ByInstanceID.find(instanceID);
    if (found == m_ByInstanceID.end())
    {
        // The location stays (0, 0), as for a null reference; an ID met twice is recorded twice.
        m_Dangling.push_back(instanceID);
        return;
    }
    const BuiltObject& target = m_Objects[found->second];
    pathID = target.pathID;
    if (target.fileIndex == m_FileIndex)
        return;
    std::map<int, int32_t>::const_iterator external = m_Externals.find(target.fileIndex);
    if (external == m_Externals.end())
    {
        ExternalFileRef reference;
        reference.path = m_Files[size_t(target.fileIndex)].name;
        m_Writer->AddExternalRef(reference);
        // File ID 0 means the current file, so externals count from 1: the first other file gets
        // 1, the second 2, and later references reuse them.
        external = m_Externals.emplace(target.fileIndex, int32_t(m_Externals.size() + 1)).first;
    }
    fileID = external->second;
}

int32_t BuilderLocationConverter::SerializedLocationToInstanceID(int32_t fileID, int64_t pathID)
{
    return fileID == 0 ? int32_t(pathID) : 0;
}

std::vector<uint8_t> WriteObjectBytes(Object& object)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(TransferFlags::FileReferences);
    writer.GetCacheWriter().InitWrite(memory);
    object.TransferWrite(writer);
    writer.GetCacheWriter().CompleteWriting();
    std::vector<uint8_t> bytes(memory.GetFileLength());
    // The cache holds separate blocks; the last copy is cut to what remains, so two and a half
    // blocks take two full copies and a half one.
    for (size_t offset = 0; offset < bytes.size(); offset += BlockMemoryCacheWriter::kBlockSize)
        memcpy(bytes.data() + offset, memory.GetCacheBlocks()[offset / BlockMemoryCacheWriter::kBlockSize],
               std::min<size_t>(BlockMemoryCacheWriter::kBlockSize, bytes.size() - offset));
    return bytes;
}
