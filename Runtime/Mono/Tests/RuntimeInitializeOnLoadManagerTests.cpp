/*
 * Tests the manager that runs static managed methods at load time: the order of the run, the
 * handling of bad entries, its stored form and its registration. An order list holds indices into
 * the method table, a method row holds an index into the class table, and a class row holds
 * indices of an assembly and a namespace. The run tests fill those tables through LoadTimeTables,
 * call ExecuteMethods and read what ran from a log kept on the managed side. The stream test fills
 * the tables directly and compares them with a hand-built byte layout.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Tests/ScriptingManagerTestSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

using namespace ScriptingTest;

namespace
{
using LoadManager = RuntimeInitializeOnLoadManager;

// Reading also empties the log: a second call with no run in between gives an empty string. The
// run tests therefore call it once before ExecuteMethods, to throw away what earlier tests left.
std::string DrainLoadTimeLog()
{
    return ScriptingStringToStdString(static_cast<ScriptingString*>(InvokeStatic("LoadTimeMethods", "Drain", 0, nullptr, nullptr)));
}

// Tables with one class per row of classes and the methods listed in order.
class LoadTimeTables
{
public:
    explicit LoadTimeTables(LoadManager& manager) : m_Manager(manager)
    {
        // Index 0 of both lists leads to the loaded test assembly; index 1 of both names something
        // that is not loaded, so AddClass(1, 1, ...) makes a class that cannot be found.
        manager.GetAssemblyNames() = {"ScriptingTests.dll", "Missing.dll"};
        manager.GetNamespaceNames() = {"ScriptingTests", "NotLoaded"};
    }

    // Returns the new row's index, which AddMethod takes. Rows are not checked for duplicates, so
    // adding one class twice gives two indices. m_NumOfMethods and m_MethodIndex stay unset, and
    // the runs expected below do not depend on them.
    int AddClass(int assembly, int nameSpace, const char* name)
    {
        LoadManager::ClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_NamespaceIndex = nameSpace;
        info.m_ClassName = name;
        m_Manager.GetClassInfos().push_back(info);
        return int(m_Manager.GetClassInfos().size()) - 1;
    }

    // Returns the index to put in an order list. classIndex is stored unchecked, which lets a test
    // point a method at a class row that does not exist.
    int AddMethod(int classIndex, const char* name)
    {
        LoadManager::ClassMethodInfo method;
        method.m_ClassIndex = classIndex;
        method.m_MethodName = name;
        m_Manager.GetClassMethodInfos().push_back(method);
        return int(m_Manager.GetClassMethodInfos().size()) - 1;
    }

private:
    LoadManager& m_Manager;
};
}

TEST(RuntimeInitializeOnLoadManager, EngineListRunsFirstAndEachListKeepsItsIndexOrder)
{
    ObjectScope scope;
    LoadManager* manager = scope.Produce<LoadManager>(LoadManager::kClassID);
    LoadTimeTables tables(*manager);
    const int methods = tables.AddClass(0, 0, "LoadTimeMethods");
    const int first = tables.AddMethod(methods, "First");
    const int second = tables.AddMethod(methods, "Second");
    const int third = tables.AddMethod(methods, "Third");
    // The indices are First 0, Second 1 and Third 2, so the engine list {2, 0} gives Third;First;
    // and the other list {1, 2} gives Second;Third;. Third stands in both lists and runs twice:
    // the lists are not merged.
    manager->GetZolvaMethodExecutionOrders() = {third, first};
    manager->GetMethodExecutionOrders() = {second, third};

    DrainLoadTimeLog();
    manager->ExecuteMethods();
    EXPECT_EQ(DrainLoadTimeLog(), "Third;First;Second;Third;");

    // Empty tables and order lists are valid input, and nothing runs.
    LoadManager* empty = scope.Produce<LoadManager>(LoadManager::kClassID);
    empty->ExecuteMethods();
    EXPECT_EQ(DrainLoadTimeLog(), "");
}

TEST(RuntimeInitializeOnLoadManager, MissingClassesAreSkippedSilentlyAndFailuresDoNotStopTheRun)
{
    ObjectScope scope;
    LoadManager* manager = scope.Produce<LoadManager>(LoadManager::kClassID);
    LoadTimeTables tables(*manager);
    const int methods = tables.AddClass(0, 0, "LoadTimeMethods");
    const int unloaded = tables.AddMethod(tables.AddClass(1, 1, "NotLoadedClass"), "First");
    const int throws = tables.AddMethod(methods, "Throws");
    const int inherited = tables.AddMethod(tables.AddClass(0, 0, "LoadTimeDerived"), "Inherited");
    const int instance = tables.AddMethod(tables.AddClass(0, 0, "LoadTimeDerived"), "Instance");
    const int needsArgument = tables.AddMethod(methods, "NeedsArgument");
    const int absent = tables.AddMethod(methods, "NoSuchMethod");
    // There are four class rows, so 57 is out of range. The expected message names the method's
    // own index, 6, and not the class index.
    const int badClass = tables.AddMethod(57, "First");
    const int second = tables.AddMethod(methods, "Second");
    // Ten entries: three run, six are logged and skipped, and the class that is not loaded passes
    // without a message. Second comes last, so its place in the log proves that the run went on
    // after the exception and the skipped entries.
    manager->GetMethodExecutionOrders() = {unloaded, throws, inherited, instance, needsArgument, absent, badClass, 99, -1, second};

    DrainLoadTimeLog();
    LogRecorder recorder;
    manager->ExecuteMethods();
    EXPECT_EQ(DrainLoadTimeLog(), "Throws;Inherited;Second;");

    // One entry for the exception and six for skipped methods. The check must stop the test on
    // failure, because the lines below index the entries.
    ASSERT_EQ(recorder.entries.size(), 7u);
    EXPECT_NE(recorder.entries[0].text.find("load-time failure"), std::string::npos) << recorder.entries[0].text;
    EXPECT_EQ(recorder.entries[0].mode, 0x20104);
    EXPECT_EQ(recorder.entries[0].instanceID, 0);
    const std::string skipped[] = {
        "Load-time method Instance of class LoadTimeDerived must be static and take no parameters; it is skipped.",
        "Load-time method NeedsArgument of class LoadTimeMethods must be static and take no parameters; it is skipped.",
        "Load-time method NoSuchMethod of class LoadTimeMethods must be static and take no parameters; it is skipped.",
        "Load-time method " + std::to_string(badClass) + " refers outside the method tables and is skipped.",
        "Load-time method 99 refers outside the method tables and is skipped.",
        "Load-time method -1 refers outside the method tables and is skipped.",
    };
    // Entry 0 is the exception, hence i + 1. Just the start of the text is compared, so the log
    // may add something after the sentence.
    for (size_t i = 0; i < std::size(skipped); ++i)
    {
        EXPECT_EQ(recorder.entries[i + 1].text.substr(0, skipped[i].size()), skipped[i]) << i;
        EXPECT_EQ(recorder.entries[i + 1].mode, 1) << i;
    }
}

TEST(RuntimeInitializeOnLoadManager, StreamLayoutRoundTripsInEveryReadPass)
{
    ObjectScope scope;
    LoadManager* source = scope.Produce<LoadManager>(LoadManager::kClassID);
    source->GetAssemblyNames() = {"Game.dll"};
    source->GetNamespaceNames() = {"", "Ns"};
    LoadManager::ClassInfo info;
    info.m_AssemblyNameIndex = 0;
    info.m_NamespaceIndex = 1;
    info.m_ClassName = "Boot";
    // The counts and indices are only stored here, never followed, so m_MethodIndex may be 3 with
    // two method rows. Its value differs from its neighbours', which would expose swapped fields.
    info.m_NumOfMethods = 2;
    info.m_MethodIndex = 3;
    info.m_IsZolvaClass = true;
    source->GetClassInfos() = {info};
    LoadManager::ClassMethodInfo method;
    method.m_ClassIndex = 0;
    method.m_MethodName = "Run";
    method.m_OrderNumber = -4;
    source->GetClassMethodInfos() = {method, method};
    source->GetZolvaMethodExecutionOrders() = {1};
    source->GetMethodExecutionOrders() = {0, 1};

    // Builds the stored form by hand in either byte order, so that the writer and the readers are
    // checked against something other than each other.
    auto expectedBytes = [](bool bigEndian) {
        FixtureBytes expected(bigEndian);
        // A string is a 32-bit length, its bytes, then padding to four: "Ns" takes 4 + 2 + 2 = 8
        // bytes, and an empty string just the 4 of its length.
        auto putString = [&expected](const char* text) {
            expected.Put<int32_t>(int32_t(strlen(text)));
            for (const char* c = text; *c != '\0'; ++c)
                expected.Put<uint8_t>(uint8_t(*c));
            expected.Align4();
        };
        expected.Put<int32_t>(1);
        putString("Game.dll");
        expected.Put<int32_t>(2);
        putString("");
        putString("Ns");
        expected.Put<int32_t>(1).Put<int32_t>(0).Put<int32_t>(1);
        putString("Boot");
        // The bool takes one byte and is padded to four before the next table's count.
        expected.Put<int32_t>(2).Put<int32_t>(3).Put<uint8_t>(1).Align4();
        expected.Put<int32_t>(2);
        for (int i = 0; i < 2; ++i)
        {
            expected.Put<int32_t>(0);
            putString("Run");
            expected.Put<int32_t>(-4);
        }
        // The engine's order list comes before the other one.
        expected.Put<int32_t>(1).Put<int32_t>(1);
        expected.Put<int32_t>(2).Put<int32_t>(0).Put<int32_t>(1);
        return expected.bytes;
    };
    const std::vector<uint8_t> bytes = WriteObject(*source);
    EXPECT_EQ(bytes, expectedBytes(false));

    TypeTree tree;
    GenerateTypeTreeForObject(*source, tree, 0);
    // A failed ASSERT leaves this lambda but not the test, so the remaining passes still run; the
    // pass name tells them apart in the output.
    auto expectSame = [&](LoadManager& copy, const char* pass) {
        ASSERT_EQ(copy.GetAssemblyNames(), source->GetAssemblyNames()) << pass;
        EXPECT_EQ(copy.GetNamespaceNames(), source->GetNamespaceNames()) << pass;
        ASSERT_EQ(copy.GetClassInfos().size(), 1u) << pass;
        const LoadManager::ClassInfo& read = copy.GetClassInfos()[0];
        EXPECT_EQ(read.m_NamespaceIndex, 1) << pass;
        EXPECT_EQ(read.m_ClassName, "Boot") << pass;
        EXPECT_EQ(read.m_NumOfMethods, 2) << pass;
        EXPECT_EQ(read.m_MethodIndex, 3) << pass;
        EXPECT_TRUE(read.m_IsZolvaClass) << pass;
        ASSERT_EQ(copy.GetClassMethodInfos().size(), 2u) << pass;
        EXPECT_EQ(copy.GetClassMethodInfos()[1].m_MethodName, "Run") << pass;
        EXPECT_EQ(copy.GetClassMethodInfos()[1].m_OrderNumber, -4) << pass;
        EXPECT_EQ(copy.GetZolvaMethodExecutionOrders(), std::vector<int32_t>{1}) << pass;
        EXPECT_EQ(copy.GetMethodExecutionOrders(), (std::vector<int32_t>{0, 1})) << pass;
    };
    // The returned size must equal the input's, which shows that the read stopped neither early
    // nor late.
    for (bool swapped : {false, true})
    {
        LoadManager* copy = scope.Produce<LoadManager>(LoadManager::kClassID);
        const std::vector<uint8_t> input = expectedBytes(swapped);
        EXPECT_EQ(ReadObject(*copy, input, swapped), input.size());
        expectSame(*copy, swapped ? "swapped" : "native");
    }
    // This pass reads with the help of the type tree generated from the source object.
    LoadManager* checked = scope.Produce<LoadManager>(LoadManager::kClassID);
    EXPECT_EQ(CheckedRead(tree, bytes, *checked), bytes.size());
    expectSame(*checked, "checked");

    EXPECT_EQ(tree.Root().GetNode()->m_Version, 1);
    struct Row
    {
        const char* path;
        const char* type;
    };
    // A path steps into a vector's elements through "Array.data".
    const Row rows[] = {
        {"m_AssemblyNames", "vector"},
        {"m_ClassInfos.Array.data", "ClassInfo"},
        {"m_ClassInfos.Array.data.m_IsZolvaClass", "bool"},
        {"m_ClassMethodInfos.Array.data.m_MethodName", "string"},
        {"m_ClassMethodInfos.Array.data.m_OrderNumber", "int"},
        {"m_MethodExecutionOrders.Array.data", "int"},
    };
    for (const Row& row : rows)
    {
        TypeTreeIterator node = tree.Root().FindChildByPath(row.path);
        ASSERT_FALSE(node.IsNull()) << row.path;
        EXPECT_STREQ(node.GetTypeName(), row.type) << row.path;
    }
}

TEST(RuntimeInitializeOnLoadManager, RegisteredAsAProjectManagerOfSlotSeventeen)
{
    const ClassRecord* record = Object::GetClassRecord(LoadManager::kClassID);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->className, "RuntimeInitializeOnLoadManager");
    EXPECT_EQ(Object::GetSuperClassID(LoadManager::kClassID), kGlobalGameManagerClassID);

    // The slot is global, so this holds only if no earlier test left a manager in it.
    EXPECT_EQ(GetRuntimeInitializeOnLoadManager(), nullptr);
    ObjectScope scope;
    LoadManager* manager = scope.Produce<LoadManager>(LoadManager::kClassID);
    SetGameManagerAt(kGameManagerSlotRuntimeInitializeOnLoadManager, manager);
    EXPECT_EQ(GetRuntimeInitializeOnLoadManager(), manager);
    // Clears the slot while the manager still exists, so that the global does not outlast the
    // scope's object.
    SetGameManagerAt(kGameManagerSlotRuntimeInitializeOnLoadManager, nullptr);
}
