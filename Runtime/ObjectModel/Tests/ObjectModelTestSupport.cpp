/*
 * Supplies the recording component, the object builders and the console capture that the object
 * model tests share. Recorders turn awake, deactivate and message calls into strings in one
 * process-wide list, so a test can compare the order of events across several objects. The
 * builders put components straight into a game object's list, and the matching destroy function
 * takes them out one by one before it destroys the object itself.
 */
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/ObjectModel/MessageHandler.h"

std::vector<std::string>& RecordedEvents()
{
    // One list serves the whole process and nothing here empties it, so entries from earlier tests
    // stay until a caller clears them.
    static std::vector<std::string> events;
    return events;
}

namespace
{
void RecordMessage(Object* receiver, int messageID, MessageArgument& argument)
{
    // The cast holds because this callback is registered for the recorder's class ID. An int
    // argument is added at the end: label A with value 3 ends in ":A:3".
    std::string event = std::string("message:") + GetMessageHandler()->GetMessageName(messageID) + ":" +
                        static_cast<RecorderComponent*>(receiver)->m_Label;
    if (argument.parameterType == kMessageParameterInt)
        event += ":" + std::to_string(argument.intValue);
    RecordedEvents().push_back(event);
}
} // namespace

void RegisterRecorderMessageCallbacks()
{
    for (const MessageIdentifier* message :
         {&kLayersChanged, &kDidAddComponent, &kDidRemoveComponent, &kTransformChanged, &kBeforeTransformParentChanged,
          &kTransformParentChanged, &kTransformChildrenChanged, &kRectTransformRemoved, &kRectTransformDimensionsChange})
        GetMessageHandler()->RegisterMessageCallback(kRecorderComponentClassID, *message, &RecordMessage, message->parameterType);
}

void RemoveSuiteClassIDs(std::vector<int>& classIDs)
{
    std::erase_if(classIDs, [](int classID) { return classID >= 250 && classID <= 296; });
}

void TestAbstractComponent::RegisterClass()
{
    Object::RegisterClass(kTestAbstractComponentClassID, kComponentClassID, "TestAbstractComponent",
                          sizeof(TestAbstractComponent), nullptr, true);
}

void RecorderComponent::RegisterClass()
{
    // The base class must have a record before a class can name it as base. The check lets callers
    // register only the recorder without registering the base twice.
    if (Object::GetClassRecord(kTestAbstractComponentClassID) == nullptr)
        TestAbstractComponent::RegisterClass();
    Object::RegisterClass(kRecorderComponentClassID, kTestAbstractComponentClassID, "RecorderComponent",
                          sizeof(RecorderComponent), &Object::ProduceHelper<RecorderComponent>, false);
}

void RecorderComponent::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    RecordedEvents().push_back("awake:" + m_Label + ":" + std::to_string(int(mode)));
}

void RecorderComponent::Deactivate(int mode)
{
    // Recorded before the reactivation, so events that SetActive causes come after this one in the
    // list.
    RecordedEvents().push_back("deactivate:" + m_Label);
    if (m_ReactivateOnDeactivate != nullptr)
        m_ReactivateOnDeactivate->SetActive(true);
}

GameObject* MakeGameObject(const char* name, std::initializer_list<int> componentClassIDs)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->SetName(name);
    for (int classID : componentClassIDs)
    {
        // Instance ID 0 asks for a run-time ID. The class IDs must name concrete components, as
        // Produce returns null for abstract or unregistered classes.
        Object* component = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        gameObject->AppendComponentRaw(static_cast<Component*>(component));
    }
    return gameObject;
}

RecorderComponent* AddRecorder(GameObject& gameObject, const char* label)
{
    auto* recorder = static_cast<RecorderComponent*>(
        Object::Produce(kRecorderComponentClassID, 0, kMemBaseObject, kCreateObjectDefault));
    recorder->m_Label = label;
    gameObject.AppendComponentRaw(recorder);
    return recorder;
}

void DestroyGameObjectAndComponents(GameObject* gameObject)
{
    gameObject->WillDestroyGameObject();
    while (gameObject->GetComponentCount() > 0)
    {
        Component* component = &gameObject->GetComponentAtIndex(0);
        // The entry leaves the list before its component is destroyed, so the list does not hold a
        // pointer to a dead component. Index 0 then names the next one, until the count reaches
        // zero.
        gameObject->GetComponentContainerInternal().erase(gameObject->GetComponentContainerInternal().begin());
        DestroySingleObject(component);
    }
    DestroySingleObject(gameObject);
}

LogCapture::LogCapture()
{
    testing::internal::CaptureStdout();
}

LogCapture::~LogCapture()
{
    // Ends a capture that Take did not end, and drops its text; otherwise standard output would
    // stay redirected. GoogleTest allows one such capture at a time, so two LogCapture objects
    // must not overlap.
    if (!m_Taken)
        testing::internal::GetCapturedStdout();
}

std::string LogCapture::Take()
{
    // Taking the text also ends the capture, so this may be called once per object, and later
    // output goes to the console again.
    m_Taken = true;
    return testing::internal::GetCapturedStdout();
}
