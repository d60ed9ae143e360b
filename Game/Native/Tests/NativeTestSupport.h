/*
 * Drains the script message queue into plain strings that a test can compare directly.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/ObjectModel/ScriptMessageQueue.h"

// The native-to-script messages queued so far as "Object.Method(argument)", leaving none queued.
inline std::vector<std::string> TakeScriptMessages()
{
    std::vector<QueuedScriptMessage> messages;
    // Messages still queued from earlier steps come out too, and a second call won't see them.
    GetScriptMessageQueue().TakeAll(messages);
    std::vector<std::string> texts;
    // Only the argument's string value is printed; an empty one gives "Object.Method()".
    for (const QueuedScriptMessage& message : messages)
        texts.push_back(std::string(message.objectName.c_str()) + "." + message.methodName.c_str() + "(" +
                        message.argument.stringValue.c_str() + ")");
    return texts;
}
