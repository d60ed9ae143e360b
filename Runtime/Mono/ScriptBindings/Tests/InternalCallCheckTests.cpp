#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptBindings/Tests/CallRecorders.h"
#include "Runtime/Mono/ScriptingRuntime.h"

using namespace BindingsTest;

// The managed API must never declare an internal call the engine does not implement: a call left
// unbound fails only when a script first reaches it. This test is the CI gate of that rule.
TEST(InternalCallCheck, EveryInternalCallOfTheEngineAssemblyIsBound)
{
    BindingsLogRecorder recorder;
    const std::vector<std::string> missing = FindUnregisteredInternalCalls(EngineImage());
    for (const std::string& name : missing)
        ADD_FAILURE() << "no engine function for " << name;
    EXPECT_EQ(ReportUnregisteredInternalCalls(EngineImage()), 0);
    EXPECT_TRUE(recorder.entries.empty());
}

// Every library's calls and the stand-ins of the modules this binary lacks, registered as the
// player registers them: no name was bound to two engine functions.
TEST(InternalCallCheck, NoInternalCallIsRegisteredTwice)
{
    EXPECT_EQ(ScriptingRefusedInternalCalls(), std::vector<std::string>());
}

TEST(InternalCallCheck, AnUnboundCallIsReportedByName)
{
    const std::vector<std::string> missing = FindUnregisteredInternalCalls(TestImage());
    EXPECT_EQ(missing, std::vector<std::string>{"BindingsTests.Unbound::NeverRegistered"});

    BindingsLogRecorder recorder;
    EXPECT_EQ(ReportUnregisteredInternalCalls(TestImage()), 1);
    ASSERT_EQ(recorder.entries.size(), 1u);
    const std::string& text = recorder.entries[0].text;
    EXPECT_EQ(text.substr(0, text.find('\n')), "Internal call BindingsTests.Unbound::NeverRegistered has no engine function");
    EXPECT_EQ(recorder.entries[0].mode, 1);
}

TEST(InternalCallCheck, EveryBindingNameIsUniqueAndWellFormed)
{
    std::set<std::string> names;
    for (const InternalCallBinding& binding : EngineInternalCallBindings())
    {
        const std::string name = binding.name;
        EXPECT_TRUE(names.insert(name).second) << "bound twice: " << name;
        EXPECT_EQ(name.rfind("ZolvaEngine.", 0), 0u) << name;
        EXPECT_NE(name.find("::"), std::string::npos) << name;
        EXPECT_EQ(name.find('('), std::string::npos) << name;
        EXPECT_NE(binding.function, nullptr) << name;
    }
}

// The classes the engine looks up by name in its assembly, each where the assembly declares it.
TEST(InternalCallCheck, TheEngineFindsItsScriptingClassesInTheEngineAssembly)
{
    ASSERT_NE(nullptr, GetMonoManagerPtr());
    const CommonScriptingClasses& classes = GetMonoManagerPtr()->GetCommonClasses();
    const struct
    {
        const char* name;
        ScriptingClass* klass;
    } expected[] = {
        {"MonoBehaviour", classes.monoBehaviour},
        {"ScriptableObject", classes.scriptableObject},
        {"SerializeField", classes.serializeField},
        {"SerializePrivateVariables", classes.serializePrivateVariables},
        {"FormerlySerializedAsAttribute", classes.formerlySerializedAsAttribute},
        {"ISerializationCallbackReceiver", classes.serializationCallbackReceiver},
    };
    for (const auto& entry : expected)
        EXPECT_NE(nullptr, entry.klass) << entry.name;
}
