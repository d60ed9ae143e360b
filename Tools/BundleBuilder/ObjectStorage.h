#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Serialization/SerializedLocation.h"
#include "Tools/BundleBuilder/BuiltObject.h"

class SerializedFileWriter;

// References of the objects being filled are (0, instance ID); references of the file being
// written point at the object's file and path ID, through an external reference when the
// target lies in another file.
class BuilderLocationConverter : public SerializedLocationConverter
{
public:
    // objects and files are borrowed and must outlive the converter.
    BuilderLocationConverter(const std::vector<BuiltObject>& objects, const std::vector<OutputFile>& files);

    void BeginFile(int fileIndex, SerializedFileWriter* writer)
    {
        m_FileIndex = fileIndex;
        m_Writer = writer;
        m_Externals.clear();
    }

    void InstanceIDToSerializedLocation(int32_t instanceID, int32_t& fileID, int64_t& pathID) override;
    int32_t SerializedLocationToInstanceID(int32_t fileID, int64_t pathID) override;

    // Instance IDs written that belong to no object of the bundle.
    std::vector<InstanceID> m_Dangling;

private:
    const std::vector<BuiltObject>& m_Objects;
    const std::vector<OutputFile>& m_Files;
    std::map<InstanceID, size_t> m_ByInstanceID;
    std::map<int, int32_t> m_Externals;
    int m_FileIndex = -1;
    SerializedFileWriter* m_Writer = nullptr;
};

class ScopedLocationConverter
{
public:
    explicit ScopedLocationConverter(SerializedLocationConverter* converter) : m_Previous(GetSerializedLocationConverter())
    {
        SetSerializedLocationConverter(converter);
    }
    ~ScopedLocationConverter() { SetSerializedLocationConverter(m_Previous); }

private:
    SerializedLocationConverter* m_Previous;
};

// The object as its write pass stores it, references through the installed location converter.
std::vector<uint8_t> WriteObjectBytes(Object& object);
