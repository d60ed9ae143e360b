#include "Runtime/ObjectModel/MessageHandler.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Object.h"

namespace
{
MessageHandler* s_MessageHandler = nullptr;
}

MessageHandler* GetMessageHandler()
{
    return s_MessageHandler;
}

void MessageHandler::Create()
{
    if (s_MessageHandler != nullptr)
        return;
    s_MessageHandler = ZOLVA_NEW(MessageHandler, kMemBaseObject)();

    // IDs follow the byte order of the names; records kept out of the table stay at -1.
    std::vector<MessageIdentifier*> numbered;
    for (MessageIdentifier* message = MessageIdentifier::GetFirstInList(); message != nullptr; message = message->nextInList)
    {
        if ((message->options & MessageIdentifier::kNotNumbered) == 0)
            numbered.push_back(message);
    }
    std::sort(numbered.begin(), numbered.end(),
              [](const MessageIdentifier* a, const MessageIdentifier* b) { return strcmp(a->messageName, b->messageName) < 0; });
    for (size_t i = 0; i < numbered.size(); ++i)
    {
        numbered[i]->messageID = int32_t(i);
        s_MessageHandler->m_Messages.push_back(numbered[i]);
    }
}

void MessageHandler::Destroy()
{
    ZOLVA_DELETE(s_MessageHandler, kMemBaseObject);
    s_MessageHandler = nullptr;
}

MessageHandler::ClassMessageCallbacks& MessageHandler::GetRegistration(int classID)
{
    if (m_Registered.size() <= size_t(classID))
        m_Registered.resize(size_t(classID) + 1);
    ClassMessageCallbacks& registration = m_Registered[classID];
    registration.callbacks.resize(m_Messages.size(), nullptr);
    registration.parameterTypes.resize(m_Messages.size(), 0);
    return registration;
}

void MessageHandler::RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback, int parameterType)
{
    if (classID < 0 || message.messageID < 0)
        return;
    ClassMessageCallbacks& registration = GetRegistration(classID);
    registration.callbacks[message.messageID] = callback;
    registration.parameterTypes[message.messageID] = parameterType;
}

void MessageHandler::SetDefaultCallback(int classID, MessageCallback callback, CanHandleMessageCallback canHandle)
{
    if (classID < 0)
        return;
    ClassMessageCallbacks& registration = GetRegistration(classID);
    registration.defaultCallback = callback;
    registration.canHandle = canHandle;
}

void MessageHandler::Build()
{
    std::vector<int> classes;
    Object::FindAllDerivedClasses(kObjectClassID, classes, false);
    m_ClassCount = classes.empty() ? 0 : *std::max_element(classes.begin(), classes.end()) + 1;
    size_t messageCount = m_Messages.size();

    m_Classes.assign(size_t(m_ClassCount), ClassMessageCallbacks());
    m_Handles.assign(size_t(m_ClassCount) * messageCount, false);
    for (int classID : classes)
    {
        ClassMessageCallbacks& merged = m_Classes[classID];
        merged.callbacks.assign(messageCount, nullptr);
        merged.parameterTypes.assign(messageCount, 0);
        // The nearest class up the base chain that registered something wins.
        for (const ClassRecord* walk = Object::GetClassRecord(classID); walk != nullptr; walk = walk->base)
        {
            if (size_t(walk->classID) >= m_Registered.size())
                continue;
            const ClassMessageCallbacks& own = m_Registered[walk->classID];
            for (size_t m = 0; m < own.callbacks.size() && m < messageCount; ++m)
            {
                if (merged.callbacks[m] == nullptr && own.callbacks[m] != nullptr)
                {
                    merged.callbacks[m] = own.callbacks[m];
                    merged.parameterTypes[m] = own.parameterTypes[m];
                }
            }
            if (merged.defaultCallback == nullptr && own.defaultCallback != nullptr)
            {
                merged.defaultCallback = own.defaultCallback;
                merged.canHandle = own.canHandle;
            }
        }
        for (size_t m = 0; m < messageCount; ++m)
        {
            bool scriptable = (m_Messages[m]->options & MessageIdentifier::kSendToScripts) != 0;
            if (merged.callbacks[m] != nullptr || (merged.defaultCallback != nullptr && scriptable))
                m_Handles[size_t(classID) + m * size_t(m_ClassCount)] = true;
        }
    }
}

bool MessageHandler::HasMessageCallback(int classID, const MessageIdentifier& message) const
{
    if (classID < 0 || classID >= m_ClassCount || message.messageID < 0 || size_t(message.messageID) >= m_Messages.size())
        return false;
    return m_Handles[size_t(classID) + size_t(message.messageID) * size_t(m_ClassCount)];
}

bool MessageHandler::WillHandleMessage(Object* receiver, int classID, const MessageIdentifier& message) const
{
    if (!HasMessageCallback(classID, message))
        return false;
    const ClassMessageCallbacks& callbacks = m_Classes[classID];
    if (callbacks.callbacks[message.messageID] != nullptr)
        return true;
    return callbacks.canHandle == nullptr || callbacks.canHandle(receiver, message.messageID);
}

void MessageHandler::Dispatch(Object* receiver, int classID, int messageID, MessageArgument& argument) const
{
    const ClassMessageCallbacks& callbacks = m_Classes[classID];
    if (MessageCallback callback = callbacks.callbacks[messageID])
        callback(receiver, messageID, argument);
    else if (callbacks.defaultCallback != nullptr)
        callbacks.defaultCallback(receiver, messageID, argument);
}
