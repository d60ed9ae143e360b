/*
 * Numbers the engine messages, collects callbacks per class and delivers messages to objects.
 * Create must run first, since a registration needs both the handler and a numbered message.
 * Registrations then gather in m_Registered until Build merges base classes into derived ones,
 * copies the rows to m_Classes and sets one bit for each class and message pair that can be
 * delivered. SendMessageToObject tests that bit before Dispatch picks the native callback or,
 * failing that, the class's default one.
 */
#include "Runtime/ObjectModel/MessageHandler.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/Object.h"

namespace
{
MessageHandler* s_MessageHandler = nullptr;

// Only messages with this option may fall through to a default callback; others need a native one.
bool IsScriptMessage(const MessageIdentifier& message)
{
    return (message.options & MessageIdentifier::kSendToScripts) != 0;
}

// Slots where the class has no callback of its own take the base's; a missing default callback
// takes the base's together with its predicate.
void InheritCallbacks(ClassMessageCallbacks& derived, const ClassMessageCallbacks& base)
{
    // Rows are only as long as their highest registered message requires, so a base row can be the
    // longer one. New slots start out empty and are filled below.
    if (derived.callbacks.size() < base.callbacks.size())
    {
        derived.callbacks.resize(base.callbacks.size(), nullptr);
        derived.parameterTypes.resize(base.callbacks.size(), 0);
    }
    for (size_t m = 0; m < base.callbacks.size(); ++m)
    {
        if (derived.callbacks[m] == nullptr && base.callbacks[m] != nullptr)
        {
            derived.callbacks[m] = base.callbacks[m];
            // The expected type moves along with its callback, because ResolveCallbacks checks the
            // two together.
            derived.parameterTypes[m] = base.parameterTypes[m];
        }
    }
    // A class with its own default callback keeps its own predicate too, even a null one, which
    // accepts every receiver.
    if (derived.defaultCallback == nullptr)
    {
        derived.defaultCallback = base.defaultCallback;
        derived.canHandle = base.canHandle;
    }
}

// An ID past the end of a short row, or the -1 of an unknown name, counts as having no callback.
MessageCallback NativeCallback(const ClassMessageCallbacks& callbacks, int messageID)
{
    return messageID >= 0 && size_t(messageID) < callbacks.callbacks.size() ? callbacks.callbacks[messageID] : nullptr;
}
} // namespace

MessageHandler* GetMessageHandler()
{
    return s_MessageHandler;
}

// Without a handler the registration is dropped silently, so it has to come after
// MessageHandler::Create.
void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback, int parameterType)
{
    if (s_MessageHandler != nullptr)
        s_MessageHandler->RegisterMessageCallback(classID, message, callback, parameterType);
}

void MessageHandler::Create()
{
    if (s_MessageHandler != nullptr)
        return;
    s_MessageHandler = ZOLVA_NEW(MessageHandler, kMemBaseObject)();
    s_MessageHandler->Initialize();
}

void MessageHandler::Destroy()
{
    ZOLVA_DELETE(s_MessageHandler, kMemBaseObject);
    s_MessageHandler = nullptr;
}

void MessageHandler::Initialize()
{
    // IDs follow the byte order of the names; they only need to be stable within one run.
    MessageIdentifier::SortedMap sorted = MessageIdentifier::GetSortedMessageIdentifiers(false);
    // Starts from empty tables, so numbering again does not append to old entries.
    m_Messages.clear();
    m_Messages.reserve(sorted.size());
    m_MessageIDs.clear();
    for (auto& entry : sorted)
    {
        MessageIdentifier numbered = entry.second;
        // The ID is the record's index in m_Messages, which lets the getters index the array
        // directly: the first three names get 0, 1 and 2.
        numbered.messageID = int32_t(m_Messages.size());
        m_MessageIDs.emplace(entry.first, numbered.messageID);
        m_Messages.push_back(numbered);
    }
    m_MessageCount = int(m_Messages.size());

    if (std::vector<MessageIdentifier*>* list = GetMessageIdentifierList())
    {
        for (MessageIdentifier* message : *list)
        {
            if ((message->options & MessageIdentifier::kNotNumbered) != 0)
                continue;
            // Static records are matched by name, so several records with the same name share one
            // ID.
            std::map<std::string, int>::const_iterator found = m_MessageIDs.find(message->messageName);
            if (found != m_MessageIDs.end())
                message->messageID = found->second;
        }
    }
}

int MessageHandler::GetMessageID(const char* name) const
{
    std::map<std::string, int>::const_iterator found = m_MessageIDs.find(name);
    return found != m_MessageIDs.end() ? found->second : -1;
}

// The returned reference lasts only until a later call makes the array grow.
ClassMessageCallbacks& MessageHandler::GetRegistration(int classID)
{
    // Every component class gets a row up front, so the array rarely grows again.
    if (m_HighestComponentClassID < 0)
    {
        std::vector<int> componentClasses;
        Object::FindAllDerivedClasses(kComponentClassID, componentClasses, false);
        // Storing 0 when there are no component classes keeps the search from running again, as
        // only a negative value triggers it.
        m_HighestComponentClassID =
            componentClasses.empty() ? 0 : *std::max_element(componentClasses.begin(), componentClasses.end());
    }
    // The larger of the two IDs decides: with 200 as the highest component class, class 300 gives
    // 301 rows and class 50 gives 201.
    size_t needed = size_t(std::max(classID, m_HighestComponentClassID)) + 1;
    if (m_Registered.size() < needed)
        m_Registered.resize(needed);
    return m_Registered[classID];
}

void MessageHandler::RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback,
                                             int parameterType)
{
    // A message without a number has no slot to go to, so its registration is ignored.
    if (classID < 0 || message.messageID < 0)
        return;
    ClassMessageCallbacks& registration = GetRegistration(classID);
    if (registration.callbacks.size() <= size_t(message.messageID))
    {
        registration.callbacks.resize(size_t(message.messageID) + 1, nullptr);
        registration.parameterTypes.resize(size_t(message.messageID) + 1, 0);
    }
    // Registering the same class and message again replaces the earlier callback.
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
    size_t needed = classes.empty() ? 1 : size_t(*std::max_element(classes.begin(), classes.end())) + 1;
    if (m_Registered.size() < needed)
        m_Registered.resize(needed);

    // A nearer base is visited first, so it wins over a farther one; Object itself has nothing.
    for (int classID : classes)
    {
        // Walks up the whole chain of bases. The order in which classes are visited does not
        // matter: a base that was merged already offers the same callbacks the walk would find
        // higher up.
        for (const ClassRecord* base = Object::GetClassRecord(classID)->base; base != nullptr && base->classID != kObjectClassID;
             base = base->base)
        {
            if (size_t(base->classID) < m_Registered.size())
                InheritCallbacks(m_Registered[classID], m_Registered[base->classID]);
        }
    }
    ResolveCallbacks();
    // The registrations are used up here. Another Build would replace m_Classes with only what was
    // registered in between.
    m_Registered.clear();
}

void MessageHandler::ResolveCallbacks()
{
    m_Classes = m_Registered;
    m_ClassCount = int(m_Classes.size());
    // Rounds up to whole 32-bit words: 300 classes and 50 messages need 15000 bits, so 469 words.
    m_Handles.assign((size_t(m_ClassCount) * size_t(m_MessageCount) + 31) / 32, 0u);

    for (int c = 0; c < m_ClassCount; ++c)
    {
        const ClassMessageCallbacks& callbacks = m_Classes[c];
        for (int m = 0; m < m_MessageCount; ++m)
        {
            const MessageIdentifier& message = m_Messages[m];
            bool handles = false;
            if (NativeCallback(callbacks, m) != nullptr)
            {
                int expected = callbacks.parameterTypes[m];
                // On a mismatch the bit stays clear, so the class does not get the message, even
                // when it has a default callback.
                if (expected != 0 && expected != message.parameterType)
                {
                    char buffer[4096];
                    snprintf(buffer, sizeof(buffer),
                             "The message: %s in the class with classID: %d uses a parameter type that is different "
                             "from the message's parameter type: %d != %d.",
                             message.messageName, c, expected, message.parameterType);
                    ErrorString(buffer);
                }
                else
                {
                    handles = true;
                }
            }
            else
            {
                handles = callbacks.defaultCallback != nullptr && IsScriptMessage(message);
            }
            if (handles)
            {
                // All classes of one message lie side by side. With 300 classes, class 5 and
                // message 2 give bit 605, which is bit 29 of word 18. HandlesMessage and
                // SetHandlesMessage must use the same formula.
                size_t bit = size_t(c) + size_t(m) * size_t(m_ClassCount);
                m_Handles[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }
}

void MessageHandler::SetHandlesMessage(int classID, int messageID, bool handles)
{
    // The casts turn negative IDs into huge values, so one comparison rejects both ends of the
    // range.
    if (uint32_t(classID) >= uint32_t(m_ClassCount) || uint32_t(messageID) >= uint32_t(m_MessageCount))
        return;
    size_t bit = size_t(classID) + size_t(messageID) * size_t(m_ClassCount);
    // Dispatch calls the default callback without a null test, so a bit may only be switched on
    // where a callback exists. Switching off needs no such check.
    if (handles && HasMessageCallback(m_Classes[classID], m_Messages[messageID]))
        m_Handles[bit >> 5] |= 1u << (bit & 31);
    else if (!handles)
        m_Handles[bit >> 5] &= ~(1u << (bit & 31));
}

// Answers for the class as a whole, without asking its predicate; WillHandleMessage answers for
// one receiver.
bool MessageHandler::HasMessageCallback(const ClassMessageCallbacks& callbacks, const MessageIdentifier& message)
{
    if (NativeCallback(callbacks, message.messageID) != nullptr)
        return true;
    return callbacks.defaultCallback != nullptr && IsScriptMessage(message);
}

bool MessageHandler::WillHandleMessage(const ClassMessageCallbacks& callbacks, Object* receiver, const MessageIdentifier& message)
{
    if (NativeCallback(callbacks, message.messageID) != nullptr)
        return true;
    if (callbacks.defaultCallback == nullptr || !IsScriptMessage(message))
        return false;
    // The predicate is asked only when the default callback would take the message; a native
    // callback has already answered yes above.
    return callbacks.canHandle == nullptr || callbacks.canHandle(receiver, message.messageID);
}

void MessageHandler::Dispatch(const ClassMessageCallbacks& callbacks, Object* receiver, int messageID, MessageArgument& argument)
{
    if (MessageCallback callback = NativeCallback(callbacks, messageID))
        callback(receiver, messageID, argument);
    else
        callbacks.defaultCallback(receiver, messageID, argument);
}

void MessageHandler::SendMessageToObject(Object& object, const MessageIdentifier& message, MessageArgument& argument)
{
    MessageHandler* handler = s_MessageHandler;
    int classID = object.GetClassID();
    // Also stops messages without a number and anything sent before Build, when the class count is
    // still 0. Passing this test makes the row lookup below valid.
    if (handler == nullptr || !handler->HandlesMessage(classID, message.messageID))
        return;
    Dispatch(handler->m_Classes[classID], &object, message.messageID, argument);
}
