#include <set>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

namespace
{
using UtilityString = std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemUtilityId>>;

struct LogOnceKey
{
    UtilityString message;
    int mode;
    int instanceID;
};

struct LogOnceKeyLess
{
    bool operator()(const LogOnceKey& a, const LogOnceKey& b) const
    {
        if (a.instanceID != b.instanceID)
            return a.instanceID < b.instanceID;
        if (a.mode != b.mode)
            return a.mode < b.mode;
        return a.message < b.message;
    }
};

using LogMessages = std::set<LogOnceKey, LogOnceKeyLess, stl_allocator<LogOnceKey, kMemUtilityId, 16>>;

LogMessages* g_LogMessages = nullptr;
// Messages may be logged once from any thread.
Mutex g_LogMessagesMutex;

void CreateLogMessages(void*)
{
    MutexLock lock(g_LogMessagesMutex);
    g_LogMessages = ZOLVA_NEW(LogMessages, kMemUtility)();
}

void DestroyLogMessages(void*)
{
    MutexLock lock(g_LogMessagesMutex);
    ZOLVA_DELETE(g_LogMessages, kMemUtility);
    g_LogMessages = nullptr;
}

RuntimeInitCallbacks::Registration g_LogMessagesRegistration(CreateLogMessages, DestroyLogMessages, 0);
}

void LogMessageOnce(const char* message, int mode, int instanceID)
{
    {
        MutexLock lock(g_LogMessagesMutex);
        if (g_LogMessages != nullptr && !g_LogMessages->insert(LogOnceKey{UtilityString(message), mode, instanceID}).second)
            return;
    }
    LogMessage(message, 0, "", 0, mode, instanceID);
}

void ClearLogMessagesOnce()
{
    MutexLock lock(g_LogMessagesMutex);
    if (g_LogMessages != nullptr)
        g_LogMessages->clear();
}
