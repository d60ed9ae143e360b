#pragma once

#include <cstdint>
#include <set>
#include <string>

// Path-level file functions: each builds a temporary entry for the path, does one thing and
// cleans up. Safe from any thread as far as the handlers are. Failures are false, 0 or "".

bool IsAbsoluteFilePath(const char* path);
std::string ToAbsoluteFilePath(const char* path);
bool IsDirectoryCreated(const char* path);
bool IsFileCreated(const char* path);
bool IsFileLocked(const char* path);
uint64_t GetFileLength(const char* path);
bool SetFileFlags(const char* path, uint32_t mask, uint32_t values);
bool DeleteFileOrDirectory(const char* path);
// False when a file stands at the path; true when the directory exists or was created.
bool CreateDirectory(const char* path);
// Creates the missing folders of the path; true only when the path is a directory at the end.
bool CreateDirectoryRecursive(const char* path);
// Inserts every member of the folder; true also for a missing folder (nothing is added).
bool GetFolderContentsAtPath(const char* path, std::set<std::string>& contents);
bool ReadTextFile(std::string& out, const char* path);
// True only when all size bytes were read.
bool ReadFromFile(const char* path, void* buffer, uint64_t position, uint64_t size);
// Creates or truncates the file; true only when all size bytes were written and it closed.
bool WriteToFile(const void* data, uint64_t size, const char* path);
void ResetCurrentDirectory();
// The documents and caches folders (see PlatformFolders.h), created when missing; "" when
// the folder is unknown or cannot be created.
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();

// If the path exists: whether it is a directory; else whether it could be created as one.
bool EnsureDirectoryExists(const char* path);
// If the path exists: whether it is not a directory; else whether an empty file was created.
bool EnsureFileExists(const char* path);
// Deletes what exists at the path; false when nothing does.
bool DeleteIfExists(const char* path, bool recursive);
// Moves a file or folder. A rename that only changes letter case is allowed onto itself;
// otherwise an existing directory at the target, or a missing target parent, fails.
bool MoveFileOrDirectory(const char* from, const char* to);
