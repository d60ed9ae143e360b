#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Mono/ScriptingTypes.h"

class ManagedSerializationCommandCache;
class Object;

// What a script class is, or why it cannot be one.
enum ScriptType
{
    kScriptTypeMonoBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerived = -2,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeClassMissing = -7
};

bool IsValidScriptType(int scriptType);
// The message for an invalid type ("Unknown" for an empty class name); empty for other values.
std::string GetScriptTypeErrorMessage(int scriptType, const char* className);

// Indexes of the script messages among a cache's first kScriptMessageCount methods.
enum ScriptMessage
{
    kScriptMessageUpdate = 0,
    kScriptMessageLateUpdate,
    kScriptMessageFixedUpdate,
    kScriptMessageAwake,
    kScriptMessageStart,
    kScriptMessageMain,
    kScriptMessageRenderObject,
    kScriptMessageEnable,
    kScriptMessageDisable,
    kScriptMessageDisableInternal,
    kScriptMessageCoroutineStart,
    kScriptMessageCoroutineMain,
    kScriptMessageRenderImage,
    kScriptMessageDrawGizmos,
    kScriptMessageGUI,
    kScriptMessageValidate,
    kScriptMessageSerializeNetworkView,
    kScriptMessageNetworkInstantiate,
    kScriptMessageDestroy,
    kScriptMessageAudioFilterRead,
    kScriptMessageDidApplyAnimationProperties,
    kScriptMessageStateEnter,
    kScriptMessageStateExit,
    kScriptMessageStateUpdate,
    kScriptMessageStateMove,
    kScriptMessageStateIK,
    kScriptMessageStateMachineEnter,
    kScriptMessageStateMachineExit,
    kScriptMessageCount
};

// The per-class table of message methods and the script type, shared by every script asset and
// script component of one class key and by the scripting manager's registry. Reference-counted:
// the last Release frees it.
class MonoScriptCache
{
public:
    // The registered cache of the class's key, or a new one (not yet retained) with one reference,
    // which the registry takes over on the first Retain. context is the object whose instance ID
    // the signature errors are logged against (null: none).
    static MonoScriptCache* Build(ScriptingClass* klass, const Object* context);
    // One more reference; registers the cache unless its key hash is registered.
    static void Retain(MonoScriptCache* cache);
    // One reference less; frees the cache at 0, and drops the registry's reference when only the
    // registry still holds it.
    static void Release(MonoScriptCache* cache);

    int GetRefCount() const { return m_RefCount.load(); }
    ScriptingClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    uint32_t GetKeyHash() const { return m_KeyHash; }
    bool IsStateMachineBehaviour() const { return m_IsStateMachineBehaviour; }
    bool IsSharedBetweenAnimators() const { return m_IsSharedBetweenAnimators; }
    // A script message (ScriptMessage) or kScriptMessageCount + engine message ID; null when the
    // class has no usable method there.
    ScriptingMethod* GetMethod(int index) const { return size_t(index) < m_Methods.size() ? m_Methods[size_t(index)] : nullptr; }
    int GetMethodCount() const { return int(m_Methods.size()); }
    // The class's managed-field command lists, installed once by the field serialization and
    // destroyed with the cache.
    std::atomic<ManagedSerializationCommandCache*>& GetSerializationCommandCacheSlot() { return m_SerializationCommands; }

    // The class key ("ClassNotFound" without a class) and its hash.
    static std::string GetClassKey(ScriptingClass* klass);
    static uint32_t HashClassKey(const std::string& key);

private:
    MonoScriptCache(ScriptingClass* klass, uint32_t keyHash);
    ~MonoScriptCache();
    void FillMethods(const Object* context);

    std::atomic<int32_t> m_RefCount;
    ScriptingClass* m_Class;
    dynamic_array<ScriptingMethod*> m_Methods;
    int32_t m_ScriptType;
    uint32_t m_KeyHash;
    bool m_IsStateMachineBehaviour;
    bool m_IsSharedBetweenAnimators;
    std::atomic<ManagedSerializationCommandCache*> m_SerializationCommands{nullptr};
};

// Called with every remote-callable method of a class when its cache is built; null when none.
using ScriptingRPCRegistrationHook = void (*)(const char* methodName, ScriptingMethod* method);
void SetScriptingRPCRegistrationHook(ScriptingRPCRegistrationHook hook);
