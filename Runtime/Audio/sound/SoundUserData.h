#pragma once

#include <cstdint>

// The user data the engine hands the kit for a sound record or a channel. A callback that gets
// user data back from the kit trusts the owner only when the tag names the type it expects.
struct SoundUserDataGeneric
{
    uint32_t typeTag;
    void* owner;
    const char* typeName;

    template<class T>
    static SoundUserDataGeneric Make(T* owner)
    {
        return SoundUserDataGeneric{GetTypeTag<T>(), owner, GetUserDataString<T>()};
    }

    // The owner when the tag matches T, else null.
    template<class T>
    T* GetOwner() const
    {
        return typeTag == GetTypeTag<T>() ? static_cast<T*>(owner) : nullptr;
    }

    template<class T>
    static const char* GetUserDataString();

    // CRC-32 of the type's name text, computed once per type.
    template<class T>
    static uint32_t GetTypeTag()
    {
        static const uint32_t tag = ComputeTag(GetUserDataString<T>());
        return tag;
    }

private:
    static uint32_t ComputeTag(const char* text);
};
