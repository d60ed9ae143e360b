/*
 * Checks how messages get from a game object to the components that handle them, from the
 * numbering and definition of messages through the built callback table to delivery. Test
 * components label themselves, and their callbacks go through one shared function that appends a
 * line to a global list, which the tests compare with an expected list. Some components are armed
 * to append or destroy objects in the middle of a delivery, to check that a walk copes with a list
 * or hierarchy changing under it. Delivery tests run on a fixture that replaces the process-wide
 * handler for the length of each test, so handler pointers must not be kept across tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// One C++ class stands behind all four IDs; they differ only in parent class and registered
// callbacks. The value 283 is also written out in the log text that the build test searches for,
// so the two must change together.
enum
{
    kMessageBaseClassID = 280,
    kMessageDerivedClassID = 281,
    kMessageScriptedClassID = 282,
    kMessageMismatchClassID = 283
};

// Components whose callbacks note "<tag>:<message>:<receiver label>:<int argument>".
class MessageTestComponent : public Component
{
public:
    explicit MessageTestComponent(MemLabelId label) : Component(label) {}
    // Answers from a field instead of a constant, so that one C++ type can pose as several
    // registered classes.
    int GetClassIDVirtual() const override { return m_ClassID; }

    // Holds the base ID until Produce overwrites it, so code that asks during construction sees
    // 280 whatever class was requested.
    int m_ClassID = kMessageBaseClassID;
    std::string m_Label;
    // When set, the first message received appends this component to the same game object.
    Component* m_AppendOnMessage = nullptr;
    // When set, the first message received destroys it at once (this component, another one of
    // the game object, or the game object itself).
    Object* m_DestroyOnMessage = nullptr;
    // When set, the first message received destroys that game object and its hierarchy at once.
    GameObject* m_DestroyHierarchyOnMessage = nullptr;
    // Read only by ScriptCanHandle, so it matters only for the scripted class, the one registered
    // with that predicate.
    bool m_WillHandle = true;

    // The factory signature has no class ID parameter, so the ID is baked in as a template
    // argument and each registered class gets its own function.
    template<int ClassID>
    static Object* Produce(MemLabelId label, ObjectCreationMode mode)
    {
        MessageTestComponent* component = static_cast<MessageTestComponent*>(ProduceHelper<MessageTestComponent>(label, mode));
        component->m_ClassID = ClassID;
        return component;
    }
};

// Shared by all tests in the process. The fixture empties it before each test, and tests with
// several steps or cases empty it again in between.
std::vector<std::string> s_Deliveries;

// Writes the delivery down first and then carries out at most one destruction. Each trigger is
// disarmed before it is acted on, so a message that reaches the same component during the action
// is noted but does not start the action again.
void Note(const char* tag, Object* receiver, int messageID, MessageArgument& argument)
{
    // The cast is unchecked. It holds because these callbacks are registered only for the four
    // test classes, which are all produced as MessageTestComponent.
    auto* component = static_cast<MessageTestComponent*>(receiver);
    // The text copies the label now, because the component may no longer exist once the steps
    // below have run. A transform change with argument 33 sent to "a" becomes
    // "base:OnTransformChanged:a:33".
    s_Deliveries.push_back(std::string(tag) + ":" + GetMessageHandler()->GetMessageName(messageID) + ":" + component->m_Label +
                           ":" + std::to_string(argument.intValue));
    if (Component* append = component->m_AppendOnMessage)
    {
        component->m_AppendOnMessage = nullptr;
        component->GetGameObject().AppendComponentRaw(append);
    }
    if (GameObject* doomed = component->m_DestroyHierarchyOnMessage)
    {
        // Must be cleared before the call: the component may belong to the doomed hierarchy, so
        // writing to it afterwards could touch freed memory.
        component->m_DestroyHierarchyOnMessage = nullptr;
        // Returns at once, since reading m_DestroyOnMessage below would go through a component
        // that may just have been destroyed.
        return DestroyObjectImmediately(doomed, false);
    }
    if (Object* doomed = component->m_DestroyOnMessage)
    {
        component->m_DestroyOnMessage = nullptr;
        // Fetched while the component is still alive, because the component itself may be the one
        // destroyed below.
        GameObject& gameObject = component->GetGameObject();
        if (doomed == &gameObject)
            return DestroyGameObjectAndComponents(&gameObject);
        // The entry leaves the list before its component is destroyed, so the list never holds a
        // dangling pointer. Later entries move down by one: with the transform at 0 and a, b, c, d
        // at 1 to 4, removing c moves d from 4 to 3.
        auto& components = gameObject.GetComponentContainerInternal();
        components.erase(components.begin() + gameObject.GetComponentIndex(static_cast<Component*>(doomed)));
        DestroySingleObject(doomed);
    }
}

// The three wrappers differ in their tag, which shows in the deliveries which registration was
// chosen, and in their address, which the build test compares directly.
void BaseCallback(Object* receiver, int messageID, MessageArgument& argument) { Note("base", receiver, messageID, argument); }
void DerivedCallback(Object* receiver, int messageID, MessageArgument& argument) { Note("derived", receiver, messageID, argument); }
void ScriptCallback(Object* receiver, int messageID, MessageArgument& argument) { Note("script", receiver, messageID, argument); }
// Ignores the message number, so one flag switches the component's answer for every message that
// falls to the default callback.
bool ScriptCanHandle(Object* receiver, int) { return static_cast<MessageTestComponent*>(receiver)->m_WillHandle; }

// The derived class is registered under the base class, which is what gives it callbacks to
// inherit; the other three sit directly under the component class. This runs for every fixture and
// once more in the build test, so the same IDs are registered repeatedly in one process.
void RegisterMessageTestClasses()
{
    Object::RegisterClass(kMessageBaseClassID, kComponentClassID, "MessageTestBase", sizeof(MessageTestComponent),
                          &MessageTestComponent::Produce<kMessageBaseClassID>, false);
    Object::RegisterClass(kMessageDerivedClassID, kMessageBaseClassID, "MessageTestDerived", sizeof(MessageTestComponent),
                          &MessageTestComponent::Produce<kMessageDerivedClassID>, false);
    Object::RegisterClass(kMessageScriptedClassID, kComponentClassID, "MessageTestScripted", sizeof(MessageTestComponent),
                          &MessageTestComponent::Produce<kMessageScriptedClassID>, false);
    Object::RegisterClass(kMessageMismatchClassID, kComponentClassID, "MessageTestMismatch", sizeof(MessageTestComponent),
                          &MessageTestComponent::Produce<kMessageMismatchClassID>, false);
}

// The base handles the transform change and the layer change, the derived class overrides the
// transform change, the scripted class has only a default callback, and one class registers the
// transform change with the wrong parameter type.
void RegisterTestCallbacks(MessageHandler& handler)
{
    handler.RegisterMessageCallback(kMessageBaseClassID, kTransformChanged, &BaseCallback, kMessageParameterInt);
    handler.RegisterMessageCallback(kMessageBaseClassID, kLayersChanged, &BaseCallback, kMessageParameterNone);
    // Needed by the test that resizes rects, whose components are all of the base class.
    handler.RegisterMessageCallback(kMessageBaseClassID, kRectTransformDimensionsChange, &BaseCallback, kMessageParameterNone);
    handler.RegisterMessageCallback(kMessageDerivedClassID, kTransformChanged, &DerivedCallback, kMessageParameterInt);
    handler.SetDefaultCallback(kMessageScriptedClassID, &ScriptCallback, &ScriptCanHandle);
    // The message is defined with the int type, so Build logs an error for this entry and leaves
    // the class without a callback for it.
    handler.RegisterMessageCallback(kMessageMismatchClassID, kTransformChanged, &BaseCallback, kMessageParameterFloat);
}

// Swaps the process-wide handler for one that also knows the test classes, and puts back one
// built as the test program's start-up builds it.
class ScopedTestMessageHandler
{
public:
    ScopedTestMessageHandler()
    {
        // The classes have to be known before the rebuild, which initializes classes and builds
        // the table with them in it.
        RegisterMessageTestClasses();
        Rebuild(true);
    }
    // Only the callbacks go away with the old handler; the test classes themselves stay
    // registered.
    ~ScopedTestMessageHandler() { Rebuild(false); }

private:
    // The order matters: the new handler must exist before anything registers with it, and all
    // registrations must be in before Build turns them into the table that delivery uses.
    static void Rebuild(bool withTestClasses)
    {
        // From here on, a pointer obtained earlier from GetMessageHandler is stale and has to be
        // fetched again.
        MessageHandler::Destroy();
        MessageHandler::Create();
        RegisterRecorderMessageCallbacks();
        Object::CallInitializeClass();
        if (withTestClasses)
            RegisterTestCallbacks(*GetMessageHandler());
        // Captures the parameter type error that Build is expected to log for the mismatch class,
        // until the function ends.
        LogCapture silence;
        GetMessageHandler()->Build();
    }
};

// The label is set before the component joins the game object, so a message arriving during the
// append would already be noted under the right name. The component is later destroyed along with
// its game object; tests do not free it separately.
MessageTestComponent* AddTestComponent(GameObject& gameObject, int classID, const char* label)
{
    // Valid only for the four test class IDs, because the result is cast without a check.
    auto* component = static_cast<MessageTestComponent*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    component->m_Label = label;
    gameObject.AppendComponentRaw(component);
    return component;
}

struct NumberedMessage
{
    const char* name;
    int id;
};

// The 65 names in byte order with their expected numbers, 0 to 64. "ForceRecreateCollider" comes
// first because F sorts before O, and "OnCollisionEnter" (17) precedes "OnCollisionEnter2D" (18)
// because a prefix sorts before the longer name. A new message shifts the number of each name
// after it, so those rows and the literal numbers in the test below must follow.
const NumberedMessage kNumbering[] = {
    {"ForceRecreateCollider", 0}, {"OnAnimatorIK", 1}, {"OnAnimatorMove", 2}, {"OnAnimatorMoveBuiltin", 3}, {"OnApplicationFocus", 4}, {"OnApplicationPause", 5}, {"OnApplicationQuit", 6}, {"OnBecameInvisible", 7}, {"OnBecameVisible", 8}, {"OnBeforeTransformParentChanged", 9}, {"OnCanvasGroupChanged", 10}, {"OnCanvasHierarchyChanged", 11}, {"OnChangeAudioMixerBypassGroupEffects", 12}, {"OnChangeAudioMixerBypassSingleEffect", 13}, {"OnChangeAudioMixerFloat", 14}, {"OnChangeAudioMixerMute", 15}, {"OnChangeAudioMixerSolo", 16}, {"OnCollisionEnter", 17}, {"OnCollisionEnter2D", 18}, {"OnCollisionExit", 19}, {"OnCollisionExit2D", 20}, {"OnCollisionStay", 21}, {"OnCollisionStay2D", 22}, {"OnConnectedToServer", 23}, {"OnControllerColliderHit", 24}, {"OnDidAddComponent", 25}, {"OnDidModifyAnimatorController", 26}, {"OnDidModifyAudioMixer", 27}, {"OnDidModifyAvatar", 28}, {"OnDidModifyMesh", 29}, {"OnDidModifyMeshBounds", 30}, {"OnDidModifyMeshDelete", 31}, {"OnDidModifyMeshValidity", 32}, {"OnDidModifyMotion", 33}, {"OnDidRemoveComponent", 34}, {"OnDidVelocityChange", 35}, {"OnDisconnectedFromMasterServer", 36}, {"OnDisconnectedFromServer", 37}, {"OnFailedToConnect", 38}, {"OnFailedToConnectToMasterServer", 39}, {"OnJointBreak", 40}, {"OnLayersChanged", 41}, {"OnLevelWasLoaded", 42}, {"OnMasterServerEvent", 43}, {"OnMovieEvent", 44}, {"OnParticleCollision", 45}, {"OnPlayerConnected", 46}, {"OnPlayerDisconnected", 47}, {"OnPostRender", 48}, {"OnPreCull", 49}, {"OnPreRender", 50}, {"OnRectTransformDimensionsChange", 51}, {"OnRectTransformRemoved", 52}, {"OnServerInitialized", 53}, {"OnTerrainChanged", 54}, {"OnTransformChanged", 55}, {"OnTransformChildrenChanged", 56}, {"OnTransformParentChanged", 57}, {"OnTriggerEnter", 58}, {"OnTriggerEnter2D", 59}, {"OnTriggerExit", 60}, {"OnTriggerExit2D", 61}, {"OnTriggerStay", 62}, {"OnTriggerStay2D", 63}, {"OnWillRenderObject", 64}};
} // namespace

TEST(MessageNumbering, IDsFollowTheByteOrderOfTheNames)
{
    MessageHandler* handler = GetMessageHandler();
    ASSERT_NE(nullptr, handler);
    ASSERT_EQ(65, handler->GetMessageCount());
    for (const NumberedMessage& row : kNumbering)
    {
        // Each row is checked in both directions, name to number and number to name, and through
        // the record stored at that number.
        EXPECT_EQ(row.id, handler->GetMessageID(row.name)) << row.name;
        EXPECT_STREQ(row.name, handler->GetMessageName(row.id)) << row.id;
        EXPECT_EQ(row.id, handler->GetMessageIdentifier(row.id).messageID) << row.name;
    }
    // The static records carry their numbers too.
    EXPECT_EQ(0, kForceRecreateCollider.messageID);
    EXPECT_EQ(55, kTransformChanged.messageID);
    EXPECT_EQ(64, kWillRenderObject.messageID);
    // This message is defined but kept out of the table, so it has no number: both its record and
    // a lookup by name give -1.
    EXPECT_EQ(-1, kDestroyedComponent.messageID);
    EXPECT_EQ(-1, handler->GetMessageID("OnDestroyedComponent"));
}

TEST(MessageVocabulary, RecordsAreListedInDefinitionOrderWithTheirTypesAndOptions)
{
    std::vector<MessageIdentifier*>* list = GetMessageIdentifierList();
    ASSERT_NE(nullptr, list);
    // One more than the 65 numbered messages, because the list also holds the one kept out of the
    // table. Its order is that of definition: the first entry, "OnTriggerEnter", has number 58.
    ASSERT_EQ(66u, list->size());
    EXPECT_STREQ("OnTriggerEnter", list->front()->messageName);
    EXPECT_STREQ("OnDestroyedComponent", (*list)[23]->messageName);
    EXPECT_STREQ("OnCanvasHierarchyChanged", list->back()->messageName);

    struct Row
    {
        const MessageIdentifier* message;
        int parameterType;
        int options;
        // Null when the record names no script type. Three rows share parameter type 100000 with
        // plain int messages such as the transform change and differ from them by this name.
        const char* scriptParameter;
    };
    const Row rows[] = {
        {&kTriggerEnter, 56, 1, nullptr}, {&kTriggerExit2D, 53, 1, nullptr}, {&kCollisionStay, 100004, 1, nullptr}, {&kCollisionEnter2D, 100007, 1, nullptr}, {&kJointBreak, 100002, 1, nullptr}, {&kParticleCollision, 1, 1, nullptr}, {&kControllerColliderHit, 100003, 1, nullptr}, {&kPlayerConnected, 100000, 1, "NetworkPlayer"}, {&kMasterServerEvent, 100000, 1, "MasterServerEvent"}, {&kTerrainChanged, 100000, 1, "TerrainChangedFlags"}, {&kApplicationPause, 100001, 1, nullptr}, {&kPreCull, 0, 5, nullptr}, {&kAnimatorIK, 100000, 5, nullptr}, {&kTransformChanged, 100000, 0, nullptr}, {&kDidModifyMeshDelete, 43, 0, nullptr}, {&kDidAddComponent, 2, 0, nullptr}, {&kAnimatorMoveBuiltin, 100006, 0, nullptr}, {&kChangeAudioMixerFloat, 100008, 0, nullptr}, {&kChangeAudioMixerSolo, 100009, 0, nullptr}, {&kDidVelocityChange, 100005, 4, nullptr}, {&kDestroyedComponent, 0, 2, nullptr}, {&kCanvasGroupChanged, 0, 1, nullptr}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.parameterType, row.message->parameterType) << row.message->messageName;
        EXPECT_EQ(row.options, row.message->options) << row.message->messageName;
        if (row.scriptParameter == nullptr)
            EXPECT_EQ(nullptr, row.message->scriptParameterName) << row.message->messageName;
        else
            EXPECT_STREQ(row.scriptParameter, row.message->scriptParameterName) << row.message->messageName;
    }

    // Passing true selects the messages left out of the table and false the others, so the two
    // calls in these tests account for 1 + 65 = 66 definitions.
    MessageIdentifier::SortedMap outside = MessageIdentifier::GetSortedMessageIdentifiers(true);
    ASSERT_EQ(1u, outside.size());
    EXPECT_EQ("OnDestroyedComponent", outside.begin()->first);
}

TEST(MessageVocabulary, ConflictingDefinitionsAreLoggedAndTheFirstDefinitionKept)
{
    // Differs from the real definition in all three respects: int instead of float, options 0
    // instead of 1, and a script name where the real one has none. It is static because the global
    // list holds a pointer to it.
    static MessageIdentifier s_Conflicting("OnJointBreak", kMessageParameterInt, 0, "Other");
    std::vector<MessageIdentifier*>& list = *GetMessageIdentifierList();
    list.push_back(&s_Conflicting);
    LogCapture log;
    MessageIdentifier::SortedMap sorted = MessageIdentifier::GetSortedMessageIdentifiers(false);
    std::string output = log.Take();
    // The list is shared by the whole process, so the extra record is removed before any assertion
    // can end the test early.
    list.pop_back();

    const std::string definitions = "There are conflicting definitions of the message: OnJointBreak. The parameter of one "
                                    "message has to be the same across all definitions of that message.";
    size_t first = output.find(definitions);
    ASSERT_NE(std::string::npos, first) << output;
    // Both errors have the same text, so the search resumes one character past the first match;
    // finding it again proves a second occurrence.
    EXPECT_NE(std::string::npos, output.find(definitions, first + 1)) << "type and script name differ: two errors";
    EXPECT_NE(std::string::npos, output.find("There are conflicting options of the message: OnJointBreak")) << output;
    // The conflicting record was added last and says int, so float shows that the earlier
    // definition won. The size stays 65 because both records share one key.
    EXPECT_EQ(kMessageParameterFloat, sorted.at("OnJointBreak").parameterType);
    EXPECT_EQ(65u, sorted.size());
}

TEST(MessageHandlerBuild, InheritanceOverridesDefaultCallbacksAndParameterChecks)
{
    RegisterMessageTestClasses();
    // A local handler, separate from the process-wide one, so Build can run under log capture
    // without affecting other tests.
    MessageHandler handler;
    handler.Initialize();
    RegisterTestCallbacks(handler);
    LogCapture log;
    handler.Build();
    std::string output = log.Take();

    // 100002 is the float type given at registration and 100000 the int type of the message
    // itself.
    EXPECT_NE(std::string::npos,
              output.find("The message: OnTransformChanged in the class with classID: 283 uses a parameter type that is "
                          "different from the message's parameter type: 100002 != 100000."))
        << output;

    struct Row
    {
        int classID;
        const MessageIdentifier* message;
        bool handles;
    };
    // The scripted rows show that a default callback does not cover every message: the application
    // pause has options 1 and is handled, while the transform change with options 0 and the
    // velocity change with options 4 are not. The mismatch class lost its only callback in Build.
    // The recorder class handles nothing here because its callbacks are not registered with this
    // handler.
    const Row rows[] = {
        {kMessageBaseClassID, &kTransformChanged, true}, {kMessageBaseClassID, &kLayersChanged, true}, {kMessageBaseClassID, &kDidAddComponent, false}, {kMessageDerivedClassID, &kTransformChanged, true}, {kMessageDerivedClassID, &kLayersChanged, true}, {kMessageMismatchClassID, &kTransformChanged, false}, {kMessageScriptedClassID, &kTransformChanged, false}, {kMessageScriptedClassID, &kApplicationPause, true}, {kMessageScriptedClassID, &kWillRenderObject, true}, {kMessageScriptedClassID, &kDidVelocityChange, false}, {kComponentClassID, &kTransformChanged, false}, {kRecorderComponentClassID, &kLayersChanged, false}};
    for (const Row& row : rows)
        EXPECT_EQ(row.handles, handler.HandlesMessage(row.classID, row.message->messageID))
            << row.classID << " " << row.message->messageName;

    // The derived class's own registration wins; the layer change comes from the base.
    const ClassMessageCallbacks& derived = handler.GetClassCallbacks(kMessageDerivedClassID);
    EXPECT_EQ(&DerivedCallback, derived.callbacks[kTransformChanged.messageID]);
    EXPECT_EQ(&BaseCallback, derived.callbacks[kLayersChanged.messageID]);
    // Numbers outside the table must give false instead of being used as an index: -1 is what an
    // unnumbered message carries, and the class count is one past the last valid class ID.
    EXPECT_FALSE(handler.HandlesMessage(kMessageBaseClassID, -1));
    EXPECT_FALSE(handler.HandlesMessage(handler.GetClassCount(), kTransformChanged.messageID));
}

class MessageDeliveryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both logs outlive a test, so whatever an earlier test left behind would otherwise show
        // up in this one's comparisons.
        s_Deliveries.clear();
        RecordedEvents().clear();
    }
    // As a member it is constructed before SetUp and destroyed after the test body, so each test
    // gets a freshly built handler and the ordinary one is restored even when an assertion fails.
    ScopedTestMessageHandler m_Handler;
};

TEST_F(MessageDeliveryTest, ReachesExactlyTheComponentsThatHandleItInListOrder)
{
    GameObject* gameObject = MakeGameObject("Receiver", {kTransformClassID});
    AddTestComponent(*gameObject, kMessageBaseClassID, "a");
    AddTestComponent(*gameObject, kMessageScriptedClassID, "s");
    AddTestComponent(*gameObject, kMessageMismatchClassID, "m");
    AddTestComponent(*gameObject, kMessageDerivedClassID, "d");
    AddRecorder(*gameObject, "r");

    // 0x21 is 33 in decimal, which is how the notes print it. The scripted component is passed by
    // because the default callback does not take this message, and the mismatch one because its
    // callback was rejected.
    MessageArgument changeBits = MessageArgument::Int(0x21);
    gameObject->SendMessageAny(kTransformChanged, changeBits);
    EXPECT_EQ((std::vector<std::string>{"base:OnTransformChanged:a:33", "derived:OnTransformChanged:d:33"}), s_Deliveries);
    EXPECT_EQ((std::vector<std::string>{"message:OnTransformChanged:r:33"}), RecordedEvents());

    s_Deliveries.clear();
    RecordedEvents().clear();
    MessageArgument none;
    // Sent through component "a", yet "d" and the recorder receive it too: a message sent by a
    // component goes to its whole game object. "d" notes the tag "base" because it inherited this
    // callback.
    gameObject->GetComponentAtIndex(1).SendMessageAny(kLayersChanged, none);
    EXPECT_EQ((std::vector<std::string>{"base:OnLayersChanged:a:0", "base:OnLayersChanged:d:0"}), s_Deliveries);
    EXPECT_EQ((std::vector<std::string>{"message:OnLayersChanged:r"}), RecordedEvents());

    s_Deliveries.clear();
    MessageArgument paused = MessageArgument::Bool(true);
    gameObject->SendMessageAny(kApplicationPause, paused);
    // The notes read the argument as an int, so the bool true appears as 1.
    EXPECT_EQ((std::vector<std::string>{"script:OnApplicationPause:s:1"}), s_Deliveries);

    // A message kept out of the table is never delivered.
    s_Deliveries.clear();
    // The record's number is -1, so this also checks that sending does not index the table with
    // it.
    gameObject->SendMessageAny(kDestroyedComponent, none);
    EXPECT_TRUE(s_Deliveries.empty());
    DestroyGameObjectAndComponents(gameObject);
}

TEST_F(MessageDeliveryTest, AComponentAddedByAHandlerReceivesTheSameMessage)
{
    GameObject* gameObject = MakeGameObject("Grows", {kTransformClassID});
    MessageTestComponent* first = AddTestComponent(*gameObject, kMessageBaseClassID, "first");
    // Belongs to no game object until the handler of "first" appends it; from then on it is
    // destroyed with the game object.
    auto* late = static_cast<MessageTestComponent*>(Object::Produce(kMessageDerivedClassID, 0, kMemBaseObject, kCreateObjectDefault));
    late->m_Label = "late";
    first->m_AppendOnMessage = late;

    MessageArgument bits = MessageArgument::Int(1);
    // The list grows from two entries to three during the walk, so a count taken at the start
    // would miss "late".
    gameObject->SendMessageAny(kTransformChanged, bits);
    EXPECT_EQ((std::vector<std::string>{"base:OnTransformChanged:first:1", "derived:OnTransformChanged:late:1"}), s_Deliveries);
    DestroyGameObjectAndComponents(gameObject);
}

// A handler may destroy at once its own component, one before or after it, or the whole game
// object: the walk serves every component still there exactly once and touches nothing destroyed.
TEST_F(MessageDeliveryTest, AHandlerThatDestroysComponentsOrItsGameObjectLeavesTheWalkWhole)
{
    // The values index the array of doomed objects built in the loop, so both must keep the same
    // order.
    enum Doomed
    {
        kItself,
        kEarlier,
        kLater,
        kTheGameObject
    };
    // Component "b" always does the destroying. With the transform at 0 and a to d at 1 to 4,
    // removing b or a moves c to index 2; a walk that simply went on from 2 to 3 would skip it.
    // Destroying c leaves it out of the result, and destroying the game object takes c and d
    // along.
    const struct
    {
        const char* name;
        Doomed doomed;
        std::vector<std::string> served;
    } cases[] = {
        {"itself", kItself, {"a", "b", "c", "d"}},
        {"an earlier component", kEarlier, {"a", "b", "c", "d"}},
        {"a later component", kLater, {"a", "b", "d"}},
        {"the game object", kTheGameObject, {"a", "b"}},
    };
    for (const auto& entry : cases)
    {
        s_Deliveries.clear();
        GameObject* gameObject = MakeGameObject("Doomed", {kTransformClassID});
        // Kept because the pointer may dangle after the message; looking up the ID tells whether
        // the game object is still there.
        const InstanceID gameObjectID = gameObject->GetInstanceID();
        std::vector<MessageTestComponent*> components;
        for (const char* label : {"a", "b", "c", "d"})
            components.push_back(AddTestComponent(*gameObject, kMessageBaseClassID, label));
        Object* const doomed[] = {components[1], components[0], components[2], gameObject};
        components[1]->m_DestroyOnMessage = doomed[entry.doomed];

        MessageArgument bits = MessageArgument::Int(1);
        gameObject->SendMessageAny(kTransformChanged, bits);
        std::vector<std::string> served;
        // Each delivery reads "<tag>:<message>:<label>:<argument>".
        for (const std::string& delivery : s_Deliveries)
        {
            // Finds the second colon and steps past it. In "base:OnTransformChanged:b:1" the
            // colons are at 4 and 23, so the label starts at 24 and runs to the colon at 25.
            const size_t label = delivery.find(':', delivery.find(':') + 1) + 1;
            served.push_back(delivery.substr(label, delivery.find(':', label) - label));
        }
        EXPECT_EQ(entry.served, served) << entry.name;
        // Finds nothing in the last case, where the handler has already destroyed the game object;
        // in the others it still has to be cleaned up.
        if (Object* survivor = Object::IDToPointer(gameObjectID, 0))
            DestroyGameObjectAndComponents(static_cast<GameObject*>(survivor));
    }
}

// A receiver of a message broadcast through a hierarchy may destroy at once its own object, a
// sibling before or after it, or the root: every object still there is told exactly once and
// nothing destroyed is touched.
TEST_F(MessageDeliveryTest, ABroadcastSurvivesReceiversThatDestroyObjectsOfTheHierarchy)
{
    // The numbers index the objects in creation order: root 0, a 1, b 2, c 3, d 4. Parents are
    // served before their children. An object is missing from a result only if it was destroyed
    // before its turn, as b is when a destroys it, and destroying the root from a ends the
    // broadcast there.
    const struct
    {
        const char* name;
        int receiver;
        int doomed;
        std::vector<std::string> served;
    } cases[] = {
        {"its own object", 1, 1, {"root", "a", "b", "c", "d"}},
        {"a later sibling", 1, 2, {"root", "a", "c", "d"}},
        {"an earlier sibling", 2, 1, {"root", "a", "b", "c", "d"}},
        {"the root", 1, 0, {"root", "a"}},
        {"a child's parent from the child", 4, 3, {"root", "a", "b", "c", "d"}},
    };
    for (const auto& entry : cases)
    {
        // Cleared before the hierarchy is built, so the expected lists also require that creating
        // and parenting these objects delivers nothing to them.
        s_Deliveries.clear();
        // root holds a, b and c; c holds d.
        std::vector<GameObject*> objects;
        std::vector<MessageTestComponent*> receivers;
        for (const char* label : {"root", "a", "b", "c", "d"})
        {
            GameObject* gameObject = MakeGameObject(label, {kTransformClassID});
            receivers.push_back(AddTestComponent(*gameObject, kMessageBaseClassID, label));
            objects.push_back(gameObject);
        }
        for (int child : {1, 2, 3})
            objects[size_t(child)]->GetTransform()->SetParent(objects[0]->GetTransform(), kLocalPositionStays);
        objects[4]->GetTransform()->SetParent(objects[3]->GetTransform(), kLocalPositionStays);
        const InstanceID rootID = objects[0]->GetInstanceID();
        // Armed only once the hierarchy is complete, so that nothing during the setup can set off
        // the destruction.
        receivers[size_t(entry.receiver)]->m_DestroyHierarchyOnMessage = objects[size_t(entry.doomed)];

        MessageArgument none;
        objects[0]->GetTransform()->BroadcastMessageAny(kLayersChanged, none);
        std::vector<std::string> served;
        for (const std::string& delivery : s_Deliveries)
        {
            const size_t label = delivery.find(':', delivery.find(':') + 1) + 1;
            served.push_back(delivery.substr(label, delivery.find(':', label) - label));
        }
        EXPECT_EQ(entry.served, served) << entry.name;
        // Destroying the root takes what is left of the hierarchy with it. In the case where the
        // root was the target, the lookup finds nothing.
        if (Object* root = FindLiveObject(rootID))
            DestroyObjectImmediately(root, false);
    }
}

// A rect's new size reaches the rects stretched below it, children first: a receiver may destroy
// at once its own object, a sibling before it, its parent or the root, and every rect still there
// is told exactly once (a rect destroyed under its parent is told once more as it leaves it).
TEST_F(MessageDeliveryTest, ARectsNewSizeSurvivesReceiversThatDestroyRectsOfTheHierarchy)
{
    // With nothing destroyed the order is a, b, d, c, root: d comes before its parent c, and the
    // root comes last. When b destroys a, the second "a" follows "b" because it is sent from
    // inside b's handler. A doomed index of -1 means that no receiver is armed.
    const struct
    {
        const char* name;
        int receiver;
        int doomed;
        std::vector<std::string> served;
    } cases[] = {
        {"nothing", 1, -1, {"a", "b", "d", "c", "root"}},
        {"its own object", 1, 1, {"a", "a", "b", "d", "c", "root"}},
        {"an earlier sibling", 2, 1, {"a", "b", "a", "d", "c", "root"}},
        {"its parent", 4, 3, {"a", "b", "d", "c", "d", "root"}},
        {"the root", 1, 0, {"a"}},
    };
    for (const auto& entry : cases)
    {
        // root holds a, b and c; c holds d; all but the root stretch over their parents.
        std::vector<GameObject*> objects;
        std::vector<MessageTestComponent*> receivers;
        for (const char* label : {"root", "a", "b", "c", "d"})
        {
            GameObject* gameObject = MakeGameObject(label, {kRectTransformClassID});
            receivers.push_back(AddTestComponent(*gameObject, kMessageBaseClassID, label));
            objects.push_back(gameObject);
        }
        // Looks the transform up on each call. The cast relies on the objects being made with a
        // rect transform instead of a plain one.
        auto rect = [&](int index) { return static_cast<RectTransform*>(objects[size_t(index)]->GetTransform()); };
        for (int child : {1, 2, 3, 4})
        {
            // d goes under c and the others under the root. Going up from 1 to 4 puts c in place
            // before d is attached to it.
            rect(child)->SetParent(rect(child == 4 ? 3 : 0), kLocalPositionStays);
            // Anchors at opposite corners of the parent with a zero size delta give the child
            // exactly its parent's size, so a change at the root carries down to every rect.
            rect(child)->SetAnchorMin(Vector2f(0.0f, 0.0f));
            rect(child)->SetAnchorMax(Vector2f(1.0f, 1.0f));
            rect(child)->SetSizeDelta(Vector2f(0.0f, 0.0f));
        }
        rect(0)->SetSizeDelta(Vector2f(100.0f, 100.0f));
        // The setup above resizes rects and so may deliver messages of its own; only those caused
        // by the next resize are to count.
        s_Deliveries.clear();
        const InstanceID rootID = objects[0]->GetInstanceID();
        // The check also keeps -1 from being converted to size_t and used as an index.
        if (entry.doomed >= 0)
            receivers[size_t(entry.receiver)]->m_DestroyHierarchyOnMessage = objects[size_t(entry.doomed)];

        // The width goes from 100 to 200 and the height from 100 to 50, a real change of size that
        // the stretched children take over.
        rect(0)->SetSizeDelta(Vector2f(200.0f, 50.0f));
        std::vector<std::string> served;
        for (const std::string& delivery : s_Deliveries)
        {
            const size_t label = delivery.find(':', delivery.find(':') + 1) + 1;
            served.push_back(delivery.substr(label, delivery.find(':', label) - label));
        }
        EXPECT_EQ(entry.served, served) << entry.name;
        if (Object* root = FindLiveObject(rootID))
            DestroyObjectImmediately(root, false);
    }
}

TEST_F(MessageDeliveryTest, SendToOneObjectAndReceiverQueries)
{
    GameObject* gameObject = MakeGameObject("Queries", {kTransformClassID});
    MessageTestComponent* scripted = AddTestComponent(*gameObject, kMessageScriptedClassID, "s");
    MessageTestComponent* derived = AddTestComponent(*gameObject, kMessageDerivedClassID, "d");

    MessageArgument bits = MessageArgument::Int(8);
    MessageHandler::SendMessageToObject(*derived, kTransformChanged, bits);
    // The scripted component has no callback for the transform change, so this send must leave no
    // note, even though it addresses the object directly.
    MessageHandler::SendMessageToObject(*scripted, kTransformChanged, bits);
    EXPECT_EQ((std::vector<std::string>{"derived:OnTransformChanged:d:8"}), s_Deliveries);

    EXPECT_TRUE(gameObject->HasMessageReceiver(kTransformChanged));
    EXPECT_FALSE(gameObject->HasMessageReceiver(kDidAddComponent));
    // The derived component has no callback for quitting, so the answer depends on the scripted
    // component and its predicate alone.
    EXPECT_TRUE(gameObject->HasMessageReceiver(kApplicationQuit));
    // The default callback alone counts only when the predicate agrees.
    scripted->m_WillHandle = false;
    EXPECT_FALSE(gameObject->HasMessageReceiver(kApplicationQuit));

    DestroyGameObjectAndComponents(gameObject);
    // Has no components at all, not even a transform, so both the query and the send walk an empty
    // list.
    GameObject* empty = MakeGameObject("Empty", {});
    EXPECT_FALSE(empty->HasMessageReceiver(kApplicationQuit));
    MessageArgument none;
    empty->SendMessageAny(kApplicationQuit, none);
    DestroyGameObjectAndComponents(empty);
    // The one entry is the direct send to "d" at the start: neither the queries nor the message to
    // the empty object added another.
    EXPECT_TRUE(s_Deliveries.size() == 1);
}

// A game object read from a damaged file keeps, until it is repaired, entries whose reference
// did not resolve: a message passes them by and still reaches the others.
TEST_F(MessageDeliveryTest, EntriesWithoutAComponentArePassedBy)
{
    GameObject* gameObject = MakeGameObject("Unrepaired", {kTransformClassID});
    // The entry carries the ID of a class that handles the message, so checking the class alone
    // would lead to a call on a null component. It sits at index 1, between the transform and "a",
    // so the walk must get past it to reach "a".
    gameObject->GetComponentContainerInternal().push_back(ComponentPair{kMessageBaseClassID, nullptr});
    AddTestComponent(*gameObject, kMessageBaseClassID, "a");

    MessageArgument bits = MessageArgument::Int(2);
    gameObject->SendMessageAny(kTransformChanged, bits);
    EXPECT_EQ((std::vector<std::string>{"base:OnTransformChanged:a:2"}), s_Deliveries);
    EXPECT_TRUE(gameObject->HasMessageReceiver(kTransformChanged));

    auto& components = gameObject->GetComponentContainerInternal();
    // Takes the null entry out again, so that the game object holds only real components when it
    // is destroyed.
    components.erase(components.begin() + 1);
    DestroyGameObjectAndComponents(gameObject);
}

TEST_F(MessageDeliveryTest, SwitchedOffMessagesAreNotDeliveredUntilSwitchedBackOn)
{
    GameObject* gameObject = MakeGameObject("Silenced", {kTransformClassID});
    AddTestComponent(*gameObject, kMessageBaseClassID, "a");
    MessageHandler& handler = *GetMessageHandler();
    const int message = kTransformChanged.messageID;

    // The switch applies to the class in the current handler, not to one component. The fixture's
    // handler is discarded after the test, so the setting cannot leak into another.
    handler.SetHandlesMessage(kMessageBaseClassID, message, false);
    MessageArgument bits = MessageArgument::Int(1);
    gameObject->SendMessageAny(kTransformChanged, bits);
    EXPECT_TRUE(s_Deliveries.empty());

    handler.SetHandlesMessage(kMessageBaseClassID, message, true);
    // The callback itself survived being switched off, so delivery resumes without a new
    // registration.
    gameObject->SendMessageAny(kTransformChanged, bits);
    EXPECT_EQ((std::vector<std::string>{"base:OnTransformChanged:a:1"}), s_Deliveries);

    // A class without a callback for the message cannot be switched on; out-of-range requests are ignored.
    handler.SetHandlesMessage(kMessageBaseClassID, kApplicationQuit.messageID, true);
    EXPECT_FALSE(handler.HandlesMessage(kMessageBaseClassID, kApplicationQuit.messageID));
    handler.SetHandlesMessage(handler.GetClassCount(), message, false);
    handler.SetHandlesMessage(kMessageBaseClassID, -1, false);
    // Confirms that neither ignored request switched off the valid entry for this class and
    // message.
    EXPECT_TRUE(handler.HandlesMessage(kMessageBaseClassID, message));
    DestroyGameObjectAndComponents(gameObject);
}
