#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

// The one managed runtime of the game tests: ZolvaEngine.dll, GameScripts.dll and GameTests.dll open,
// every binding registered, the "Sound" tag defined, and the persistent data folder in a temporary
// folder of the process.
namespace GameTest
{
// Calls a static method of GameTests.GameDataCalls; an escaping managed exception goes to exception.
ScriptingObject* Call(const char* method, std::vector<void*> arguments, ScriptingException** exception);
// The same, failing the test on an exception.
ScriptingObject* CallOk(const char* method, std::vector<void*> arguments = {});
std::string CallText(const char* method, std::vector<void*> arguments = {});
// The same for a static method of another class of the GameTests namespace.
ScriptingObject* CallIn(const char* className, const char* method, std::vector<void*> arguments, ScriptingException** exception);
ScriptingObject* CallOkIn(const char* className, const char* method, std::vector<void*> arguments = {});
std::string CallTextIn(const char* className, const char* method, std::vector<void*> arguments = {});

template<class T>
T Unbox(ScriptingObject* boxed)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset);
}

ScriptingString* Str(const char* text);
// "Namespace.Class" of an exception; "<none>" for null.
std::string ExceptionClass(ScriptingException* exception);

// Runs count frames of 1/framesPerSecond seconds each: time advances, every behaviour's Update
// runs, then the delayed calls that are due (invokes, destructions).
void StepFrames(int count, int framesPerSecond);

// The number of the "Sound" tag.
int SoundTag();

// Records every log entry's text and silences the console while alive. One at a time.
class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<std::string> entries;
};
}
