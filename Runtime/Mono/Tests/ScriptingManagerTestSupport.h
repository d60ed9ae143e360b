#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

class MonoManager;

// One recorded log entry: the message with its stack trace after a line break, as the post-log
// hook sees it.
struct RecordedLogEntry
{
    std::string text;
    std::string file;
    int line;
    int mode;
    int instanceID;
    int errorNum;
};

// Records every log entry and silences the console while it lives. One at a time.
class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<RecordedLogEntry> entries;
    // Entries whose text contains the needle.
    std::vector<RecordedLogEntry> Matching(const std::string& needle) const;
};

namespace ScriptingTest
{
// The process's scripting manager, awoken with the assemblies "ZolvaEngine.dll", "",
// "ScriptingTests.dll" and "Missing.dll".
MonoManager& Manager();
// What the manager logged while it was awoken.
const std::vector<RecordedLogEntry>& ManagerStartupLog();
}
