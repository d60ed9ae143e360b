/*
 * Binds path names to file system handlers and forwards operations to them. SetPath stores the
 * text and lets the matching handler bind the entry; afterwards name operations go through
 * m_Handler, and size and byte transfers through m_AccessorHandler. An unbound entry answers
 * false, 0 or an empty date. FileAccessor works on its own copy of an entry, which carries the
 * open file. Copies and moves are left to the handler when both sides share it, and otherwise go
 * through a pair of accessors.
 */
#include "Runtime/CoreServices/Files/FileEntry.h"

#include <cstring>
#include <string>

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/MemoryFileSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
const uint64_t kCopyChunkSize = 65536;

// Compares text only, and the match must end at a separator: with the outer path "/a/b/", trimmed
// to "/a/b", "/a/b/c" is inside but "/a/bc" is not.
bool IsSameOrInside(const char* inner, const char* outer)
{
    size_t length = strlen(outer);
    while (length > 1 && outer[length - 1] == '/')
        --length;
    if (strncmp(inner, outer, length) != 0)
        return false;
    return inner[length] == 0 || inner[length] == '/';
}
}

bool CopyFileThroughAccessors(FileEntry& source, FileEntry& destination)
{
    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(source, kFilePermissionRead))
        return false;
    if (!writer.Open(destination, kFilePermissionWrite))
        return false;
    uint64_t size = reader.Size();
    if (size == 0)
        return writer.Close();

    // The size is read once, so bytes appended later are not copied. A source of 150000 bytes is
    // copied in pieces of 65536, 65536 and 18928.
    uint64_t chunk = size < kCopyChunkSize ? size : kCopyChunkSize;
    void* buffer = ZOLVA_MALLOC(kMemTempAlloc, chunk);
    bool ok = buffer != nullptr;
    uint64_t total = 0;
    while (ok && total < size)
    {
        uint64_t wanted = size - total < chunk ? size - total : chunk;
        uint64_t read = 0;
        uint64_t written = 0;
        // A read that ends early means the source shrank under us: the copy is incomplete.
        ok = reader.Read(wanted, buffer, &read) && read == wanted && writer.Write(read, buffer, &written) && written == read;
        total += written;
    }
    ZOLVA_FREE(kMemTempAlloc, buffer);
    // Closed explicitly rather than by the destructor, because a failing close must make the copy
    // fail.
    bool closed = writer.Close();
    return ok && closed;
}

// Returns a pointer into the given path, so it lives no longer than that. A backslash counts only
// when there is no slash: "a/b\c" gives "b\c". A path ending in a slash gives an empty name.
const char* GetFileNameOfPath(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = strrchr(path, '\\');
    if (backslash != nullptr)
        return backslash + 1;
    return path;
}

FileEntry::FileEntry()
{
    m_Path[0] = 0;
}

FileEntry::FileEntry(const char* path)
{
    m_Path[0] = 0;
    SetPath(path);
}

FileEntry::FileEntry(const FileEntry& other)
{
    m_Path[0] = 0;
    Assign(other);
}

FileEntry::~FileEntry()
{
    if (m_Handler != nullptr)
        m_Handler->UnbindEntry(*this);
}

void FileEntry::Reset()
{
    m_Path[0] = 0;
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_File = nullptr;
    m_Error = 0;
}

void FileEntry::Assign(const FileEntry& other)
{
    if (this == &other)
        return;
    memcpy(m_Path, other.m_Path, strlen(other.m_Path) + 1);
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    // The open file stays with the other entry; the copy starts closed and is bound anew by the
    // same handler.
    m_File = nullptr;
    m_Error = 0;
    if (m_Handler != nullptr)
        m_Handler->BindEntry(*this);
}

// A path of exactly kMaxFilePathLength characters still fits. On failure the old text is kept;
// otherwise backslashes become slashes, so "a\b" is stored as "a/b". The binding is not touched,
// which lets a handler rewrite the path while it binds the entry.
bool FileEntry::SetPathText(const char* path)
{
    size_t length = strlen(path);
    if (length > kMaxFilePathLength)
    {
        ErrorStringMsg("Path is too long (%zu characters, at most %d allowed): %.128s...", length, (int)kMaxFilePathLength, path);
        return false;
    }
    memcpy(m_Path, path, length + 1);
    ConvertSeparators();
    return true;
}

void FileEntry::ConvertSeparators()
{
    for (char* c = m_Path; *c != 0; ++c)
    {
        if (*c == '\\')
            *c = '/';
    }
}

bool FileEntry::SetPath(const char* path)
{
    Reset();
    if (path == nullptr || !SetPathText(path))
        return false;
    if (!IsFileSystemCreated())
        return false;
    // The handler is chosen by the text as the caller gave it.
    GetFileSystem().FindHandler(path)->BindEntry(*this);
    // The handler may decline to bind, as it does for an archive name without a redirect; the text
    // is kept even then.
    return IsBound();
}

bool FileEntry::Exists()
{
    return m_Handler != nullptr && m_Handler->Exists(*this);
}

bool FileEntry::IsDirectory()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this);
}

bool FileEntry::IsSymLink()
{
    return m_Handler != nullptr && m_Handler->IsSymLink(*this);
}

bool FileEntry::IsLocked()
{
    return m_Handler != nullptr && m_Handler->IsLocked(*this);
}

bool FileEntry::CreateAsFile()
{
    return m_Handler != nullptr && m_Handler->CreateAsFile(*this);
}

bool FileEntry::CreateAsDirectory()
{
    return m_Handler != nullptr && m_Handler->CreateAsDirectory(*this);
}

bool FileEntry::SetFlags(uint32_t mask, uint32_t values)
{
    return m_Handler != nullptr && m_Handler->SetFlags(*this, mask, values);
}

uint64_t FileEntry::Size()
{
    return m_AccessorHandler != nullptr ? m_AccessorHandler->Size(*this) : 0;
}

DateTime FileEntry::GetModificationTime()
{
    return m_Handler != nullptr ? m_Handler->GetModificationTime(*this) : DateTime();
}

bool FileEntry::Delete(bool recursive)
{
    if (m_Handler == nullptr)
        return false;
    bool result = m_Handler->Delete(*this, recursive);
    // The memory file system is offered for unmounting after any delete through it, even a failed
    // one, so the result is saved first.
    if (IsFileSystemCreated() && m_Handler == GetFileSystem().GetMemoryFileSystem())
        GetFileSystem().UnmountMemoryFileSystemIfEmpty();
    return result;
}

bool FileEntry::CopyRecursive(FileEntry& destination)
{
    if (!IsBound() || !destination.IsBound())
        return false;
    bool sameHandlers = m_Handler == destination.m_Handler && m_AccessorHandler == destination.m_AccessorHandler;
    // Deleting the destination first would destroy the source itself, or the copy would
    // descend into its own output forever.
    if (sameHandlers && IsSameOrInside(destination.m_Path, m_Path))
    {
        ErrorStringMsg("Cannot copy '%s' onto itself or into itself ('%s')", m_Path, destination.m_Path);
        return false;
    }

    if (IsDirectory())
    {
        if (IsSymLink())
        {
            WarningStringMsg("Not copying '%s': symbolic links to directories are not followed", m_Path);
            return false;
        }
        FileListing members;
        // Listed before the destination is deleted, so a source that cannot be enumerated leaves
        // the destination as it was.
        if (!m_Handler->Enumerate(*this, members, false, nullptr, 0))
            return false;
        destination.Delete(true);
        // The result of the delete is ignored, since the destination may not have existed;
        // creating the directory decides.
        if (!destination.CreateAsDirectory())
            return false;
        for (FileEntryInfo& member : members)
        {
            // A linked directory inside the tree is skipped with a warning and the copy goes on,
            // whereas one given as the source itself fails the call.
            if (member.isSymLink && member.isDirectory)
            {
                WarningStringMsg("Not copying '%s': symbolic links to directories are not followed", member.entry.GetPath());
                continue;
            }
            std::string target = std::string(destination.m_Path) + "/" + member.entry.GetFileName();
            FileEntry source(member.entry.GetPath());
            FileEntry copy(target.c_str());
            // The first member that fails ends the copy, and what was copied so far stays in the
            // destination.
            if (!source.CopyRecursive(copy))
                return false;
        }
        return true;
    }

    // The destination is only replaced once the source is known to be readable.
    {
        // The probe lives only in this block, so the source is closed again before the destination
        // is deleted.
        FileAccessor probe;
        if (!Exists() || !probe.Open(*this, kFilePermissionRead))
            return false;
    }
    destination.Delete(true);
    if (sameHandlers)
        return m_Handler->CopyFile(*this, destination);
    return CopyFileThroughAccessors(*this, destination);
}

// Tries the handler's own move first and falls back to copy and delete. The fallback replaces an
// existing destination and deletes the source only after the copy has succeeded; if that delete
// fails, the result is false although the copy exists.
bool FileEntry::MoveTo(FileEntry& destination)
{
    if (m_Handler != nullptr && m_Handler == destination.m_Handler && m_AccessorHandler == destination.m_AccessorHandler && m_Handler->Move(*this, destination))
        return true;
    if (!CopyRecursive(destination))
        return false;
    return Delete(true);
}

FileAccessor::~FileAccessor()
{
    if (m_Opened && m_Entry.m_AccessorHandler != nullptr)
        m_Entry.m_AccessorHandler->Close(m_Entry);
}

bool FileAccessor::Open(const FileEntry& entry, int permission, int behaviour)
{
    m_Entry.Assign(entry);
    m_Entry.m_File = nullptr;
    // Set before the handler is asked and not cleared in Close, so a handler's Close must accept
    // an entry whose open failed or which is already closed.
    m_Opened = true;
    if (m_Entry.m_AccessorHandler == nullptr)
        return false;
    return m_Entry.m_AccessorHandler->Open(m_Entry, permission, behaviour);
}

bool FileAccessor::Open(const char* path, int permission, int behaviour)
{
    FileEntry entry(path);
    return Open(entry, permission, behaviour);
}

// Without a handler the count is not written, so callers should set it to 0 beforehand, as File
// does. The same holds for the other three transfers.
bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* count)
{
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->Read(m_Entry, size, buffer, count);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->ReadAt(m_Entry, position, size, buffer, count);
}

bool FileAccessor::Write(uint64_t size, const void* buffer, uint64_t* count)
{
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->Write(m_Entry, size, buffer, count);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* buffer, uint64_t* count)
{
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->WriteAt(m_Entry, position, size, buffer, count);
}

bool FileAccessor::Seek(uint64_t offset, int origin)
{
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    return m_Entry.m_AccessorHandler != nullptr ? m_Entry.m_AccessorHandler->Position(m_Entry) : 0;
}

uint64_t FileAccessor::Size()
{
    return m_Entry.m_AccessorHandler != nullptr ? m_Entry.m_AccessorHandler->Size(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    // Closing an accessor on which Open was never called succeeds; after an Open with an unbound
    // entry it returns false.
    if (!m_Opened)
        return true;
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->Close(m_Entry);
}
