/*
 * Checks the scripting manager's assembly list, class tables and serialized form, the invocation
 * helper with its argument checks and exception logging, and the stack traces added to log
 * entries. The manager is a single object for the process and its start-up log is read after the
 * fact, so a test that alters the manager has to put its state back. Expected log texts come from
 * LogRecorder objects, which gather entries from their creation on and therefore stand before the
 * calls that log.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ScriptingManagerTestSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

using namespace ScriptingTest;

namespace
{
// Counts entries whose first line is exactly this text. The line break ends the comparison:
// without it, the text for ZolvaEngine.Animator would also match entries for AnimatorStateInfo.
size_t CountStartupEntries(const std::string& text)
{
    size_t count = 0;
    for (const RecordedLogEntry& entry : ManagerStartupLog())
        count += entry.text.rfind(text + "\n", 0) == 0 ? 1 : 0;
    return count;
}
}

// The list has four names, and indices follow the list, not the number of opened assemblies: the
// empty and the missing name keep their places as null, so the test image stays at index 2.
TEST(ScriptingManager, OpensTheListedAssembliesKeepingNullForEmptyAndMissingNames)
{
    MonoManager& manager = Manager();
    EXPECT_EQ(GetMonoManagerPtr(), &manager);
    ASSERT_EQ(manager.GetAssemblyCount(), 4);
    EXPECT_EQ(manager.GetAssemblyImage(0), EngineImage());
    EXPECT_EQ(manager.GetAssemblyImage(1), nullptr);
    EXPECT_EQ(manager.GetAssemblyImage(2), Image());
    EXPECT_EQ(manager.GetAssemblyImage(3), nullptr);
    EXPECT_EQ(manager.GetAssemblyIndex(Image()), 2) << "the empty entry still counts";
    EXPECT_EQ(manager.GetAssemblyIndex(ScriptingGetCoreLibraryImage()), -1);

    EXPECT_EQ(manager.GetClassFromAssemblies("ScriptingTests", "PlainScript"), Class("PlainScript"));
    // The class lookup also covers the core library, although that library is not in the list and
    // has no index.
    EXPECT_EQ(manager.GetClassFromAssemblies("System", "String"), CoreClass("System", "String"));
    EXPECT_EQ(manager.GetClassFromAssemblies("ScriptingTests", "NoSuchClass"), nullptr);
}

TEST(ScriptingManager, LogsEachMissingRequiredEntryOnceAndOptionalOnesNever)
{
    struct Row
    {
        const char* text;
        size_t expected;
    };
    const Row rows[] = {
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.CacheIndex", 1},
        // Found, or optional.
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.SocialPlatforms.GameCenter.GcScoreData", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.MonoBehaviour", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.Camera", 0},
        {"Unable to find type [mscorlib.dll]System.Collections.IEnumerator", 0},
        {"Unable to find method ExtractStackTrace in [ZolvaEngine.dll]ZolvaEngine.StackTraceUtility", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.RaycastHit", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.Rendering.SphericalHarmonicsL2", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.Color32", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.Particle", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.AnimationEvent", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.Animator", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.AnimatorStateInfo", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.AnimatorTransitionInfo", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.AnimatorClipInfo", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.SkeletonBone", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.HumanBone", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.StateMachineBehaviour", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.Resolution", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.ResourceRequest", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.RenderTexture", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.BoneWeight", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.GradientColorKey", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.GradientAlphaKey", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.CharacterInfo", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.TextGenerator", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.UIVertex", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.UICharInfo", 0},
        {"Unable to find type [ZolvaEngine.dll]ZolvaEngine.UILineInfo", 0},
        {"Unable to find method InvokeTextureRebuilt_Internal in [ZolvaEngine.dll]ZolvaEngine.Font", 0},
        {"Mono Class SerializePrivateVariables couldn't be found! This might lead to random crashes later on!", 0},
        {"Mono Class FormerlySerializedAsAttribute couldn't be found! This might lead to random crashes later on!", 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CountStartupEntries(row.text), row.expected) << row.text;
    // Goes through the whole start-up log, not just the rows above, so any failed lookup that was
    // logged has to carry the error mode.
    for (const RecordedLogEntry& entry : ManagerStartupLog())
    {
        if (entry.text.rfind("Unable to find", 0) == 0)
        {
            EXPECT_EQ(entry.mode, kLogModeError) << entry.text;
        }
    }

    const CommonScriptingClasses& common = Manager().GetCommonClasses();
    EXPECT_EQ(common.monoBehaviour, EngineClass("MonoBehaviour"));
    EXPECT_EQ(common.engineObject, EngineClass("Object"));
    EXPECT_EQ(common.engineImage, EngineImage());
    EXPECT_EQ(common.iEnumerator, CoreClass("System.Collections", "IEnumerator"));
    EXPECT_NE(common.extractStringFromExceptionInternal, nullptr);
    EXPECT_EQ(common.camera, EngineClass("Camera"));
    // The one missing required type of the table above: it is logged once and its entry stays
    // null, so code that uses this member has to expect null.
    EXPECT_EQ(common.cacheIndex, nullptr);
    ASSERT_NE(common.floatArray, nullptr);
    // The runtime names the array after the managed element type, Single, not after the C++ float.
    EXPECT_STREQ(ScriptingClassGetName(common.floatArray), "Single[]");
}

TEST(ScriptingManager, ClassTableFallsBackToTheNearestBaseWithAManagedClass)
{
    MonoManager& manager = Manager();
    ScriptingClass* object = EngineClass("Object");
    ScriptingClass* component = EngineClass("Component");
    // Two classes from the test image probe the name lookup: one is in a sub-namespace and should
    // be found, the other has a matching name but the wrong base and should be refused.
    ScriptingClass* audioAsset = ScriptingClassFromName(Image(), "ZolvaEngine.Audio", "TestNamedAsset");
    ScriptingClass* unrelated = ScriptingClassFromName(Image(), "ZolvaEngine", "NamedObject");
    ASSERT_NE(audioAsset, nullptr);
    ASSERT_NE(unrelated, nullptr);

    struct Row
    {
        int classID;
        ScriptingClass* expected;
    };
    const Row rows[] = {
        {kObjectClassID, object},
        {kComponentClassID, component},
        {kTransformClassID, EngineClass("Transform")},
        // The test component has no wrapper of its own: Component's.
        {kTestPartComponentClassID, component},
        {kGameObjectClassID, EngineClass("GameObject")},
        // The managed NamedObject does not derive from ZolvaEngine.Object.
        {kNamedObjectClassID, object},
        // Found only in ZolvaEngine.Audio.
        {kTestNamedAssetClassID, audioAsset},
    };
    // A class ID without a usable managed class takes that of its nearest native base. So the test
    // component resolves to Component, and NamedObject to Object, because the managed class of
    // that name does not qualify.
    for (const Row& row : rows)
        EXPECT_EQ(manager.GetClassForClassID(row.classID), row.expected) << "class " << row.classID;

    EXPECT_EQ(manager.GetClassIDForClass(object), kObjectClassID);
    EXPECT_EQ(manager.GetClassIDForClass(component), kComponentClassID);
    // The reverse direction knows only exact entries. Object stands for several IDs in the forward
    // table but gives back its own ID.
    EXPECT_EQ(manager.GetClassIDForClass(audioAsset), kTestNamedAssetClassID);
    EXPECT_EQ(manager.GetClassIDForClass(unrelated), -1);
    EXPECT_EQ(manager.GetClassIDForClass(Class("TestWrapper")), -1) << "only an inherited entry";
}

TEST(ScriptingManager, ScriptClassesResolveToMonoBehaviourNotToAnEngineClassOfTheirName)
{
    EXPECT_EQ(ScriptClassToNativeClassID(EngineClass("Component")), kComponentClassID);
    // Unlike GetClassIDForClass, which gives -1 for TestWrapper, this function climbs the managed
    // base classes until one has an ID, here Object.
    EXPECT_EQ(ScriptClassToNativeClassID(Class("TestWrapper")), kObjectClassID);
    // A class that never reaches the engine's Object has no ID, and null is accepted and gives the
    // same -1.
    EXPECT_EQ(ScriptClassToNativeClassID(Class("NotAScript")), -1);
    EXPECT_EQ(ScriptClassToNativeClassID(nullptr), -1);
}

TEST(ScriptingInvocation, ThrowingMethodLogsOneExceptionEntryAgainstTheContext)
{
    LogRecorder recorder;
    ScriptingInvocation invocation(Class("Throwers"), "Throw");
    // The ID given here comes back in the log entry, which ties the entry to an object.
    invocation.logInstanceID = 1234;
    ScriptingException* exception = nullptr;
    // The exception is handed out twice, through the out parameter and in the member, and the
    // return value is null because the method never returned one.
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(invocation.exception, exception);

    ASSERT_EQ(recorder.entries.size(), 1u);
    const RecordedLogEntry& entry = recorder.entries[0];
    EXPECT_EQ(entry.mode, 0x20104);
    EXPECT_EQ(entry.instanceID, 1234);
    EXPECT_EQ(entry.line, -1);
    EXPECT_EQ(entry.errorNum, 0);
    // The first line is the exception's type and message; the managed stack trace after it has to
    // name the throwing class.
    EXPECT_EQ(entry.text.rfind("InvalidOperationException: thrown on purpose\n", 0), 0u) << entry.text;
    EXPECT_NE(entry.text.find("ScriptingTests.Throwers"), std::string::npos) << entry.text;
}

TEST(ScriptingInvocation, PrefixGoesDirectlyBeforeTheMessageAndLoggingCanBeSwitchedOff)
{
    LogRecorder recorder;
    ScriptingInvocationNoArgs invocation(Class("Throwers"), "Throw");
    // Switches off the logging but not the capture: the exception is still stored and can be
    // logged or examined later, as the next steps do.
    invocation.logException = false;
    EXPECT_EQ(invocation.InvokeIgnoringException(), nullptr);
    ASSERT_NE(invocation.exception, nullptr);
    EXPECT_TRUE(recorder.entries.empty());

    // The prefix is put in front as it stands, so its own colon and blank are the only separator.
    LogManagedException(invocation.exception, 0, "Prefix: ");
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].text.rfind("Prefix: InvalidOperationException: thrown on purpose\n", 0), 0u);

    // The record holds the parts before they are joined for the log. The raw trace has the
    // runtime's "at " before its frames, while the stripped one must not contain it anywhere.
    ManagedExceptionRecord record = ExtractExceptionText(invocation.exception);
    EXPECT_EQ(record.message, "InvalidOperationException: thrown on purpose");
    EXPECT_NE(record.stackTrace.find("at ScriptingTests.Throwers"), std::string::npos) << record.stackTrace;
    EXPECT_EQ(record.strippedStackTrace.find("at "), std::string::npos) << record.strippedStackTrace;
    EXPECT_EQ(record.line, -1);
    EXPECT_EQ(record.errorNum, 0);
}

TEST(ScriptingInvocation, ArgumentsReachTheMethodAndCheckedCallsNeedTheRightCount)
{
    ScriptingInvocation add(Class("Throwers"), "Add");
    // Arguments take their positions from the order in which they are added: 2 and 3 arrive as the
    // two parameters, and the boxed result is 5.
    add.arguments.AddInt(2);
    add.arguments.AddInt(3);
    ScriptingObject* sum = add.InvokeChecked();
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(Unbox<int32_t>(sum), 5);

    // IsPositive takes one argument but gets two. Check reports the mismatch, and the checked call
    // gives null instead of calling with a wrong argument list.
    ScriptingInvocation positive(Class("Throwers"), "IsPositive");
    positive.arguments.AddFloat(1.5f);
    positive.arguments.AddInt(7);
    EXPECT_FALSE(positive.Check());
    EXPECT_EQ(positive.InvokeChecked(), nullptr);
    // Drops the surplus at the end: of 1.5 and 7 the 1.5 remains, which makes the following call
    // valid and its result true.
    positive.AdjustArgumentCountToMethod();
    EXPECT_EQ(positive.arguments.Count(), 1);
    EXPECT_TRUE(InvokeReturningBool(positive));

    ScriptingInvocation concat(Class("Throwers"), "Concat");
    concat.arguments.AddString(std::string("ab"));
    concat.arguments.AddBoolean(false);
    EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(concat.InvokeChecked())), "ab-");
    // The list remembers the kind of each argument, and the call does not change it.
    EXPECT_EQ(concat.arguments.GetKind(0), kScriptingArgumentString);
    EXPECT_EQ(concat.arguments.GetKind(1), kScriptingArgumentBoolean);
}

TEST(ScriptingInvocation, ObjectArgumentIsTheEngineObjectsWrapperAndExceptionsNameTheObject)
{
    GameObject* gameObject = CreateGameObject("camera holder", "Transform", nullptr);
    // The engine object is passed by reference, and the managed method sees its wrapper, whose
    // type name is that of the managed class.
    ScriptingObject* typeName = InvokeWithObjectArgument(ScriptingClassFindMethod(Class("Throwers"), "TypeNameOf", 1), *gameObject);
    EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(typeName)), "ZolvaEngine.GameObject");

    LogRecorder recorder;
    EXPECT_EQ(InvokeWithObjectArgument(ScriptingClassFindMethod(Class("Throwers"), "ThrowWith", 1), *gameObject), nullptr);
    ASSERT_EQ(recorder.entries.size(), 1u);
    // The object that was passed as the argument also serves as the log context, without the ID
    // being set by hand.
    EXPECT_EQ(recorder.entries[0].instanceID, gameObject->GetInstanceID());
    EXPECT_EQ(recorder.entries[0].text.rfind("InvalidOperationException: thrown with ZolvaEngine.GameObject\n", 0), 0u) << recorder.entries[0].text;
    DestroySingleObject(gameObject);
}

namespace
{
void LogProbe_Log(ScriptingString* message, int mode)
{
    LogMessage(ScriptingStringToStdString(message).c_str(), 0, "Probe.cpp", 7, mode, 0);
}

// Sends a message from native code through a managed method and back into the native log, so that
// a managed frame is on the stack when the entry is written.
std::string LogFromScript(const char* message, int mode)
{
    // A static initializer runs once, so repeated calls of the helper do not register the internal
    // call again.
    static const bool registered = [] {
        ScriptingRegisterInternalCall("ScriptingTests.LogProbe::Log", reinterpret_cast<const void*>(&LogProbe_Log));
        return true;
    }();
    (void)registered;
    LogRecorder recorder;
    ScriptingInvocation invocation(Class("LogProbe"), "LogFromScript");
    invocation.arguments.AddCString(message);
    invocation.arguments.AddInt(mode);
    invocation.InvokeChecked();
    // Any count other than one gives a marker such as "<0 entries>" instead of a text, so the
    // caller's comparison fails with a readable reason.
    return recorder.entries.size() == 1 ? recorder.entries[0].text : "<" + std::to_string(recorder.entries.size()) + " entries>";
}
}

TEST(ManagedStackTraceHook, NativeLogsGetTheLocationSuffixScriptLogsDoNot)
{
    const std::string native = LogFromScript("native error", kLogModeError);
    EXPECT_EQ(native.rfind("native error\n", 0), 0u) << native;
    EXPECT_NE(native.find("ScriptingTests.LogProbe:LogFromScript"), std::string::npos) << native;
    EXPECT_NE(native.find("[Probe.cpp line 7]"), std::string::npos) << native;

    // The same path with a script log mode: the managed trace is still there, but the native file
    // and line are left out, since they would only name the logging call itself.
    const std::string script = LogFromScript("script error", kLogModeScriptingError);
    EXPECT_NE(script.find("ScriptingTests.LogProbe:LogFromScript"), std::string::npos) << script;
    EXPECT_EQ(script.find("[Probe.cpp line"), std::string::npos) << script;
}

TEST(ManagedStackTraceHook, WorkerThreadLogsGetNoManagedStackTrace)
{
    LogRecorder recorder;
    std::thread worker([] { LogMessage("from a worker", 0, "Worker.cpp", 3, kLogModeError, 0); });
    // The join comes before the entries are read, so the worker's write is complete and visible
    // here.
    worker.join();
    ASSERT_EQ(recorder.entries.size(), 1u);
    // The message is followed by the line break and an empty trace: the thread runs no managed
    // code and has no managed frames to show.
    EXPECT_EQ(recorder.entries[0].text, "from a worker\n");
}

TEST(ScriptingManager, SerializedFormRoundTripsScriptsAndAssemblyNames)
{
    ObjectScope scope;
    MonoManager& source = Manager();
    // Copies, not references: the test empties the manager's own containers, and the manager is
    // shared with the other tests.
    const ScriptReferenceSet saved = source.GetScripts();
    const std::vector<std::string> savedNames = source.GetAssemblyNames();
    source.GetScripts().clear();
    // Inserted as 40, then 12, but expected as 12, then 40: the set orders its references by ID,
    // so the bytes do not depend on the order of insertion.
    source.GetScripts().insert(PPtr<MonoScript>(40));
    source.GetScripts().insert(PPtr<MonoScript>(12));

    std::vector<uint8_t> bytes = WriteObject(source);
    FixtureBytes expected;
    // The count, then a 4-byte and an 8-byte number for each reference: 4 + 2 * 12 = 28 bytes
    // before the names begin.
    expected.Put<int32_t>(2).Put<int32_t>(12).Put<int64_t>(0).Put<int32_t>(40).Put<int64_t>(0);
    expected.Put<int32_t>(4);
    for (const char* name : {"ZolvaEngine.dll", "", "ScriptingTests.dll", "Missing.dll"})
    {
        // A 4-byte length, the characters without a terminator, then padding to a multiple of 4.
        // "ZolvaEngine.dll" takes 4 + 15 + 1 = 20 bytes; the empty name takes just its length of
        // 4. All four names with their count make 68 bytes, 96 in total.
        expected.Put<int32_t>(int32_t(strlen(name)));
        expected.bytes.insert(expected.bytes.end(), name, name + strlen(name));
        expected.Align4();
    }
    EXPECT_EQ(bytes, expected.bytes);

    // Both containers are emptied first, so what is found afterwards can only come from the bytes.
    source.GetScripts().clear();
    source.GetAssemblyNames().clear();
    ReadObject(source, bytes, false);
    EXPECT_EQ(source.GetScripts().size(), 2u);
    EXPECT_EQ(source.GetScripts().begin()->GetInstanceID(), 12);
    EXPECT_EQ(source.GetAssemblyNames(), savedNames);
    // The names came back through the read itself; the scripts were replaced by test values and
    // have to be restored by hand.
    source.GetScripts() = saved;
}
