#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/InstanceID.h"

class GameObject;
class MonoBehaviour;
class Object;
class RectTransform;
class Transform;

// The one engine of the UI library's tests: the player's classes, modules and internal calls
// registered as the player registers them, ZolvaEngine.dll, ZolvaEngine.UI.dll and UITests.dll
// open, the time and input managers in place on a fake clock, and a headless screen whose touches
// reach the touch pool. It boots once per process (Managed/UIHost), for the tests and the
// benchmarks alike.
namespace UITest
{
// Boots the host; false when a step failed (the log says which). Once per process.
bool StartHost();
// The same engine over other assemblies, opened in order after ZolvaEngine.dll, the last of them
// the test assembly; the calls below then look in testNamespace (the game's run tests).
bool StartHost(const std::vector<std::string>& assemblies, const char* testNamespace);
// Shuts the player down after the last use.
void StopHost();

// Calls a static method of UITests.<className> (or of the given test namespace); an escaping managed exception goes to exception.
ScriptingObject* Call(const char* className, const char* method, std::vector<void*> arguments, ScriptingException** exception);
// The same, failing the test on an exception.
ScriptingObject* CallOk(const char* className, const char* method, std::vector<void*> arguments = {});
// The static method of UITests.<className>, for callers that invoke it often; null (and a failed
// expectation) when missing.
ScriptingMethod* Method(const char* className, const char* method, int argumentCount);
// A call whose result is a string.
std::string CallText(const char* className, const char* method, std::vector<void*> arguments = {});

template<class T>
T Unbox(ScriptingObject* boxed)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset);
}

ScriptingString* Str(const char* text);
std::string Text(ScriptingObject* string);
ScriptingObject* Wrap(Object* object);
// "Namespace.Class: message" of an exception; "<none>" for null.
std::string Describe(ScriptingException* exception);

ScriptingImage* EngineImage();

// The screen the touches land on, in points; engine pixels are the same.
const int kScreenWidth = 320;
const int kScreenHeight = 480;

// One frame as the shell runs it in batch mode: the touches are aged into the frame's snapshot
// (which drives the mouse emulation), the fake clock advances by the frame time (1/60 s unless
// given), and the player loop runs.
void StepFrames(int count, double frameSeconds = 1.0 / 60.0);
double FakeNow();

// A finger's change in screen points (origin top left, as the platform reports it); the pool
// sees it at the next frame.
void TouchBegin(int finger, float x, float y);
void TouchMove(int finger, float x, float y);
void TouchEnd(int finger, float x, float y);
// Mouse and keys straight into the input manager, as the shell's window does.
void SetKey(int keyCode, bool pressed);
void SetMousePosition(float x, float y);
void SetMouseScrollDelta(float x, float y);
// The platform code scripts read (Application.platform); a negative code restores the player's
// own (8, which has an on-screen keyboard). 2 has none and uses Control for shortcuts; 1 has none
// and uses Command.
void SetPlatform(int platform);
// A key-down event queued for the GUI, as the shell's window queues one; the frame's key readers
// drain the queue (Event.PopEvent) and the end of the frame clears what is left. Modifiers are
// the GUI's bits (1 Shift, 2 Control, 4 Alt, 8 Command).
void QueueKey(int keyCode, char16_t character, int modifiers = 0);
// A controller stick's axis (-1..1); the input manager merges the joysticks into its axes at the
// start of each frame.
void SetJoystickAxis(int joystick, int axis, float value);

// Records every log entry (text and mode bits) and silences the console while alive. One at a time.
class LogRecorder
{
public:
    struct Entry
    {
        std::string text;
        int mode;
        InstanceID instanceID;
    };
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<Entry> entries;
};

// Game objects made by a test and destroyed after it, with UITests script components on them.
class SceneFixture
{
public:
    ~SceneFixture();
    // A new active game object whose transform is of the given class.
    GameObject* Make(const char* name, const char* transformClass = "Transform");
    // A new active game object with a rect transform, under parent when one is given.
    RectTransform* MakeRect(const char* name, Transform* parent = nullptr);
    // A script component of class UITests.<className> added to the game object.
    MonoBehaviour* AddScript(GameObject& gameObject, const char* className);

private:
    std::vector<InstanceID> m_Made;
};
} // namespace UITest
