#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/Serialization/ManagedCommands.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

class MonoBehaviour;
class MonoManager;

// The one runtime of the test process, with a scripting manager whose assemblies are
// "ZolvaEngine.dll" and "ManagedSerializationTests.dll". The field rules compare against the
// fixture assembly's value types and attributes (namespace SerializationFixtures).
namespace FieldTest
{
MonoManager& Manager();
ScriptingClass* Class(const char* name);
// Invokes a static method of a fixture class with object arguments.
ScriptingObject* InvokeStatic(const char* className, const char* method, std::vector<void*> arguments);
std::string StringResult(ScriptingObject* result);
bool BoolResult(ScriptingObject* result);

// A standalone script component of the fixture class with its constructed managed instance;
// destroyed by DestroyBehaviour.
MonoBehaviour* NewBehaviour(const char* className);
void DestroyBehaviour(MonoBehaviour* behaviour);

// Destroys its behaviours when the test ends.
class Behaviours
{
public:
    Behaviours() = default;
    Behaviours(const Behaviours&) = delete;
    Behaviours& operator=(const Behaviours&) = delete;
    ~Behaviours()
    {
        for (MonoBehaviour* behaviour : m_Behaviours)
            DestroyBehaviour(behaviour);
    }
    MonoBehaviour* Make(const char* className)
    {
        m_Behaviours.push_back(NewBehaviour(className));
        return m_Behaviours.back();
    }

private:
    std::vector<MonoBehaviour*> m_Behaviours;
};

// Records log entries and keeps the console quiet while it lives.
class LogRecorder
{
public:
    LogRecorder()
    {
        s_Active = this;
        SetPostLogHook(&Record);
        SetConsoleHook([](int, const char*, va_list) { return 0; });
    }
    ~LogRecorder()
    {
        SetConsoleHook(nullptr);
        SetPostLogHook(nullptr);
        s_Active = nullptr;
    }
    struct Entry
    {
        std::string text;
        std::string file;
        int line;
        int mode;
    };
    std::vector<Entry> entries;

private:
    static void Record(const char* text, int, const char* file, int line, int mode, int, int, void*)
    {
        s_Active->entries.push_back(Entry{text, file, line, mode});
    }
    static inline LogRecorder* s_Active = nullptr;
};

// The behaviour's managed fields as the write pass stores them.
std::vector<uint8_t> WriteManaged(MonoBehaviour& behaviour, uint32_t flags = 0);

// Reads the behaviour's managed fields from big-endian bytes, expecting every byte read and
// none past the end.
void ReadSwapped(MonoBehaviour& behaviour, const std::vector<uint8_t>& bytes);

// The managed fields' tree under a "Base" root, as the behaviour's own transfer opens it.
TypeTree DescribeManaged(MonoBehaviour& behaviour);

// Reads bytes stored with the tree into the behaviour; answers whether the data was out of bounds.
bool ReadChecked(MonoBehaviour& behaviour, const TypeTree& tree, const std::vector<uint8_t>& bytes);

// Names of the commands of a class's list for a pass, children included, in list order.
std::vector<std::string> CommandNames(const char* className, ManagedTransferPass pass);

// The address of a field of a managed object, searched through its bases.
uint8_t* FieldAddress(ScriptingObject* object, const char* name);
template<class T>
T& Field(ScriptingObject* object, const char* name)
{
    return *reinterpret_cast<T*>(FieldAddress(object, name));
}

// The fields of the Arrays fixture after Arrays.Fill, in either byte order.
inline std::vector<uint8_t> FilledArraysBytes(bool bigEndian)
{
    FixtureBytes b(bigEndian);
    b.Put<int32_t>(5).PutRaw({1, 2, 3, 4, 5}).Align4();
    b.Put<int32_t>(1).PutRaw({1}).Align4();
    b.Put<int32_t>(0);
    b.Put<int32_t>(3).Put<int16_t>(-1).Put<int16_t>(2).Put<int16_t>(-3).Align4();
    b.Put<int32_t>(3).Put<int32_t>(3).PutRaw({'o', 'n', 'e'}).Align4().Put<int32_t>(0).Put<int32_t>(5).PutRaw({'t', 'h', 'r', 'e', 'e'}).Align4();
    b.Put<int32_t>(2).Put<float>(1).Put<float>(2).Put<float>(3).Put<float>(-1).Put<float>(0).Put<float>(0);
    b.Put<int32_t>(1);
    for (int i = 0; i < 16; ++i)
        b.Put<float>(i == 1 ? 5.0f : 0.0f);
    b.Put<int32_t>(2).Put<int32_t>(10).Put<int32_t>(20);
    b.Put<int32_t>(2).Put<int32_t>(1).PutRaw({'a'}).Align4().Put<int32_t>(2).PutRaw({'b', 'c'}).Align4();
    b.Put<int32_t>(2).Put<int32_t>(7).Put<int32_t>(-3);
    return b.bytes;
}
}
