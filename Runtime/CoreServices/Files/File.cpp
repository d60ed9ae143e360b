/*
 * Wraps one entry and one accessor, both owned on the heap, and tracks a position from the counts
 * the accessor reports. Open creates the pair and Release destroys it, so both pointers are set or
 * both are null; without them transfers return 0 or false.
 */
#include "Runtime/CoreServices/Files/File.h"

#include <string>

#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Thread.h"

namespace
{
const int kRetryAttempts = 5;
const double kRetryDelaySeconds = 0.2;
}

File::~File()
{
    Close();
}

void File::Release()
{
    ZOLVA_DELETE(m_Accessor, kMemResource);
    ZOLVA_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
}

bool File::Open(const FileEntry& entry, int permission, int flags)
{
    // An earlier file is dropped here without a report if its close fails; call Close first to
    // learn of that.
    Release();
    m_Position = 0;
    m_Entry = ZOLVA_NEW(FileEntry, kMemResource)(entry);
    m_Accessor = ZOLVA_NEW(FileAccessor, kMemResource)();

    // With the retry flag a hopeless open blocks for about 0.8 s: five attempts with four pauses
    // of 0.2 s, none after the last.
    int attempts = (flags & kFileOpenRetry) != 0 ? kRetryAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (m_Accessor->Open(*m_Entry, permission, 0))
            return true;
        if (attempt + 1 < attempts)
            Thread::Sleep(kRetryDelaySeconds);
    }
    // Nothing was opened, so there is nothing whose close could fail.
    Release();
    return false;
}

bool File::Open(const char* path, int permission, int flags)
{
    FileEntry entry(path);
    return Open(entry, permission, flags);
}

const char* File::GetPath() const
{
    return m_Entry != nullptr ? m_Entry->GetPath() : "";
}

uint64_t File::ReadAt(uint64_t position, void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t count = 0;
    // The count is what the accessor reports, also when the read fails part-way.
    m_Accessor->ReadAt(position, size, buffer, &count);
    m_Position = position + count;
    return count;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t count = 0;
    // The count is what the accessor reports, also when the read fails part-way.
    m_Accessor->Read(size, buffer, &count);
    m_Position += count;
    return count;
}

bool File::WriteAt(uint64_t position, const void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return false;
    uint64_t count = 0;
    bool ok = m_Accessor->WriteAt(position, size, buffer, &count);
    // The position follows the bytes really written, even on failure: 60 of 100 bytes written at
    // position 0 leave it at 60 and return false.
    m_Position = position + count;
    return ok && count == size;
}

bool File::Write(const void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return false;
    uint64_t count = 0;
    bool ok = m_Accessor->Write(size, buffer, &count);
    m_Position += count;
    return ok && count == size;
}

bool File::Close()
{
    bool result = true;
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        // The message is built before Release, which destroys the entry holding the path. Closing
        // a file that is not open returns true and logs nothing.
        std::string message = std::string("Closing file ") + (m_Entry != nullptr ? m_Entry->GetPath() : "");
        LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError, 0);
        result = false;
    }
    Release();
    return result;
}
