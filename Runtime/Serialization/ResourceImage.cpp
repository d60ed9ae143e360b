#include "Runtime/Serialization/ResourceImage.h"

#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

ResourceImage::ResourceImage(const char* path, bool streamed)
{
    if (streamed)
    {
        m_Path = path;
        return;
    }
    uint64_t length = GetFileLength(path);
    if (length == 0)
        return;
    m_Data = static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(kMemResource, length, 16));
    if (m_Data == nullptr)
        return;
    if (!ReadFromFile(path, m_Data, 0, length))
    {
        ZOLVA_FREE(kMemResource, m_Data);
        m_Data = nullptr;
        return;
    }
    m_Size = length;
}

ResourceImage::~ResourceImage()
{
    if (m_Data != nullptr)
        ZOLVA_FREE(kMemResource, m_Data);
}
