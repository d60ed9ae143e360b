/*
 * Keeps a tree of files and directories in one flat map, from a lower-cased path relative to the
 * mount prefix to an entry. An entry without data is a directory, and the root is the entry under
 * the empty key. Open turns a path into a MemoryFile stored in the caller's FileEntry, and
 * transfers then go straight to that object without the map's lock. m_Lock guards the map and the
 * entry states, while the contents guard themselves. Since open files hold their own reference to
 * the contents, an entry can be deleted or given new data while they go on using the old bytes.
 */
#include "Runtime/CoreServices/Files/MemoryFileSystem.h"

#include <cstring>

#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/MemoryFile.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"

namespace
{
// Valid only for entries opened by this file system, since Open is what stores a MemoryFile there.
// Null means not open, which the transfer methods answer with false.
MemoryFile* OpenFile(FileEntry& entry)
{
    return static_cast<MemoryFile*>(entry.m_File);
}

// Matches members at any depth. The character after the directory name must be a slash, so "dir/a"
// belongs to "dir" but "dir.bak" does not. The empty directory is the root and holds every other
// key.
bool IsMemberKey(const std::string& key, const std::string& directory)
{
    if (directory.empty())
        return !key.empty();
    return key.size() > directory.size() && key.compare(0, directory.size(), directory) == 0 && key[directory.size()] == '/';
}
}

MemoryFileSystem::MemoryFileSystem(const char* mountText)
    : m_Prefix(mountText)
{
    // Enumerate puts the slash back when it joins prefix and key, so the prefix is kept without
    // one.
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
    // The root must exist from the start: Enumerate and GetParentPath look it up, IsEmpty counts
    // it and Delete refuses to remove it.
    m_Entries[std::string()] = ZOLVA_NEW(Entry, kMemFile)();
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& pair : m_Entries)
    {
        // Releases only the map's reference; contents still used by an open file live on until
        // that file closes.
        if (pair.second->data != nullptr)
            pair.second->data->Release();
        ZOLVA_DELETE(pair.second, kMemFile);
    }
}

// Dropping leading slashes and letter case makes "/Data/A.txt" and "data/a.txt" the same entry. A
// trailing slash is kept.
std::string MemoryFileSystem::KeyOf(const char* path) const
{
    const char* key = SkipPrefix(path, m_Prefix.c_str(), m_Prefix.size(), false);
    while (*key == '/')
        ++key;
    return ToLowerASCII(key);
}

// Call with m_Lock held, and use the result only while holding it, because Delete may destroy the
// entry afterwards.
MemoryFileSystem::Entry* MemoryFileSystem::Find(const std::string& key)
{
    auto it = m_Entries.find(key);
    return it != m_Entries.end() ? it->second : nullptr;
}

// Callers hold m_Lock and have checked that the key is unused, since the assignment would
// otherwise drop an existing entry without releasing it. Parent directories are neither required
// nor created.
MemoryFileSystem::Entry* MemoryFileSystem::CreateFileEntry(const std::string& key)
{
    Entry* entry = ZOLVA_NEW(Entry, kMemFile)();
    entry->data = ZOLVA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, 4096);
    m_Entries[key] = entry;
    return entry;
}

// The iterator must point at an entry; there is no check for end().
void MemoryFileSystem::RemoveEntry(EntryMap::iterator it)
{
    if (it->second->data != nullptr)
        it->second->data->Release();
    ZOLVA_DELETE(it->second, kMemFile);
    m_Entries.erase(it);
}

// Allows one writer at a time. Readers may share a file and are refused while a writer has it, but
// a writer may join readers that are already open, and they then see its changes. Opening for
// anything but reading creates a missing file.
bool MemoryFileSystem::Open(FileEntry& entry, int permission, int behaviour)
{
    MemoryFile* file = nullptr;
    {
        MutexLock lock(m_Lock);
        std::string key = KeyOf(entry.GetPath());
        if (permission == kFilePermissionRead)
        {
            Entry* stored = Find(key);
            // A directory passes this test too; its null data makes MemoryFile start an empty file
            // of its own.
            if (stored != nullptr && !(stored->data != nullptr && stored->state == kStateOpenForWriting))
            {
                stored->state = kStateOpenForReading;
                file = ZOLVA_NEW(MemoryFile, kMemFile)(stored->data, kFilePermissionRead, kMemFile);
            }
        }
        else if (permission >= kFilePermissionWrite && permission <= kFilePermissionAppend)
        {
            Entry* stored = Find(key);
            if (stored == nullptr)
                stored = CreateFileEntry(key);
            // Directories have no data and so cannot be opened for writing.
            if (stored->data != nullptr && stored->state != kStateOpenForWriting)
            {
                stored->state = kStateOpenForWriting;
                file = ZOLVA_NEW(MemoryFile, kMemFile)(stored->data, permission, kMemFile);
                bool positioned = true;
                // Plain write mode empties the file and append mode starts at its end. Other modes
                // in the range keep the contents and start at position 0.
                if (permission == kFilePermissionWrite)
                    positioned = file->SetLength(0);
                else if (permission == kFilePermissionAppend)
                    positioned = file->Seek(0, kFileSeekEnd);
                if (!positioned)
                    file->Close();
            }
        }
    }
    if (file != nullptr && file->IsOpen())
    {
        entry.m_Handler = this;
        entry.m_AccessorHandler = this;
        entry.m_File = file;
        return true;
    }
    ZOLVA_DELETE(file, kMemFile);
    entry.m_File = nullptr;
    entry.m_Error = -1;
    return false;
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    MemoryFile* file = OpenFile(entry);
    if (file == nullptr)
        return false;
    // Read the mode now, because the file object is gone by the time the state is updated.
    bool wasWriter = file->GetMode() != kFilePermissionRead;
    // Must come before the reference count test below, so that this file's own reference is no
    // longer counted.
    ZOLVA_DELETE(file, kMemFile);
    entry.m_Error = 0;
    entry.m_File = nullptr;

    MutexLock lock(m_Lock);
    Entry* stored = Find(KeyOf(entry.GetPath()));
    // The entry was deleted while the file was open, so there is no state left to update.
    if (stored == nullptr)
        return true;
    // A count of 1 is the map's own reference, so nobody has the file open. With one writer and
    // two readers the count is 4: the writer's close leaves 3 and turns the state to reading, and
    // the last reader's close leaves 1 and turns it to closed.
    if (stored->data == nullptr || stored->data->GetRefCount() == 1)
        stored->state = kStateClosed;
    else if (wasWriter && stored->state == kStateOpenForWriting)
        // Only readers are left: the file is no longer locked for them.
        stored->state = kStateOpenForReading;
    return true;
}

bool MemoryFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, count);
}

bool MemoryFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Read(size, buffer, count);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* buffer, uint64_t* count)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->WriteAt(position, size, buffer, count);
}

bool MemoryFileSystem::Write(FileEntry& entry, uint64_t size, const void* buffer, uint64_t* count)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Write(size, buffer, count);
}

bool MemoryFileSystem::Seek(FileEntry& entry, uint64_t offset, int origin)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileEntry& entry)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntry& entry, uint64_t size)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->SetLength(size);
}

uint64_t MemoryFileSystem::Size(FileEntry& entry)
{
    MemoryFile* file = OpenFile(entry);
    // An open file answers for the contents it holds, which may differ from what the path now
    // names. Without one, the path is looked up, and a directory or missing entry gives 0.
    if (file != nullptr)
        return file->Size();
    MutexLock lock(m_Lock);
    Entry* stored = Find(KeyOf(entry.GetPath()));
    return stored != nullptr && stored->data != nullptr ? stored->data->GetSize() : 0;
}

// Accepts the prefix anywhere in the path, whereas IsAbsolutePath wants it at the start with the
// same letter case.
bool MemoryFileSystem::Handles(const char* path)
{
    return strstr(path, m_Prefix.c_str()) != nullptr;
}

std::string MemoryFileSystem::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Prefix, path);
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

void MemoryFileSystem::BindEntry(FileEntry& entry)
{
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

// Fills out even when it returns false; the result only tells whether that parent has an entry.
bool MemoryFileSystem::GetParentPath(const char* path, std::string& out)
{
    out = DeleteLastPathNameComponent(path);
    MutexLock lock(m_Lock);
    return Find(KeyOf(out.c_str())) != nullptr;
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    MutexLock lock(m_Lock);
    Entry* stored = Find(KeyOf(entry.GetPath()));
    return stored != nullptr && stored->data == nullptr;
}

DateTime MemoryFileSystem::GetModificationTime(FileEntry& entry)
{
    MutexLock lock(m_Lock);
    Entry* stored = Find(KeyOf(entry.GetPath()));
    return stored != nullptr ? stored->modified : DateTime();
}

// Only a writer locks a file; open readers do not.
bool MemoryFileSystem::IsLocked(FileEntry& entry)
{
    MutexLock lock(m_Lock);
    Entry* stored = Find(KeyOf(entry.GetPath()));
    return stored != nullptr && stored->data != nullptr && stored->state == kStateOpenForWriting;
}

// Fails if the name is taken by either a file or a directory.
bool MemoryFileSystem::CreateAsFile(FileEntry& entry)
{
    MutexLock lock(m_Lock);
    std::string key = KeyOf(entry.GetPath());
    if (Find(key) != nullptr)
        return false;
    CreateFileEntry(key);
    return true;
}

bool MemoryFileSystem::CreateAsDirectory(FileEntry& entry)
{
    MutexLock lock(m_Lock);
    std::string key = KeyOf(entry.GetPath());
    if (Find(key) != nullptr)
        return false;
    m_Entries[key] = ZOLVA_NEW(Entry, kMemFile)();
    return true;
}

bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    std::string key = KeyOf(entry.GetPath());
    if (key.empty())
        return false;
    MutexLock lock(m_Lock);
    auto it = m_Entries.find(key);
    if (it == m_Entries.end())
        return false;
    if (it->second->data != nullptr)
    {
        RemoveEntry(it);
        return true;
    }
    // Members follow their directory in key order, but so may siblings such as "dir.bak"
    // ('.' sorts before '/'), so every later key is tested rather than stopping early.
    std::vector<std::string> members;
    // The search can start after the directory because its members' keys are longer and begin with
    // its key, so they sort later.
    for (auto member = std::next(it); member != m_Entries.end(); ++member)
    {
        if (IsMemberKey(member->first, key))
            members.push_back(member->first);
    }
    // Tested before anything is removed, so a refused delete leaves the directory and its members
    // as they were.
    if (!members.empty() && !recursive)
        return false;
    // The keys were collected first because RemoveEntry erases from the map, which must not happen
    // during the walk above.
    for (const std::string& member : members)
        RemoveEntry(m_Entries.find(member));
    RemoveEntry(m_Entries.find(key));
    return true;
}

// Appends to listing without clearing it. The directory needs an entry of its own: with only "a/b"
// stored, listing "a" fails.
bool MemoryFileSystem::Enumerate(FileEntry& entry, FileListing& listing, bool recursive, void* userData, uint32_t flags)
{
    std::string directory = KeyOf(entry.GetPath());
    // KeyOf keeps a trailing slash, so it is dropped here to let "dir/" find "dir".
    if (!directory.empty() && directory.back() == '/')
        directory.pop_back();
    // Results take the form of the caller's path: with prefix "mem:", key "a/b" is listed as
    // "mem:/a/b" or as plain "a/b".
    bool prefixed = IsAbsolutePath(entry.GetPath());

    MutexLock lock(m_Lock);
    if (Find(directory) == nullptr)
        return false;
    for (auto& pair : m_Entries)
    {
        const std::string& key = pair.first;
        if (!IsMemberKey(key, directory))
            continue;
        // For directory "a" names start at index 2: "a/b" has no later slash and is a direct
        // member, while "a/b/c" has one at index 3 and needs a recursive listing.
        size_t nameStart = directory.empty() ? 0 : directory.size() + 1;
        if (!recursive && key.find('/', nameStart) != std::string::npos)
            continue;
        bool isDirectory = pair.second->data == nullptr;
        if (flags != 0)
        {
            uint32_t kindBit = isDirectory ? kFileEnumerateSkipVisibleDirectories : kFileEnumerateSkipVisibleFiles;
            // Skipping a directory hides only its own item. Its members are separate keys in the
            // map and are tested by themselves.
            if ((flags & kindBit) != 0)
                continue;
            if ((flags & kFileEnumerateSkipDotNames) != 0 && GetLastPathNameComponent(key)[0] == '.')
                continue;
        }
        FileEntryInfo info;
        std::string path = prefixed ? m_Prefix + "/" + key : key;
        if (!info.entry.SetPathText(path.c_str()))
            return false;
        info.isDirectory = isDirectory;
        info.modified = pair.second->modified;
        listing.push_back(info);
    }
    return true;
}

bool MemoryFileSystem::Exists(FileEntry& entry)
{
    MutexLock lock(m_Lock);
    return Find(KeyOf(entry.GetPath())) != nullptr;
}

bool MemoryFileSystem::IsEmpty()
{
    MutexLock lock(m_Lock);
    // The root entry is always present, so a count of 1 means nothing else is stored.
    return m_Entries.size() == 1;
}

// Creates the file or swaps its contents; files already open keep the old bytes through their own
// reference. Without adopt the caller's memory is used in place, so it must outlive both the entry
// and every file opened on it.
bool MemoryFileSystem::SetFileData(const char* path, void* bytes, uint64_t size, bool adopt)
{
    MutexLock lock(m_Lock);
    std::string key = KeyOf(path);
    Entry* stored = Find(key);
    if (stored == nullptr)
    {
        stored = ZOLVA_NEW(Entry, kMemFile)();
        m_Entries[key] = stored;
    }
    MemoryFileData* old = stored->data;
    stored->data = ZOLVA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, bytes, size, adopt);
    if (old != nullptr)
        old->Release();
    return true;
}

int MemoryFileSystem::GetEntryState(const char* path)
{
    MutexLock lock(m_Lock);
    Entry* stored = Find(KeyOf(path));
    return stored != nullptr ? stored->state : 0;
}

// Adds no reference, so the pointer is good only while something else holds the contents; call
// Retain to keep it longer. Null means a missing path or a directory.
MemoryFileData* MemoryFileSystem::GetFileData(const char* path)
{
    MutexLock lock(m_Lock);
    Entry* stored = Find(KeyOf(path));
    return stored != nullptr ? stored->data : nullptr;
}
