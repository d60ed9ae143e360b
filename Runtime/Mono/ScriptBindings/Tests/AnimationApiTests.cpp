/*
 * Checks the managed animation, webcam and particle types by calling small methods of a managed
 * test class and comparing their answers. Many of those methods pack several results into one
 * string, so a single comparison covers them together. Expected name hashes are computed with zlib
 * rather than written as constants. The table-driven tests name the failing row in their messages,
 * and the last test covers the errors raised for animators without an engine object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <zlib.h>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingObjects.h"

using namespace BindingsTest;

namespace
{
const char* const kClass = "AnimationCalls";

// Passes null on as a managed null, which lets the tests tell a null string from an empty one.
ScriptingString* Text(const char* text)
{
    return text != nullptr ? ScriptingStringNew(text) : nullptr;
}

int32_t ZlibHash(const std::string& bytes)
{
    // The inner call with a null buffer returns zlib's starting value. The cast keeps the 32 bits,
    // so a checksum of 0x80000000 or more appears negative, as it does in a managed int.
    return static_cast<int32_t>(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

int32_t Hash(const char* text)
{
    return Unbox<int32_t>(CallOk(kClass, "Hash", {Text(text)}));
}

std::string CallText(const char* method, std::vector<void*> arguments)
{
    return ToString(CallOk(kClass, method, std::move(arguments)));
}

// Counts the entries that begin with the message: rfind with position 0 can match only at the
// start of the text.
size_t WrongSourceCount(const BindingsLogRecorder& recorder)
{
    size_t count = 0;
    for (const BindingsLogEntry& entry : recorder.entries)
        count += entry.text.rfind("AnimationEvent was not fired", 0) == 0 ? 1 : 0;
    return count;
}
}

TEST(AnimationApi, StringToHashIsZlibsCrc32OfTheUtf8BytesAndZeroForNullOrEmpty)
{
    // Besides ASCII, the names contain two-, three- and four-byte UTF-8 sequences, which would
    // give other hashes if characters were hashed instead of bytes.
    const char* const names[] = {"a", "Idle", "Base Layer.Idle", "Jump Trigger", "caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac",
                                 "\xf0\x9f\x90\xb8 frog"};
    for (const char* name : names)
        EXPECT_EQ(Hash(name), ZlibHash(name)) << name;
    // Calls zlib directly with the 15 bytes of the name, so this expectation does not depend on
    // the ZlibHash helper.
    EXPECT_EQ(Hash("Base Layer.Idle"), static_cast<int32_t>(crc32(0L, reinterpret_cast<const Bytef*>("Base Layer.Idle"), 15)));
    EXPECT_EQ(Hash(""), 0);
    EXPECT_EQ(Hash(nullptr), 0);
    // As the animator's own hash: a name ends at its first zero character.
    EXPECT_EQ(Unbox<int32_t>(CallOk(kClass, "Hash", {ScriptingStringNewLength("Jump\0Tail", 9)})), ZlibHash("Jump"));
}

TEST(AnimationApi, StateInfoMatchesANameByFullPathNameOrPathAndATagByItsHash)
{
    const int32_t idle = ZlibHash("Idle");
    const int32_t layer = ZlibHash("Base Layer");
    const int32_t full = ZlibHash("Base Layer.Idle");
    const int32_t tag = ZlibHash("Ground");
    struct Row
    {
        int32_t name, path, fullPath, tag, loop;
        const char* query;
        const char* expected;
    };
    // The expected text has three places, for the name match, the tag match and looping, with "-"
    // for no. A loop value of 2 still reads as looping, so the test is for non-zero rather than
    // for one bit.
    const Row rows[] = {
        {idle, layer, full, tag, 0, "Base Layer.Idle", "name - -"},
        {idle, layer, full, tag, 1, "Idle", "name - loop"},
        {idle, layer, full, tag, 0, "Base Layer", "name - -"},
        {idle, layer, full, tag, 0, "Ground", "- tag -"},
        {idle, layer, full, tag, 2, "Run", "- - loop"},
        // The empty name hashes to 0, which matches an unset hash.
        {idle, layer, 0, tag, 0, "", "name - -"},
        {idle, layer, full, 0, 0, "", "- tag -"},
        {idle, layer, full, tag, 0, "", "- - -"},
    };
    for (const Row& row : rows)
    {
        // Arguments of value types are passed by address as non-const pointers, so the fields of
        // the const row are copied into locals first.
        int32_t name = row.name, path = row.path, fullPath = row.fullPath, tagHash = row.tag, loop = row.loop;
        EXPECT_EQ(CallText("StateQuery", {&name, &path, &fullPath, &tagHash, &loop, Text(row.query)}), row.expected)
            << row.query << " loop " << row.loop;
    }
}

TEST(AnimationApi, TransitionInfoFallsBackFromItsNameToItsFullPathAndReadsTwoTypeBits)
{
    const int32_t name = ZlibHash("Idle -> Run");
    const int32_t user = ZlibHash("Start");
    const int32_t full = ZlibHash("Base Layer.Idle -> Base Layer.Run");
    struct Row
    {
        int32_t type;
        const char* query;
        const char* expected;
    };
    // The last two places show the bits of value 2 and 4: type 2 gives "1-", 4 gives "-2" and 6
    // gives "12". Type 1 sets neither and gives "--". The query "Run" shows that part of a name is
    // no match.
    const Row rows[] = {
        {0, "Idle -> Run", "name - --"},
        {1, "Base Layer.Idle -> Base Layer.Run", "name - --"},
        {2, "Start", "- user 1-"},
        {4, "Run", "- - -2"},
        {6, "", "- - 12"},
    };
    for (const Row& row : rows)
    {
        int32_t n = name, u = user, f = full, type = row.type;
        EXPECT_EQ(CallText("TransitionQuery", {&n, &u, &f, &type, Text(row.query)}), row.expected) << row.query << " type " << row.type;
    }
}

TEST(AnimationApi, AnimationEventDefaultsAndItsTwoNamesOfTheStringArgument)
{
    EXPECT_EQ(CallText("EventDefaults", {}), "[0|||True|0|0|0|False|False]");
    EXPECT_EQ(CallText("SharedString", {}), "from data|from parameter");
}

TEST(AnimationApi, SourceAccessorsOfTheOtherSourceLogOneErrorEachAndStillAnswer)
{
    struct Row
    {
        int source;
        size_t errors;
    };
    // Legacy events have no animator state or clip; animator events no animation state.
    const Row rows[] = {{0, 3}, {1, 2}, {2, 1}};
    for (const Row& row : rows)
    {
        int source = row.source;
        // A new recorder for each row starts the count afresh.
        BindingsLogRecorder recorder;
        EXPECT_EQ(CallText("SourceAccessors", {&source}), "True|7|0.5") << "source " << row.source;
        EXPECT_EQ(WrongSourceCount(recorder), row.errors) << "source " << row.source;
        // Equal totals mean that nothing besides the expected errors was logged.
        EXPECT_EQ(recorder.entries.size(), row.errors) << "source " << row.source;
    }
}

TEST(AnimationApi, EventHashIsThirtyThreeTimesTheNameHashPlusTheTimeHashWrapping)
{
    struct Row
    {
        const char* name;
        float time;
    };
    const Row rows[] = {{"", 0.0f}, {"Footstep", 0.25f}, {"OnLanded with a longer name", -3.5f}};
    for (const Row& row : rows)
    {
        float time = row.time;
        // Both part hashes come from the runtime, so the test does not depend on how it hashes
        // strings. They are combined as unsigned because wrapping is defined there, while signed
        // overflow is not: 33 * 0x80000000 keeps the low bits 0x80000000.
        const uint32_t nameHash = static_cast<uint32_t>(Unbox<int32_t>(CallOk(kClass, "StringHashCode", {Text(row.name)})));
        const uint32_t timeHash = static_cast<uint32_t>(Unbox<int32_t>(CallOk(kClass, "FloatHashCode", {&time})));
        const int32_t expected = static_cast<int32_t>(33u * nameHash + timeHash);
        EXPECT_EQ(Unbox<int32_t>(CallOk(kClass, "EventHash", {Text(row.name), &time})), expected) << row.name;
    }
}

TEST(AnimationApi, WebCamDeviceIsFrontFacingByBitZeroOfItsFlags)
{
    struct Row
    {
        int32_t flags;
        const char* expected;
    };
    // Flags 2 shows that a non-zero value alone is not enough, and -1, with all bits set, that the
    // other bits do no harm.
    const Row rows[] = {{0, "Back|False"}, {1, "Back|True"}, {2, "Back|False"}, {3, "Back|True"}, {-1, "Back|True"}};
    for (const Row& row : rows)
    {
        int32_t flags = row.flags;
        EXPECT_EQ(CallText("WebCam", {Text("Back"), &flags}), row.expected) << row.flags;
    }
}

TEST(AnimationApi, ParticleAccessorsEachReadAndWriteTheirOwnFieldOfTheEngineRecord)
{
    // The values differ except for the first and last, both 1, so accessors that share or swap a
    // field show up unless they are exactly those two.
    const float expected[] = {1.0f, 1.5f, 1.75f, 2.0f, 2.5f, 2.75f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    constexpr int kCount = int(sizeof(expected) / sizeof(expected[0]));

    ScriptingObject* boxed = CallOk(kClass, "WrittenParticle", {});
    // The fields of a boxed value start after the object header. Reading them as an array relies
    // on the record beginning with 15 consecutive floats, 60 bytes.
    const float* stored = reinterpret_cast<const float*>(reinterpret_cast<const char*>(boxed) + kScriptingBoxedValueOffset);
    ScriptingArray* read = reinterpret_cast<ScriptingArray*>(CallOk(kClass, "ReadParticle", {}));
    // Stops the test on a wrong length, since the loop would otherwise read past the end of a
    // shorter array.
    ASSERT_EQ(ScriptingArrayLength(read), kCount);
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(stored[i], expected[i]) << "stored float " << i;
        EXPECT_EQ(*static_cast<const float*>(ScriptingArrayElementAddress(read, i, sizeof(float))), expected[i]) << "getter " << i;
    }
}

TEST(AnimationApi, AnimatorCallsOnANullOrUnboundAnimatorRaiseTheNullReferenceError)
{
    ScriptingObject* unbound = CallOk(kClass, "Unbound", {});
    for (ScriptingObject* animator : {static_cast<ScriptingObject*>(nullptr), unbound})
    {
        for (const char* method : {"SetTrigger", "ResetTrigger", "Controller"})
        {
            std::vector<void*> arguments = {animator};
            // The Controller method takes only the animator; the two trigger methods also need a
            // name, or the argument count would be wrong.
            if (std::string(method) != "Controller")
                arguments.push_back(Text("Jump"));
            // Reset for each call, so an exception from an earlier round cannot pass for a new
            // one.
            ScriptingException* exception = nullptr;
            Call(kClass, method, arguments, &exception);
            // A null receiver is refused before the call; an unbound one by the engine, with an empty message.
            const std::string described = Describe(exception);
            // With a null receiver only the type prefix is compared and the message is left open;
            // the unbound case compares the whole text, so its message must be empty.
            if (animator == nullptr)
                EXPECT_EQ(described.rfind("System.NullReferenceException: ", 0), 0u) << method << " null: " << described;
            else
                EXPECT_EQ(described, "System.NullReferenceException: ") << method << " unbound";
        }
    }
}
