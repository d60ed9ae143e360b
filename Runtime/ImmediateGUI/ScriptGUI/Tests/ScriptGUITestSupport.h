#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

class GameObject;
class MonoBehaviour;

// The test process's managed runtime: the engine assembly, whose GUIUtility runs each pass, and
// the test scripts of ScriptGUITests.dll, which record what their passes saw in GUIPassLog.
namespace ScriptGUITest
{
// Calls a static method of the engine's "ZolvaEngine" or the scripts' "ScriptGUITests" namespace;
// a missing method or an escaped exception fails the test.
ScriptingObject* CallEngine(const char* className, const char* method, std::vector<void*> arguments = {});
ScriptingObject* CallScripts(const char* className, const char* method, std::vector<void*> arguments = {});
ScriptingClass* ScriptClass(const char* name);

// GUIPassLog: the calls recorded since the last drain, each followed by ';'.
std::string DrainPassLog();
void RecordInPassLog(const char* entry);
// What the scripts' OnGUI does next (GUIAction).
void SetScriptAction(int action);
// Empties the log and sets the scripts' OnGUI to record only.
void ResetPassLog();
// Binds the managed current event to the GUI state's current record, as the dispatcher does.
void MakeMasterEventCurrent();

// Adds a script component of the named test class to the game object.
MonoBehaviour* AddScript(GameObject& gameObject, const char* className);
}

// Records every log entry and silences the console while it lives. One at a time.
struct GUILogRecorder
{
    struct Entry
    {
        std::string text;
        int mode;
        int instanceID;
    };

    GUILogRecorder();
    ~GUILogRecorder();
    GUILogRecorder(const GUILogRecorder&) = delete;
    GUILogRecorder& operator=(const GUILogRecorder&) = delete;

    std::vector<Entry> entries;
};
