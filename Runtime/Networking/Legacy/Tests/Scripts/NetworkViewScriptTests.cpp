/*
 * Runs a managed test script as the observed component of a network view and hands the view
 * received state by direct call, with no peer involved. Each row builds a new object around one
 * shared script asset. Two things are checked afterwards: the script's managed call counter,
 * fetched through TakeSerializerCalls, and whether the object's instance ID still leads to a live
 * object. The scripting runtime and the test assembly must already be loaded.
 */
#include <gtest/gtest.h>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"

namespace
{
// Invokes TakeCalls without an instance and unboxes its int. A missing class, a missing method or
// no result gives -1, so a broken setup fails the comparison with 1. Both rows expect 1, so taking
// the count must also reset it.
int TakeSerializerCalls()
{
    ScriptingClass* klass = GetScriptingClassByName("", "NetworkViewScriptTests", "SelfDestroyingSerializer");
    ScriptingMethod* method = klass != nullptr ? ScriptingClassFindMethod(klass, "TakeCalls", 0) : nullptr;
    if (method == nullptr)
        return -1;
    ScriptingException* exception = nullptr;
    ScriptingObject* result = ScriptingMethodInvoke(method, nullptr, nullptr, &exception);
    return result != nullptr ? *reinterpret_cast<int*>(reinterpret_cast<char*>(result) + kScriptingBoxedValueOffset) : -1;
}
} // namespace

// A view whose observed script destroys the view's game object at once in OnSerializeNetworkView:
// the read of an initial state and of a delta update stops with the view, and nothing writes into
// it after.
TEST(NetworkViewScripts, AnObservedScriptMayDestroyItsViewWhileTheStateIsRead)
{
    auto* script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    script->Init("", "SelfDestroyingSerializer", "NetworkViewScriptTests", "NetworkViewScriptTests.dll", false);
    script->AwakeAfterLoad(kDefaultAwakeFromLoad);
    const struct
    {
        const char* name;
        int synchronization;
        uint8_t identifier;
    } cases[] = {
        {"an initial state", NetworkView::kReliableDeltaCompressed, NetworkView::kIdInitialState},
        {"an unreliable update", NetworkView::kUnreliable, NetworkView::kIdStateUpdate},
    };
    for (const auto& entry : cases)
    {
        GameObject* object = CreateGameObject("Viewed", "Transform", "NetworkView", nullptr);
        // Kept because object, behaviour and view are expected to dangle once ReceiveState has
        // returned; only the ID can be asked about after that.
        const InstanceID objectID = object->GetInstanceID();
        auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScript(PPtr<MonoScript>(script));
        object->AddComponentInternal(behaviour);
        ASSERT_NE(nullptr, behaviour->GetInstance()) << entry.name;
        auto& view = *static_cast<NetworkView*>(object->QueryComponentExactType(kNetworkViewClassID));
        view.SetStateSynchronization(entry.synchronization);
        view.SetObserved(behaviour);

        const uint8_t bytes[16] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
        NetKit::BitStream stream(bytes, sizeof(bytes));
        view.ReceiveState(stream, NetworkMessageInfo{}, entry.identifier);
        EXPECT_EQ(1, TakeSerializerCalls()) << entry.name;
        EXPECT_EQ(nullptr, FindLiveObject(objectID)) << entry.name;
    }
    DestroySingleObject(script);
}
