#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/PPtr.h"

class MonoScript;
class MonoScriptCache;

// The script component: an engine behaviour whose work is done by a managed instance of the class
// its script asset names. The object model's events (activation, enabling, the per-frame ticks,
// engine messages, destruction) become calls of the script's cached message methods. Script
// objects without a game object (scriptable objects) are MonoBehaviours too. Main thread only.
class MonoBehaviour : public Behaviour
{
public:
    enum { kClassID = 114 };

    explicit MonoBehaviour(MemLabelId label);
    ~MonoBehaviour() override;

    int GetClassIDVirtual() const override { return kClassID; }
    bool IsScriptObject() const override { return true; }
    // The game object's name, or the object's own without a game object.
    const char* GetName() const override;
    void SetName(const char* name) override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void TransferWrite(NativeStreamWriter& transfer) override;
    void TransferRead(NativeStreamReader& transfer) override;
    void TransferRemap(PPtrRemapper& transfer) override;
    void TransferTypeTree(TypeTreeBuilder& transfer) override;
    void TransferReadSwapped(SwappedStreamReader& transfer) override;
    void TransferChecked(CheckedReader& transfer) override;
    uint32_t GetSupportedMessages() override;
    void WillBeDestroyed() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Binds the behaviour to a script asset; existing, when given, becomes the managed instance
    // without its constructor running. Setting the current script again only warns when it is missing.
    void SetScript(const PPtr<MonoScript>& script, ScriptingObject* existing = nullptr);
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
    // A method of the script class by name, any parameter count.
    ScriptingMethod* FindMethod(const char* name) const;

    // Calls a method of the instance without arguments, logging an escaped exception against the
    // behaviour; false when one escaped.
    bool CallMethodNoArgs(ScriptingMethod* method);
    // Calls a method with no argument or with one object argument (when the method takes one).
    // A returned enumerator is not run: coroutines are not available yet.
    ScriptingObject* CallMethodAndStartCoroutine(ScriptingMethod* method, ScriptingObject* argument);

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

private:
    template<class TransferFunction>
    void TransferNativeFields(TransferFunction& transfer);
    template<class TransferFunction>
    void ReadAndRebind(TransferFunction& transfer);

    static void InitializeClass();

    void ReleaseManagedInstance();
    bool IsStateMachineTemplate() const;
    // The instance is gone, or a script call destroyed the behaviour.
    bool IsInstanceDestroyed() const;
    bool HasStartMethod() const;
    void CallAwake();
    void CallStartIfNeeded();
    void CallUpdateMethod(int index);

    PPtr<MonoScript> m_Script;
    std::string m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedUpdateNode{this};
    BehaviourListNode m_LateUpdateNode{this};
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

// Calls the named method on every script component of an active game object, in component order,
// with the argument when the method takes one. Stops when a call destroys the game object. True
// when any script had the method.
bool SendMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObject* argument);

// Gives the object model its view of script components while a scripting manager is awake.
void InstallScriptComponentHooks();
void RemoveScriptComponentHooks();
