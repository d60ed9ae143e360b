#pragma once

#include <cstdint>
#include <string>

// A serialized file's companion file whose bytes engine arrays may borrow. Owned by its
// serialized file. A streamed image keeps only its path; any other is read whole at creation.
class ResourceImage
{
public:
    ResourceImage(const char* path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Null when streamed or when the file could not be read.
    const uint8_t* GetData() const { return m_Data; }
    uint64_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    std::string m_Path;
};
