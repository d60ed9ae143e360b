/*
 * Hosts the engine without a display, so that tests and benchmarks can run UI scripts against real
 * game objects, touches and frames. Start-up builds the managers, shaders, scripting runtime and a
 * headless window in a fixed order, and shutdown takes them down again. Input helpers feed the
 * application, the input manager or the GUI event queue, and stepping a frame lets the player loop
 * act on it. Time comes from a fake clock that moves with the stepped frames. Scene objects are
 * tracked by instance ID and destroyed with their fixture.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "Classes/PlayerInterface/RegistrationLists.h"
#include "Managed/UITests/UILibraryTestSupport.h"
#include "Platform/UIKit/HeadlessBackend.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/iOS/TouchScreenKeyboard.h"
#include "Runtime/Player/iOS/TouchTracking.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
ScriptingImage* s_EngineImage = nullptr;
ScriptingImage* s_TestImage = nullptr;
// The namespace of the test assembly's classes that the calls look in.
std::string s_TestNamespace;
// Null unless a recorder is alive. StartHost and StopHost each make their own, so a caller's
// recorder must not span either call.
UITest::LogRecorder* s_Recorder = nullptr;
// Seconds on the fake clock. StartHost sets it to 1 and StepFrames advances it; real time has no
// influence.
double s_Now = 0.0;

double FakeClock()
{
    return s_Now;
}

void RecordLogEntry(const char* text, int, const char*, int, int mode, int instanceID, int, void*)
{
    // Keeps the mode and the instance ID beside the text, so a test can check which object a
    // message was logged for.
    if (s_Recorder != nullptr)
        s_Recorder->entries.push_back({text, mode, instanceID});
}

int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

// The main view of the headless screen: its touches go to the pool, as the shell's view does.
class TouchView : public UIView
{
public:
    using UIView::UIView;
    // All four phases go the same way: the changed touches together with the event's full set.
    void touchesBegan(const UITouchSet& t, UIEvent* e) override { UpdateTouches(t, e->allTouches()); }
    void touchesMoved(const UITouchSet& t, UIEvent* e) override { UpdateTouches(t, e->allTouches()); }
    void touchesEnded(const UITouchSet& t, UIEvent* e) override { UpdateTouches(t, e->allTouches()); }
    void touchesCancelled(const UITouchSet& t, UIEvent* e) override { UpdateTouches(t, e->allTouches()); }
};

// Owned by this file: made in StartHost and deleted in StopHost after the application has
// terminated.
HeadlessBackend* s_Backend = nullptr;
std::shared_ptr<UIWindow> s_Window;
std::shared_ptr<TouchView> s_View;

// Awakes the manager before it enters its slot, so other code does not find it unprepared. T must
// match the class ID, as the cast is unchecked.
template<class T>
T* MakeManager(int classID, int slot)
{
    auto* manager = static_cast<T*>(Object::Produce(classID, 0, kMemManager, kCreateObjectDefault));
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    SetGameManagerAt(slot, manager);
    return manager;
}

std::string ReadBuiltinShader(const char* file)
{
    std::string text;
    FILE* stream = fopen((std::string(ZOLVA_SHADERS_BUILTIN_DIR) + "/" + file).c_str(), "rb");
    // A file that cannot be opened gives an empty text, not an error.
    if (stream == nullptr)
        return text;
    char buffer[4096];
    // Appends exactly the bytes read, so a short last block is handled and the buffer needs no
    // terminator. The loop ends when fread returns 0.
    for (size_t read = 0; (read = fread(buffer, 1, sizeof(buffer), stream)) > 0;)
        text.append(buffer, read);
    fclose(stream);
    return text;
}

// A device that draws nothing: the shaders' programs and the materials over them are made on it.
TestGfxDevice* s_Device = nullptr;

// The shaders a built bundle enters in its script mapper: the UI's two and the sprites' one.
bool MapBuiltinShaders()
{
    s_Device = new TestGfxDevice;
    // The device has to be in place before the first shader text is set, because programs are made
    // on it.
    SetGfxDevice(s_Device);
    // A material starts from the built-in error shader: it is made under its built-in name, so
    // that nothing is read from a data folder.
    CreatePathNamePersistentManager();
    CreateBuiltinResourceManager();
    GetBuiltinResourceManager().Initialize();
    const InstanceID errorShader = GetBuiltinResourceManager().FindInstanceID(Shader::kClassID, "Internal-ErrorShader.shader");
    // Made under the ID that the built-in name resolves to, so that a later lookup of the name
    // reaches this object.
    auto* error = static_cast<Shader*>(Object::Produce(Shader::kClassID, errorShader, kMemShader, kCreateObjectDefault));
    if (!error->SetScriptText(ReadBuiltinShader("Internal-ErrorShader.shader")))
        return false;
    auto* mapper = MakeManager<ScriptMapper>(ScriptMapper::kClassID, kGameManagerSlotScriptMapper);
    // Pairs the file to read with the name scripts look the shader up by: UI-Default.shader is
    // found as UI/Default.
    const struct
    {
        const char* file;
        const char* name;
    } shaders[] = {{"UI-Default.shader", "UI/Default"}, {"UI-DefaultFont.shader", "UI/Default Font"}, {"Sprites-Default.shader", "Sprites/Default"}};
    for (const auto& s : shaders)
    {
        auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        const bool parsed = shader->SetScriptText(ReadBuiltinShader(s.file));
        mapper->AddShader(shader, s.name);
        if (!parsed)
            return false;
    }
    return true;
}

// Looks the method up by name and argument count in the last loaded assembly. A missing class
// records two failures, one for itself and one for the method, and gives null.
ScriptingMethod* FindTestMethod(const char* className, const char* method, int argumentCount)
{
    ScriptingClass* klass = ScriptingClassFromName(s_TestImage, s_TestNamespace.c_str(), className);
    EXPECT_NE(klass, nullptr) << className;
    ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, argumentCount) : nullptr;
    EXPECT_NE(found, nullptr) << className << "::" << method;
    return found;
}
} // namespace

namespace UITest
{
// The player's start-up without a data folder: the project managers that mainData would hold are
// made with their defaults.
bool StartHost()
{
    return StartHost({"ZolvaEngine.dll", "ZolvaEngine.UI.dll", "UITests.dll"}, "UITests");
}

// Returns false at the first step that fails and leaves the earlier steps in place. The list must
// not be empty, and its last assembly is the one the test calls are looked up in.
bool StartHost(const std::vector<std::string>& assemblies, const char* testNamespace)
{
    // Keeps the start-up's log lines off the console until this function returns.
    LogRecorder quiet;
    InitializeRuntime();
    RegisterProjectLists();
    const char* argv[] = {""};
    if (!InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, argv) || !InitializeEngine())
        return false;
    // What graphics start-up does before it needs a device: the classes' late initialisation
    // and the message matrix, without which no script receives an engine message.
    Object::CallPostInitializeClass();
    GetMessageHandler()->Build();

    // The fake clock is installed and set before the time manager exists, so the manager does not
    // start from real time.
    TimeManager::SetRealtimeClock(&FakeClock);
    s_Now = 1.0;
    MakeManager<TimeManager>(kTimeManagerClassID, kGameManagerSlotTimeManager)->ResetTime(true);
    MakeManager<InputManager>(kInputManagerClassID, kGameManagerSlotInputManager);
    MakeManager<TagManager>(kTagManagerClassID, kGameManagerSlotTagManager)->RegisterDefaultTagsAndLayers();
    MakeManager<DelayedCallManager>(kDelayedCallManagerClassID, kGameManagerSlotDelayedCallManager);
    if (!MapBuiltinShaders())
        return false;
    auto* scripting = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    // The names have to be there before the manager awakes. Unlike in MakeManager, the slot is
    // also filled first, so code that runs during the awakening can reach the manager.
    scripting->GetAssemblyNames() = assemblies;
    SetGameManagerAt(kGameManagerSlotMonoManager, scripting);
    scripting->AwakeAfterLoad(kDefaultAwakeFromLoad);
    s_EngineImage = ScriptingAssemblyGetImage(ScriptingOpenAssembly(ZOLVA_MANAGED_DIR "/ZolvaEngine.dll"));
    s_TestImage = ScriptingAssemblyGetImage(ScriptingOpenAssembly((std::string(ZOLVA_MANAGED_DIR) + "/" + assemblies.back()).c_str()));
    s_TestNamespace = testNamespace;
    if (s_EngineImage == nullptr || s_TestImage == nullptr)
        return false;

    s_Backend = new HeadlessBackend;
    // A scale of 1 keeps points and pixels equal, so a touch at (160, 240) means the same place to
    // the window and to the screen manager.
    s_Backend->SetScreen({double(kScreenWidth), double(kScreenHeight)}, 1.0, 1);
    s_Backend->SetActivateOnLaunch(false);
    if (!UIApplication::shared().Launch(std::make_unique<UIApplicationDelegate>(), s_Backend))
        return false;
    const CGRect bounds{{0, 0}, {double(kScreenWidth), double(kScreenHeight)}};
    s_Window = std::make_shared<UIWindow>(bounds);
    // The view covers the whole window, so a touch inside the screen lands on it.
    s_View = std::make_shared<TouchView>(bounds);
    s_Window->addSubview(s_View);
    s_Window->makeKeyAndVisible();
    // The function reads s_View when it is called, so it follows the current view and gives null
    // once StopHost has reset it.
    SetTouchEnvironment({[]() -> UIView* { return s_View.get(); },
                         [](int& width, int& height) {
                             width = kScreenWidth;
                             height = kScreenHeight;
                         }});
    InputInit();
    // Overlay canvases and the raycasters without a camera measure the screen.
    InitializeScreenManager();
    // The screen manager and the render manager get the same size as the window; differing sizes
    // would put raycasts and touches in different spaces.
    GetScreenManager().SetCurrentSize(kScreenWidth, kScreenHeight);
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, float(kScreenWidth), float(kScreenHeight)));
    // The time manager's first frame does not advance and its second takes the nominal step; past
    // them every frame advances by the fake clock, whichever test runs first.
    StepFrames(2);
    return true;
}

// The application terminates before its view, window and backend go away. The graphics device
// outlives the player shutdown, since shaders and materials were made on it.
void StopHost()
{
    LogRecorder quiet;
    UIApplication::shared().Terminate();
    s_View.reset();
    s_Window.reset();
    delete s_Backend;
    s_Backend = nullptr;
    PlayerShutdown();
    CleanupScreenManager();
    // Detached before it is deleted, so the engine does not keep a pointer to a dead device.
    SetGfxDevice(nullptr);
    delete s_Device;
    s_Device = nullptr;
    TimeManager::SetRealtimeClock(nullptr);
}

// Clears the exception first, so the caller may read it even when the lookup fails and null comes
// back.
ScriptingObject* Call(const char* className, const char* method, std::vector<void*> arguments, ScriptingException** exception)
{
    *exception = nullptr;
    ScriptingMethod* found = FindTestMethod(className, method, int(arguments.size()));
    if (found == nullptr)
        return nullptr;
    return ScriptingMethodInvoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), exception);
}

// Lets a caller look a method up once and invoke it many times, as a timed loop needs.
ScriptingMethod* Method(const char* className, const char* method, int argumentCount)
{
    return FindTestMethod(className, method, argumentCount);
}

ScriptingObject* CallOk(const char* className, const char* method, std::vector<void*> arguments)
{
    ScriptingException* exception = nullptr;
    ScriptingObject* result = Call(className, method, std::move(arguments), &exception);
    // The message is built when the expectation fails, so a successful call does not pay for the
    // managed call in Describe. The failure does not stop the test.
    EXPECT_EQ(exception, nullptr) << className << "::" << method << " threw " << Describe(exception);
    return result;
}

std::string CallText(const char* className, const char* method, std::vector<void*> arguments)
{
    return Text(CallOk(className, method, std::move(arguments)));
}

ScriptingString* Str(const char* text)
{
    // Null passes through as a managed null, so a test can hand a script a missing string as well
    // as an empty one.
    return text != nullptr ? ScriptingStringNew(text) : nullptr;
}

std::string Text(ScriptingObject* string)
{
    // The object must be a managed string. Null becomes <null>, which an expected text can tell
    // from an empty string.
    return string != nullptr ? ScriptingStringToStdString(static_cast<ScriptingString*>(string)) : std::string("<null>");
}

// Gives the managed object that stands for an engine object, in the form a script method takes as
// its argument.
ScriptingObject* Wrap(Object* object)
{
    return GetOrCreateScriptingWrapper(object);
}

std::string Describe(ScriptingException* exception)
{
    if (exception == nullptr)
        return "<none>";
    ScriptingClass* klass = ScriptingObjectGetClass(exception);
    ScriptingException* inner = nullptr;
    // Reads the message through the managed getter. An exception thrown by the getter itself ends
    // up in inner and is not reported.
    ScriptingObject* message = ScriptingMethodInvoke(ScriptingClassFindMethod(klass, "get_Message", 0), exception, nullptr, &inner);
    // The result reads like System.FormatException: followed by the message.
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass) + ": " + Text(message);
}

ScriptingImage* EngineImage()
{
    return s_EngineImage;
}

// Runs whole frames in a fixed order: input, clock, player loop, keyboard. With a frame time of
// 0.02, three frames move the clock by 0.06 seconds.
void StepFrames(int count, double frameSeconds)
{
    for (int i = 0; i < count; ++i)
    {
        // Comes before the loop, so touches sent since the last frame are part of the input that
        // scripts see in this one.
        AgeTouchesAndUpdateInput();
        s_Now += frameSeconds;
        // The scene's frame as the shell runs it, end-of-frame coroutines included; batch mode
        // draws nothing.
        PlayerLoop(true, true);
        // The shell's keyboard dispatch after each frame shows a keyboard a script opened.
        KeyboardRepaintHook();
    }
}

double FakeNow()
{
    return s_Now;
}

namespace
{
void SendTouch(int finger, UITouchPhase phase, float x, float y)
{
    // Sends a single touch at once. The finger number ties the calls together, so a move or an end
    // must use the number its begin used.
    UIApplication::shared().SendTouches({{finger, phase, {x, y}}});
}
} // namespace

void TouchBegin(int finger, float x, float y)
{
    SendTouch(finger, UITouchPhaseBegan, x, y);
}

void TouchMove(int finger, float x, float y)
{
    SendTouch(finger, UITouchPhaseMoved, x, y);
}

void TouchEnd(int finger, float x, float y)
{
    SendTouch(finger, UITouchPhaseEnded, x, y);
}

void SetKey(int keyCode, bool pressed)
{
    // Writes the state straight into the input manager; no key event is queued.
    GetInputManager()->SetKeyState(keyCode, pressed);
}

void SetMousePosition(float x, float y)
{
    GetInputManager()->SetMousePosition(Vector2f(x, y));
}

void SetPlatform(int platform)
{
    SetRuntimePlatformOverride(platform);
}

// Queues a key-down event for the GUI and leaves the state that SetKey writes alone, so a test
// that needs both must call both. The key code is cut to 16 bits.
void QueueKey(int keyCode, char16_t character, int modifiers)
{
    InputEvent event;
    event.type = InputEvent::kKeyDown;
    event.keyCode = uint16_t(keyCode);
    event.character = uint16_t(character);
    event.modifiers = modifiers;
    GUIEventManager::Get().QueueEvent(event);
}

void SetMouseScrollDelta(float x, float y)
{
    GetInputManager()->SetMouseScrollDelta(Vector2f(x, y));
}

void SetJoystickAxis(int joystick, int axis, float value)
{
    GetInputManager()->SetJoystickAxis(joystick, axis, value);
}

LogRecorder::LogRecorder()
{
    // Set before the hooks are installed, so no entry arrives without a recorder.
    s_Recorder = this;
    SetPostLogHook(&RecordLogEntry);
    SetConsoleHook(&SilenceConsole);
}

LogRecorder::~LogRecorder()
{
    // Removes the hooks before the pointer. A recorder made earlier and still alive would record
    // nothing more.
    SetConsoleHook(nullptr);
    SetPostLogHook(nullptr);
    s_Recorder = nullptr;
}

SceneFixture::~SceneFixture()
{
    // IDs are kept instead of pointers, because a test or the destruction of a parent may already
    // have removed an object; its ID then finds nothing and is skipped.
    for (InstanceID id : m_Made)
    {
        if (Object* object = FindLiveObject(id))
            DestroyObjectImmediately(object, false);
    }
}

GameObject* SceneFixture::Make(const char* name, const char* transformClass)
{
    GameObject* gameObject = CreateGameObject(name, transformClass, nullptr);
    m_Made.push_back(gameObject->GetInstanceID());
    return gameObject;
}

RectTransform* SceneFixture::MakeRect(const char* name, Transform* parent)
{
    // The cast holds because Make was asked for a RectTransform.
    auto* rect = static_cast<RectTransform*>(Make(name, "RectTransform")->GetTransform());
    // Keeps the local position, so the rect moves along with its new parent instead of staying
    // where it was in the world.
    if (parent != nullptr)
        rect->SetParent(parent, kLocalPositionStays);
    return rect;
}

// Builds a script object in memory and attaches a behaviour that runs it. Namespace and assembly
// are fixed to UITests, whatever StartHost was given, so that assembly must be among the loaded
// ones.
MonoBehaviour* SceneFixture::AddScript(GameObject& gameObject, const char* className)
{
    auto* script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    script->Init("", className, "UITests", "UITests.dll", false);
    script->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // The script object is tracked on its own, as it belongs to no game object. The behaviour is
    // not, because it goes with the game object it is added to.
    m_Made.push_back(script->GetInstanceID());
    auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The script is set before the behaviour joins the game object, so the behaviour already knows
    // its class when it is added.
    behaviour->SetScript(PPtr<MonoScript>(script));
    gameObject.AddComponentInternal(behaviour);
    // No instance means that the managed class could not be created, for instance because its name
    // is misspelt.
    EXPECT_NE(nullptr, behaviour->GetInstance()) << className;
    return behaviour;
}
} // namespace UITest
