#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/ObjectModel/EngineMessages.h"

using MessageCallback = void (*)(Object* receiver, int messageID, MessageArgument& argument);
// Asked whether a receiver will really take a message that would only reach the default callback.
using CanHandleMessageCallback = bool (*)(Object* receiver, int messageID);

// The callbacks of one class, indexed by message ID.
struct ClassMessageCallbacks
{
    std::vector<MessageCallback, stl_allocator<MessageCallback, kMemBaseObjectId>> callbacks;
    // The parameter type each callback expects; 0: not checked.
    std::vector<int32_t, stl_allocator<int32_t, kMemBaseObjectId>> parameterTypes;
    MessageCallback defaultCallback = nullptr;
    CanHandleMessageCallback canHandle = nullptr;
};

// Numbers the engine messages and tells, with one bit test, which classes handle which.
// One per process: created at engine initialisation (Create numbers the messages), filled by the
// classes' initialise callbacks, then Build merges base classes into derived ones and fills the
// class x message matrix, which is read-only afterwards. Main thread only.
class MessageHandler
{
public:
    static void Create();
    // Frees the handler; GetMessageHandler is null afterwards.
    static void Destroy();
    // Numbers the messages of the global list (Create runs it); IDs follow the byte order of the
    // names and are written into the static records.
    void Initialize();

    // Registrations must come after numbering; a message kept out of the table is ignored.
    void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback, int parameterType);
    void SetDefaultCallback(int classID, MessageCallback callback, CanHandleMessageCallback canHandle);
    void Build();

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }
    const char* GetMessageName(int messageID) const { return m_Messages[messageID].messageName; }
    int GetMessageParameterType(int messageID) const { return m_Messages[messageID].parameterType; }
    MessageIdentifier GetMessageIdentifier(int messageID) const { return m_Messages[messageID]; }
    // -1 for a name outside the numbered table.
    int GetMessageID(const char* name) const;

    // The matrix bit; false for classes or messages outside the built matrix.
    bool HandlesMessage(int classID, int messageID) const
    {
        if (uint32_t(classID) >= uint32_t(m_ClassCount) || uint32_t(messageID) >= uint32_t(m_MessageCount))
            return false;
        size_t bit = size_t(classID) + size_t(messageID) * size_t(m_ClassCount);
        return (m_Handles[bit >> 5] >> (bit & 31)) & 1u;
    }
    // Switches one matrix bit after Build, for a module that silences a message while it writes
    // state its own handlers would react to. Only a class with a callback for the message can be
    // switched on; classes or messages outside the matrix are ignored.
    void SetHandlesMessage(int classID, int messageID, bool handles);
    // Valid for classes below GetClassCount once Build ran.
    const ClassMessageCallbacks& GetClassCallbacks(int classID) const { return m_Classes[classID]; }

    static bool HasMessageCallback(const ClassMessageCallbacks& callbacks, const MessageIdentifier& message);
    static bool WillHandleMessage(const ClassMessageCallbacks& callbacks, Object* receiver, const MessageIdentifier& message);
    // Only where the matrix bit is set, so one of the two callbacks exists.
    static void Dispatch(const ClassMessageCallbacks& callbacks, Object* receiver, int messageID, MessageArgument& argument);

    // Delivers to one object when its class handles the message.
    static void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageArgument& argument);

private:
    using CallbackArray = std::vector<ClassMessageCallbacks, stl_allocator<ClassMessageCallbacks, kMemBaseObjectId>>;

    ClassMessageCallbacks& GetRegistration(int classID);
    void ResolveCallbacks();

    std::vector<uint32_t, stl_allocator<uint32_t, kMemBaseObjectId>> m_Handles;
    CallbackArray m_Classes;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    std::vector<MessageIdentifier, stl_allocator<MessageIdentifier, kMemBaseObjectId>> m_Messages;
    std::map<std::string, int> m_MessageIDs;
    // Registrations collected until Build, indexed by class ID.
    CallbackArray m_Registered;
    // Highest class ID deriving from Component; -1 until first needed.
    int m_HighestComponentClassID = -1;
};

// Null until MessageHandler::Create; senders then deliver nothing.
MessageHandler* GetMessageHandler();

// Records a class's native callback for one message on the process-wide handler.
void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback, int parameterType);
