#pragma once

#include <cstdint>

// Turns instance IDs into (file ID, path ID) relative to the file being written, and back for
// the file being read. Installed by the owner of the open files; while none is installed, every
// file reference reads as instance ID 0 and every instance ID writes as (0, 0).
class SerializedLocationConverter
{
public:
    virtual ~SerializedLocationConverter() = default;
    // (0, 0) for instance ID 0 and for unknown IDs.
    virtual void InstanceIDToSerializedLocation(int32_t instanceID, int32_t& fileID, int64_t& pathID) = 0;
    // 0 when the file being read does not list the file ID.
    virtual int32_t SerializedLocationToInstanceID(int32_t fileID, int64_t pathID) = 0;
};

// The converter is borrowed and must stay alive while installed; null uninstalls it.
void SetSerializedLocationConverter(SerializedLocationConverter* converter);
SerializedLocationConverter* GetSerializedLocationConverter();
