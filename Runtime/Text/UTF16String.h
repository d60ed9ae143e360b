#pragma once

#include <cstdint>

// UTF-16 text as the text layout and the GUI read it: code units without a terminator. An owned
// buffer is freed with the string; a borrowed one (owns false) belongs to whoever set it.
struct UTF16String
{
    uint16_t* text = nullptr;
    int32_t length = 0;
    bool owns = false;

    UTF16String() = default;
    // Converts NUL-terminated UTF-8 (malformed input converts leniently); empty, owning nothing,
    // for an empty or null string.
    explicit UTF16String(const char* utf8);
    // The same for byteCount bytes, which need no terminator.
    UTF16String(const char* utf8, int32_t byteCount);
    // An owned copy of the units; empty when the source is.
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    void InitFromUTF8(const char* utf8, int32_t byteCount);

private:
    void Release();
};
