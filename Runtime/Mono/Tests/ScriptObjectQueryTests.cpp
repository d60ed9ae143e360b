/*
 * Runs the native calls behind component searches, object lookup, scriptable object creation,
 * destruction, component adding and asset unloading on objects built for the test, and compares
 * what they return with the managed instances of those objects. The fixture builds game objects
 * and script assets and destroys them after each test. Managed helpers are reached through
 * InvokeStatic. The life-cycle calls of RecordingAsset gather in a managed text log that is shared
 * between tests, so a test that compares this log drains it beforehand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptObjectUtility.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptingManagerTestSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"
#include "Runtime/Serialization/UnloadUnusedAssets.h"

using namespace ScriptingTest;

namespace
{
// Native body of the managed Queries.SearchWithoutType. The request keeps its default members, so
// no type is set and the search is expected to end in a managed exception instead of a result.
ScriptingObject* Queries_SearchWithoutType()
{
    ComponentSearchRequest request;
    return GetComponentsImplementation(request);
}

// The query calls take a System.Type object, not a class pointer, so the tests convert their
// classes here.
ScriptingObject* TypeOf(ScriptingClass* klass)
{
    return ScriptingClassGetSystemType(klass);
}

// Draining hands over the text gathered so far and empties the log: two creations with a drain
// after each give "Awake;OnEnable;" both times, not a doubled second text.
std::string DrainAssetLog()
{
    return ScriptingStringToStdString(static_cast<ScriptingString*>(InvokeStatic("RecordingAsset", "Drain", 0, nullptr, nullptr)));
}

// A scene of game objects with script components; everything is destroyed at the end.
class ScriptSceneTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Objects go before the script assets their behaviours refer to. IDs are stored instead of
        // pointers because a test may destroy a tracked object itself; looking up a dead ID gives
        // null, not a dangling pointer.
        for (InstanceID id : m_Objects)
            DestroyObjectImmediately(FindLiveObject(id), false);
        for (MonoScript* script : m_Scripts)
            DestroySingleObject(script);
    }

    // Makes a script asset that names its class by class name, namespace and assembly. The names
    // are set before the awake call, which can therefore use them. The fixture owns the result
    // through a raw pointer, so a test must not destroy it, or the teardown would touch freed
    // memory.
    MonoScript* Script(const char* className)
    {
        MonoScript* script = ProduceTestObject<MonoScript>(MonoScript::kClassID);
        script->Init("", className, "ScriptingTests", "ScriptingTests.dll", false);
        script->AwakeAfterLoad(kDefaultAwakeFromLoad);
        m_Scripts.push_back(script);
        return script;
    }

    GameObject* MakeGameObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        // A child is not recorded: the teardown relies on the root taking its whole branch along.
        if (parent != nullptr)
            gameObject->GetTransform()->SetParent(parent->GetTransform());
        else
            m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // Each call makes a script asset of its own, so two behaviours of one class do not share a
    // MonoScript. The script is set before the component is attached, so the behaviour knows its
    // class when the game object takes it in.
    MonoBehaviour* AddScript(GameObject& gameObject, const char* className)
    {
        auto* behaviour = ProduceTestObject<MonoBehaviour>(MonoBehaviour::kClassID);
        behaviour->SetScript(PPtr<MonoScript>(Script(className)));
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }

    // For objects that belong to no game object, such as scriptable objects, which no root would
    // take along.
    void Track(Object* object) { m_Objects.push_back(object->GetInstanceID()); }

    std::vector<InstanceID> m_Objects;
    std::vector<MonoScript*> m_Scripts;
};

// Log texts carry the managed stack trace after the message.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares unequal, and position 0 is valid even in an empty
    // text, so nothing can throw here.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Copies the references of a managed array in index order, so that results compare with a vector.
// The cast is unchecked: the argument has to be an array of references. An empty array gives an
// empty vector.
std::vector<ScriptingObject*> Elements(ScriptingObject* array)
{
    std::vector<ScriptingObject*> elements;
    auto* typed = static_cast<ScriptingArray*>(array);
    for (int i = 0; i < ScriptingArrayLength(typed); ++i)
        elements.push_back(*ScriptingArrayElementRef(typed, i));
    return elements;
}
}

// Runs one small hierarchy through a downward search, an upward search, a search without a match
// and the single-component fast path. The expected vectors also fix the order of the results.
TEST_F(ScriptSceneTest, SearchesVisitChildrenDepthFirstAndParentsUpToTheRoot)
{
    // root: Unmarked; a (inactive): -; a/deep: Marked; b: Marked, Unmarked
    GameObject* root = MakeGameObject("root");
    GameObject* a = MakeGameObject("a", root);
    GameObject* deep = MakeGameObject("deep", a);
    GameObject* b = MakeGameObject("b", root);
    MonoBehaviour* rootScript = AddScript(*root, "UnmarkedScript");
    MonoBehaviour* deepMarked = AddScript(*deep, "MarkedScript");
    MonoBehaviour* bMarked = AddScript(*b, "MarkedScript");
    MonoBehaviour* bUnmarked = AddScript(*b, "UnmarkedScript");
    // Switches off the whole branch below a, so deep counts as inactive although its own flag was
    // not touched.
    a->SetActive(false);

    ComponentSearchRequest request;
    request.gameObject = root;
    request.type = TypeOf(Class("IQueryMarker"));
    request.recursive = true;
    // The result array then has the requested type as its element class; the upward search below
    // leaves this unset and gets a Component array.
    request.typedResult = true;
    ScriptingObject* active = GetComponentsImplementation(request);
    EXPECT_EQ(ScriptingObjectGetClass(active), ScriptingArrayClassOf(Class("IQueryMarker"), 1));
    EXPECT_EQ(Elements(active), std::vector<ScriptingObject*>{bMarked->GetInstance()}) << "the inactive branch is skipped, its sibling is not";

    request.includeInactive = true;
    // Depth first means that all of a's branch comes before its sibling b, so deep, two levels
    // down, precedes b, one level down.
    EXPECT_EQ(Elements(GetComponentsImplementation(request)), (std::vector<ScriptingObject*>{deepMarked->GetInstance(), bMarked->GetInstance()}));
    // With firstOnly the call returns the component itself, not an array of one element.
    request.firstOnly = true;
    EXPECT_EQ(GetComponentsImplementation(request), deepMarked->GetInstance()) << "a grandchild of the first child comes first";

    ComponentSearchRequest parents;
    parents.gameObject = deep;
    parents.type = TypeOf(EngineClass("MonoBehaviour"));
    parents.recursive = true;
    // The search starts at deep, which is inactive through its parent, so inactive objects have to
    // be admitted.
    parents.includeInactive = true;
    // Direction 1 walks towards the root. The path is deep, a, root; a carries no script, which
    // leaves two results, and the starting object's own component comes first.
    parents.direction = 1;
    ScriptingObject* upward = GetComponentsImplementation(parents);
    EXPECT_EQ(ScriptingObjectGetClass(upward), ScriptingArrayClassOf(EngineClass("Component"), 1)) << "untyped results are components";
    EXPECT_EQ(Elements(upward), (std::vector<ScriptingObject*>{deepMarked->GetInstance(), rootScript->GetInstance()}));

    // Without recursive the search stays on b itself. No match gives an array of length zero, not
    // null, so managed callers can loop over it directly.
    ComponentSearchRequest none;
    none.gameObject = b;
    none.type = TypeOf(Class("LifeCycleScript"));
    ScriptingObject* empty = GetComponentsImplementation(none);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(Elements(empty).empty());

    // A base class matches too, and the first match in component order wins: b holds Transform,
    // MarkedScript, UnmarkedScript, and Transform is no Behaviour, so the answer is bMarked.
    EXPECT_EQ(GetComponentFastPathImplementation(*b, TypeOf(EngineClass("Behaviour"))), bMarked->GetInstance());
    EXPECT_EQ(GetComponentFastPathImplementation(*b, TypeOf(Class("UnmarkedScript"))), bUnmarked->GetInstance());
    EXPECT_EQ(GetComponentFastPathImplementation(*b, TypeOf(Class("LifeCycleScript"))), nullptr);
    // Every component is a Component, so the Transform, which was created along with the object,
    // is found before the scripts.
    ScriptingObject* transform = GetComponentFastPathImplementation(*b, TypeOf(EngineClass("Component")));
    EXPECT_EQ(transform, b->GetTransform()->GetCachedScriptingObject());
}

// Passes a managed list to be filled in place and checks its private fields. Three results go into
// a list of capacity 8, where they fit, and into one of capacity 2, where the backing array has to
// be replaced.
TEST_F(ScriptSceneTest, FillingAListFollowsTheCountVersionAndNullTailRules)
{
    GameObject* holder = MakeGameObject("holder");
    std::vector<ScriptingObject*> expected;
    for (int i = 0; i < 3; ++i)
        expected.push_back(AddScript(*holder, "MarkedScript")->GetInstance());

    ScriptingClass* listClass = nullptr;
    for (int capacity : {8, 2})
    {
        // A value type argument is passed as the address of its value; reference arguments in
        // other tests are passed as the object pointer itself.
        void* arguments[] = {&capacity};
        ScriptingObject* list = InvokeStatic("Queries", "MakeList", 1, arguments, nullptr);
        listClass = ScriptingObjectGetClass(list);
        // The field offset is counted from the start of the object, so adding it to the object
        // pointer gives the field's address. The lambda reads listClass by reference, which is why
        // that is assigned first.
        auto field = [&](const char* name) -> char* { return reinterpret_cast<char*>(list) + ScriptingFieldGetOffset(ScriptingClassGetField(listClass, name)); };
        ScriptingArray* before = *reinterpret_cast<ScriptingArray**>(field("_items"));
        const int versionBefore = *reinterpret_cast<int32_t*>(field("_version"));
        // Fills the whole backing array with a live reference. Without this the tail would be null
        // anyway, and the check for a cleared tail would prove nothing.
        for (int i = 0; i < ScriptingArrayLength(before); ++i)
            ScriptingArraySetRef(before, i, expected[0]);

        ComponentSearchRequest request;
        request.gameObject = holder;
        request.type = TypeOf(Class("IQueryMarker"));
        request.resultList = list;
        // The results go into the list, so the return value stays null.
        EXPECT_EQ(GetComponentsImplementation(request), nullptr);

        // The array has to be read again from the list, since filling may have put a new one in
        // its place.
        ScriptingArray* after = *reinterpret_cast<ScriptingArray**>(field("_items"));
        EXPECT_EQ(*reinterpret_cast<int32_t*>(field("_size")), 3) << capacity;
        // The version rises once per fill, not once per element, so three results still add 1.
        // Managed enumerators use this number to notice that the list changed under them.
        EXPECT_EQ(*reinterpret_cast<int32_t*>(field("_version")), versionBefore + 1) << capacity;
        EXPECT_EQ(after == before, capacity == 8) << capacity;
        // Growth goes to the exact count: a capacity of 2 becomes 3, not a doubled 4. With a
        // capacity of 8 the array stays the same object.
        ASSERT_EQ(ScriptingArrayLength(after), capacity == 8 ? 8 : 3) << capacity;
        std::vector<ScriptingObject*> elements = Elements(after);
        EXPECT_EQ(std::vector<ScriptingObject*>(elements.begin(), elements.begin() + 3), expected) << capacity;
        // At capacity 8 the slots 3 to 7 must be null, so that the list does not keep stale
        // objects alive. At capacity 2 there is no tail and the loop does not run.
        for (size_t i = 3; i < elements.size(); ++i)
            EXPECT_EQ(elements[i], nullptr) << i;
    }
}

TEST_F(ScriptSceneTest, SearchWithoutATypeRaisesTheArgumentException)
{
    // The internal call has to be registered before managed code first calls it. The entry
    // template supplies the function pointer that the runtime will use for it.
    ScriptingRegisterInternalCall("ScriptingTests.Queries::SearchWithoutType", ScriptingInternalCallEntry<&Queries_SearchWithoutType>());
    // The managed side catches the exception and returns its message as a string, so the test can
    // compare plain text.
    ScriptingObject* message = InvokeStatic("Queries", "CatchSearchWithoutType", 0, nullptr, nullptr);
    EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(message)), "Type cannot be null.");
}

// Sets up one component for each reason to be left out (inactive object, hide flags, persistent
// flag) beside two that count, then queries by engine base class, script class and
// ScriptableObject.
TEST_F(ScriptSceneTest, FindObjectsOfTypeReturnsActiveSceneInstancesAndScriptableObjectsInIDOrder)
{
    GameObject* first = MakeGameObject("first");
    GameObject* hidden = MakeGameObject("hidden");
    GameObject* inactive = MakeGameObject("inactive");
    MonoBehaviour* firstScript = AddScript(*first, "MarkedScript");
    AddScript(*inactive, "MarkedScript");
    inactive->SetActive(false);
    MonoBehaviour* hiddenScript = AddScript(*hidden, "MarkedScript");
    hiddenScript->SetHideFlags(0x4);
    MonoBehaviour* fromFile = AddScript(*first, "MarkedScript");
    // Makes the component look like part of a loaded file. It sits on an active object, so the
    // flag alone keeps it out of the results.
    fromFile->SetIsPersistentFlag(true);
    // Created last, so it has the lowest ID and leads the result, although firstScript was added
    // to the same object earlier.
    MonoBehaviour* second = AddScript(*first, "UnmarkedScript");
    ScriptingObject* asset = CreateScriptableObjectFromType(TypeOf(Class("RecordingAsset")));
    Track(static_cast<Object*>(ScriptingObjectGetCachedPtr(asset)));
    DrainAssetLog();

    ScriptingArray* scripts = FindObjectsOfType(TypeOf(EngineClass("MonoBehaviour")));
    ASSERT_LT(second->GetInstanceID(), firstScript->GetInstanceID()) << "run-time IDs count downwards";
    // The scriptable object is missing here even though its engine side is a MonoBehaviour as
    // well: what counts is the managed class, and RecordingAsset does not derive from the managed
    // MonoBehaviour.
    EXPECT_EQ(Elements(scripts), (std::vector<ScriptingObject*>{second->GetInstance(), firstScript->GetInstance()}));
    EXPECT_EQ(ScriptingObjectGetClass(scripts), ScriptingArrayClassOf(EngineClass("MonoBehaviour"), 1));
    // Four components have this class, but three of them are inactive, hidden or persistent, which
    // leaves firstScript.
    EXPECT_EQ(Elements(FindObjectsOfType(TypeOf(Class("MarkedScript")))), std::vector<ScriptingObject*>{firstScript->GetInstance()});
    EXPECT_EQ(Elements(FindObjectsOfType(TypeOf(EngineClass("ScriptableObject")))), std::vector<ScriptingObject*>{asset});
    // Undone before the teardown destroys the object that carries this component.
    fromFile->SetIsPersistentFlag(false);

    LogRecorder recorder;
    // A type outside the engine's Object hierarchy and a null type both give null, not an empty
    // array, and log one entry each.
    EXPECT_EQ(FindObjectsOfType(TypeOf(Class("NotAScript"))), nullptr);
    EXPECT_EQ(FindObjectsOfType(nullptr), nullptr);
    ASSERT_EQ(recorder.entries.size(), 2u);
    EXPECT_TRUE(StartsWith(recorder.entries[0].text, "FindAllObjectsOfType: The type has to be derived from ZolvaEngine.Object. Type is NotAScript."));
    EXPECT_TRUE(StartsWith(recorder.entries[1].text, "FindAllObjectsOfType: Invalid Type"));
    EXPECT_EQ(recorder.entries[1].mode, 1);
}

// Takes the three ways to a scriptable object in turn and checks for each that Awake and OnEnable
// run once, in this order, during creation.
TEST_F(ScriptSceneTest, ScriptableObjectsAreCreatedByTypeByNameAndForAManagedNew)
{
    // Creation by name looks among the script assets, so one for this class has to exist first.
    MonoScript* script = Script("RecordingAsset");
    DrainAssetLog();
    ScriptingObject* byName = CreateScriptableObjectFromName("RecordingAsset");
    ASSERT_NE(byName, nullptr);
    auto* named = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(byName));
    Track(named);
    EXPECT_EQ(named->GetScript().GetInstanceID(), script->GetInstanceID());
    EXPECT_EQ(ScriptingObjectGetInstanceID(byName), named->GetInstanceID());
    EXPECT_EQ(DrainAssetLog(), "Awake;OnEnable;");

    ScriptingObject* byType = CreateScriptableObjectFromType(TypeOf(Class("RecordingAsset")));
    Track(static_cast<Object*>(ScriptingObjectGetCachedPtr(byType)));
    EXPECT_EQ(ScriptingObjectGetClass(byType), Class("RecordingAsset"));
    EXPECT_EQ(DrainAssetLog(), "Awake;OnEnable;");
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr), nullptr);

    LogRecorder recorder;
    // Stands in for a managed new: the object exists on the managed side first, and the next call
    // attaches an engine object to it.
    ScriptingObject* made = ScriptingObjectNew(Class("RecordingAsset"));
    CreateScriptableObjectForWrapper(made);
    ASSERT_NE(ScriptingObjectGetCachedPtr(made), nullptr);
    auto* adopted = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(made));
    Track(adopted);
    // The engine object must adopt the given instance; a second instance would leave the script's
    // own reference without a partner.
    EXPECT_EQ(adopted->GetInstance(), made);
    EXPECT_EQ(DrainAssetLog(), "Awake;OnEnable;");
    // byName already has its engine object, so this call must change nothing. One entry in the
    // recorder means that only the adoption above warned.
    CreateScriptableObjectForWrapper(byName);
    ASSERT_EQ(recorder.entries.size(), 1u) << "an object made by CreateInstance gets neither engine object nor warning";
    EXPECT_TRUE(StartsWith(recorder.entries[0].text,
                           "ScriptingTests.RecordingAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new RecordingAsset."));
    EXPECT_EQ(recorder.entries[0].mode, 0x200);

    // An immediate destruction delivers both calls before it returns. The ID stays recorded for
    // the teardown, which then finds no live object under it.
    DestroyObjectImmediately(adopted, false);
    EXPECT_EQ(DrainAssetLog(), "OnDisable;OnDestroy;");
}

TEST_F(ScriptSceneTest, CreatingByAnUnsuitableNameLogsWhy)
{
    // The script asset exists, but its class has the wrong base. This separates the two failures:
    // the first name has no script at all, the second has an unusable one.
    Script("UnmarkedScript");
    LogRecorder recorder;
    EXPECT_EQ(CreateScriptableObjectFromName("NoScriptOfThisName"), nullptr);
    EXPECT_EQ(CreateScriptableObjectFromName("UnmarkedScript"), nullptr);
    ASSERT_EQ(recorder.entries.size(), 2u);
    const char* texts[] = {
        "Instance of NoScriptOfThisName couldn't be created because there is no script with that name.",
        "Instance of UnmarkedScript couldn't be created. The the script class needs to derive from ScriptableObject.",
    };
    // The entries are compared in the order of the calls, and by prefix because a stack trace
    // follows the message.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(StartsWith(recorder.entries[i].text, texts[i])) << recorder.entries[i].text;
}

TEST_F(ScriptSceneTest, DestroyWithoutDelayStopsTheBehavioursOfTheObjectAndItsDirectChildren)
{
    GameObject* root = MakeGameObject("root");
    GameObject* child = MakeGameObject("child", root);
    GameObject* grandchild = MakeGameObject("grandchild", child);
    MonoBehaviour* scripts[] = {AddScript(*root, "MarkedScript"), AddScript(*child, "MarkedScript"), AddScript(*grandchild, "MarkedScript")};

    // With a delay of two seconds nothing may change yet: all three behaviours stay enabled.
    DestroyObjectFromScript(root->GetInstanceID(), 2.0f);
    for (MonoBehaviour* script : scripts)
        EXPECT_TRUE(script->GetEnabled());
    // With no delay the behaviours are disabled at once while the objects live on for now, which
    // is why the pointers in scripts can still be read afterwards.
    DestroyObjectFromScript(root->GetInstanceID(), 0.0f);
    EXPECT_FALSE(scripts[0]->GetEnabled());
    EXPECT_FALSE(scripts[1]->GetEnabled());
    EXPECT_TRUE(scripts[2]->GetEnabled()) << "grandchildren keep running until the destruction";

    // The ID may also name a component instead of a game object; then that behaviour itself is
    // disabled.
    DestroyObjectFromScript(scripts[2]->GetInstanceID(), 0.0f);
    EXPECT_FALSE(scripts[2]->GetEnabled());
    // No expectation follows: the call with ID 0 only has to return.
    DestroyObjectFromScript(0, 0.0f);
}

TEST_F(ScriptSceneTest, ScriptableObjectsAreCreatedThroughTheManagedApi)
{
    Script("RecordingAsset");
    DrainAssetLog();
    LogRecorder recorder;
    auto* assets = static_cast<ScriptingArray*>(InvokeStatic("Queries", "CreateAssets", 0, nullptr, nullptr));
    ASSERT_EQ(ScriptingArrayLength(assets), 3);
    for (ScriptingObject* asset : Elements(assets))
    {
        // Checks the link in both directions: the managed object holds an engine object, and that
        // engine object names the same managed object as its instance.
        ASSERT_NE(ScriptingObjectGetCachedPtr(asset), nullptr);
        auto* behaviour = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(asset));
        Track(behaviour);
        EXPECT_EQ(behaviour->GetInstance(), asset);
        EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeScriptableObject);
    }
    // The calls come in complete pairs: one asset has finished OnEnable before the next one gets
    // its Awake.
    EXPECT_EQ(DrainAssetLog(), "Awake;OnEnable;Awake;OnEnable;Awake;OnEnable;");
    ASSERT_EQ(recorder.entries.size(), 1u) << "only the object made with new warns";
    EXPECT_TRUE(StartsWith(recorder.entries[0].text, "ScriptingTests.RecordingAsset must be instantiated using"));
}

TEST_F(ScriptSceneTest, AddingScriptComponentsHonoursTheirRequirementAttributes)
{
    GameObject* holder = MakeGameObject("holder");
    // A required script joins only when it has a script asset.
    Script("MarkedScript");
    LogRecorder recorder;
    ScriptingObject* added = ScriptingAddComponent(*holder, TypeOf(Class("NeedsMarkedScript")));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(added), Class("NeedsMarkedScript"));
    // Transform at index 0, the required MarkedScript at 1 and the requested script at 2. The
    // return value is the requested component, not the one that was added for it.
    ASSERT_EQ(holder->GetComponentCount(), 3);
    auto& required = static_cast<MonoBehaviour&>(holder->GetComponentAtIndex(1));
    EXPECT_EQ(required.GetClass(), Class("MarkedScript")) << "the required script comes first";
    EXPECT_EQ(holder->GetComponentAtIndex(2).GetCachedScriptingObject(), added);

    EXPECT_NE(ScriptingAddComponent(*holder, TypeOf(Class("SingleScript"))), nullptr);
    // The second attempt returns null and adds nothing: the count goes from 3 to 4, not 5.
    EXPECT_EQ(ScriptingAddComponent(*holder, TypeOf(Class("SingleScript"))), nullptr);
    EXPECT_EQ(holder->GetComponentCount(), 4);
    EXPECT_EQ(recorder.Matching("Can't add 'SingleScript' to holder because a 'SingleScript' is already added to the game object!").size(), 1u);

    EXPECT_EQ(ScriptingArrayLength(GetRequiredComponentsOfScriptClass(Class("UnmarkedScript"))), 0);
    EXPECT_EQ(GetParentTypeDisallowingMultipleInclusion(Class("UnmarkedScript")), nullptr);
    // The answer is the class that forbids the second copy, here the class itself; a class without
    // such a ban gives null.
    EXPECT_EQ(GetParentTypeDisallowingMultipleInclusion(Class("SingleScript")), Class("SingleScript"));
    // Adding these two components brought script assets into being that Script() did not make.
    // They are handed to the fixture so that the teardown destroys them too.
    for (const char* name : {"NeedsMarkedScript", "SingleScript"})
        m_Scripts.push_back(Manager().FindScriptByClass(Class(name)));
}

TEST_F(ScriptSceneTest, UnloadingUnusedAssetsKeepsWhatScriptsReachAndWarnsScriptableObjectsFirst)
{
    MonoScript* script = Script("RecordingAsset");
    // The fixture's pointer list does not count as a reference for the unloading, so the script
    // asset needs an explicit root here.
    ScopedUnloadRoot keepScript(script);
    ScriptingObject* reached = CreateScriptableObjectFromName("RecordingAsset");
    ScriptingObject* dropped = CreateScriptableObjectFromName("RecordingAsset");
    // IDs are taken before the unloading, because the engine object behind dropped will be gone
    // afterwards. The local pointer to it does not keep it alive.
    const InstanceID reachedID = ScriptingObjectGetInstanceID(reached);
    const InstanceID droppedID = ScriptingObjectGetInstanceID(dropped);
    void* arguments[] = {reached};
    InvokeStatic("Queries", "Keep", 1, arguments, nullptr);
    DrainAssetLog();

    UnloadUnusedObjects(true);
    EXPECT_NE(FindLiveObject(reachedID), nullptr) << "a managed static field reaches it";
    EXPECT_EQ(FindLiveObject(droppedID), nullptr);
    // Searching backwards from position 0 can only match at the start, so the log has to begin
    // with OnDisable.
    EXPECT_EQ(DrainAssetLog().rfind("OnDisable;", 0), 0u) << "the script object hears of the unload before it goes";

    // Clears the static field, which would otherwise hold the object beyond this test. Neither
    // asset was tracked, so the remaining one is destroyed by hand.
    void* none[] = {nullptr};
    InvokeStatic("Queries", "Keep", 1, none, nullptr);
    DestroyObjectImmediately(FindLiveObject(reachedID), false);
    DrainAssetLog();
}

// No unload root is set here. The chain has to carry everything: game object, component, its
// script, its managed field, the held object and that object's script.
TEST_F(ScriptSceneTest, UnloadingFollowsAnAttachedScriptComponentToItsScriptAndItsFields)
{
    GameObject* holder = MakeGameObject("holder");
    MonoBehaviour* behaviour = AddScript(*holder, "HoldingScript");
    MonoScript* holdingScript = behaviour->GetScript();
    // Hold writes a field of the managed instance, so the behaviour must have one.
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    MonoScript* assetScript = Script("RecordingAsset");
    ScriptingObject* held = CreateScriptableObjectFromName("RecordingAsset");
    ScriptingObject* dropped = CreateScriptableObjectFromName("RecordingAsset");
    const InstanceID heldID = ScriptingObjectGetInstanceID(held);
    const InstanceID droppedID = ScriptingObjectGetInstanceID(dropped);
    void* arguments[] = {behaviour->GetInstance(), held};
    InvokeStatic("HoldingScript", "Hold", 2, arguments, nullptr);

    UnloadUnusedObjects(true);
    EXPECT_NE(FindLiveObject(holdingScript->GetInstanceID()), nullptr) << "the component's script asset";
    EXPECT_NE(FindLiveObject(heldID), nullptr) << "held by the component's managed field";
    // Nothing but the held object leads to this script, so its survival shows that the unloading
    // goes on from managed fields back into engine references.
    EXPECT_NE(FindLiveObject(assetScript->GetInstanceID()), nullptr) << "the held object's script asset";
    EXPECT_EQ(FindLiveObject(droppedID), nullptr);

    // Passing null releases the field before the held object is destroyed, so the component does
    // not keep a reference to it.
    void* none[] = {behaviour->GetInstance(), nullptr};
    InvokeStatic("HoldingScript", "Hold", 2, none, nullptr);
    DestroyObjectImmediately(FindLiveObject(heldID), false);
    DrainAssetLog();
}
