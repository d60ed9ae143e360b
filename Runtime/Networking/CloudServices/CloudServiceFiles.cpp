#include "Runtime/Networking/CloudServices/CloudServiceFiles.h"

#include <cstdint>

#include "Runtime/CoreServices/Files/File.h"
#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"

namespace
{
// Flag 8 keeps the file out of device backups; flag 2 has no effect here.
const uint32_t kSavedFileFlags = 2 | 8;
} // namespace

bool SaveCloudServiceFile(const std::string& path, const void* data, size_t length)
{
    if (!EnsureFileExists(path.c_str()))
        return false;
    SetFileFlags(path.c_str(), kSavedFileFlags, kSavedFileFlags);
    File file;
    if (!file.Open(path.c_str(), kFilePermissionWrite))
        return false;
    bool written = length == 0 || file.WriteAt(0, data, length);
    return file.Close() && written;
}
