/*
 * Checks the managed name hash against zlib's CRC-32, an independent implementation, by calling
 * the script method through the scripting runtime.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <zlib.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"

namespace
{
// Animator.StringToHash of text's first length bytes, through the managed API.
int32_t ManagedHash(const char* text, int length)
{
    ScriptingClass* animator = GetScriptingClassByName("", "ZolvaEngine", "Animator");
    EXPECT_NE(animator, nullptr);
    ScriptingMethod* method = animator != nullptr ? ScriptingClassFindMethod(animator, "StringToHash", 1) : nullptr;
    EXPECT_NE(method, nullptr);
    if (method == nullptr)
        return 0;
    // The length is passed explicitly so that a zero character inside the text reaches the managed
    // string.
    void* arguments[] = {text != nullptr ? ScriptingStringNewLength(text, length) : nullptr};
    ScriptingException* exception = nullptr;
    ScriptingObject* boxed = ScriptingMethodInvoke(method, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    // The int comes back boxed: its value lies a fixed offset past the start of the object.
    return boxed != nullptr ? *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset) : 0;
}

int32_t ZlibHash(const char* text)
{
    return int32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text), uInt(strlen(text))));
}
} // namespace

TEST(AnimatorBindingsTests, StringToHashIsTheAnimationSystemsNameHash)
{
    // The third name ends in a two-byte UTF-8 character, so it matches only if the managed UTF-16
    // string is hashed as UTF-8.
    for (const char* name : {"Idle", "Base Layer.Idle", "caf\xc3\xa9", "Jump"})
        EXPECT_EQ(ManagedHash(name, int(strlen(name))), ZlibHash(name)) << name;
    EXPECT_EQ(ManagedHash("", 0), 0);
    EXPECT_EQ(ManagedHash(nullptr, 0), 0);
    // A name ends at its first zero character.
    EXPECT_EQ(ManagedHash("Jump\0Tail", 9), ZlibHash("Jump"));
}
