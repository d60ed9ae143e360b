#include "Runtime/ObjectModel/ScriptMessageQueue.h"

#include <cstring>
#include <utility>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
const int kMaxArgumentNesting = 10;

constinit HookTable<ScriptMessageHooks> s_Hooks;
int s_ArgumentNesting = 0;

// Built during static initialisation, before any thread can queue.
ScriptMessageQueue& s_StartUpQueue = GetScriptMessageQueue();

void Deliver(const QueuedScriptMessage& message)
{
    const char* objectName = message.objectName.c_str();
    Transform* transform = GameObject::Find(objectName);
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
    {
        ConsolePrintf("SendMessage: object %s not found!\n", objectName);
        return;
    }
    ScriptingObject* argument = message.argument.ToScriptingObject();
    bool received = s_Hooks.Get().sendScriptMessageToGameObject(*gameObject, message.methodName.c_str(), argument);
    if (!received)
        ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n", objectName, message.methodName.c_str());
}
} // namespace

MessageString::MessageString(const char* text) : MessageString(text, text != nullptr ? uint32_t(strlen(text)) : 0)
{
}

MessageString::MessageString(const char* bytes, uint32_t length)
{
    if (bytes == nullptr || length == 0)
        return;
    m_Data = static_cast<char*>(ZOLVA_MALLOC(kMemNewDelete, size_t(length) + 1));
    if (m_Data == nullptr)
        return;
    memcpy(m_Data, bytes, length);
    m_Data[length] = '\0';
    m_Length = length;
}

MessageString::MessageString(const MessageString& other) : MessageString(other.m_Data, other.m_Length)
{
}

MessageString::MessageString(MessageString&& other) noexcept
    : m_Length(std::exchange(other.m_Length, 0u)),
      m_Data(std::exchange(other.m_Data, nullptr))
{
}

MessageString& MessageString::operator=(MessageString other) noexcept
{
    std::swap(m_Length, other.m_Length);
    std::swap(m_Data, other.m_Data);
    return *this;
}

MessageString::~MessageString()
{
    if (m_Data != nullptr)
        ZOLVA_FREE(kMemNewDelete, m_Data);
}

ScriptingObject* SendMessageArgument::ToScriptingObject() const
{
    struct NestingScope
    {
        NestingScope() { ++s_ArgumentNesting; }
        ~NestingScope() { --s_ArgumentNesting; }
    } nesting;
    if (s_ArgumentNesting > kMaxArgumentNesting)
        return nullptr;

    switch (type)
    {
        case kInteger:
            return s_Hooks.Get().newInteger(intValue);
        case kFloat:
            return s_Hooks.Get().newFloat(floatValue);
        case kString:
            return s_Hooks.Get().newString(stringValue.c_str(), stringValue.GetLength());
        case kArray:
        {
            if (!s_Hooks.IsSet(&ScriptMessageHooks::newObjectArray))
                return nullptr;
            ScriptingObject* array = s_Hooks.Get().newObjectArray(int32_t(arrayValue.size()));
            for (size_t k = 0; k < arrayValue.size() && s_Hooks.IsSet(&ScriptMessageHooks::setArrayElement); ++k)
                s_Hooks.Get().setArrayElement(array, int32_t(k), arrayValue[k].ToScriptingObject());
            return array;
        }
        default:
            return nullptr;
    }
}

void ScriptMessageQueue::Push(int count, const QueuedScriptMessage* messages)
{
    MutexLock lock(m_Mutex);
    m_Messages.insert(m_Messages.end(), messages, messages + count);
}

void ScriptMessageQueue::TakeAll(std::vector<QueuedScriptMessage>& into)
{
    MutexLock lock(m_Mutex);
    into.swap(m_Messages);
    m_Messages.clear();
}

ScriptMessageQueue& GetScriptMessageQueue()
{
    // Never destroyed: producer threads may still queue while the process exits.
    static ScriptMessageQueue* queue = new ScriptMessageQueue;
    return *queue;
}

void QueueScriptMessage(const char* objectName, const char* methodName, const char* text)
{
    QueuedScriptMessage message;
    message.objectName = MessageString(objectName);
    message.methodName = MessageString(methodName);
    message.argument.type = SendMessageArgument::kString;
    message.argument.intValue = -1;
    message.argument.floatValue = -1.0f;
    message.argument.stringValue = MessageString(text);
    GetScriptMessageQueue().Push(1, &message);
}

void DeliverQueuedScriptMessages(ScriptMessageQueue& queue)
{
    std::vector<QueuedScriptMessage> batch;
    for (;;)
    {
        batch.clear();
        queue.TakeAll(batch);
        if (batch.empty())
            return;
        for (const QueuedScriptMessage& message : batch)
            Deliver(message);
    }
}

void SetScriptMessageHooks(const ScriptMessageHooks& hooks)
{
    s_Hooks.Set(hooks);
}
