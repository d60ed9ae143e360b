/*
 * Gives each test a fixture that makes clips, game objects and scripted components and cleans them
 * up by instance ID. The Make functions record the IDs of what they produce, and TearDown looks
 * the objects up again through those IDs, so a test may itself destroy a game object it was given.
 * Behaviours write their notes on the managed side; Drain fetches them, and SetUp and TearDown
 * call it to keep notes from passing between tests.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"

// Clips, game objects and the test behaviours of AnimationTests.dll (EventReceiver and
// OtherReceiver), destroyed after each test.
class AnimationTest : public testing::Test
{
protected:
    void SetUp() override { Drain(); }

    void TearDown() override
    {
        // Game objects go first, and their components with them, before the clips and scripts
        // these refer to. An ID whose object is already gone, such as a child destroyed with its
        // parent, is skipped.
        for (InstanceID id : m_GameObjects)
        {
            if (Object* gameObject = Object::IDToPointer(id, 1))
                DestroyObjectImmediately(gameObject, false);
        }
        m_GameObjects.clear();
        for (InstanceID id : m_Objects)
            DestroySingleObject(Object::IDToPointer(id, 1));
        m_Objects.clear();
        // Drops notes written during the destruction above.
        Drain();
    }

    AnimationClip* MakeClip(const char* name = "clip")
    {
        auto* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName(name);
        m_Objects.push_back(clip->GetInstanceID());
        return clip;
    }

    GameObject* MakeGameObject(const char* name = "target")
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    MonoBehaviour* AddBehaviour(GameObject& gameObject, const char* className = "EventReceiver")
    {
        auto* script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        script->Init("", className, "AnimationTests", "AnimationTests.dll", false);
        script->AwakeAfterLoad(kDefaultAwakeFromLoad);
        // The script is recorded for TearDown, but the behaviour is not: it belongs to the game
        // object and goes with it.
        m_Objects.push_back(script->GetInstanceID());
        auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScript(PPtr<MonoScript>(script));
        gameObject.AddComponentInternal(behaviour);
        EXPECT_NE(nullptr, behaviour->GetInstance());
        return behaviour;
    }

    static AnimationEvent MakeEvent(float time, const char* function)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        return event;
    }

    // What the behaviours noted since the last call: "<class>:<note>;" per call.
    static std::string Drain()
    {
        ScriptingClass* klass = GetScriptingClassByName("", "AnimationTests", "EventReceiver");
        EXPECT_NE(nullptr, klass);
        // The managed method takes no arguments and is invoked without an instance, so it has to
        // be static. If the class or the method is not found, the result is an empty string.
        ScriptingMethod* method = klass != nullptr ? ScriptingClassFindMethod(klass, "Drain", 0) : nullptr;
        if (method == nullptr)
            return std::string();
        ScriptingException* exception = nullptr;
        ScriptingObject* text = ScriptingMethodInvoke(method, nullptr, nullptr, &exception);
        EXPECT_EQ(nullptr, exception);
        return ScriptingStringToStdString(static_cast<ScriptingString*>(text));
    }

    std::vector<InstanceID> m_GameObjects;
    std::vector<InstanceID> m_Objects;
};
