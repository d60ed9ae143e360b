#pragma once

#include <string>

// The folders the iOS build takes from the platform. On Linux they follow the XDG layout:
//   bundle     the folder of the running executable
//   data       the bundle's "Data" folder (the player's --data names another)
//   documents  $XDG_DATA_HOME/zolva3d  (default ~/.local/share/zolva3d)
//   caches     $XDG_CACHE_HOME/zolva3d (default ~/.cache/zolva3d)
//   temporary  $TMPDIR                 (default /tmp)
// A relative root from the environment is taken against the working folder at the call.
// Each root can be overridden (the shell sets the bundle; tests point all of them at a
// scratch folder). None of these calls creates a folder.
enum PlatformFolder
{
    kPlatformFolderBundle,
    kPlatformFolderDocuments,
    kPlatformFolderCaches,
    kPlatformFolderTemporary,
    kPlatformFolderData,
    kPlatformFolderCount
};

std::string GetPlatformFolder(PlatformFolder folder);
// An empty path restores the default.
void SetPlatformFolder(PlatformFolder folder, const std::string& path);

// Marks a path as excluded from device backups (set) or clears the mark. On Linux the mark
// is the user extended attribute "user.com.apple.MobileBackup" holding the byte 1.
bool SetNoBackupFlag(const char* path, bool set);
