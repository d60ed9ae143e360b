/*
 * Including this header installs the class callbacks of the navigation data during static
 * initialisation and gives tests two tools. A recorder collects log messages through the post-log
 * hook, which reaches it by one static pointer, so two recorders must not overlap in time. A
 * builder lays out serialized bytes in native or swapped order through chained calls.
 */
#pragma once

#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/Navigation/NavMeshAreas.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Serialization/TypeTree.h"

// The navigation classes join the class table the checked-read environment builds.
inline const bool g_NavigationClassesInstalled = [] {
    NavMeshAreas::InstallClassCallbacks();
    NavMeshData::InstallClassCallbacks();
    return true;
}();

// Every message logged while it lives.
class NavLogRecorder
{
public:
    NavLogRecorder()
    {
        // Set before the hook, because Record dereferences the pointer as soon as a message
        // arrives; the destructor undoes the two in reverse.
        s_Current = this;
        SetPostLogHook(&Record);
    }
    ~NavLogRecorder()
    {
        SetPostLogHook(nullptr);
        s_Current = nullptr;
    }
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const std::string& message : messages)
            count += message.find(text) != std::string::npos;
        return count;
    }

    std::vector<std::string> messages;

private:
    static void Record(const char* text, int, const char*, int, int, int, int, void*) { s_Current->messages.push_back(text); }
    static inline NavLogRecorder* s_Current = nullptr;
};

// A stream in either byte order, built field by field.
class StreamBuilder
{
public:
    explicit StreamBuilder(bool swapped) : m_Swapped(swapped) {}

    // Reverses the whole of T, so a struct must go in field by field: int32_t 1 becomes 00 00 00
    // 01 when swapped on a little-endian machine.
    template<class T>
    StreamBuilder& Value(T value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (m_Swapped)
            std::reverse(bytes, bytes + sizeof(T));
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    StreamBuilder& Bytes(const void* data, size_t count)
    {
        const unsigned char* first = static_cast<const unsigned char*>(data);
        m_Bytes.insert(m_Bytes.end(), first, first + count);
        return *this;
    }
    StreamBuilder& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    StreamBuilder& String(const std::string& text)
    {
        // "abcde" starting on a multiple of 4 takes 4 length bytes, 5 characters and 3 of padding,
        // 12 in total.
        Value(int32_t(text.size()));
        Bytes(text.data(), text.size());
        return Align();
    }
    const std::vector<uint8_t>& bytes() const { return m_Bytes; }

private:
    bool m_Swapped;
    std::vector<uint8_t> m_Bytes;
};
