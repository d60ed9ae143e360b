#include <gtest/gtest.h>

#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/Networking/Legacy/Tests/LegacyNetworkTestSupport.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

namespace
{
void Note(Object*, int messageID, MessageArgument& argument)
{
    std::string text = GetMessageHandler()->GetMessageName(messageID);
    if (argument.parameterType == kMessageParameterInt)
        text += " " + std::to_string(argument.intValue);
    NetworkMessages().push_back(text);
}
} // namespace

std::vector<std::string>& NetworkMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

void NetworkMessageProbe::RegisterClass()
{
    Object::RegisterClass(kNetworkMessageProbeClassID, kComponentClassID, "NetworkMessageProbe", sizeof(NetworkMessageProbe),
                          &Object::ProduceHelper<NetworkMessageProbe>, false);
}

void TestRigidbody::RegisterClass()
{
    Object::RegisterClass(54, kComponentClassID, "TestRigidbody", sizeof(TestRigidbody), &Object::ProduceHelper<TestRigidbody>, false);
}

void TestAnimation::RegisterClass()
{
    Object::RegisterClass(111, kComponentClassID, "TestAnimation", sizeof(TestAnimation), &Object::ProduceHelper<TestAnimation>, false);
}

void NetworkMessageProbe::InitializeClass()
{
    for (const MessageIdentifier* message : {&kServerInitialized, &kPlayerConnected, &kConnectedToServer, &kPlayerDisconnected,
                                             &kDisconnectedFromServer, &kFailedToConnect})
        GetMessageHandler()->RegisterMessageCallback(kNetworkMessageProbeClassID, *message, &Note, message->parameterType);
}

// The object model, a time and an input manager in their slots, the network manager's class and
// the probe; no managed runtime.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    RuntimeInitCallbacks::ExecuteInitializations();
    GameObject::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    Transform::InstallClassCallbacks();
    Behaviour::InstallClassCallbacks();
    TagManager::InstallClassCallbacks();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    LevelGameManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    InputManager::InstallClassCallbacks();
    NetworkManager::InstallClassCallbacks();
    NetworkView::InstallClassCallbacks();
    Object::RegisterClassCallbacks(54, &TestRigidbody::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(111, &TestAnimation::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kNetworkMessageProbeClassID, &NetworkMessageProbe::RegisterClass,
                                   &NetworkMessageProbe::InitializeClass, nullptr, nullptr);
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();
    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    InstallObjectModelTransfers();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
    SetGameManagerAt(kGameManagerSlotTimeManager, Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerAt(kGameManagerSlotInputManager, Object::Produce(kInputManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));

    const int result = RUN_ALL_TESTS();

    for (int slot : {kGameManagerSlotInputManager, kGameManagerSlotTimeManager})
        DestroySingleObject(GetGameManagerAt(slot));
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
