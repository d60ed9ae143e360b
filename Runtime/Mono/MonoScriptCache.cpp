/*
 * Builds, shares and frees the table that says which managed method of a script class answers each
 * message. Build looks up the hash of the class key in the scripting manager and, if nothing is
 * registered, classifies the class; only one derived from MonoBehaviour or ScriptableObject goes
 * on to FillMethods. That gives each script message a slot, then each engine message ID, and
 * leaves null where the class has no usable method. Users pair Retain with Release, and the key
 * hash links the cache to the manager's registry for its whole life.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/HashFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/Serialization/ManagedCommands.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Object.h"

namespace
{
// The registry finds caches by their hash, so hashes can be compared only when they are made with
// the same seed.
const uint32_t kClassKeySeed = 0xd00dd00d;
const char* const kCacheLogFile = "Runtime/Mono/MonoScriptCache";

// Read only while a cache is being filled. A hook set later is not told about the methods of
// caches that already exist, so it has to be in place before the first Build.
ScriptingRPCRegistrationHook s_RPCRegistrationHook = nullptr;

// line is the caller's __LINE__, so the log entry points at the check that failed and not at this
// helper.
void LogScriptError(const std::string& text, const Object* context, int line)
{
    LogMessage(text.c_str(), 0, kCacheLogFile, line, kLogModeInfoError, context != nullptr ? context->GetInstanceID() : 0);
}

// Null when the method reports no type at index; CheckMessageSignature counts that as a mismatch.
ScriptingClass* ParameterClass(ScriptingMethod* method, int index)
{
    ScriptingType* type = ScriptingMethodGetParamType(method, index);
    return type != nullptr ? ScriptingClassFromType(type) : nullptr;
}

// The methods of the class and of its bases up to and including stopAt, most derived first.
void CollectMethodsOfChain(ScriptingClass* klass, ScriptingClass* stopAt, ScriptingMethodList& methods)
{
    // The stop test comes after the methods are gathered, which is why stopAt's own methods are
    // included. A null stopAt never matches, and the walk then runs to the root class.
    for (ScriptingClass* current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        ScriptingClassGetMethods(current, methods);
        if (current == stopAt)
            break;
    }
}

// One argument that a message passes. klass may be null, and then only a System.Object parameter
// fits; the name is kept separately so that the error text can still be written.
struct ExpectedParameter
{
    ScriptingClass* klass;
    const char* name;
};

// Checks the count first, then each parameter against the class passed in that position. The first
// mismatch logs one error and returns false, upon which FillMethods clears the method. expected
// must hold at least expectedCount entries.
bool CheckMessageSignature(ScriptingMethod* method, ScriptingClass* klass, const ExpectedParameter* expected, int expectedCount,
                           const Object* context, ScriptingClass* systemObject)
{
    const char* className = ScriptingClassGetName(klass);
    const char* methodName = ScriptingMethodGetName(method);
    if (ScriptingMethodGetParamCount(method) != expectedCount)
    {
        char header[1024];
        snprintf(header, sizeof(header), "Script error (%s): %s.\n", className, methodName);
        char text[2048];
        snprintf(text, sizeof(text), "%sThe function must have exactly %i parameters.\n%s", header, expectedCount, "The function will be ignored.");
        LogScriptError(text, context, __LINE__);
        return false;
    }
    for (int i = 0; i < expectedCount; ++i)
    {
        ScriptingClass* parameter = ParameterClass(method, i);
        // The test runs from the expected class to the declared one, because the argument has to
        // convert to the parameter. A method may declare a base of the expected class, or
        // System.Object, but not a class derived from the expected one.
        const bool accepted = parameter != nullptr &&
                              (parameter == systemObject || (expected[i].klass != nullptr && ScriptingClassIsSubclassOf(expected[i].klass, parameter)));
        if (accepted)
            continue;
        // Lists all expected types, not just the one that failed; for OnStateEnter the list reads
        // "Animator and AnimatorStateInfo and Int32."
        std::string text = std::string("Script error(") + className + "): " + methodName + ".\n" + "The function parameters have to be of type: ";
        for (int j = 0; j < expectedCount; ++j)
            text += std::string(expected[j].name) + (j + 1 < expectedCount ? " and " : ".");
        text += "\nThe function will be ignored.";
        LogScriptError(text, context, __LINE__);
        return false;
    }
    return true;
}

// Each class's own methods of the name, from klass up its bases, stopping before stopBefore.
ScriptingMethod* FindDeclaredMethodInChain(ScriptingClass* klass, const char* name, ScriptingClass* stopBefore)
{
    for (ScriptingClass* current = klass; current != nullptr && current != stopBefore; current = ScriptingClassGetParent(current))
    {
        // Bases are excluded because the loop visits them itself; a lookup that included them
        // could return a method of stopBefore.
        if (ScriptingMethod* method = ScriptingClassFindMethodFiltered(current, name, -1, kScriptingMethodIgnoreBases))
            return method;
    }
    return nullptr;
}

// How FillMethods finds and checks the method of an entry. The three plain rules demand no
// parameters and differ only for a method that returns IEnumerator: refused with an error, refused
// silently, or accepted.
enum MessageRule
{
    kRulePlain,
    kRulePlainNoCoroutineSilently,
    kRulePlainCoroutineAllowed,
    kRuleSignature,
    kRuleStateCallback
};

struct ScriptMessageEntry
{
    const char* name;
    MessageRule rule;
};

// The order must match the ScriptMessage enum, since an entry's index is also its slot in
// m_Methods. Start and Main have two entries each: a void Start() fills slots 4 and 10, while one
// that returns IEnumerator fills only slot 10.
const ScriptMessageEntry kScriptMessages[kScriptMessageCount] = {
    {"Update", kRulePlain},
    {"LateUpdate", kRulePlain},
    {"FixedUpdate", kRulePlain},
    {"Awake", kRulePlain},
    {"Start", kRulePlainNoCoroutineSilently},
    {"Main", kRulePlainNoCoroutineSilently},
    {"OnRenderObject", kRulePlain},
    {"OnEnable", kRulePlain},
    {"OnDisable", kRulePlain},
    {"OnDisableINTERNAL", kRulePlain},
    {"Start", kRulePlainCoroutineAllowed},
    {"Main", kRulePlainCoroutineAllowed},
    {"OnRenderImage", kRuleSignature},
    {"OnDrawGizmos", kRulePlain},
    {"OnGUI", kRulePlain},
    {"OnValidate", kRulePlain},
    {"OnSerializeNetworkView", kRuleSignature},
    {"OnNetworkInstantiate", kRuleSignature},
    {"OnDestroy", kRulePlain},
    {"OnAudioFilterRead", kRuleSignature},
    {"OnDidApplyAnimationProperties", kRulePlain},
    {"OnStateEnter", kRuleStateCallback},
    {"OnStateExit", kRuleStateCallback},
    {"OnStateUpdate", kRuleStateCallback},
    {"OnStateMove", kRuleStateCallback},
    {"OnStateIK", kRuleStateCallback},
    {"OnStateMachineEnter", kRuleStateCallback},
    {"OnStateMachineExit", kRuleStateCallback},
};

// Whether a one-parameter script method of class parameter may receive the engine message.
bool AcceptsMessageParameter(const MessageIdentifier& message, ScriptingClass* parameter, const CommonScriptingClasses& common)
{
    if (message.scriptParameterName != nullptr && common.engineImage != nullptr &&
        parameter == ScriptingClassFromName(common.engineImage, "ZolvaEngine", message.scriptParameterName))
        return true;
    // System.Object takes any argument. This would also accept a parameter for a message that
    // carries none, so FillMethods has to refuse kMessageParameterNone before it calls this
    // function.
    if (parameter == common.systemObject)
        return true;
    switch (message.parameterType)
    {
        case kMessageParameterCollision2D:
            return parameter == common.collision2D;
        case kMessageParameterCollision:
            return parameter == common.collision;
        case kMessageParameterScriptingObject:
            return true;
        case kMessageParameterBool:
            return parameter == common.boolean;
        case kMessageParameterInt:
            return parameter == common.int32;
        case kMessageParameterFloat:
            return parameter == common.single;
        default:
            break;
    }
    // A value in this range that matched no case above is taken as a native class ID. The script
    // class must then map to a native class derived from it; a negative result means there is no
    // such class, and the parameter is refused.
    if (message.parameterType > 0 && message.parameterType < kMessageParameterInt)
    {
        const int nativeClassID = ScriptClassToNativeClassID(parameter);
        return nativeClassID >= 0 && Object::IsDerivedFromClassID(nativeClassID, message.parameterType);
    }
    return false;
}

// Used only for the error text. An int message, for one, lies outside the class ID range and gets
// scriptParameterName, or an empty name if the message sets none.
std::string ExpectedMessageParameterName(const MessageIdentifier& message)
{
    if (message.parameterType == kMessageParameterCollision2D)
        return "Collision2D";
    if (message.parameterType == kMessageParameterCollision)
        return "Collision";
    if (message.parameterType > 0 && message.parameterType < kMessageParameterInt)
    {
        const char* name = Object::ClassIDToString(message.parameterType);
        return name != nullptr ? name : "";
    }
    return message.scriptParameterName != nullptr ? message.scriptParameterName : "";
}
}

bool IsValidScriptType(int scriptType)
{
    return scriptType == kScriptTypeMonoBehaviour || scriptType == kScriptTypeScriptableObject;
}

std::string GetScriptTypeErrorMessage(int scriptType, const char* className)
{
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    const char* format = nullptr;
    switch (scriptType)
    {
        case kScriptTypeNotInitialized:
            format = "The class named '%s' is not yet initialized!";
            break;
        case kScriptTypeClassNotDerived:
            format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
            break;
        case kScriptTypeClassIsAbstract:
            format = "The class named '%s' is abstract. The script class can't be abstract!";
            break;
        case kScriptTypeClassIsGeneric:
            format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
            break;
        // The only message without a class name, so it skips the formatting below.
        case kScriptTypeClassMissing:
            return "The referenced script on this Behaviour is missing!";
        default:
            return "";
    }
    char text[1024];
    // format is set by now, because the cases that leave it null have already returned.
    snprintf(text, sizeof(text), format, name);
    return text;
}

// m_Methods starts empty and stays so for a class that Build refuses; GetMethod then answers null
// for every index.
MonoScriptCache::MonoScriptCache(ScriptingClass* klass, uint32_t keyHash)
    : m_RefCount(1),
      m_Class(klass),
      m_ScriptType(kScriptTypeNotInitialized),
      m_KeyHash(keyHash),
      m_IsStateMachineBehaviour(false),
      m_IsSharedBetweenAnimators(false)
{
}

// The slot is still null here if no command lists were ever installed for the class.
MonoScriptCache::~MonoScriptCache()
{
    ManagedSerializationCommandCache::Destroy(m_SerializationCommands.load());
}

// For class Player in namespace Actors of assembly Game the key is "Game:Actors:Player". A null
// class has a fixed key, so all missing classes share one registered cache.
std::string MonoScriptCache::GetClassKey(ScriptingClass* klass)
{
    if (klass == nullptr)
        return "ClassNotFound";
    return std::string(ScriptingClassGetAssemblyName(klass)) + ":" + ScriptingClassGetNamespace(klass) + ":" + ScriptingClassGetName(klass);
}

uint32_t MonoScriptCache::HashClassKey(const std::string& key)
{
    return MurmurHash2A(key.data(), int32_t(key.size()), kClassKeySeed);
}

// A registered cache is returned as it is and context is ignored, so signature errors are logged
// when the cache of a class is built, not for each script that uses it. For a new cache the first
// refusal that applies sets the type: a class both abstract and generic is reported as abstract.
MonoScriptCache* MonoScriptCache::Build(ScriptingClass* klass, const Object* context)
{
    const uint32_t keyHash = HashClassKey(GetClassKey(klass));
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager != nullptr)
    {
        if (MonoScriptCache* registered = manager->FindScriptCache(keyHash))
            return registered;
    }

    MonoScriptCache* cache = new MonoScriptCache(klass, keyHash);
    if (klass == nullptr)
    {
        cache->m_ScriptType = kScriptTypeClassMissing;
        return cache;
    }
    if (ScriptingClassIsAbstract(klass))
    {
        cache->m_ScriptType = kScriptTypeClassIsAbstract;
        return cache;
    }
    if (ScriptingClassIsGeneric(klass))
    {
        cache->m_ScriptType = kScriptTypeClassIsGeneric;
        return cache;
    }
    // Without a manager there are no common classes to compare the bases with, so the class counts
    // as not derived. Returning here also guarantees FillMethods a manager.
    if (manager == nullptr)
    {
        cache->m_ScriptType = kScriptTypeClassNotDerived;
        return cache;
    }
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    if (common.monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, common.monoBehaviour))
        cache->m_ScriptType = kScriptTypeMonoBehaviour;
    else if (common.scriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, common.scriptableObject))
        cache->m_ScriptType = kScriptTypeScriptableObject;
    else
    {
        cache->m_ScriptType = kScriptTypeClassNotDerived;
        return cache;
    }
    cache->FillMethods(context);
    return cache;
}

// Works in two passes, script messages first and engine messages behind them, then reports the
// remote-callable methods and sets the two flags. It relies on Build having ruled out a null class
// and a null manager, and does not test for them again.
void MonoScriptCache::FillMethods(const Object* context)
{
    const CommonScriptingClasses& common = GetScriptingManagerPtr()->GetCommonClasses();
    MessageHandler* handler = GetMessageHandler();
    // Zero without a handler, so the engine message loop does not run and handler is not
    // dereferenced.
    const int messageCount = handler != nullptr ? handler->GetMessageCount() : 0;
    // Every slot starts null, so the loops may simply skip a message. The size is fixed here:
    // engine message 5 sits at 28 + 5 = 33, and an ID added to the handler later has no slot in
    // this table.
    m_Methods.resize(size_t(kScriptMessageCount + messageCount), nullptr);

    ScriptingMethodList collected;
    CollectMethodsOfChain(m_Class, common.engineObject, collected);
    std::map<std::string, ScriptingMethod*> byName;
    for (ScriptingMethod* method : collected)
    {
        // Methods arrive most derived first and emplace keeps the first of each name, so an
        // override hides the base method. Static methods are left out, which means that a static
        // Update does not hide an inherited instance Update.
        if (ScriptingMethodIsInstance(method))
            byName.emplace(ScriptingMethodGetName(method), method);
    }
    auto lookup = [&byName](const char* name) -> ScriptingMethod* {
        auto found = byName.find(name);
        return found != byName.end() ? found->second : nullptr;
    };

    const char* className = ScriptingClassGetName(m_Class);
    for (int index = 0; index < kScriptMessageCount; ++index)
    {
        const ScriptMessageEntry& entry = kScriptMessages[index];
        ScriptingMethod* method = nullptr;
        switch (entry.rule)
        {
            case kRulePlain:
            case kRulePlainNoCoroutineSilently:
            case kRulePlainCoroutineAllowed:
            {
                method = lookup(entry.name);
                if (method == nullptr)
                    break;
                // byName holds one method per name, so a method with parameters is refused here
                // without looking for another overload.
                if (ScriptingMethodGetParamCount(method) != 0)
                {
                    LogScriptError(std::string("Script error (") + className + "): " + entry.name + "() can not take parameters.", context, __LINE__);
                    method = nullptr;
                    break;
                }
                // The null test is needed because a return type without a class would otherwise
                // compare equal to a null iEnumerator.
                const bool isCoroutine = common.iEnumerator != nullptr &&
                                         ScriptingClassFromType(ScriptingMethodGetReturnType(method)) == common.iEnumerator;
                if (!isCoroutine || entry.rule == kRulePlainCoroutineAllowed)
                    break;
                // Start and Main log nothing as coroutines, since their second entries accept
                // them.
                if (entry.rule == kRulePlain)
                    LogScriptError(std::string("Script error (") + className + "): " + entry.name + "() can not be a coroutine.", context, __LINE__);
                method = nullptr;
                break;
            }
            case kRuleSignature:
            {
                method = lookup(entry.name);
                if (method == nullptr)
                    break;
                bool passes = false;
                if (index == kScriptMessageRenderImage)
                {
                    const ExpectedParameter expected[] = {{common.renderTexture, "RenderTexture"}, {common.renderTexture, "RenderTexture"}};
                    passes = CheckMessageSignature(method, m_Class, expected, 2, context, common.systemObject);
                }
                else if (index == kScriptMessageSerializeNetworkView)
                {
                    const ExpectedParameter expected[] = {{common.bitStream, "BitStream"}, {common.networkMessageInfo, "NetworkMessageInfo"}};
                    // The second parameter is optional. A method with one parameter is checked
                    // against BitStream alone; one with 0 or 3 is held to a count of 2 and fails.
                    const int count = ScriptingMethodGetParamCount(method) == 1 ? 1 : 2;
                    passes = CheckMessageSignature(method, m_Class, expected, count, context, common.systemObject);
                }
                else if (index == kScriptMessageNetworkInstantiate)
                {
                    const ExpectedParameter expected[] = {{common.networkMessageInfo, "NetworkMessageInfo"}};
                    passes = CheckMessageSignature(method, m_Class, expected, 1, context, common.systemObject);
                }
                else
                {
                    // OnAudioFilterRead is the only signature message left for this branch. A new
                    // kRuleSignature entry needs a branch of its own above, or it is checked
                    // against these types.
                    const ExpectedParameter expected[] = {{common.floatArray, "Single[]"}, {common.int32, "Int32"}};
                    passes = CheckMessageSignature(method, m_Class, expected, 2, context, common.systemObject);
                }
                if (!passes)
                    method = nullptr;
                break;
            }
            case kRuleStateCallback:
            {
                // byName would not do here, because it also covers StateMachineBehaviour and its
                // bases. Stopping before that class means a callback declared there but not
                // overridden by the script counts as absent.
                method = FindDeclaredMethodInChain(m_Class, entry.name, common.stateMachineBehaviour);
                if (method == nullptr)
                    break;
                bool passes;
                // Depends on the enum order: slots 26 and 27 are called without an
                // AnimatorStateInfo, slots 21 to 25 with one.
                if (index >= kScriptMessageStateMachineEnter)
                {
                    const ExpectedParameter expected[] = {{common.animator, "Animator"}, {common.int32, "Int32"}};
                    passes = CheckMessageSignature(method, m_Class, expected, 2, context, common.systemObject);
                }
                else
                {
                    const ExpectedParameter expected[] = {{common.animator, "Animator"}, {common.animatorStateInfo, "AnimatorStateInfo"}, {common.int32, "Int32"}};
                    passes = CheckMessageSignature(method, m_Class, expected, 3, context, common.systemObject);
                }
                if (!passes)
                    method = nullptr;
                break;
            }
        }
        m_Methods[size_t(index)] = method;
    }

    for (int messageID = 0; messageID < messageCount; ++messageID)
    {
        const MessageIdentifier message = handler->GetMessageIdentifier(messageID);
        // The slot stays null even if the class has a method of this name.
        if ((message.options & MessageIdentifier::kSendToScripts) == 0)
            continue;
        ScriptingMethod* method = lookup(message.messageName);
        if (method == nullptr)
            continue;
        const int parameterCount = ScriptingMethodGetParamCount(method);
        const std::string header = std::string("Script error: ") + message.messageName + "\n";
        // A method without parameters passes all three tests, so it may receive a message that
        // carries an argument.
        if (parameterCount >= 2)
        {
            LogScriptError(header + "The message must have 0 or 1 parameters.\n" + "The message will be ignored.", context, __LINE__);
            method = nullptr;
        }
        else if (parameterCount == 1 && message.parameterType == kMessageParameterNone)
        {
            LogScriptError(header + "The message may not have any parameters.\n" + "The message will be ignored.", context, __LINE__);
            method = nullptr;
        }
        else if (parameterCount == 1 && !AcceptsMessageParameter(message, ParameterClass(method, 0), common))
        {
            LogScriptError(header + "This message parameter has to be of type: " + ExpectedMessageParameterName(message) + "\n" +
                               "The message will be ignored.",
                           context, __LINE__);
            method = nullptr;
        }
        m_Methods[size_t(kScriptMessageCount + messageID)] = method;
    }

    if (s_RPCRegistrationHook != nullptr && common.rpc != nullptr)
    {
        // Goes through the whole chain and not byName, so overloads and base methods of the same
        // name reach the hook too, those of the most derived class first.
        ScriptingMethodList chain;
        CollectMethodsOfChain(m_Class, common.engineObject, chain);
        for (ScriptingMethod* method : chain)
        {
            if (ScriptingMethodIsInstance(method) && ScriptingMethodHasAttribute(method, common.rpc))
                s_RPCRegistrationHook(ScriptingMethodGetName(method), method);
        }
    }

    // Each flag is false when the engine class it depends on is null.
    m_IsStateMachineBehaviour = common.stateMachineBehaviour != nullptr && ScriptingClassIsSubclassOf(m_Class, common.stateMachineBehaviour);
    m_IsSharedBetweenAnimators = common.sharedBetweenAnimatorsAttribute != nullptr &&
                                 ScriptingHasAttribute(m_Class, common.sharedBetweenAnimatorsAttribute);
}

// The count rises before the cache is offered to the registry, so the new user is already counted
// when the manager sees it. The offer is repeated on every call.
void MonoScriptCache::Retain(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    cache->m_RefCount.fetch_add(1);
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterScriptCache(cache->m_KeyHash, cache);
}

// With a single user, Build gives a count of 1 and Retain makes it 2. Release brings it back to 1
// and tells the manager, whose reference is then the only one left.
void MonoScriptCache::Release(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    // fetch_sub returns the value before the subtraction, so 1 means that this call gave up the
    // last reference.
    if (cache->m_RefCount.fetch_sub(1) == 1)
    {
        delete cache;
        return;
    }
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->ReleaseScriptCache(cache->m_KeyHash);
}

void SetScriptingRPCRegistrationHook(ScriptingRPCRegistrationHook hook)
{
    s_RPCRegistrationHook = hook;
}
