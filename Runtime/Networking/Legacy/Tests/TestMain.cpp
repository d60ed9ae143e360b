#include <gtest/gtest.h>

#include "Runtime/Networking/Legacy/Tests/LegacyNetworkEngine.h"
#include "Runtime/Networking/Legacy/Tests/LegacyNetworkTestSupport.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/Player/InputManager.h"

namespace
{
// An int argument is added after a space, so a message sent with 2 reads as its name followed by
// 2; for other argument types just the name is noted.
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
    // One list for the whole process, made on first use; entries stay until a caller clears them,
    // even from one test to the next.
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
                                             &kDisconnectedFromServer, &kFailedToConnect, &kFailedToConnectToMasterServer,
                                             &kDisconnectedFromMasterServer, &kMasterServerEvent})
        GetMessageHandler()->RegisterMessageCallback(kNetworkMessageProbeClassID, *message, &Note, message->parameterType);
}

namespace
{
// The probe, the stand-ins of the physics and animation classes and the input manager.
void InstallTestClasses()
{
    InputManager::InstallClassCallbacks();
    // The ID must equal the one that the class's own RegisterClass uses, 54 here and 111 for the
    // next.
    Object::RegisterClassCallbacks(54, &TestRigidbody::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(111, &TestAnimation::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kNetworkMessageProbeClassID, &NetworkMessageProbe::RegisterClass,
                                   &NetworkMessageProbe::InitializeClass, nullptr, nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    StartLegacyNetworkEngine(&InstallTestClasses);
    SetGameManagerAt(kGameManagerSlotInputManager, Object::Produce(kInputManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const int result = RUN_ALL_TESTS();
    // Produced after the engine start, so destroyed before its stop.
    DestroySingleObject(GetGameManagerAt(kGameManagerSlotInputManager));
    StopLegacyNetworkEngine();
    return result;
}
