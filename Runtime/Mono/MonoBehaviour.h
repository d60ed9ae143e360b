#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class AudioCustomFilter;
struct GUIBehaviourState;
class MonoScript;
class MonoScriptCache;
namespace SoundKit
{
class DSP;
}

// The script component: an engine behaviour whose work is done by a managed instance of the class
// its script asset names. The object model's events (activation, enabling, the per-frame ticks,
// engine messages, destruction) become calls of the script's cached message methods. Script
// objects without a game object (scriptable objects) are MonoBehaviours too. Main thread only.
class MonoBehaviour : public Behaviour
{
public:
    enum
    {
        kClassID = 114
    };

    explicit MonoBehaviour(MemLabelId label);
    ~MonoBehaviour() override;

    int GetClassIDVirtual() const override { return kClassID; }
    bool IsScriptObject() const override { return true; }
    // The game object's name, or the object's own without a game object.
    const char* GetName() const override;
    void SetName(const char* name) override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    ZOLVA_TRANSFER_SLOTS
    uint32_t GetSupportedMessages() override;
    void WillBeDestroyed() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Stops every coroutine, then deactivates: coroutines end with the game object's activity, not
    // with the enabled flag.
    void Deactivate(int mode) override;
    // Before the unused-asset collection deletes it: a scriptable object, or a state-machine
    // behaviour that is shared or made at run time, gets OnDisable and OnDisableINTERNAL. True while
    // the managed instance is alive afterwards.
    bool WillUnloadScriptObject();

    // Binds the behaviour to a script asset; existing, when given, becomes the managed instance
    // without its constructor running. Setting the current script again only warns when it is missing.
    void SetScript(const PPtr<MonoScript>& script, ScriptingObject* existing = nullptr);
    // Binds a behaviour produced from a file, before its fields are read, to its script as loading
    // found it (null when not read yet); nothing is dereferenced.
    void BindLoadedScript(const PPtr<MonoScript>& script, MonoScript* loaded);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    // Leaves the managers around CreateManagedInstance while the behaviour is in them.
    void RebuildManagedInstance(ScriptingClass* klass, ScriptingObject* existing);
    // Releases the old instance and cache, takes the cache of the class (the script's when given)
    // and creates or adopts the managed instance when the script type is valid.
    void CreateManagedInstance(ScriptingClass* klass, ScriptingObject* existing, MonoScript* script);
    // Binds to the other behaviour's script, or to its class when the script is gone.
    void CopyScriptFrom(const MonoBehaviour& other);

    // The managed instance; null without a valid script.
    ScriptingObject* GetInstance() const { return GetCachedScriptingObject(); }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingClass* GetClass() const;
    // -1 without a cache.
    int GetScriptType() const;
    std::string GetScriptFullName() const;
    // The class name the loaded script asset stores, else the managed class's; empty without either.
    std::string GetScriptClassName() const;
    // A cached message method (ScriptMessage, or kScriptMessageCount + engine message ID); null
    // while no valid script is bound.
    ScriptingMethod* GetCachedMethod(int index) const;
    // An instance method of the script class or its bases by name, any parameter count; none
    // without a managed instance.
    ScriptingMethod* FindMethod(const char* name) const;

    // Calls a method of the instance without arguments, logging an escaped exception against the
    // behaviour; false when one escaped.
    bool CallMethodNoArgs(ScriptingMethod* method);
    // Calls the method with no argument, or with the argument when it takes one parameter: a boxed
    // primitive of the parameter's kind (or one of the int/float/double conversions), a string, a
    // value of exactly the parameter's struct class or an object of its class is passed natively;
    // anything else goes through the managed SetupCoroutine.InvokeMember. A method that needs more
    // parameters than given is not called (logged). The escaped exception is returned, not logged.
    ScriptingObject* CallMethodWithArgument(ScriptingMethod* method, ScriptingObject* argument, ScriptingException** exceptionOut);
    // CallMethodWithArgument, logging an exception; a returned IEnumerator becomes a coroutine,
    // which is answered when it is still running.
    Coroutine* CallMethodAndStartCoroutine(ScriptingMethod* method, ScriptingObject* argument);
    // Calls the parameterless method of that name (static or instance) of the script class or its
    // bases; false, silently, when there is none.
    bool CallMethodByName(const char* name);
    // Calls the named method after delay seconds, then every repeatRate seconds unless it is 0.
    // A repeat rate that is neither 0 nor above 0.00001 raises ZolvaException, so this runs inside
    // an internal call only.
    void InvokeDelayed(ScriptingString* methodName, float delay, float repeatRate);

    // Coroutines. A start answers the coroutine while it still runs after its first step, else null.
    Coroutine* CreateCoroutine(ScriptingObject* enumerator, ScriptingMethod* method);
    ScriptingObject* StartCoroutineFromEnumeratorManaged(ScriptingObject* enumerator);
    Coroutine* StartCoroutineByName(const char* methodName, ScriptingObject* argument);
    ScriptingObject* StartCoroutineByNameManaged(const char* methodName, ScriptingObject* argument);
    // Only a method declared to return System.Collections.IEnumerator starts a coroutine.
    Coroutine* StartCoroutineIfEnumerator(ScriptingMethod* method, ScriptingObject* returned);
    // Every queued continuation of coroutines of that name ends them; of the others, the oldest stops.
    void StopCoroutineByName(const char* methodName);
    void StopCoroutineByEnumerator(ScriptingObject* enumerator);
    void StopCoroutine(Coroutine* coroutine);
    void StopAllCoroutines();

    // The script filter of a class with "OnAudioFilterRead", made through the audio module: the
    // existing filter's kit unit (null without one), or the unit of a filter made now when the
    // class has the method and the game object is active. A new unit starts bypassed; joining the
    // managers switches it on and leaving them bypasses it.
    SoundKit::DSP* GetAudioCustomFilterDSP() const;
    SoundKit::DSP* GetOrCreateAudioCustomFilter();
    void SetAudioFilterBypass(bool bypass);
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }

    // "OnRenderObject": the pending Start first, then the method while the game object is active.
    void CallRenderObject();

    // One GUI pass of "OnGUI" for the current GUI event, called by the GUI dispatcher with layout
    // mode 1 for a behaviour that uses automatic layout (0 otherwise) and second mode 0, both
    // passed on to the managed GUIUtility.BeginGUI. The pending Start runs first. True when the
    // event ended used (type 12); false without a managed instance, without "OnGUI", while the
    // GUI is not up, or when OnGUI threw an exception the managed side did not handle (logged
    // against the behaviour).
    bool DoGUI(int layoutMode, int secondMode);
    // The behaviour's GUI state, made on first request and freed with the behaviour; null while the
    // GUI is not up.
    GUIBehaviourState* GetGUIBehaviourState();
    // Whether the behaviour's GUI takes part in automatic layout: always, for script behaviours.
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }

    bool IsAwake() const { return m_DidAwake != 0; }
    bool IsStarted() const { return m_DidStart != 0; }
    bool IsDestroying() const { return m_IsDestroying != 0; }
    // In play mode, warns when no script class is bound.
    void WarnIfScriptMissing();

    static const char* GetTypeString() { return "MonoBehaviour"; }

    static void RegisterClass();
    static void InstallClassCallbacks();
    static void HandleMessage(Object* receiver, int messageID, MessageArgument& argument);
    static bool CanHandleMessage(Object* receiver, int messageID);
    static void CallDelayedStart(Object* object, void* userData);
    static void InvokeDelayedCallback(Object* object, void* methodName);

private:
    template<class TransferFunction>
    void TransferNativeFields(TransferFunction& transfer);
    template<class TransferFunction>
    void ReadAndRebind(TransferFunction& transfer);
    // The managed instance's serialized fields, after the native ones.
    template<class TransferFunction>
    void TransferManagedFields(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

    void ReleaseManagedInstance();
    bool IsStateMachineTemplate() const;
    // The instance is gone, or a script call destroyed the behaviour.
    bool IsInstanceDestroyed() const;
    bool HasStartMethod() const;
    void CallAwake();
    void CallStartIfNeeded();
    void CallUpdateMethod(int index);

    void DetachCoroutines();

    PPtr<MonoScript> m_Script;
    std::string m_Name;
    // In start order; the records are owned by their references (Coroutine).
    CoroutineListLink m_Coroutines;
    MonoScriptCache* m_ScriptCache = nullptr;
    AudioCustomFilter* m_AudioCustomFilter = nullptr;
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedUpdateNode{this};
    BehaviourListNode m_LateUpdateNode{this};
    // In the render manager's "OnRenderObject" list while in the managers.
    BehaviourListNode m_RenderObjectNode{this};
    // In the GUI dispatcher's list while in the managers, for a script with "OnGUI".
    BehaviourListNode m_GUINode{this};
    // Freed through the function that made it, whatever table is installed by then.
    GUIBehaviourState* m_GUIBehaviourState = nullptr;
    void (*m_DestroyGUIBehaviourState)(GUIBehaviourState*) = nullptr;
    uint8_t m_UseGUILayout = 1;
    uint8_t m_DidAwake = 0;
    uint8_t m_DidStart = 0;
    uint8_t m_IsDestroying = 0;
};

// Binds the behaviour to the loaded script asset of the class when there is one and it fits, else
// to the bare class (logging why the asset did not fit). A null class only warns when the script
// is missing. existing, when given, becomes the managed instance.
void CreateScriptableObjectInstance(MonoBehaviour& behaviour, ScriptingClass* klass, ScriptingObject* existing);
// Finishes an object made from code: defaults, reset, then awake as created from code.
void FinishObjectCreatedFromCode(Object& object);

// The component types a script class requires (the managed attribute helper's answer: an array of
// System.Type objects, or null); an exception is logged and gives null.
ScriptingArray* GetRequiredComponentsOfScriptClass(ScriptingClass* klass);
// The class up the script class's chain that allows one component per game object; null for none or
// after a logged exception.
ScriptingClass* GetParentTypeDisallowingMultipleInclusion(ScriptingClass* klass);

// Calls the named method on every script component of an active game object, in component order,
// with the argument when the method takes one. Stops when a call destroys the game object. True
// when any script had the method.
bool SendMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObject* argument);

// Where behaviours with "OnRenderObject" are listed while in the managers: the render manager,
// which sits above this library, installs it. Without it they are listed nowhere.
using RenderObjectListHook = void (*)(BehaviourListNode& node);
void SetRenderObjectListHook(RenderObjectListHook hook);

// Where a script with "OnRenderImage" adds (add true) or removes its camera image filter as it joins
// or leaves the managers: the cameras, which sit above this library, install it. Without it
// scripts filter nothing.
using ImageFilterHook = void (*)(MonoBehaviour& behaviour, bool add);
void SetImageFilterHook(ImageFilterHook hook);

// Gives the object model its view of script components while a scripting manager is awake.
void InstallScriptComponentHooks();
void RemoveScriptComponentHooks();
