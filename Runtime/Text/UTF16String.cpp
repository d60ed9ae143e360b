/*
 * Fills and frees the UTF-16 buffer. Copying and converting both start with Release, so a string
 * can be refilled, and the constructors rely on the members' null defaults there.
 */
#include "Runtime/Text/UTF16String.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/UTF8.h"

UTF16String::UTF16String(const char* utf8)
{
    InitFromUTF8(utf8, utf8 != nullptr ? int32_t(std::strlen(utf8)) : 0);
}

UTF16String::UTF16String(const char* utf8, int32_t byteCount)
{
    InitFromUTF8(utf8, byteCount);
}

UTF16String::UTF16String(const UTF16String& other)
{
    *this = other;
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    // Without this test Release would free the very units about to be copied.
    if (this == &other)
        return *this;
    Release();
    if (other.length == 0)
        return *this;
    text = static_cast<uint16_t*>(ZOLVA_MALLOC(kMemUTF16String, size_t(other.length) * sizeof(uint16_t)));
    std::memcpy(text, other.text, size_t(other.length) * sizeof(uint16_t));
    length = other.length;
    // The copy owns its buffer even when the source only borrowed its own.
    owns = true;
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::InitFromUTF8(const char* utf8, int32_t byteCount)
{
    Release();
    if (utf8 == nullptr || byteCount <= 0)
        return;
    // A UTF-8 byte never gives more than one UTF-16 unit.
    text = static_cast<uint16_t*>(ZOLVA_MALLOC(kMemUTF16String, size_t(byteCount) * sizeof(uint16_t)));
    owns = true;
    int units = 0;
    UTF8ToUTF16(utf8, byteCount, text, units);
    // Can be less than the units allocated: the two bytes C3 A9 become one unit.
    length = units;
}

void UTF16String::Release()
{
    // A borrowed buffer is only forgotten, not freed.
    if (owns && text != nullptr)
        ZOLVA_FREE(kMemUTF16String, text);
    text = nullptr;
    length = 0;
    owns = false;
}
