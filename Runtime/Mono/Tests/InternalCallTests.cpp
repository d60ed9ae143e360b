/*
 * Tests the boundary between managed code and native functions in both directions. The Calls_
 * functions are queued for registration before the runtime starts and bound by name once it is up;
 * the tests then invoke static methods of the managed class Calls, which call back into them.
 * Results return as boxed values or strings, and failures through the exception pointer handed to
 * InvokeStatic. Calls_Raise produces every native failure the tests need, while a shared
 * destructor counter shows that native locals were cleaned up on the way out. The bound names
 * outlive a single test, so a test that registers again must leave the earlier bindings as they
 * were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ScriptingManagerTestSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"

using namespace ScriptingTest;

namespace
{
// Shared by pointer with the managed ScriptingTests.Vec3 and unboxed as a whole, so both sides
// must agree on three consecutive floats in this order.
struct Vec3
{
    float x, y, z;
};

// Runs on across tests and is not reset, so a test takes its value before the call and checks the
// difference.
int g_GuardsDestroyed = 0;

struct DestructionGuard
{
    ~DestructionGuard() { ++g_GuardsDestroyed; }
};

int Calls_Add(int a, int b)
{
    return a + b;
}

// The "int " prefix, against "string " in the other overload, lets the test see which of the two
// functions a managed call reached.
ScriptingString* Calls_DescribeInt(int value)
{
    return ScriptingStringNew(("int " + std::to_string(value)).c_str());
}

ScriptingString* Calls_DescribeString(ScriptingString* value)
{
    return ScriptingStringNew(("string " + ScriptingStringArgToStdString(value)).c_str());
}

// Returns 1 where its counterpart returns 2, so the number a managed call yields tells which
// function its name is bound to.
int Calls_ReplacedFirst()
{
    return 1;
}

int Calls_ReplacedSecond()
{
    return 2;
}

void Calls_GetVector(Vec3* value)
{
    *value = Vec3{1.0f, 2.0f, 3.0f};
}

// Works in place on the caller's struct: {1, 2, 3} with factor 2 becomes {2, 4, 6}, whose
// components add up to the 12 that the round trip expects.
void Calls_ScaleVector(Vec3* value, float factor)
{
    value->x *= factor;
    value->y *= factor;
    value->z *= factor;
}

// These values pass through managed code as plain ints. The kRaise kinds go through the scripting
// raise helpers, the kThrow kinds are ordinary C++ exceptions, and kRaiseNone takes the default
// branch and returns normally.
enum RaiseKind
{
    kRaiseZolva,
    kRaiseByName,
    kRaiseNullReference,
    kRaiseArgument,
    kRaiseSecurity,
    kRaiseNullForWrapper,
    kRaiseNullPointer,
    kRaiseNone,
    kRaiseUTF8,
    kThrowBadAlloc,
    kThrowRuntimeError,
    kThrowInteger
};

// Fails in the way chosen by kind, with length setting the size of the message. The cases have no
// break because the raise helpers are relied on not to return; one that did would run on into the
// next case.
int Calls_Raise(int kind, int length)
{
    // Both locals must be destroyed while the raise unwinds.
    DestructionGuard guard;
    // The length must not be negative, since the cast would turn it into an enormous size. A
    // message of known length lets the tests measure how much of it survives the trip.
    std::string message(static_cast<size_t>(length), 'x');
    switch (kind)
    {
        case kRaiseZolva:
            RaiseZolvaException("%s", message.c_str());
        case kRaiseByName:
            RaiseExceptionByName("System", "InvalidOperationException", "%s", message.c_str());
        case kRaiseNullReference:
            RaiseNullReferenceException("%s", message.c_str());
        case kRaiseArgument:
            RaiseArgumentException("%s", message.c_str());
        case kRaiseSecurity:
            RaiseSecurityException("%s", message.c_str());
        // Takes no message, so the managed exception is expected to have an empty one whatever
        // length was asked for.
        case kRaiseNullForWrapper:
            RaiseNullReferenceForWrapper();
        case kRaiseNullPointer:
            // The helper raises before the dereference happens, so the null pointer is not read.
            return *ThrowIfNullPointer(static_cast<int*>(nullptr));
        case kRaiseUTF8:
        {
            // A further local that has to be destroyed by the unwinding. Each step appends one
            // two-byte UTF-8 character, so length counts characters here: 3000 gives 6000 bytes.
            std::string text;
            for (int i = 0; i < length; ++i)
                text += "\xc3\xa9";
            RaiseZolvaException("%s", text.c_str());
        }
        case kThrowBadAlloc:
            throw std::bad_alloc();
        case kThrowRuntimeError:
            throw std::runtime_error("native failure " + message);
        case kThrowInteger:
            // An int does not derive from std::exception and carries no what() text, which
            // exercises the handler for unknown types.
            throw length;
        default:
            // The managed CallRaise is expected to answer 42 for this 41, so the test can tell
            // that managed code went on after the call returned.
            return 41;
    }
}

int Calls_Noop(int value)
{
    return value;
}

// Names are written as namespace, class and method. Describe needs its parameter list to separate
// the overloads; Add and others are bound by the bare name, and the tests depend on both forms
// resolving.
void RegisterCalls()
{
    ScriptingRegisterInternalCall("ScriptingTests.Calls::Add", ScriptingInternalCallEntry<&Calls_Add>());
    ScriptingRegisterInternalCall("ScriptingTests.Calls::Describe(int)", ScriptingInternalCallEntry<&Calls_DescribeInt>());
    ScriptingRegisterInternalCall("ScriptingTests.Calls::Describe(string)", ScriptingInternalCallEntry<&Calls_DescribeString>());
    ScriptingRegisterInternalCall("ScriptingTests.Calls::GetVector(ScriptingTests.Vec3&)", ScriptingInternalCallEntry<&Calls_GetVector>());
    ScriptingRegisterInternalCall("ScriptingTests.Calls::ScaleVector", ScriptingInternalCallEntry<&Calls_ScaleVector>());
    ScriptingRegisterInternalCall("ScriptingTests.Calls::Raise", ScriptingInternalCallEntry<&Calls_Raise>());
    ScriptingRegisterInternalCall("ScriptingTests.Calls::Noop", ScriptingInternalCallEntry<&Calls_Noop>());
    // A stand-in, then the engine function that replaces it.
    ScriptingRegisterStandInInternalCall("ScriptingTests.Calls::Replaced", ScriptingInternalCallEntry<&Calls_ReplacedFirst>());
    ScriptingRegisterInternalCall("ScriptingTests.Calls::Replaced", ScriptingInternalCallEntry<&Calls_ReplacedSecond>());
    ScriptingRegisterInternalCall("ScriptingTests.Calls::Kept", ScriptingInternalCallEntry<&Calls_ReplacedFirst>());
}
}

// Called before the runtime starts: the stub runs from RegisterAllInternalCalls once it is up.
void RegisterTestInternalCalls()
{
    AddInternalCallRegistration(RegisterCalls);
}

TEST(InternalCalls, ResolveByNameWithAndWithoutParameterList)
{
    int a = 40, b = 2;
    void* addArgs[] = {&a, &b};
    ScriptingException* exception = nullptr;
    ScriptingObject* sum = InvokeStatic("Calls", "CallAdd", 2, addArgs, &exception);
    // Stops here on failure because a call that raised returns null, which leaves nothing to
    // unbox.
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Unbox<int>(sum), 42);

    // Overloads told apart only by their registered parameter lists.
    int number = 7;
    void* intArgs[] = {&number};
    ScriptingObject* fromInt = InvokeStatic("Calls", "CallDescribeInt", 1, intArgs, &exception);
    EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(fromInt)), "int 7");
    // A string goes in as the object pointer itself, whereas the value types above are passed as
    // pointers to native variables.
    void* stringArgs[] = {ScriptingStringNew("seven")};
    ScriptingObject* fromString = InvokeStatic("Calls", "CallDescribeString", 1, stringArgs, &exception);
    EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(fromString)), "string seven");

    ScriptingObject* replaced = InvokeStatic("Calls", "CallReplaced", 0, nullptr, &exception);
    EXPECT_EQ(Unbox<int>(replaced), 2);
}

// A name belongs to one engine function: a second function under it is refused (logged and
// answered false) and the first stays bound; a stand-in gives way to it and never replaces it.
TEST(InternalCalls, ANameBoundToAnEngineFunctionRefusesAnotherOne)
{
    const char* const kName = "ScriptingTests.Calls::Kept";
    // Has to exist before the registrations below, or the log line they produce would be missed.
    LogRecorder recorder;
    // Registering the function that is already bound to the name is accepted and answers true;
    // only a different function counts as a conflict.
    EXPECT_TRUE(ScriptingRegisterInternalCall(kName, ScriptingInternalCallEntry<&Calls_ReplacedFirst>()));
    EXPECT_FALSE(ScriptingRegisterInternalCall(kName, ScriptingInternalCallEntry<&Calls_ReplacedSecond>()));
    ScriptingRegisterStandInInternalCall(kName, ScriptingInternalCallEntry<&Calls_ReplacedSecond>());
    EXPECT_EQ(recorder.Matching("Internal call ScriptingTests.Calls::Kept is registered twice").size(), 1u);
    const std::vector<std::string>& refused = ScriptingRefusedInternalCalls();
    EXPECT_NE(std::find(refused.begin(), refused.end(), kName), refused.end());

    ScriptingException* exception = nullptr;
    EXPECT_EQ(Unbox<int>(InvokeStatic("Calls", "CallKept", 0, nullptr, &exception)), 1);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Unbox<int>(InvokeStatic("Calls", "CallReplaced", 0, nullptr, &exception)), 2);
}

TEST(InternalCalls, StructsCrossByReferenceBothWays)
{
    // Managed code gets a struct from the engine (out) and has the engine change it (ref).
    float factor = 2.0f;
    void* args[] = {&factor};
    ScriptingException* exception = nullptr;
    ScriptingObject* total = InvokeStatic("Calls", "RoundTrip", 1, args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_FLOAT_EQ(Unbox<float>(total), 12.0f);

    // The engine passes its own struct by reference and sees managed code's changes.
    Vec3 value{1.0f, 3.0f, 5.0f};
    // The managed by-reference parameter points straight at this native struct, so its writes are
    // visible here without unboxing anything.
    void* refArgs[] = {&value};
    InvokeStatic("Calls", "ModifyByRef", 1, refArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_FLOAT_EQ(value.x, 2.0f);
    EXPECT_FLOAT_EQ(value.y, 6.0f);
    EXPECT_FLOAT_EQ(value.z, -5.0f);

    // A struct result comes back boxed.
    float x = 4.0f;
    void* makeArgs[] = {&x};
    Vec3 made = Unbox<Vec3>(InvokeStatic("Calls", "MakeVector", 1, makeArgs, &exception));
    EXPECT_FLOAT_EQ(made.x, 4.0f);
    EXPECT_FLOAT_EQ(made.y, 5.0f);
    EXPECT_FLOAT_EQ(made.z, 6.0f);
}

// Sends each kind of raise through managed code and checks the exception's class, its message
// length and the native cleanup.
TEST(InternalCalls, RaisedExceptionsReachTheManagedCallerAfterDestructorsRun)
{
    struct Case
    {
        int kind;
        int length;
        const char* nameSpace;
        const char* className;
        // Counted in bytes of the message after it has been through the managed string.
        size_t expectedLength;
    };
    // The message limit is 5119 bytes: 5119 arrives whole, 5120 loses one byte and 9000 is cut to
    // 5119. The last two rows ignore the requested length of 5, giving an empty message and the
    // six bytes of "(null)".
    const Case cases[] = {
        {kRaiseZolva, 10, "ZolvaEngine", "ZolvaException", 10},
        {kRaiseZolva, 5119, "ZolvaEngine", "ZolvaException", 5119},
        {kRaiseZolva, 5120, "ZolvaEngine", "ZolvaException", 5119},
        {kRaiseZolva, 9000, "ZolvaEngine", "ZolvaException", 5119},
        {kRaiseByName, 12, "System", "InvalidOperationException", 12},
        {kRaiseNullReference, 3, "System", "NullReferenceException", 3},
        {kRaiseArgument, 4, "System", "ArgumentException", 4},
        {kRaiseSecurity, 5, "System.Security", "SecurityException", 5},
        {kRaiseNullForWrapper, 5, "System", "NullReferenceException", 0},
        {kRaiseNullPointer, 5, "System", "NullReferenceException", 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " length " << c.length);
        const int guardsBefore = g_GuardsDestroyed;
        int kind = c.kind, length = c.length;
        void* args[] = {&kind, &length};
        // Fresh for each row, so an exception left by an earlier row cannot satisfy the checks of
        // this one.
        ScriptingException* exception = nullptr;
        EXPECT_EQ(InvokeStatic("Calls", "CallRaise", 2, args, &exception), nullptr);
        ASSERT_NE(exception, nullptr);
        ScriptingClass* klass = ScriptingObjectGetClass(exception);
        EXPECT_STREQ(ScriptingClassGetNamespace(klass), c.nameSpace);
        EXPECT_STREQ(ScriptingClassGetName(klass), c.className);
        const std::string message = ExceptionMessage(exception);
        EXPECT_EQ(message.size(), c.expectedLength);
        if (c.kind == kRaiseNullPointer)
        {
            EXPECT_EQ(message, "(null)");
        }
        // One more than before means the guard in Calls_Raise was destroyed exactly once by the
        // time the managed exception was delivered.
        EXPECT_EQ(g_GuardsDestroyed, guardsBefore + 1);
    }
}

// Plain C++ exceptions must not unwind through managed frames, so they have to arrive as managed
// exceptions with the native locals already destroyed.
TEST(InternalCalls, NativeExceptionsBecomeManagedOnesAtTheShim)
{
    struct Case
    {
        int kind;
        const char* nameSpace;
        const char* className;
        const char* message;
    };
    // Out of memory keeps a class of its own and the other two become the engine's exception. The
    // first message is the what() text of std::bad_alloc, whose wording belongs to the C++
    // library; "xxx" in the second comes from the length of 3 used below.
    const Case cases[] = {
        {kThrowBadAlloc, "System", "OutOfMemoryException", "std::bad_alloc"},
        {kThrowRuntimeError, "ZolvaEngine", "ZolvaException", "native failure xxx"},
        {kThrowInteger, "ZolvaEngine", "ZolvaException", "An internal call failed with a native exception of unknown type"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        const int guardsBefore = g_GuardsDestroyed;
        int kind = c.kind, length = 3;
        void* args[] = {&kind, &length};
        ScriptingException* exception = nullptr;
        EXPECT_EQ(InvokeStatic("Calls", "CallRaise", 2, args, &exception), nullptr);
        ASSERT_NE(exception, nullptr);
        ScriptingClass* klass = ScriptingObjectGetClass(exception);
        EXPECT_STREQ(ScriptingClassGetNamespace(klass), c.nameSpace);
        EXPECT_STREQ(ScriptingClassGetName(klass), c.className);
        EXPECT_EQ(ExceptionMessage(exception), c.message);
        EXPECT_EQ(g_GuardsDestroyed, guardsBefore + 1);
    }
}

TEST(InternalCalls, ManagedCodeCatchesRaisedExceptionAndCarriesOn)
{
    // Only the kind is passed; the three x characters expected below show that the managed method
    // asks for a length of 3 itself.
    int kind = kRaiseArgument;
    void* args[] = {&kind};
    ScriptingException* exception = nullptr;
    ScriptingObject* text = InvokeStatic("Calls", "CatchRaise", 1, args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(text)), "ArgumentException:xxx");

    // After a caught exception a call that does not raise must still work and leave the exception
    // pointer null.
    int none = kRaiseNone, length = 0;
    void* noneArgs[] = {&none, &length};
    EXPECT_EQ(Unbox<int>(InvokeStatic("Calls", "CallRaise", 2, noneArgs, &exception)), 42);
    EXPECT_EQ(exception, nullptr);
}

// Cutting on a byte count alone could leave half a character at the end, which would not be valid
// UTF-8.
TEST(InternalCalls, MessageCutAtTheLimitKeepsWholeCharacters)
{
    // 3000 two-byte characters: the cut at 5119 bytes would split the 2560th.
    int kind = kRaiseUTF8, length = 3000;
    void* args[] = {&kind, &length};
    ScriptingException* exception = nullptr;
    InvokeStatic("Calls", "CallRaise", 2, args, &exception);
    ASSERT_NE(exception, nullptr);
    const std::string message = ExceptionMessage(exception);
    // 2559 whole characters take 5118 bytes. The next one would need bytes 5119 and 5120, one past
    // the limit, so it is dropped entirely.
    EXPECT_EQ(message.size(), 5118u);
    EXPECT_EQ(message.substr(0, 4), "\xc3\xa9\xc3\xa9");
}

// Here the exception starts in managed code, with no native raise involved. InvokeStatic returns
// null and hands it over through the pointer, and the native caller carries on.
TEST(InternalCalls, ManagedExceptionIsCapturedNotPropagated)
{
    ScriptingException* exception = nullptr;
    EXPECT_EQ(InvokeStatic("Calls", "Throw", 0, nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), "InvalidOperationException");
    EXPECT_EQ(ExceptionMessage(exception), "managed failure");
}
