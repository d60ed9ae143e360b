#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

using namespace BindingsTest;

namespace
{
// Script behaviours of the test assembly, outside any game object, destroyed with the fixture.
class EventsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (MonoBehaviour* behaviour : m_Behaviours)
            DestroySingleObject(behaviour);
    }

    MonoBehaviour* Make(const char* className)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->CreateManagedInstance(ScriptingClassFromName(TestImage(), "BindingsTests", className), nullptr, nullptr);
        EXPECT_NE(behaviour->GetInstance(), nullptr) << className;
        m_Behaviours.push_back(behaviour);
        return behaviour;
    }

    ScriptingObject* Receiver() { return Make("Receiver")->GetInstance(); }

    void Destroy(MonoBehaviour* behaviour)
    {
        m_Behaviours.erase(std::find(m_Behaviours.begin(), m_Behaviours.end(), behaviour));
        DestroySingleObject(behaviour);
    }

    std::string Text(const char* method, std::vector<void*> arguments = {})
    {
        return ToString(CallOk("EventCalls", method, std::move(arguments)));
    }

    std::vector<MonoBehaviour*> m_Behaviours;
};
}

TEST_F(EventsTest, StoredListenersFireInOrderThenRuntimeOnes)
{
    EXPECT_EQ(Text("StoredThenRuntime", {Receiver(), Receiver()}), "a.TakeInt(3) b.Plain a.TakeString(hi) runtime1 runtime2");
}

TEST_F(EventsTest, ModesOnAFloatEvent)
{
    // The integer mode passes its stored 3 and the no-argument mode nothing, whatever the event's
    // value; the event-argument mode finds only a float parameter and passes the event's value.
    EXPECT_EQ(Text("ModesOnAFloatEvent", {Receiver()}),
              "a.TakeInt(3) a.Plain a.TakeFloat(2.5) a.TakeFloat(0.25) a.TakeBool(True) a.TakeString(null)");
}

TEST_F(EventsTest, BaseClassMethodsAndHiddenOnes)
{
    // A private base method is found from the base class; the target's own Shown hides the base one;
    // an inherited overload with the asked parameters is used; static methods are never found.
    EXPECT_EQ(Text("BaseAndHiddenMethods", {Receiver()}), "base.OnlyInBase a.Shown base.Shown(7)");
}

TEST_F(EventsTest, TargetsDestroyedBeforeTheFirstInvocationAreSkipped)
{
    MonoBehaviour* before = Make("Receiver");
    MonoBehaviour* after = Make("Receiver");
    ScriptingObject* click = CallOk("EventCalls", "StoreTwo", {before->GetInstance(), after->GetInstance()});
    Destroy(before);
    EXPECT_EQ(Text("InvokeClick", {click}), "after.Plain");
    // Built calls keep their target: a behaviour destroyed since is still called.
    Destroy(after);
    EXPECT_EQ(Text("InvokeClick", {click}), "after.Plain");
}

TEST_F(EventsTest, ObjectArgumentsOfTheWrongTypePassNull)
{
    ScriptingObject* gameObject = CallOk("GameObjectCalls", "Create", {ScriptingStringNew("not a receiver")});
    EXPECT_EQ(Text("ObjectArguments", {Receiver(), Receiver(), gameObject}),
              "BindingsTests.Receiver, BindingsTests | a.TakeReceiver(other) a.TakeReceiver(null) a.TakeObject(object) a.TakeObject(null)");
}

TEST_F(EventsTest, ListenersAddedOrRemovedByAListenerChangeTheNextInvocation)
{
    EXPECT_EQ(Text("ListenersChangedFromInsideAListener"), "first(1) doomed(1) doomed(1) first(2) late(2)");
    EXPECT_EQ(Text("RemoveListenerTakesEveryCopy"), "other");
}

TEST_F(EventsTest, InvocationErrors)
{
    // Too few and too many arguments, null for a float, no array, a wrong type, a wrong second
    // type, a missing target and method, and a null runtime listener.
    EXPECT_EQ(Text("InvokeErrors", {Receiver()}),
              "ArgumentException ArgumentException NullReferenceException NullReferenceException ArgumentException ArgumentException "
              "ArgumentNullException ArgumentNullException NullReferenceException | ");
}

TEST_F(EventsTest, SwitchedOffAndUnknownModesAreSkipped)
{
    // Call state 0, modes 7 and -1, an empty name, no target and a missing method are skipped; call
    // state 1 is on.
    EXPECT_EQ(Text("SkippedCalls", {Receiver()}), "a.Plain");
}

TEST_F(EventsTest, AListenersExceptionEndsTheInvocation)
{
    EXPECT_EQ(Text("ExceptionEndsTheInvocation"), "listener failed 0 one | one three 0");
}

TEST_F(EventsTest, AnInvocationFromInsideAListenerCallsEachListenerOnce)
{
    // The nested invocation runs the stored and runtime listeners once with its own value; the
    // outer one then goes on with its own value after the listener that raised it.
    EXPECT_EQ(Text("NestedInvocation", {Receiver()}),
              "a.TakeFloat(1) raise(1) a.TakeFloat(11) raise(11) last(11) last(1) 0 | a.TakeFloat(5) raise(5) last(5)");
}

TEST_F(EventsTest, EventsOfTwoAndFourArguments)
{
    EXPECT_EQ(Text("ManyArguments", {Receiver()}), "a.TakePair(x,y) a.TakeString(s) a.TakeFour(1234)");
    EXPECT_EQ(Text("Describe"), "BindingsTests.FloatEvent BindingsTests.FloatEvent");
}

TEST_F(EventsTest, ALoadedEventLooksUpItsMethodsOnceAfterEachLoad)
{
    MonoBehaviour* holder = Make("EventHolder");
    CallOk("EventCalls", "StoreHeld", {holder->GetInstance()});
    const std::vector<uint8_t> bytes = WriteObject(*holder);

    ReadObject(*holder, bytes, false);
    float value = 1.5f;
    EXPECT_EQ(Text("InvokeHeld", {holder->GetInstance(), &value}), "heard(1.5) heard(2.5) lookups 1");
    EXPECT_EQ(Text("InvokeHeld", {holder->GetInstance(), &value}), "heard(1.5) heard(2.5) lookups 1");
    ReadObject(*holder, bytes, false);
    EXPECT_EQ(Text("InvokeHeld", {holder->GetInstance(), &value}), "heard(1.5) heard(2.5) lookups 2");

    // A fresh behaviour read from the same bytes gets the stored listener with its target.
    MonoBehaviour* copy = Make("EventHolder");
    ReadObject(*copy, bytes, false);
    EXPECT_EQ(Text("InvokeHeld", {copy->GetInstance(), &value}), "heard(1.5) heard(2.5) lookups 3");
}
