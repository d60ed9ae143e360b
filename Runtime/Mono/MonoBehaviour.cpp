/*
 * Ties a native component to an instance of a managed script class and drives that instance's
 * life. Binding a script fills a shared method cache, m_ScriptCache, and creates or adopts the
 * managed object; later calls look their method up in that cache by index and invoke it on the
 * instance. Awake, OnEnable, Start, the per-frame methods, OnDisable and OnDestroy are sent from
 * the load, manager and destruction callbacks, with m_DidAwake, m_DidStart and m_IsDestroying
 * recording what has run. Managed code may destroy or disable the behaviour during a call, so
 * state is tested again after such calls before going on. The rest connects the class to
 * serialization, message dispatch, audio filters and the component hooks.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialization/FileLoadFailures.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/UnloadUnusedAssets.h"
#include "Runtime/Mono/Serialization/ManagedSerialization.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/ScriptGUIHooks.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/IAudio.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/IPhysics2D.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
enum : uint32_t
{
    kNameMetaFlags = 0x1
};

// Both hooks stay null until a setter below installs them, and every use tests for null, so a
// behaviour without a renderer present simply skips that registration.
RenderObjectListHook s_RenderObjectListHook = nullptr;
ImageFilterHook s_ImageFilterHook = nullptr;

enum
{
    // Bit of the AwakeFromLoadMode value: AwakeAfterLoad tests it to tell a load caused by
    // animated properties from the other modes.
    kAwakeAnimationWroteProperties = 0x10,
    // Fixed-step, after-update and timed passes: the first of them after the one the call was
    // queued in runs the deferred Start.
    kDelayedStartMode = 7
};

const float kDelayedStartDelay = -10.0f;

// Pairs a message name with the bit GetSupportedMessages reports when the script class implements
// that message.
struct SupportedMessageBit
{
    const char* name;
    uint32_t bit;
};

// Several names may share a bit, since a bit stands for a group of messages. A class with only
// OnCollisionExit yields 0x2, the same as one with OnCollisionEnter and OnCollisionExit; adding
// OnCollisionStay makes it 0x3.
const SupportedMessageBit kSupportedMessageBits[] = {
    {"OnCollisionStay", 0x1},
    {"OnCollisionEnter", 0x2},
    {"OnCollisionExit", 0x2},
    {"OnWillRenderObject", 0x10},
    {"OnAnimatorMove", 0x40},
    {"OnAnimatorIK", 0x80},
    {"OnCollisionEnter2D", 0x100},
    {"OnCollisionExit2D", 0x100},
    {"OnCollisionStay2D", 0x100},
    {"OnTriggerStay", 0x200},
};
}

MonoBehaviour::MonoBehaviour(MemLabelId label) : Behaviour(label)
{
    m_Coroutines.MakeEmptyHead();
}

MonoBehaviour::~MonoBehaviour()
{
    // The state is destroyed through the function pointer kept beside it, so whoever sets
    // m_GUIBehaviourState must set m_DestroyGUIBehaviourState too.
    if (m_GUIBehaviourState != nullptr)
        m_DestroyGUIBehaviourState(m_GUIBehaviourState);
    DetachCoroutines();
}

// A behaviour on a game object has no name of its own and reports the object's; m_Name counts only
// for one without a game object, such as a scriptable object. The pointer refers to storage owned
// by either of them, so don't keep it across a rename.
const char* MonoBehaviour::GetName() const
{
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    // Renaming an attached behaviour renames its whole game object. Only the detached case turns
    // null into an empty name here; otherwise null is passed on as it is.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

ScriptingClass* MonoBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int MonoBehaviour::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : kScriptTypeNotInitialized;
}

std::string MonoBehaviour::GetScriptFullName() const
{
    // The script asset is asked first because it can still name a class that could not be loaded,
    // which is what the error messages of CreateManagedInstance need. Without an asset the name is
    // built from the class: namespace "Game" and class "Door" give "Game.Door", an empty namespace
    // gives "Door".
    if (MonoScript* script = m_Script.Resolve())
        return script->GetScriptFullClassName();
    ScriptingClass* klass = GetClass();
    if (klass == nullptr)
        return std::string();
    const std::string nameSpace = ScriptingClassGetNamespace(klass);
    return nameSpace.empty() ? ScriptingClassGetName(klass) : nameSpace + "." + ScriptingClassGetName(klass);
}

std::string MonoBehaviour::GetScriptClassName() const
{
    if (MonoScript* script = m_Script.Resolve())
        return script->GetScriptClassName();
    ScriptingClass* klass = GetClass();
    return klass != nullptr ? ScriptingClassGetName(klass) : std::string();
}

// Indices below kScriptMessageCount are the fixed script messages; from there on come the message
// handler's IDs, so message ID 3 sits at kScriptMessageCount + 3. A missing cache or an invalid
// script type gives null, which callers treat like a class that lacks the method.
ScriptingMethod* MonoBehaviour::GetCachedMethod(int index) const
{
    if (m_ScriptCache == nullptr || !IsValidScriptType(m_ScriptCache->GetScriptType()))
        return nullptr;
    return m_ScriptCache->GetMethod(index);
}

// Looks a method up by name through the class and its bases, for names that have no cache index.
// Static methods are not found, and neither is anything when there is no instance to call it on.
ScriptingMethod* MonoBehaviour::FindMethod(const char* name) const
{
    ScriptingClass* klass = GetInstance() != nullptr ? GetClass() : nullptr;
    return klass != nullptr ? ScriptingClassFindMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly) : nullptr;
}

// True for a state machine behaviour that is stored in a file and not shared between animators.
// Such an object serves as a template only: it gets no Awake, no updates and no messages, while
// non-persistent ones do.
bool MonoBehaviour::IsStateMachineTemplate() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->IsStateMachineBehaviour() && !m_ScriptCache->IsSharedBetweenAnimators() &&
           IsPersistent();
}

// A managed object can outlive its native side while scripts still refer to it; its cached pointer
// is then null. No instance at all counts as destroyed as well. Test this after each call into
// managed code before using the instance again.
bool MonoBehaviour::IsInstanceDestroyed() const
{
    ScriptingObject* instance = GetInstance();
    return instance == nullptr || ScriptingObjectGetCachedPtr(instance) == nullptr;
}

// AddToManager queues the deferred Start and RemoveFromManager cancels it on this same condition,
// so the two stay paired.
bool MonoBehaviour::HasStartMethod() const
{
    return GetCachedMethod(kScriptMessageCoroutineStart) != nullptr || GetCachedMethod(kScriptMessageCoroutineMain) != nullptr;
}

// Returns false when the method threw; the exception goes no further than the invocation. A true
// result does not mean the behaviour still exists, as the method may have destroyed it.
bool MonoBehaviour::CallMethodNoArgs(ScriptingMethod* method)
{
    ScriptingInvocationNoArgs invocation(method);
    invocation.object = GetInstance();
    invocation.logInstanceID = GetInstanceID();
    invocation.InvokeIgnoringException();
    return invocation.exception == nullptr;
}

void MonoBehaviour::WarnIfScriptMissing()
{
    if (IsPlayMode() && (m_ScriptCache == nullptr || m_ScriptCache->GetClass() == nullptr))
        WarningStringObject("The referenced script on this Behaviour is missing!", GetInstanceID());
}

// A behaviour produced from a file takes its script before its fields are read, so the read finds
// it bound and never dereferences the script while the file is being loaded (the scene's preload
// list brought the script in first; a script not read yet leaves the behaviour without instance).
static void BindScriptComponentWhileLoading(Object& component, InstanceID scriptInstanceID, Object* script)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
    MonoScript* monoScript = static_cast<MonoScript*>(script);
    behaviour.BindLoadedScript(PPtr<MonoScript>(scriptInstanceID), monoScript);
}

void MonoBehaviour::BindLoadedScript(const PPtr<MonoScript>& script, MonoScript* loaded)
{
    // Sets the reference without resolving it, as the file is still being loaded. The later read
    // then passes the same reference to SetScript, which finds it equal and keeps this instance.
    m_Script = script;
    CreateManagedInstance(loaded != nullptr ? loaded->GetClass() : nullptr, nullptr, loaded);
}

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, ScriptingObject* existing)
{
    // An equal reference keeps the current instance and its field values, so existing is not bound
    // in that case.
    if (script == m_Script)
    {
        WarnIfScriptMissing();
        return;
    }
    m_Script = script;
    MonoScript* resolved = m_Script.Resolve();
    RebuildManagedInstance(resolved != nullptr ? resolved->GetClass() : nullptr, existing);
}

// Takes the behaviour out of the managers around the exchange of its instance. Removal has to come
// first: it finds OnDisable and the other methods through the old cache and calls them on the old
// instance, both of which CreateManagedInstance releases.
void MonoBehaviour::RebuildManagedInstance(ScriptingClass* klass, ScriptingObject* existing)
{
    if (IsAddedToManager())
        RemoveFromManager();
    CreateManagedInstance(klass, existing, m_Script.Resolve());
    if (IsAddedToManager())
        AddToManager();
}

// Works in any state, including with no instance or cache. Clearing m_ScriptCache matters because
// CleanupBeforeDestroy releases it as well, and each Retain must be matched by one Release.
void MonoBehaviour::ReleaseManagedInstance()
{
    if (GetInstance() != nullptr)
        SetCachedScriptingObject(nullptr);
    if (m_ScriptCache != nullptr)
        MonoScriptCache::Release(m_ScriptCache);
    m_ScriptCache = nullptr;
}

// Replaces instance and cache. The class of the script asset wins over klass, which is used only
// when there is no asset. Afterwards the behaviour holds one reference to its cache even if no
// instance could be made, so GetScriptType can still tell why.
void MonoBehaviour::CreateManagedInstance(ScriptingClass* klass, ScriptingObject* existing, MonoScript* script)
{
    ReleaseManagedInstance();

    ScriptingClass* cacheClass = script != nullptr ? script->GetClass() : klass;
    m_ScriptCache = MonoScriptCache::Build(cacheClass, this);
    MonoScriptCache::Retain(m_ScriptCache);

    const int scriptType = m_ScriptCache->GetScriptType();
    if (!IsValidScriptType(scriptType))
    {
        if (IsPlayMode())
            WarningStringObject(GetScriptTypeErrorMessage(scriptType, GetScriptFullName().c_str()).c_str(), GetInstanceID());
        // A stored behaviour whose script cannot run: its file, or the one its script reference
        // points into, did not load as it was built.
        RecordFileLoadFailureOf(GetInstanceID());
        RecordFileLoadFailureOf(m_Script.GetInstanceID());
        return;
    }

    // An object that managed code has already constructed is only bound; running the constructor
    // again would overwrite its fields.
    if (existing != nullptr)
    {
        BindScriptingWrapper(existing, this);
        return;
    }
    ScriptingObject* instance = ScriptingObjectNew(m_ScriptCache->GetClass());
    if (instance == nullptr)
    {
        if (IsPlayMode())
            WarningStringObject(("The script behaviour '" + GetScriptFullName() + "' could not be instantiated!").c_str(), GetInstanceID());
        return;
    }
    // Binding comes before the constructor so that code run by the constructor can already reach
    // the native behaviour. If the constructor throws, the exception is logged and the instance
    // stays bound.
    BindScriptingWrapper(instance, this);
    ScriptingException* exception = nullptr;
    ScriptingObjectInvokeCtor(instance, &exception);
    if (exception != nullptr)
        LogManagedException(exception, GetInstanceID(), "");
}

// A behaviour whose class has no script asset can't be copied by reference, so its class is used
// instead. The other's field values are not copied here.
void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& other)
{
    if (other.m_Script.Resolve() != nullptr)
        SetScript(other.m_Script);
    else
        CreateScriptableObjectInstance(*this, other.GetClass(), nullptr);
}

// Binds by class rather than by script reference. When a usable script asset exists for the class,
// it goes through SetScript so that m_Script is set and can be serialized; a null class only
// produces the missing script warning.
void CreateScriptableObjectInstance(MonoBehaviour& behaviour, ScriptingClass* klass, ScriptingObject* existing)
{
    if (klass == nullptr)
    {
        behaviour.WarnIfScriptMissing();
        return;
    }
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (MonoScript* script = manager != nullptr ? manager->FindScriptByClass(klass) : nullptr)
    {
        if (!IsValidScriptType(script->GetScriptType()))
            ErrorStringMsg("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", ScriptingClassGetName(klass));
        else if (script->GetClass() != nullptr)
        {
            behaviour.SetScript(PPtr<MonoScript>(script), existing);
            return;
        }
        else
            ErrorStringMsg("Instance of %s couldn't be created. All script needs to successfully compile first!", ScriptingClassGetName(klass));
    }
    // With a bare class m_Script is left as it is. If it still resolves, CreateManagedInstance
    // takes the class of that script instead of klass.
    behaviour.RebuildManagedInstance(klass, existing);
}

namespace
{
// A static method of the managed attribute helper, called with the class's System.Type object.
ScriptingObject* AskAttributeHelper(ScriptingMethod* CommonScriptingClasses::*method, ScriptingClass* klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingMethod* helper = manager != nullptr ? manager->GetCommonClasses().*method : nullptr;
    if (helper == nullptr || klass == nullptr)
        return nullptr;
    ScriptingInvocation invocation(helper);
    invocation.arguments.AddObject(ScriptingClassGetSystemType(klass));
    return invocation.InvokeIgnoringException();
}
}

ScriptingArray* GetRequiredComponentsOfScriptClass(ScriptingClass* klass)
{
    return static_cast<ScriptingArray*>(AskAttributeHelper(&CommonScriptingClasses::getRequiredComponents, klass));
}

ScriptingClass* GetParentTypeDisallowingMultipleInclusion(ScriptingClass* klass)
{
    return ScriptingClassFromSystemType(AskAttributeHelper(&CommonScriptingClasses::getParentTypeDisallowingMultipleInclusion, klass));
}

// For objects that have no file to read their values from. AwakeAfterLoad must be last: for a
// script it can run Awake and OnEnable, which have to find the defaults in place.
void FinishObjectCreatedFromCode(Object& object)
{
    object.SetDefaults();
    object.Reset();
    object.AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void MonoBehaviour::CallAwake()
{
    // Set before the call, so that a nested activation from within Awake does not run Awake a
    // second time. It stays set if Awake throws.
    m_DidAwake = 1;
    ScriptingMethod* awake = GetCachedMethod(kScriptMessageAwake);
    // A throwing Awake disables the behaviour; AddToManager sees that and skips OnEnable.
    if (awake != nullptr && !CallMethodNoArgs(awake))
        SetEnabled(false);
}

// Decides who sends Awake. An enabled behaviour on an active object leaves it to AddToManager; a
// disabled one on an active object gets Awake here but no OnEnable; scriptable objects and state
// machine behaviours other than templates get both here. A behaviour on an inactive object gets
// neither yet.
void MonoBehaviour::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GameObject* gameObject = GetGameObjectPtr();
    // The messages the object supports depend on the methods of its scripts, so this happens even
    // for a behaviour without instance, whose script may have just gone.
    if (gameObject != nullptr)
        gameObject->SetSupportedMessagesDirty();
    if (GetInstance() == nullptr)
    {
        Behaviour::AwakeAfterLoad(mode);
        return;
    }
    const bool active = gameObject != nullptr && gameObject->IsActive();
    const bool isTemplate = IsStateMachineTemplate();
    if ((int(mode) & kAwakeAnimationWroteProperties) != 0 && active && !isTemplate)
    {
        if (ScriptingMethod* applied = GetCachedMethod(kScriptMessageDidApplyAnimationProperties))
            CallMethodNoArgs(applied);
    }
    if (!isTemplate && GetEnabled() && active)
    {
        Behaviour::AwakeAfterLoad(mode);
        return;
    }

    const bool awakeNow = !isTemplate && !IsAwake() && active;
    bool direct = false;
    // For state machine behaviours the test is the opposite of IsStateMachineTemplate: shared or
    // non-persistent ones wake directly. Once awake, direct stays false, so a second load pass
    // does not repeat Awake or OnEnable.
    if (!IsAwake() && m_ScriptCache != nullptr)
    {
        if (!m_ScriptCache->IsStateMachineBehaviour())
            direct = m_ScriptCache->GetScriptType() == kScriptTypeScriptableObject;
        else
            direct = m_ScriptCache->IsSharedBetweenAnimators() || !IsPersistent();
    }
    if (awakeNow || direct)
    {
        CallAwake();
        if (IsInstanceDestroyed())
            return;
    }
    if (direct)
    {
        if (ScriptingMethod* onEnable = GetCachedMethod(kScriptMessageEnable))
        {
            CallMethodNoArgs(onEnable);
            if (IsInstanceDestroyed())
                return;
        }
    }
    Behaviour::AwakeAfterLoad(mode);
}

// Only reports an existing filter; use GetOrCreateAudioCustomFilter where one should be made.
SoundKit::DSP* MonoBehaviour::GetAudioCustomFilterDSP() const
{
    IAudio* audio = GetIAudio();
    return audio != nullptr && m_AudioCustomFilter != nullptr ? audio->GetCustomFilterDSP(m_AudioCustomFilter) : nullptr;
}

SoundKit::DSP* MonoBehaviour::GetOrCreateAudioCustomFilter()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    // The conditions apply to creation only: the class must have the audio filter method and its
    // game object must be active. A filter that exists is returned even after the object became
    // inactive.
    if (m_AudioCustomFilter == nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (GetCachedMethod(kScriptMessageAudioFilterRead) == nullptr || gameObject == nullptr || !gameObject->IsActive())
            return nullptr;
        m_AudioCustomFilter = audio->CreateAudioCustomFilter(this);
        if (m_AudioCustomFilter == nullptr)
            return nullptr;
    }
    return audio->GetOrCreateCustomFilterDSP(m_AudioCustomFilter);
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    // A non-null filter implies that the audio module is present, so GetIAudio needs no second
    // test.
    if (SoundKit::DSP* filter = GetOrCreateAudioCustomFilter())
        GetIAudio()->SetDSPBypass(filter, bypass);
}

// Registers the behaviour first and runs Awake and OnEnable afterwards. A RemoveFromManager
// triggered by those methods then finds the registration and undoes it; registering later would
// leave a behaviour that was already disabled in the lists.
void MonoBehaviour::AddToManager()
{
    if (GetInstance() == nullptr || IsStateMachineTemplate())
        return;
    if (HasStartMethod())
    {
        // The call is queued under the instance ID, not the pointer. CancelCallDelayed in
        // RemoveFromManager must name the same function and ID to find it.
        if (DelayedCallManager* delayed = GetDelayedCallManager())
            delayed->CallDelayed(&MonoBehaviour::CallDelayedStart, GetInstanceID(), nullptr, nullptr, kDelayedStartMode, kDelayedStartDelay, 0.0f);
    }

    MonoScript* script = m_Script.Resolve();
    // Without a script asset the behaviour runs at order 0. Each list receives only behaviours
    // whose class has the matching method.
    const int executionOrder = script != nullptr ? script->GetExecutionOrder() : 0;
    if (GetCachedMethod(kScriptMessageUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
    if (GetCachedMethod(kScriptMessageFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, executionOrder);
    if (GetCachedMethod(kScriptMessageLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, executionOrder);
    if (GetCachedMethod(kScriptMessageRenderObject) != nullptr && s_RenderObjectListHook != nullptr)
        s_RenderObjectListHook(m_RenderObjectNode);
    if (GetCachedMethod(kScriptMessageGUI) != nullptr && HasScriptGUIHooks())
        GetScriptGUIHooks().insertBehaviourNode(m_GUINode);
    if (GetCachedMethod(kScriptMessageRenderImage) != nullptr && s_ImageFilterHook != nullptr)
        s_ImageFilterHook(*this, true);

    if (!IsAwake())
    {
        CallAwake();
        // Awake may have thrown, disabled the behaviour or destroyed it; in each case OnEnable
        // must not follow.
        if (IsInstanceDestroyed() || !GetEnabled())
            return;
    }
    GameObject* gameObject = GetGameObjectPtr();
    ScriptingMethod* onEnable = GetCachedMethod(kScriptMessageEnable);
    // Needs an active game object, so a scriptable object gets no OnEnable here; AwakeAfterLoad
    // sends it.
    if (onEnable != nullptr && gameObject != nullptr && gameObject->IsActive())
    {
        CallMethodNoArgs(onEnable);
        if (IsInstanceDestroyed() || !GetEnabled())
            return;
    }
    // A new filter starts bypassed; only a behaviour that came through Awake and OnEnable enabled
    // switches it on.
    SetAudioFilterBypass(false);
}

// Undoes AddToManager. The behaviour leaves every list before managed code runs, and this part is
// done even with no instance. Nodes are unlinked regardless of whether AddToManager linked them.
void MonoBehaviour::RemoveFromManager()
{
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_RenderObjectNode.Unlink();
    m_GUINode.Unlink();
    if (GetCachedMethod(kScriptMessageRenderImage) != nullptr && s_ImageFilterHook != nullptr)
        s_ImageFilterHook(*this, false);
    if (IsStateMachineTemplate() || GetInstance() == nullptr)
        return;
    // Only a behaviour that had Awake gets OnDisable. The destroyed test is made anew for each
    // method, since OnDisable may destroy the instance.
    if (IsAwake())
    {
        if (ScriptingMethod* onDisable = GetCachedMethod(kScriptMessageDisable); onDisable != nullptr && !IsInstanceDestroyed())
            CallMethodNoArgs(onDisable);
        if (ScriptingMethod* internal = GetCachedMethod(kScriptMessageDisableInternal); internal != nullptr && !IsInstanceDestroyed())
            CallMethodNoArgs(internal);
    }
    if (!IsInstanceDestroyed() && HasStartMethod())
    {
        // A behaviour disabled before its Start loses the queued call; the next AddToManager
        // queues it again. After Start has run, a repeated call is stopped by m_DidStart.
        if (DelayedCallManager* delayed = GetDelayedCallManager())
            delayed->CancelCallDelayed(GetInstanceID(), &MonoBehaviour::CallDelayedStart, nullptr, nullptr);
    }
    if (!IsInstanceDestroyed())
        SetAudioFilterBypass(true);
}

// Reached from the deferred call and from CallUpdateMethod, whichever comes first. The flag is set
// before the invocation, so a nested or later arrival does nothing.
void MonoBehaviour::CallStartIfNeeded()
{
    if (IsStarted())
        return;
    m_DidStart = 1;
    // Main runs before Start, and a class with both gets both unless the first destroys the
    // instance. Either may be a coroutine, hence the call that can start one.
    for (int index : {int(kScriptMessageCoroutineMain), int(kScriptMessageCoroutineStart)})
    {
        ScriptingMethod* method = GetCachedMethod(index);
        if (method == nullptr)
            continue;
        if (IsInstanceDestroyed())
            return;
        CallMethodAndStartCoroutine(method, nullptr);
    }
}

void MonoBehaviour::CallDelayedStart(Object* object, void*)
{
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    // The instance may have been released between queuing and this call.
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallStartIfNeeded();
}

// Common path of the per-frame and render methods. Start is forced first, so if FixedUpdate
// arrives before the deferred Start, the order is still Start, then FixedUpdate, and the deferred
// call later finds nothing to do.
void MonoBehaviour::CallUpdateMethod(int index)
{
    if (IsStateMachineTemplate() || GetInstance() == nullptr)
        return;
    CallStartIfNeeded();
    if (IsInstanceDestroyed())
        return;
    // Read after Start on purpose: Start may have deactivated the object, and the method must then
    // not run.
    GameObject* gameObject = GetGameObjectPtr();
    ScriptingMethod* method = GetCachedMethod(index);
    if (method != nullptr && gameObject != nullptr && gameObject->IsActive())
        CallMethodNoArgs(method);
}

// Install before behaviours are added: AddToManager reads the hook at that moment, and a behaviour
// added while it was null is not registered afterwards.
void SetRenderObjectListHook(RenderObjectListHook hook)
{
    s_RenderObjectListHook = hook;
}

void SetImageFilterHook(ImageFilterHook hook)
{
    s_ImageFilterHook = hook;
}

void MonoBehaviour::CallRenderObject()
{
    CallUpdateMethod(kScriptMessageRenderObject);
}

void MonoBehaviour::Update()
{
    CallUpdateMethod(kScriptMessageUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kScriptMessageFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kScriptMessageLateUpdate);
}

void MonoBehaviour::WillBeDestroyed()
{
    if (IsDestroying())
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", GetInstanceID());
        return;
    }
    // Set before OnDestroy is called, so a script that destroys the same object again from there
    // ends in the error above instead of recursing.
    m_IsDestroying = 1;
    if (GetInstance() == nullptr || !IsAwake())
        return;
    // A component gets its disable methods from RemoveFromManager. A scriptable object is on no
    // game object and isn't enabled that way, so they are sent here, ahead of OnDestroy.
    if (GetScriptType() == kScriptTypeScriptableObject)
    {
        for (int index : {int(kScriptMessageDisable), int(kScriptMessageDisableInternal)})
        {
            ScriptingMethod* method = GetCachedMethod(index);
            if (method != nullptr && !IsInstanceDestroyed())
                CallMethodNoArgs(method);
        }
    }
    ScriptingMethod* onDestroy = GetCachedMethod(kScriptMessageDestroy);
    if (onDestroy != nullptr && !IsInstanceDestroyed())
        CallMethodNoArgs(onDestroy);
}

// Sends the disable methods, but not OnDestroy, to an object about to be unloaded. The result
// tells whether the instance is still alive: false with no instance, or when one of the methods
// destroyed it.
bool MonoBehaviour::WillUnloadScriptObject()
{
    if (GetInstance() == nullptr || m_Script.Resolve() == nullptr || m_ScriptCache == nullptr)
        return !IsInstanceDestroyed();
    // The same kinds that AwakeAfterLoad gives OnEnable directly, so their OnEnable is matched by
    // an OnDisable.
    const bool stateMachine = m_ScriptCache->IsStateMachineBehaviour() && (m_ScriptCache->IsSharedBetweenAnimators() || !IsPersistent());
    if (GetScriptType() == kScriptTypeScriptableObject || stateMachine)
    {
        if (ScriptingMethod* onDisable = GetCachedMethod(kScriptMessageDisable))
            CallMethodNoArgs(onDisable);
        if (ScriptingMethod* internal = GetCachedMethod(kScriptMessageDisableInternal); internal != nullptr && !IsInstanceDestroyed())
            CallMethodNoArgs(internal);
    }
    return !IsInstanceDestroyed();
}

// Releases what other systems hold of this behaviour and calls no script methods. Unlinking
// repeats what RemoveFromManager does, so no list keeps a node of a destroyed behaviour.
void MonoBehaviour::CleanupBeforeDestroy()
{
    if (m_AudioCustomFilter != nullptr)
    {
        if (IAudio* audio = GetIAudio())
            audio->DestroyAudioCustomFilter(m_AudioCustomFilter);
        m_AudioCustomFilter = nullptr;
    }
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_RenderObjectNode.Unlink();
    m_GUINode.Unlink();
    // A camera's filter list holds the behaviour itself and must not outlive it. When the whole
    // game object goes, its camera goes too (and may be gone already).
    const GameObject* gameObject = GetGameObjectPtr();
    if (GetCachedMethod(kScriptMessageRenderImage) != nullptr && s_ImageFilterHook != nullptr && gameObject != nullptr &&
        !gameObject->IsBeingDestroyed())
        s_ImageFilterHook(*this, false);
    // Must follow the filter test above: without the cache GetCachedMethod returns null and the
    // behaviour would stay in the camera's filter list.
    if (m_ScriptCache != nullptr)
        MonoScriptCache::Release(m_ScriptCache);
    m_ScriptCache = nullptr;
    Behaviour::CleanupBeforeDestroy();
}

// Builds the mask from the table and the method cache. A class with OnCollisionStay and
// OnTriggerStay gives 0x1 | 0x200 = 0x201. A negative ID means the handler doesn't know the name,
// and that entry is skipped.
uint32_t MonoBehaviour::GetSupportedMessages()
{
    MessageHandler* handler = GetMessageHandler();
    if (GetInstance() == nullptr || handler == nullptr)
        return 0;
    uint32_t mask = 0;
    for (const SupportedMessageBit& entry : kSupportedMessageBits)
    {
        const int messageID = handler->GetMessageID(entry.name);
        if (messageID >= 0 && GetCachedMethod(kScriptMessageCount + messageID) != nullptr)
            mask |= entry.bit;
    }
    return mask;
}

// Asks only whether the method exists; templates and disabled behaviours are sorted out in
// HandleMessage.
bool MonoBehaviour::CanHandleMessage(Object* receiver, int messageID)
{
    auto* behaviour = static_cast<MonoBehaviour*>(receiver);
    return behaviour->GetInstance() != nullptr && behaviour->GetCachedMethod(kScriptMessageCount + messageID) != nullptr;
}

void MonoBehaviour::HandleMessage(Object* receiver, int messageID, MessageArgument& argument)
{
    auto* behaviour = static_cast<MonoBehaviour*>(receiver);
    if (behaviour->IsStateMachineTemplate() || behaviour->GetInstance() == nullptr)
        return;
    ScriptingMethod* method = behaviour->GetCachedMethod(kScriptMessageCount + messageID);
    MessageHandler* handler = GetMessageHandler();
    if (method == nullptr || handler == nullptr)
        return;
    // Whether a disabled behaviour still gets a message depends on the message's own options.
    if (!behaviour->GetEnabled() && (handler->GetMessageIdentifier(messageID).options & MessageIdentifier::kDontSendToDisabled) != 0)
        return;

    ScriptingInvocation invocation(method);
    invocation.object = behaviour->GetInstance();
    // Also used after the call to look the behaviour up by ID, because the pointer may no longer
    // be valid by then.
    invocation.logInstanceID = behaviour->GetInstanceID();
    // Spares building a managed collision object for a method that declares no parameter for it.
    const bool takesArgument = ScriptingMethodGetParamCount(method) == 1;
    switch (argument.parameterType)
    {
        case kMessageParameterNone:
            break;
        case kMessageParameterInt:
            invocation.arguments.AddInt(argument.intValue);
            break;
        case kMessageParameterBool:
            invocation.arguments.AddBoolean(argument.boolValue);
            break;
        case kMessageParameterFloat:
            invocation.arguments.AddFloat(argument.floatValue);
            break;
        case kMessageParameterScriptingObject:
        {
            ScriptingObject* object = argument.scriptingObject;
            ScriptingType* parameterType = takesArgument ? ScriptingMethodGetParamType(method, 0) : nullptr;
            ScriptingClass* expected = parameterType != nullptr ? ScriptingClassFromType(parameterType) : nullptr;
            // A mismatch is caught before the call: a method that takes a string and is sent an
            // object of an unrelated class logs an error and isn't invoked. A null object passes,
            // as it fits any reference parameter.
            if (object != nullptr && expected != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), expected))
            {
                ErrorStringMsg("%s couldn't be called because the expected parameter %s doesn't match %s.", ScriptingMethodGetName(method),
                               ScriptingClassGetName(expected), ScriptingClassGetName(ScriptingObjectGetClass(object)));
                return;
            }
            invocation.arguments.AddObject(object);
            break;
        }
        case kMessageParameterCollision:
        {
            IPhysics* physics = GetIPhysics();
            if (physics == nullptr)
                return;
            if (takesArgument)
                invocation.arguments.AddObject(physics->CreateScriptCollision(*static_cast<const CollisionRecord*>(argument.pointerValue)));
            break;
        }
        case kMessageParameterCollision2D:
        {
            IPhysics2D* physics = GetIPhysics2D();
            if (physics == nullptr)
                return;
            if (takesArgument)
                invocation.arguments.AddObject(physics->CreateScriptCollision2D(*static_cast<const Collision2DRecord*>(argument.pointerValue)));
            break;
        }
        default:
            // Every remaining parameter type is treated as a pointer to an Object. A new type
            // carrying anything else needs its own case above.
            invocation.arguments.AddObject(GetOrCreateScriptingWrapper(static_cast<Object*>(argument.pointerValue)));
            break;
    }
    // Arguments were added without regard to what the method declares, so the count is fitted
    // here; a method without parameters can thus receive a message that carries one.
    invocation.AdjustArgumentCountToMethod();
    ScriptingObject* result = invocation.InvokeIgnoringException();
    // A message method may be a coroutine; one that returned something else may have destroyed
    // its behaviour at once.
    if (result != nullptr && invocation.exception == nullptr && FindLiveObject(invocation.logInstanceID) == behaviour)
        behaviour->StartCoroutineIfEnumerator(method, result);
}

template<class TransferFunction>
void MonoBehaviour::TransferNativeFields(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, shared by reading, writing and the type tree.
    // Changing it changes the format for all of them together.
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", kNameMetaFlags);
    transfer.Align();
}

// The script read may differ from the bound one: the behaviour is rebound to it.
template<class TransferFunction>
void MonoBehaviour::ReadAndRebind(TransferFunction& transfer)
{
    const PPtr<MonoScript> before = m_Script;
    TransferNativeFields(transfer);
    const PPtr<MonoScript> read = m_Script;
    // SetScript compares against m_Script, so the old reference has to be put back first;
    // otherwise the new one would equal itself and nothing would be rebuilt. Bound to A and
    // reading B, the instance is rebuilt for B; reading A keeps it.
    m_Script = before;
    SetScript(read);
    // Comes after the rebind, since the fields belong to the instance and class of the script just
    // read.
    TransferManagedFields(transfer);
}

template<class TransferFunction>
void MonoBehaviour::TransferManagedFields(TransferFunction& transfer)
{
    // Without an instance there is no class to describe the fields, so the managed part is left
    // out and the transfer ends after the native fields.
    if (GetInstance() != nullptr)
        RunManagedCommands(transfer, GetInstance(), GetClass(), m_ScriptCache);
}

// Writing leaves m_Script unchanged, so it needs no rebind; the same holds for the type tree.
// Reads and the remap may change the reference and go through ReadAndRebind.
void MonoBehaviour::TransferWrite(NativeStreamWriter& transfer)
{
    TransferNativeFields(transfer);
    TransferManagedFields(transfer);
}
void MonoBehaviour::TransferRead(NativeStreamReader& transfer) { ReadAndRebind(transfer); }
void MonoBehaviour::TransferRemap(PPtrRemapper& transfer) { ReadAndRebind(transfer); }
void MonoBehaviour::TransferTypeTree(TypeTreeBuilder& transfer)
{
    TransferNativeFields(transfer);
    TransferManagedFields(transfer);
}
void MonoBehaviour::TransferReadSwapped(SwappedStreamReader& transfer) { ReadAndRebind(transfer); }
void MonoBehaviour::TransferChecked(CheckedReader& transfer) { ReadAndRebind(transfer); }

namespace
{
// What unloading follows from a script component besides its game object and what its managed
// instance reaches: the script asset. Its serialized fields are managed memory, which the managed
// scan covers, so the remap pass (which would rebind the script) does not run.
void MarkScriptOfBehaviour(Object& object, UnusedObjectMarkFunction mark, void* scan)
{
    // Passes on the stored ID without resolving the reference, so marking does not load a script.
    mark(static_cast<MonoBehaviour&>(object).GetScript().GetInstanceID(), scan);
}
}

void MonoBehaviour::InitializeClass()
{
    RegisterUnusedObjectVisit(kClassID, &MarkScriptOfBehaviour);
    // Registered for the class as a whole; both callbacks can therefore cast the receiver to
    // MonoBehaviour.
    if (MessageHandler* handler = GetMessageHandler())
        handler->SetDefaultCallback(kClassID, &MonoBehaviour::HandleMessage, &MonoBehaviour::CanHandleMessage);
    RegisterMonoBehaviourPropertyBinding();
}

void MonoBehaviour::CleanupClass()
{
    UnregisterUnusedObjectVisit(kClassID);
    UnregisterMonoBehaviourPropertyBinding();
}

void MonoBehaviour::RegisterClass()
{
    // The base record must exist before a class that names it as parent. The test avoids
    // registering it twice when Behaviour was registered on its own.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "MonoBehaviour", sizeof(MonoBehaviour), &Object::ProduceHelper<MonoBehaviour>, false);
}

void MonoBehaviour::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass, nullptr, &MonoBehaviour::CleanupClass);
}

// Calls a method by name on every script of an active object, disabled ones included, and returns
// whether at least one had it.
bool SendMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObject* argument)
{
    if (!gameObject.IsActive() || gameObject.GetComponentCount() == 0)
        return false;
    // Taken before any call, because the reference may be left dangling once a script destroys the
    // object; the lookup by ID below then ends the loop without touching it.
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    bool found = false;
    // A script may add or destroy components: the count is read again after every call.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        if (behaviour.GetInstance() == nullptr)
            continue;
        ScriptingMethod* method = behaviour.FindMethod(methodName);
        if (method == nullptr)
            continue;
        behaviour.CallMethodAndStartCoroutine(method, argument);
        found = true;
        if (FindLiveObject(gameObjectID) == nullptr)
            return true;
    }
    return found;
}

// Fills the table through which component code reaches scripts without knowing MonoBehaviour.
// Hooks that take a Component cast it unchecked, so callers must pass script components only.
void InstallScriptComponentHooks()
{
    ScriptComponentHooks hooks;
    hooks.findScriptByClass = [](ScriptingClass* klass) -> MonoScript* {
        ScriptingManager* manager = GetScriptingManagerPtr();
        return manager != nullptr ? manager->FindScriptByClass(klass) : nullptr;
    };
    hooks.findScriptByClassName = [](const char* name) -> MonoScript* {
        ScriptingManager* manager = GetScriptingManagerPtr();
        return manager != nullptr ? manager->FindScriptByClassName(name) : nullptr;
    };
    hooks.getScriptClass = [](MonoScript* script) { return script->GetClass(); };
    hooks.getClassForClassID = [](int classID) -> ScriptingClass* {
        ScriptingManager* manager = GetScriptingManagerPtr();
        // The ID is used as a table index, so both ends are checked: with a table of 200 entries,
        // 199 is looked up while 200 and -1 give null.
        if (manager == nullptr || classID < 0 || classID >= manager->GetClassTableSize())
            return nullptr;
        return manager->GetClassForClassID(classID);
    };
    hooks.getComponentScriptClass = [](Component* component) -> ScriptingClass* {
        auto* behaviour = static_cast<MonoBehaviour*>(component);
        return behaviour->GetInstance() != nullptr ? behaviour->GetClass() : nullptr;
    };
    hooks.isBeingDestroyed = [](Component* component) { return static_cast<MonoBehaviour*>(component)->IsDestroying(); };
    hooks.getScriptFullName = [](Component* component) { return static_cast<MonoBehaviour*>(component)->GetScriptFullName(); };
    hooks.getOrCreateWrapper = &GetOrCreateScriptingWrapper;
    hooks.getScriptTypeCode = [](MonoScript* script) {
        const int type = script->GetScriptType();
        // Negative codes are errors and pass through unchanged. A valid script of another kind,
        // such as a scriptable object, is reported as not derived because it can't be added as a
        // component.
        if (type == kScriptTypeMonoBehaviour || type < 0)
            return type;
        return int(kScriptTypeClassNotDerived);
    };
    hooks.isEditorScript = [](MonoScript* script) { return script->IsEditorScript(); };
    hooks.getScriptName = [](MonoScript* script) { return script->GetScriptClassName(); };
    hooks.getScriptClassName = [](Component* component) { return static_cast<MonoBehaviour*>(component)->GetScriptClassName(); };
    hooks.isSubclassOf = &ScriptingClassIsSubclassOf;
    hooks.getClassName = [](ScriptingClass* klass) { return std::string(ScriptingClassGetName(klass)); };
    hooks.getClassNamespace = [](ScriptingClass* klass) { return std::string(ScriptingClassGetNamespace(klass)); };
    hooks.classFromSystemType = &ScriptingClassFromSystemType;
    hooks.isMonoBehaviourClass = [](ScriptingClass* klass) {
        ScriptingManager* manager = GetScriptingManagerPtr();
        ScriptingClass* monoBehaviour = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
        return monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, monoBehaviour);
    };
    hooks.getOrCreateScriptForClass = [](ScriptingClass* klass) -> MonoScript* {
        ScriptingManager* manager = GetScriptingManagerPtr();
        MonoScript* script = manager != nullptr ? manager->FindScriptByClass(klass) : nullptr;
        // A script asset is created only when the manager knows none for the class.
        return script != nullptr ? script : CreateMonoScriptForClass(klass);
    };
    hooks.getRequiredComponents = [](ScriptingClass* klass, std::vector<ScriptingClass*>& result) {
        ScriptingArray* types = GetRequiredComponentsOfScriptClass(klass);
        // Appends to result without clearing it and drops types that have no class.
        for (int i = 0; i < ScriptingArrayLength(types); ++i)
        {
            if (ScriptingClass* required = ScriptingClassFromSystemType(ScriptingArrayGetSystemType(types, i)))
                result.push_back(required);
        }
    };
    hooks.getParentTypeDisallowingMultipleInclusion = &GetParentTypeDisallowingMultipleInclusion;
    hooks.bindScript = [](Component* component, MonoScript* script, ScriptingClass* klass) {
        auto* behaviour = static_cast<MonoBehaviour*>(component);
        // A given script decides alone and klass is ignored; klass serves only when there is no
        // script asset.
        if (script != nullptr)
            behaviour->SetScript(PPtr<MonoScript>(script));
        else
            CreateScriptableObjectInstance(*behaviour, klass, nullptr);
    };
    SetScriptComponentHooks(hooks);
    SetScriptComponentBinder(&BindScriptComponentWhileLoading);
}

// Takes the hooks out in the reverse order of installation, leaving a default table with no
// binder.
void RemoveScriptComponentHooks()
{
    SetScriptComponentBinder(nullptr);
    SetScriptComponentHooks(ScriptComponentHooks());
}
