/*
 * Runs script components through their life cycle on real game objects and checks which callbacks
 * reach the managed LifeCycleScript, and in what order. The script notes each callback in a text
 * log that Drain fetches and empties, so a test alternates between one engine action and one
 * comparison. The fixture supplies the script asset, creates objects and cleans them up. Later
 * tests cover the link between native objects and their managed wrappers, and the binding that
 * lets animation drive the enabled flag.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptingManagerTestSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

using namespace ScriptingTest;

// The life cycle is driven the way the player loop drives it: components join active game
// objects, the behaviour managers tick, the destroy path ends them. The player start-up that runs
// these steps from a loaded scene is not part of these tests.
namespace
{
// Gives each test its own script asset and keeps track of the game objects it makes. Objects are
// remembered by instance ID rather than by pointer, because some tests destroy them before
// TearDown runs.
class MonoBehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Script = ProduceTestObject<MonoScript>(MonoScript::kClassID);
        m_Script->Init("", "LifeCycleScript", "ScriptingTests", "ScriptingTests.dll", false);
        m_Script->AwakeAfterLoad(kDefaultAwakeFromLoad);
        // The throw flag and the callback log are static managed state outside this fixture, so
        // both are cleared to keep an earlier test from affecting this one.
        SetThrowInAwake(false);
        Drain();
    }

    void TearDown() override
    {
        for (InstanceID id : m_GameObjects)
            DestroyObjectImmediately(FindLiveObject(id), false);
        // The script goes last because the behaviours on the game objects destroyed above refer to
        // it.
        DestroySingleObject(m_Script);
        SetThrowInAwake(false);
    }

    // The Transform ends up as the component at index 0, which the wrapper test relies on.
    GameObject* MakeGameObject(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // A behaviour bound to the script before it joins the game object, as loading does.
    MonoBehaviour* AddBehaviour(GameObject& gameObject, bool enabled = true)
    {
        auto* behaviour = ProduceTestObject<MonoBehaviour>(MonoBehaviour::kClassID);
        behaviour->SetScript(PPtr<MonoScript>(m_Script));
        if (!enabled)
            behaviour->SetEnabled(false);
        // Joining an active game object triggers Awake and, for an enabled behaviour, OnEnable at
        // once. The script and the enabled flag therefore have to be set before this call.
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }

    // Returns the callbacks logged since the last call and empties the log, so calling it for its
    // effect alone discards whatever setup produced.
    static std::string Drain()
    {
        return ScriptingStringToStdString(static_cast<ScriptingString*>(InvokeStatic("LifeCycleScript", "Drain", 0, nullptr, nullptr)));
    }

    // The flag is shared by all instances of the script, so it should be on only while the
    // behaviour meant to fail is joining.
    static void SetThrowInAwake(bool value)
    {
        void* arguments[] = {&value};
        InvokeStatic("LifeCycleScript", "SetThrowInAwake", 1, arguments, nullptr);
    }

    MonoScript* m_Script = nullptr;
    std::vector<InstanceID> m_GameObjects;
};
}

TEST_F(MonoBehaviourTest, AwakeAndOnEnableOnJoiningThenStartBeforeTheFirstUpdate)
{
    GameObject* gameObject = MakeGameObject("player");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(behaviour->GetInstance()), Class("LifeCycleScript"));
    EXPECT_EQ(Drain(), "Awake;OnEnable;");

    // Start is held back until the first tick and then runs just ahead of Update in that same
    // tick.
    GetBehaviourManager().Update();
    EXPECT_EQ(Drain(), "Start;Update;");
    GetBehaviourManager().Update();
    EXPECT_EQ(Drain(), "Update;") << "Start runs once";

    behaviour->SetEnabled(false);
    EXPECT_EQ(Drain(), "OnDisable;");
    // A disabled behaviour gets no Update, so the log stays empty.
    GetBehaviourManager().Update();
    EXPECT_EQ(Drain(), "");
    behaviour->SetEnabled(true);
    EXPECT_EQ(Drain(), "OnEnable;") << "Awake is not repeated";

    DestroyObjectImmediately(gameObject, false);
    const std::string ending = Drain();
    // Searches for each callback instead of comparing the whole log, so neither their order nor
    // other entries matter here.
    EXPECT_NE(ending.find("OnDisable;"), std::string::npos) << ending;
    EXPECT_NE(ending.find("OnDestroy;"), std::string::npos) << ending;
}

TEST_F(MonoBehaviourTest, DisabledBehaviourGetsAwakeOnlyUntilEnabled)
{
    GameObject* gameObject = MakeGameObject("idle");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject, false);
    EXPECT_EQ(Drain(), "Awake;");
    // Being awake does not depend on being enabled: Awake has run although OnEnable has not.
    EXPECT_TRUE(behaviour->IsAwake());
    GetBehaviourManager().Update();
    EXPECT_EQ(Drain(), "");
    behaviour->SetEnabled(true);
    // Enabling adds OnEnable alone. Awake is not repeated, and Start does not appear because no
    // tick has followed.
    EXPECT_EQ(Drain(), "OnEnable;");
}

TEST_F(MonoBehaviourTest, ExceptionInAwakeDisablesTheBehaviourAndTheLoopGoesOn)
{
    GameObject* healthy = MakeGameObject("healthy");
    AddBehaviour(*healthy);
    // Discards the healthy behaviour's own Awake and OnEnable, so that the final comparison sees
    // only its tick.
    Drain();

    SetThrowInAwake(true);
    GameObject* broken = MakeGameObject("broken");
    // Created before the failing behaviour joins, since the exception is logged during the join
    // itself.
    LogRecorder recorder;
    MonoBehaviour* failing = AddBehaviour(*broken);
    SetThrowInAwake(false);
    EXPECT_FALSE(failing->GetEnabled());
    std::vector<RecordedLogEntry> exceptions = recorder.Matching("awake failed");
    ASSERT_EQ(exceptions.size(), 1u);
    // The log entry carries the instance ID of the behaviour that failed, which ties the message
    // to its object.
    EXPECT_EQ(exceptions[0].instanceID, failing->GetInstanceID());
    EXPECT_EQ(exceptions[0].mode, 0x20104);
    Drain();

    GetBehaviourManager().Update();
    // Were the broken behaviour still ticking, its own callbacks would show up in the log as well.
    EXPECT_EQ(Drain(), "Start;Update;") << "only the healthy behaviour ticks";
}

TEST_F(MonoBehaviourTest, EngineMessagesAndSentMessagesReachTheScript)
{
    GameObject* gameObject = MakeGameObject("listener");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject);
    Drain();

    MessageArgument paused = MessageArgument::Bool(true);
    gameObject->SendMessageAny(kApplicationPause, paused);
    EXPECT_EQ(Drain(), "Pause;");

    // The result tells whether a script took the message: true for Greet, false for a name the
    // script does not have.
    EXPECT_TRUE(SendMessageToScripts(*gameObject, "Greet", ScriptingStringNew("you")));
    EXPECT_EQ(Drain(), "Greet you;");
    EXPECT_FALSE(SendMessageToScripts(*gameObject, "NoSuchMethod", nullptr));

    gameObject->SetActive(false);
    // Drops whatever the deactivation logged, so the empty log below proves that Greet did not
    // run.
    Drain();
    EXPECT_FALSE(SendMessageToScripts(*gameObject, "Greet", nullptr));
    EXPECT_EQ(Drain(), "");
    EXPECT_NE(behaviour, nullptr);
}

TEST_F(MonoBehaviourTest, WrappersAreCreatedOnceAndCompareEqualToNullOnceDestroyed)
{
    GameObject* gameObject = MakeGameObject("wrapped");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject);
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(gameObject);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(GetOrCreateScriptingWrapper(gameObject), wrapper);
    // Looking up by instance ID must lead to the same wrapper, not a second one for the same
    // object.
    EXPECT_EQ(InstanceIDToScriptingObject(gameObject->GetInstanceID()), wrapper);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), ScriptingClassFromName(EngineImage(), "ZolvaEngine", "GameObject"));
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), gameObject->GetInstanceID());
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), gameObject);

    ScriptingObject* transform = GetOrCreateScriptingWrapper(&gameObject->GetComponentAtIndex(0));
    EXPECT_EQ(ScriptingObjectGetClass(transform), ScriptingClassFromName(EngineImage(), "ZolvaEngine", "Transform"));
    EXPECT_EQ(GetOrCreateScriptingWrapper(behaviour), behaviour->GetInstance()) << "a script component's wrapper is its instance";

    // Asks managed code for the comparison, because the wrapper pointer itself stays non-null
    // after the native object is gone.
    auto isNull = [](ScriptingObject* object) {
        void* arguments[] = {object};
        return Unbox<bool>(InvokeStatic("WrapperProbe", "IsNull", 1, arguments, nullptr));
    };
    EXPECT_FALSE(isNull(wrapper));
    // Takes the transform and the behaviour with it, so the native pointers must not be used from
    // here on; only the managed wrappers are examined.
    DestroyObjectImmediately(gameObject, false);
    EXPECT_TRUE(isNull(wrapper));
    EXPECT_TRUE(isNull(transform));
    // Destruction cuts the link back, leaving ID 0 and a null pointer, so the surviving wrapper
    // cannot lead to freed native memory.
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), 0);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), nullptr);
}

namespace
{
// Takes the place of the animation module and notes each registration. The binding pointers it
// keeps are not owned by it.
class RecordingAnimation : public IAnimation
{
public:
    void RegisterAnimationBinding(int classID, int bindingType, IAnimationBinding* binding) override
    {
        registered.push_back({classID, bindingType, binding});
    }

    struct Entry
    {
        int classID;
        int bindingType;
        IAnimationBinding* binding;
    };
    std::vector<Entry> registered;
};
}

TEST_F(MonoBehaviourTest, AnimationBindsTheEnabledFlagOnlyWhenTheModuleIsThere)
{
    // Runs the pair before the recorder is installed, when registration has no module from this
    // test to report to.
    RegisterMonoBehaviourPropertyBinding();
    UnregisterMonoBehaviourPropertyBinding();

    RecordingAnimation animation;
    SetIAnimation(&animation);
    RegisterMonoBehaviourPropertyBinding();
    // The recorder is a local, so the global pointer is cleared before any assertion can leave the
    // test early and make it dangle.
    SetIAnimation(nullptr);
    ASSERT_EQ(animation.registered.size(), 1u);
    EXPECT_EQ(animation.registered[0].classID, 114);
    EXPECT_EQ(animation.registered[0].bindingType, 24);
    const IAnimationBinding& binding = *animation.registered[0].binding;

    GenericBinding generic;
    EXPECT_TRUE(binding.GenerateBinding("m_Enabled", false, generic));
    // The property name is matched with regard to case.
    EXPECT_FALSE(binding.GenerateBinding("m_enabled", false, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_Enabled", true, generic));

    GameObject* gameObject = MakeGameObject("animated");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject);
    uint32_t boundData = 0;
    EXPECT_EQ(binding.BindValue(*behaviour, generic, boundData), 100001);
    BoundCurve bound;
    bound.targetObject = behaviour;
    EXPECT_EQ(binding.GetFloatValue(bound), 1.0f);
    struct Row
    {
        float value;
        bool enabled;
    };
    // Values close to zero count as off whatever their sign: 0.0005 and -0.0009 disable, while
    // 0.002 and -0.5 enable. The behaviour starts enabled and every row flips the state, so a
    // write that did nothing would be caught.
    const Row rows[] = {{0.0005f, false}, {-0.5f, true}, {0.0f, false}, {0.002f, true}, {-0.0009f, false}};
    for (const Row& row : rows)
    {
        binding.SetFloatValue(bound, row.value);
        EXPECT_EQ(behaviour->GetEnabled(), row.enabled) << row.value;
        // Reading gives the state as 1 or 0, not the number written: after -0.5 it returns 1.
        EXPECT_EQ(binding.GetFloatValue(bound), row.enabled ? 1.0f : 0.0f) << row.value;
    }
    EXPECT_EQ(binding.GetPPtrValue(bound), 0);
    EXPECT_EQ(binding.SerializedPropertyPathToCurveAttribute(*behaviour, "m_Enabled"), "");
    // Comes after the last use of the binding, which the test holds only as a reference to the
    // registered object.
    UnregisterMonoBehaviourPropertyBinding();
}
