/*
 * Resolves each platform folder at the time of the call: GetPlatformFolder returns an override if
 * one is set, and otherwise computes the default from the environment or the running executable.
 * Defaults are not cached, so a changed variable or working folder shows in the next call. The
 * overrides are the shared state, guarded by one lock.
 */
#include "Runtime/CoreServices/Files/PlatformFolders.h"

#include <cstdlib>
#include <sys/xattr.h>
#include <unistd.h>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

namespace
{
Mutex g_FolderLock;
// An empty text means that no override is set.
std::string g_Overrides[kPlatformFolderCount];

const char* kApplicationFolderName = "zolva3d";
const char* kNoBackupAttribute = "user.com.apple.MobileBackup";

// A folder named by the environment, taken against the working folder when relative: callers
// join names to it and hand the paths on, and a relative one names another file as soon as the
// working folder differs.
std::string EnvironmentFolder(const char* name)
{
    const char* value = getenv(name);
    // A variable set to nothing counts as unset, so the caller's fallback applies.
    if (value == nullptr || *value == '\0')
        return std::string();
    if (*value == '/')
        return value;
    char working[4096];
    if (getcwd(working, sizeof(working)) == nullptr)
        return std::string();
    return AppendPathName(working, value);
}

// With HOME "/home/u" and the variable unset, ".cache" gives "/home/u/.cache" plus the application
// folder. Without either root the result is empty rather than a path relative to nothing.
std::string UserFolder(const char* variable, const char* homeRelative)
{
    std::string root = EnvironmentFolder(variable);
    if (root.empty())
    {
        std::string home = EnvironmentFolder("HOME");
        if (home.empty())
            return std::string();
        root = AppendPathName(home, homeRelative);
    }
    return AppendPathName(root, kApplicationFolderName);
}

std::string ExecutableFolder()
{
    char buffer[4096];
    // readlink writes no terminating zero, so one byte is held back for it.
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
            std::string temporary = EnvironmentFolder("TMPDIR");
            return temporary.empty() ? std::string("/tmp") : temporary;
        }
        case kPlatformFolderData:
            // Asks through GetPlatformFolder, not ExecutableFolder, so that an overridden bundle
            // moves the data folder with it.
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
        // The lock ends with this block, before DefaultFolder, which may enter GetPlatformFolder
        // again.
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
    // Clearing a mark that is not there makes removexattr fail, so the result is false.
    return removexattr(path, kNoBackupAttribute) == 0;
}
