/*
 * Saves in steps that each need the one before, with the rename last; a failed write or rename is
 * logged and the temporary file removed.
 */
#include "Runtime/Networking/CloudServices/CloudServiceFiles.h"

#include <cstdint>
#include <cstdio>

#include "Runtime/CoreServices/Files/File.h"
#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
// Flag 8 keeps the file out of device backups; flag 2 has no effect here.
const uint32_t kSavedFileFlags = 2 | 8;
const char kTemporarySuffix[] = ".saving";
} // namespace

bool SaveCloudServiceFile(const std::string& path, const void* data, size_t length)
{
    const std::string temporary = path + kTemporarySuffix;
    // An interrupted save may have left this file behind, and its old bytes must not mix with the
    // new.
    DeleteIfExists(temporary.c_str(), false);
    if (!EnsureFileExists(temporary.c_str()))
        return false;
    SetFileFlags(temporary.c_str(), kSavedFileFlags, kSavedFileFlags);
    File file;
    bool written = file.Open(temporary.c_str(), kFilePermissionWrite);
    // No bytes to write counts as success and gives an empty file.
    written = written && (length == 0 || file.WriteAt(0, data, length));
    // Close stands first so that it runs even after a failed write.
    written = file.Close() && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        ErrorStringMsg("Cloud service: could not save %s", path.c_str());
        DeleteIfExists(temporary.c_str(), false);
        return false;
    }
    return true;
}
