#include "Runtime/CoreServices/Files/PlatformFolders.h"

#include <cstdlib>
#include <sys/xattr.h>
#include <unistd.h>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

namespace
{
Mutex g_FolderLock;
std::string g_Overrides[kPlatformFolderCount];

const char* kApplicationFolderName = "zolva3d";
const char* kNoBackupAttribute = "user.com.apple.MobileBackup";

std::string Environment(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string UserFolder(const char* variable, const char* homeRelative)
{
    std::string root = Environment(variable);
    if (root.empty())
    {
        std::string home = Environment("HOME");
        if (home.empty())
            return std::string();
        root = AppendPathName(home, homeRelative);
    }
    return AppendPathName(root, kApplicationFolderName);
}

std::string ExecutableFolder()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    buffer[length] = 0;
    return DeleteLastPathNameComponent(buffer);
}

std::string DefaultFolder(PlatformFolder folder)
{
    switch (folder)
    {
        case kPlatformFolderBundle:
            return ExecutableFolder();
        case kPlatformFolderDocuments:
            return UserFolder("XDG_DATA_HOME", ".local/share");
        case kPlatformFolderCaches:
            return UserFolder("XDG_CACHE_HOME", ".cache");
        case kPlatformFolderTemporary:
        {
            std::string temporary = Environment("TMPDIR");
            return temporary.empty() ? std::string("/tmp") : temporary;
        }
        case kPlatformFolderData:
            return AppendPathName(GetPlatformFolder(kPlatformFolderBundle), "Data");
        default:
            return std::string();
    }
}
}

std::string GetPlatformFolder(PlatformFolder folder)
{
    if (folder < 0 || folder >= kPlatformFolderCount)
        return std::string();
    {
        MutexLock lock(g_FolderLock);
        if (!g_Overrides[folder].empty())
            return g_Overrides[folder];
    }
    return DefaultFolder(folder);
}

void SetPlatformFolder(PlatformFolder folder, const std::string& path)
{
    if (folder < 0 || folder >= kPlatformFolderCount)
        return;
    MutexLock lock(g_FolderLock);
    g_Overrides[folder] = path;
}

bool SetNoBackupFlag(const char* path, bool set)
{
    if (set)
    {
        const unsigned char value = 1;
        return setxattr(path, kNoBackupAttribute, &value, 1, 0) == 0;
    }
    return removexattr(path, kNoBackupAttribute) == 0;
}
