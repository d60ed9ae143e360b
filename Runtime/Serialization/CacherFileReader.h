#pragma once

#include <cstddef>
#include <cstdint>

// The file cacher's only access to the disk: open by path, measure once, positioned reads.
// Kept to these calls so that the cacher can move onto the engine's file system and its
// asynchronous reader without other changes. Owns its descriptor.
class CacherFileReader
{
public:
    explicit CacherFileReader(const char* path);
    ~CacherFileReader();
    CacherFileReader(const CacherFileReader&) = delete;
    CacherFileReader& operator=(const CacherFileReader&) = delete;

    // 0 when the file cannot be opened.
    size_t GetLength() const { return m_Length; }
    // Bytes delivered at position (fewer at the file's end or on an error; 0 when not open).
    size_t Read(void* destination, size_t position, size_t size) const;

private:
    int m_Descriptor = -1;
    size_t m_Length = 0;
};
