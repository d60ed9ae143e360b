#pragma once

#include <vector>

#include "Runtime/ObjectModel/EngineMessages.h"

using MessageCallback = void (*)(Object* receiver, int messageID, MessageArgument& argument);
using CanHandleMessageCallback = bool (*)(Object* receiver, int messageID);

// Numbers the engine messages and tells, with one bit test, which classes handle which.
// Created once at engine initialisation; classes register callbacks, then Build merges base
// classes into derived ones and fills the class x message matrix.
class MessageHandler
{
public:
    static void Create();
    static void Destroy();

    void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback, int parameterType);
    void SetDefaultCallback(int classID, MessageCallback callback, CanHandleMessageCallback canHandle);
    void Build();

    int GetMessageCount() const { return int(m_Messages.size()); }
    const char* GetMessageName(int messageID) const { return m_Messages[messageID]->messageName; }

    bool HasMessageCallback(int classID, const MessageIdentifier& message) const;
    bool WillHandleMessage(Object* receiver, int classID, const MessageIdentifier& message) const;
    void Dispatch(Object* receiver, int classID, int messageID, MessageArgument& argument) const;

private:
    struct ClassMessageCallbacks
    {
        std::vector<MessageCallback> callbacks;
        std::vector<int> parameterTypes;
        MessageCallback defaultCallback = nullptr;
        CanHandleMessageCallback canHandle = nullptr;
    };

    ClassMessageCallbacks& GetRegistration(int classID);

    std::vector<bool> m_Handles;
    std::vector<ClassMessageCallbacks> m_Registered;
    std::vector<ClassMessageCallbacks> m_Classes;
    std::vector<const MessageIdentifier*> m_Messages;
    int m_ClassCount = 0;
};

// Null until MessageHandler::Create; senders then deliver nothing.
MessageHandler* GetMessageHandler();
