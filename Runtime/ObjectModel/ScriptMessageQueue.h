#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Threads/Mutex.h"

class GameObject;
struct ScriptingObject;

// An owned, NUL-terminated byte string; empty strings hold no buffer. Copies are deep.
class MessageString
{
public:
    MessageString() = default;
    explicit MessageString(const char* text);
    MessageString(const char* bytes, uint32_t length);
    MessageString(const MessageString& other);
    MessageString(MessageString&& other) noexcept;
    MessageString& operator=(MessageString other) noexcept;
    ~MessageString();

    uint32_t GetLength() const { return m_Length; }
    // Null when the string is empty.
    const char* GetData() const { return m_Data; }
    const char* c_str() const { return m_Data != nullptr ? m_Data : ""; }

private:
    uint32_t m_Length = 0;
    char* m_Data = nullptr;
};

// The argument of a queued message: none, an integer, a float, a string or an array of
// arguments (owned, deep-copied).
struct SendMessageArgument
{
    enum Type : int32_t
    {
        kNone = 1,
        kInteger = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5
    };

    int32_t type = kNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    MessageString stringValue;
    std::vector<SendMessageArgument> arrayValue;

    // A new managed object for the argument; null for "none", without the scripting layer, and
    // for values nested deeper than 10 arrays. Main thread only.
    ScriptingObject* ToScriptingObject() const;
};

struct QueuedScriptMessage
{
    MessageString objectName;
    MessageString methodName;
    SendMessageArgument argument;
};

// Messages from native code to scripts, delivered once per frame on the main thread in the
// order they were queued. Pushing may happen on any thread. Delivery takes the queued
// messages out under the lock and calls the scripts without it, so a producer never waits for
// a script; messages queued during delivery are delivered in the same pass.
class ScriptMessageQueue
{
public:
    void Push(int count, const QueuedScriptMessage* messages);
    // Takes every queued message out, leaving the queue empty.
    void TakeAll(std::vector<QueuedScriptMessage>& into);

private:
    Mutex m_Mutex;
    std::vector<QueuedScriptMessage> m_Messages;
};

// The process-wide queue; it exists from static initialisation on and is never destroyed.
ScriptMessageQueue& GetScriptMessageQueue();

// Queues a call of methodName(text) on the scripts of the game object found by objectName
// (GameObject::Find). Any thread; null texts count as empty.
void QueueScriptMessage(const char* objectName, const char* methodName, const char* text);
// The player loop's step: delivers every queued message. Main thread only.
void DeliverQueuedScriptMessages(ScriptMessageQueue& queue);

// The scripting layer's part of delivery, installed by it. Without it no script receives
// anything: every found object reports that it has no receiver, and arguments convert to null.
struct ScriptMessageHooks
{
    // Calls the method on the game object's scripts; answers whether any script had it.
    bool (*sendScriptMessageToGameObject)(GameObject& gameObject, const char* methodName, ScriptingObject* argument) = nullptr;
    ScriptingObject* (*newInteger)(int32_t value) = nullptr;
    ScriptingObject* (*newFloat)(float value) = nullptr;
    ScriptingObject* (*newString)(const char* bytes, uint32_t length) = nullptr;
    ScriptingObject* (*newObjectArray)(int32_t count) = nullptr;
    void (*setArrayElement)(ScriptingObject* array, int32_t index, ScriptingObject* value) = nullptr;
};

void SetScriptMessageHooks(const ScriptMessageHooks& hooks);
