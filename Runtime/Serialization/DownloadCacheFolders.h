#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class File;

// The download cache on disk. Under the root ("ZolvaCache" in the library folder, the documents
// folder's "Library") lie the cache folders, each with a cache-level "__info" and one folder per
// entry holding the entry's files and its own "__info"; new entries are written in folders of
// "Temp" first. Every function here works on the disk alone, from any thread, and reports failure
// by its result only.

// The root; "" when the documents folder is unknown.
std::string GetCacheRootPath();
// The root joined with name when the name is non-empty or create is set, the root itself
// otherwise. With create the folder and its missing parents are made ("" when that fails).
std::string GetCachePath(const std::string& name, bool create);
// A new, created folder named by 32 random hexadecimal digits in the root's "Temp"; "" on failure.
std::string GetTemporaryCacheFolder();
// Moves a finished entry folder to its place in a cache folder (whose folder must exist) and clears
// its exclude-from-backup mark.
bool MoveCacheFolderIntoPlace(const std::string& from, const std::string& to);
// Whether path itself is a folder, or a regular file: a link to one is neither, and nothing in
// the cache follows links or opens what is not a regular file.
bool IsCacheFolder(const std::string& path);
bool IsCacheFile(const std::string& path);
// File::Open for a file of the cache, only when path is a regular file or, for writing, nothing
// yet: opening a named pipe in its place would wait for a peer that never comes.
bool OpenCacheFile(File& file, const std::string& path, int permission, int flags = 0);
// The total length of the regular files below a folder, recursively, links left out; 0 for a
// path that is no folder.
int64_t GetFolderSize(const std::string& path);

// An entry's "__info": a negative marker, the time it was written, the number of file names and
// the names, one a line. An "__info" is read only when it is a regular file, and at most its
// first 16 KB. Numbers read back as signed 32-bit values. time and names may be null when
// not wanted; true when the file holds what was asked for. A count larger than the names present
// gives false with the names that are there.
bool ReadCacheFolderInfo(const std::string& folder, uint64_t* time, std::vector<std::string>* names);
// Writes the folder's "__info" whole; the length written, 0 on failure.
size_t WriteCacheFolderInfo(const std::string& folder, const std::vector<std::string>& names, uint64_t time);
size_t WriteCacheFolderInfoNow(const std::string& folder, const std::vector<std::string>& names);

// A cache-level "__info": expiry time, a positive version, the oldest entry's time stamp. The
// expiry receives the first line whenever there is one; true when the file is complete, or has
// the expiry alone.
bool ReadCacheRootInfo(const std::string& folder, uint64_t* expiry, uint64_t* oldestTime);
bool WriteCacheRootInfo(const std::string& folder, uint64_t expiry, uint64_t oldestTime);

// Deletes every folder of the root's "Temp" but those whose "__lock" a live writer holds.
void CleanTemporaryCacheFolders();

// Seconds since 1970.
uint64_t GetCurrentTimeSeconds();
