#pragma once

#include <string>

#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

// Makes "archive:/" names usable with ordinary file calls: binding an entry to an archive name
// rewrites it to the place the file was extracted to and binds the target's own handler.
// Holds no contents; its own byte and path operations all answer false or 0.
// An archive name without a redirect binds to nothing: it never reaches the disk as a
// relative path. The redirect table may be used from any thread.
class AssetBundleFileSystem : public FileSystemHandler
{
public:
    AssetBundleFileSystem();
    ~AssetBundleFileSystem() override;

    // Registers or replaces the redirect of the archive name; the first call mounts the handler.
    // The empty key and the key "<>" cannot be stored (false).
    bool MapPath(const char* path, const char* target);
    // The redirect target of an archive name; false when there is none.
    bool LookupRedirect(const char* path, std::string& target);
    std::string KeyOf(const char* path) const;

    bool Open(FileEntry& entry, int permission, int behaviour) override { return false; }
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override { return false; }
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override { return false; }
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* buffer, uint64_t* count) override { return false; }
    bool Write(FileEntry& entry, uint64_t size, const void* buffer, uint64_t* count) override { return false; }
    bool Close(FileEntry& entry) override { return false; }
    bool Seek(FileEntry& entry, uint64_t offset, int origin) override { return false; }
    uint64_t Position(FileEntry& entry) override { return 0; }
    bool SetLength(FileEntry& entry, uint64_t size) override { return false; }
    uint64_t Size(FileEntry& entry) override { return 0; }

    bool Handles(const char* path) override;
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return Handles(path); }
    void BindEntry(FileEntry& entry) override;
    void UnbindEntry(FileEntry& entry) override {}
    const char* GetName() const override { return "ArchiveRedirect"; }
    bool GetParentPath(const char* path, std::string& out) override { return false; }
    const char* GetFileName(const char* path) override { return ""; }
    bool IsDirectory(FileEntry& entry) override { return false; }
    bool IsSymLink(FileEntry& entry) override { return false; }
    DateTime GetModificationTime(FileEntry& entry) override { return DateTime(); }
    bool IsLocked(FileEntry& entry) override { return false; }
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t values) override { return false; }
    bool CreateAsFile(FileEntry& entry) override { return false; }
    bool CreateAsDirectory(FileEntry& entry) override { return false; }
    bool Delete(FileEntry& entry, bool recursive) override { return false; }
    bool ReadLink(FileEntry& entry, FileEntry& out) override { return false; }
    bool CopyFile(FileEntry& from, FileEntry& to) override { return false; }
    bool Move(FileEntry& from, FileEntry& to) override { return false; }
    bool Enumerate(FileEntry& entry, FileListing& listing, bool recursive, void* userData, uint32_t flags) override { return false; }
    bool Exists(FileEntry& entry) override { return false; }

private:
    struct RedirectTable;

    RedirectTable* m_Redirects;
    Mutex m_Lock;
    std::string m_Prefix;
    bool m_MountedYet = false;
};

// Built on first use; destroyed by the runtime clean-up.
AssetBundleFileSystem* GetAssetBundleFileSystem();
void DestroyAssetBundleFileSystem();
