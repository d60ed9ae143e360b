/*
 * Maps path texts to the handlers that serve them and holds the current directory text. A path is
 * offered to the mounted handlers from last to first, and one that nobody claims falls to the
 * local handler; the chosen handler then does the work, directly or through a temporary FileEntry.
 * m_MountedLock guards the handler list and g_CurrentDirectoryLock the directory text.
 * CreateFileSystem has to run before GetFileSystem is used, and DestroyFileSystem frees both
 * built-in handlers, so entries bound to them must be gone by then.
 */
#include "Runtime/CoreServices/Files/FileSystem.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/LocalFileSystem.h"
#include "Runtime/CoreServices/Files/MemoryFileSystem.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
FileSystem* g_FileSystem = nullptr;
Mutex g_CurrentDirectoryLock;
std::string g_CurrentDirectory;
}

FileSystem::FileSystem()
{
    m_LocalHandler = ZOLVA_NEW(LocalFileSystemiPhone, kMemFile)();
    m_MemoryFileSystem = ZOLVA_NEW(MemoryFileSystem, kMemFile)("mem:/");
}

// Only the two built-in handlers are freed. The mounted list holds plain pointers, so other
// handlers stay with whoever mounted them.
FileSystem::~FileSystem()
{
    ZOLVA_DELETE(m_LocalHandler, kMemFile);
    ZOLVA_DELETE(m_MemoryFileSystem, kMemFile);
}

// The copy lets IsAbsolutePath question the handlers without holding the lock. It copies pointers
// only, so a handler unmounted meanwhile must still be alive.
std::vector<FileSystemHandler*> FileSystem::MountedSnapshot()
{
    MutexLock lock(m_MountedLock);
    return std::vector<FileSystemHandler*>(m_Mounted.begin(), m_Mounted.end());
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    MutexLock lock(m_MountedLock);
    for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
    {
        if ((*it)->Handles(path))
            return *it;
    }
    return m_LocalHandler;
}

void FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return;
    MutexLock lock(m_MountedLock);
    m_Mounted.push_back(handler);
}

void FileSystem::Unmount(FileSystemHandler* handler)
{
    MutexLock lock(m_MountedLock);
    m_Mounted.erase(std::remove(m_Mounted.begin(), m_Mounted.end(), handler), m_Mounted.end());
}

bool FileSystem::IsMounted(FileSystemHandler* handler)
{
    MutexLock lock(m_MountedLock);
    return std::find(m_Mounted.begin(), m_Mounted.end(), handler) != m_Mounted.end();
}

MemoryFileSystem* FileSystem::MountMemoryFileSystem()
{
    MutexLock lock(m_MountedLock);
    // Test and insertion happen under one lock, so two threads asking at once still list the
    // handler only once.
    if (std::find(m_Mounted.begin(), m_Mounted.end(), m_MemoryFileSystem) == m_Mounted.end())
        m_Mounted.push_back(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::UnmountMemoryFileSystemIfEmpty()
{
    // Lock order: mounted list, then the memory file system's own lock.
    MutexLock lock(m_MountedLock);
    if (m_MemoryFileSystem->IsEmpty())
        Unmount(m_MemoryFileSystem);
}

std::string FileSystem::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return path;
    return m_LocalHandler->ToAbsolutePath(path);
}

bool FileSystem::IsAbsolutePath(const char* path)
{
    std::vector<FileSystemHandler*> mounted = MountedSnapshot();
    for (auto it = mounted.rbegin(); it != mounted.rend(); ++it)
    {
        if ((*it)->IsAbsolutePath(path))
            return true;
    }
    return m_LocalHandler->IsAbsolutePath(path);
}

bool FileSystem::Enumerate(const char* path, FileListing& listing, bool recursive, uint32_t flags)
{
    FileEntry entry;
    // Only the text is set here: BindEntry attaches the handler afterwards and may redirect the
    // entry, which is why the listing goes through entry.m_Handler and not through the handler
    // just found.
    if (!entry.SetPathText(path))
        return false;
    FindHandler(path)->BindEntry(entry);
    if (entry.m_Handler == nullptr)
        return false;
    return entry.m_Handler->Enumerate(entry, listing, recursive, nullptr, flags);
}

bool FileSystem::CreateDirectoryRecursive(const char* path)
{
    std::vector<std::string> components = SplitString(path, strlen(path), '/');
    if (IsAbsolutePath(path))
    {
        FileEntry whole(path);
        if (whole.CreateAsDirectory())
            return true;
        // Puts the root in front of the pieces. With "a" and "b" behind it, the loop tries "/",
        // "/a" and "/a/b", and the test on text.back() prevents "//a".
        if (path[0] == '/')
            components.insert(components.begin(), "/");
    }
    std::string text;
    for (const std::string& component : components)
    {
        if (!text.empty() && text.back() != '/')
            text += '/';
        text += component;
        FileEntry entry(text.c_str());
        entry.CreateAsDirectory();
    }
    // Creating an existing folder fails, so success is judged by what stands there now.
    FileEntry result(path);
    return result.IsDirectoryThatExists();
}

bool FileSystem::DeletePath(const char* path, bool recursive)
{
    FileEntry entry(path);
    return entry.Delete(recursive);
}

void CreateFileSystem()
{
    if (g_FileSystem == nullptr)
        g_FileSystem = ZOLVA_NEW(FileSystem, kMemFile)();
}

void DestroyFileSystem()
{
    ZOLVA_DELETE(g_FileSystem, kMemFile);
    // A null pointer lets CreateFileSystem build a new instance, and the cleared directory makes
    // that one start like the first.
    g_FileSystem = nullptr;
    MutexLock lock(g_CurrentDirectoryLock);
    g_CurrentDirectory.clear();
}

FileSystem& GetFileSystem()
{
    return *g_FileSystem;
}

bool IsFileSystemCreated()
{
    return g_FileSystem != nullptr;
}

std::string GetCurrentDirectory()
{
    MutexLock lock(g_CurrentDirectoryLock);
    return g_CurrentDirectory;
}

std::string SetCurrentDirectory(const std::string& path)
{
    MutexLock lock(g_CurrentDirectoryLock);
    std::string previous = g_CurrentDirectory;
    // The refusal shows only in the log, since the previous text is returned either way. 1039
    // characters are accepted, 1040 are not.
    if (path.size() > kMaxFilePathLength)
        ErrorStringMsg("Current directory path is too long (%zu characters, at most %d allowed)", path.size(), (int)kMaxFilePathLength);
    else
        g_CurrentDirectory = path;
    return previous;
}
