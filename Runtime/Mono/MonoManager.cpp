/*
 * Connects engine class IDs, managed classes and script assets. AwakeAfterLoad drives the set-up:
 * it opens the assemblies, fills the common classes, builds the class tables from them and only
 * then installs the hooks, which the destructor takes out again. The free functions that look up
 * classes and methods by name go through the manager in the game-manager slot, so they give null
 * while that slot is empty. The lookups and changes of the script set and the cache registry take
 * one recursive lock, while the class tables are read without it.
 */
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptMessageDelivery.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/RectTransform.h"

namespace
{
// The engine's rect transforms ask the UI's layout controllers to drive them again through the
// managed entry point found when the manager started.
void SendReapplyDrivenPropertiesToScripts(RectTransform& rectTransform)
{
    // The manager and method are looked up on each call, so a missing manager or a managed method
    // that was not found makes this do nothing.
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingMethod* method = manager != nullptr ? manager->GetCommonClasses().rectTransformSendReapplyDrivenProperties : nullptr;
    if (method != nullptr)
        InvokeWithObjectArgument(method, rectTransform);
}
} // namespace

ScriptingManager::ScriptingManager(MemLabelId label) : GlobalGameManager(label)
{
    // The classes are filled only in AwakeAfterLoad; until then each entry must read as null,
    // because users such as ScriptClassToNativeClassID test for that.
    memset(&m_CommonClasses, 0, sizeof(m_CommonClasses));
    // The slot is taken during construction because the table building in AwakeAfterLoad finds
    // classes through GetMonoManagerPtr, which reads it.
    SetGameManagerAt(kGameManagerSlotMonoManager, this);
}

ScriptingManager::~ScriptingManager() = default;

// Builds two tables: m_ClassTable, indexed by class ID and filled with the nearest base's class
// where needed, and m_ClassIDPairs, sorted by class pointer for GetClassIDForClass.
void ScriptingManager::RebuildClassIDTables()
{
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(kObjectClassID, classIDs, false);
    int largest = 0;
    for (int classID : classIDs)
        largest = std::max(largest, classID);
    m_ClassTable.clear();
    // Indexed directly by ID, so IDs 1, 4 and 114 need 115 entries; numbers without a registered
    // class stay null.
    m_ClassTable.resize(size_t(largest) + 1, nullptr);
    m_ClassIDPairs.clear();

    for (int classID : classIDs)
    {
        // The exact class is kept apart from the inherited one: a class borrowed from a base goes
        // into the forward table only, or the reverse lookup could answer with a derived ID.
        ScriptingClass* own = FindEngineClassForClassID(classID);
        ScriptingClass* found = own;
        // Class 0 is the last one tried.
        for (int base = classID; found == nullptr && base != kObjectClassID;)
        {
            // Climbs one base at a time until some base has a managed class; a negative ID means
            // there is no further base, and the entry then stays null.
            base = Object::GetSuperClassID(base);
            if (base < 0)
                break;
            found = FindEngineClassForClassID(base);
        }
        m_ClassTable[size_t(classID)] = found;
        if (own != nullptr)
            m_ClassIDPairs.emplace_back(own, classID);
    }

    // The stable sort keeps IDs that share a class in their listed order, so the removal below
    // keeps the first of them. std::less gives unrelated pointers a total order, which a plain <
    // does not promise.
    std::stable_sort(m_ClassIDPairs.begin(), m_ClassIDPairs.end(),
                     [](const auto& a, const auto& b) { return std::less<ScriptingClass*>()(a.first, b.first); });
    // std::unique drops only neighbouring duplicates, so it depends on the sort above.
    m_ClassIDPairs.erase(std::unique(m_ClassIDPairs.begin(), m_ClassIDPairs.end(),
                                     [](const auto& a, const auto& b) { return a.first == b.first; }),
                         m_ClassIDPairs.end());
    m_ClassIDPairs.shrink_to_fit();
}

ScriptingClass* ScriptingManager::FindEngineClassForClassID(int classID)
{
    const char* name = Object::ClassIDToString(classID);
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    // Without the managed base class the derivation test below cannot be made, so nothing is
    // accepted.
    ScriptingClass* engineObject = GetScriptingClassByName("ZolvaEngine.dll", "ZolvaEngine", "Object");
    if (engineObject == nullptr)
        return nullptr;
    // The audio namespace is tried only when this lookup finds nothing. A class found here that
    // does not derive from Object is refused without trying the other namespace.
    ScriptingClass* klass = GetScriptingClassByName("ZolvaEngine.dll", "ZolvaEngine", name);
    if (klass == nullptr)
        klass = GetScriptingClassByName("ZolvaEngine.dll", "ZolvaEngine.Audio", name);
    if (klass == nullptr || !ScriptingClassIsSubclassOf(klass, engineObject))
        return nullptr;
    return klass;
}

int ScriptingManager::GetClassIDForClass(ScriptingClass* klass) const
{
    // The binary search must use the same ordering as the sort in RebuildClassIDTables. Null is
    // never stored as a class, so a null argument gives -1.
    auto found = std::lower_bound(m_ClassIDPairs.begin(), m_ClassIDPairs.end(), klass,
                                  [](const auto& pair, ScriptingClass* value) { return std::less<ScriptingClass*>()(pair.first, value); });
    if (found == m_ClassIDPairs.end() || found->first != klass)
        return -1;
    return found->second;
}

ScriptingObject* ScriptingManager::NewObjectOfClass(ScriptingClass* klass) const
{
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}

MonoScriptCache* ScriptingManager::FindScriptCache(uint32_t keyHash)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto found = m_ScriptCaches.find(keyHash);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

void ScriptingManager::RegisterScriptCache(uint32_t keyHash, MonoScriptCache* cache)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Only the pointer is stored and the count is not raised here, so the registry's reference
    // must already be counted by the caller.
    m_ScriptCaches.emplace(keyHash, cache);
}

void ScriptingManager::ReleaseScriptCache(uint32_t keyHash)
{
    MonoScriptCache* dropped = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        auto found = m_ScriptCaches.find(keyHash);
        // A count of 2 means someone besides the registry still uses the cache, so it stays; at 1
        // the registry is the last holder.
        if (found == m_ScriptCaches.end() || found->second->GetRefCount() > 1)
            return;
        dropped = found->second;
        m_ScriptCaches.erase(found);
    }
    // The entry is already gone, so no lookup can return this pointer any more, and the release
    // runs after the lock taken above is given up.
    MonoScriptCache::Release(dropped);
}

void ScriptingManager::AddScript(int32_t instanceID)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Scripts.insert(PPtr<MonoScript>(instanceID));
}

// Walks the set in instance ID order and returns the first match. Resolve and the match run with
// the lock held; as it is recursive, they may call locked methods of the manager on the same
// thread.
template<class Match>
MonoScript* ScriptingManager::FindScript(Match&& match)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        MonoScript* script = it->Resolve();
        if (script == nullptr)
        {
            // Erasing invalidates the iterator, so the walk goes on from the one returned and
            // skips the increment below.
            it = m_Scripts.erase(it);
            continue;
        }
        if (match(*script))
            return script;
        ++it;
    }
    return nullptr;
}

MonoScript* ScriptingManager::FindScriptByClassName(const char* className)
{
    // The namespace is not compared: of two scripts with the same class name in different
    // namespaces, the one with the lower instance ID is returned.
    return FindScript([className](MonoScript& script) { return strcmp(script.GetScriptClassName().c_str(), className) == 0; });
}

MonoScript* ScriptingManager::FindScriptByClass(ScriptingClass* klass)
{
    // A script without a cache reports a null class, so a null argument would otherwise match it.
    if (klass == nullptr)
        return nullptr;
    return FindScript([klass](MonoScript& script) { return script.GetClass() == klass; });
}

MonoManager::~MonoManager()
{
    // Takes the hooks out in the reverse of the order in which AwakeAfterLoad installs them, so
    // the engine does not call into scripting once the manager is gone.
    RectTransform::SetReapplyCallback(nullptr);
    SetLogPreprocessHook(nullptr);
    RemoveManagedLivenessHooks();
    RemoveScriptMessageHooks();
    RemoveScriptComponentHooks();
    RemoveScriptingObjectHooks();
}

void MonoManager::AwakeAfterLoad(AwakeFromLoadMode)
{
    // The order matters: the class lookups of the next two steps search the images opened here,
    // and the hooks go in only once the classes and tables are filled.
    LoadAssemblies();
    FillCommonScriptingClasses(m_CommonClasses, *this);
    RebuildClassIDTables();
    InstallScriptingObjectHooks();
    InstallScriptComponentHooks();
    InstallScriptMessageHooks();
    InstallManagedLivenessHooks();
    SetLogPreprocessHook(&LogCallbackWithManagedStackTrace);
    RectTransform::SetReapplyCallback(&SendReapplyDrivenPropertiesToScripts);
}

void MonoManager::LoadAssemblies()
{
    m_AssemblyImages.resize(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        // An empty name keeps its null image, so both lists share their indices: with "A.dll", ""
        // and "B.dll", the last image is at index 2.
        if (m_AssemblyNames[i].empty())
            continue;
        const std::string path = AppendPathName(ScriptingGetDataFolder(), m_AssemblyNames[i]);
        m_AssemblyImages[i] = ScriptingAssemblyGetImage(ScriptingOpenAssembly(path.c_str()));
    }
}

ScriptingClass* MonoManager::GetClassFromAssemblies(const char* nameSpace, const char* name)
{
    // A core library class hides one of the same namespace and name in the project's assemblies.
    if (ScriptingClass* klass = ScriptingClassFromName(ScriptingGetCoreLibraryImage(), nameSpace, name))
        return klass;
    for (ScriptingImage* image : m_AssemblyImages)
    {
        if (image == nullptr)
            continue;
        if (ScriptingClass* klass = ScriptingClassFromName(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

ScriptingClass* MonoManager::GetEngineClass(const char* name, bool optional)
{
    // Only the first assembly is searched, so the engine's own must be at the head of the stored
    // name list.
    ScriptingImage* image = m_AssemblyImages.empty() ? nullptr : m_AssemblyImages[0];
    ScriptingClass* klass = ScriptingClassFromName(image, "ZolvaEngine", name);
    if (klass == nullptr && !optional)
        ErrorStringMsg("Mono Class %s couldn't be found! This might lead to random crashes later on!", name);
    return klass;
}

int MonoManager::GetAssemblyIndex(ScriptingImage* image) const
{
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
    {
        if (m_AssemblyImages[i] == image)
            return int(i);
    }
    return -1;
}

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    GlobalGameManager::Transfer(transfer);
    // Only the scripts and assembly names are stored; the images are opened again from the names
    // in AwakeAfterLoad.
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

ZOLVA_DEFINE_TRANSFER_SLOTS(MonoManager)

void MonoManager::RegisterClass()
{
    // The base class is registered first when it is not yet known, since the registration below
    // names it as the parent.
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kClassID, kGlobalGameManagerClassID, "MonoManager", sizeof(MonoManager), &Object::ProduceHelper<MonoManager>, false);
}

void MonoManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
}

ScriptingManager* GetScriptingManagerPtr()
{
    return static_cast<ScriptingManager*>(GetGameManagerAt(kGameManagerSlotMonoManager));
}

const CommonScriptingClasses* GetCommonScriptingClassesPtr()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

MonoManager* GetMonoManagerPtr()
{
    // The cast is unchecked and relies on the slot holding a MonoManager, not just some other
    // ScriptingManager.
    return static_cast<MonoManager*>(GetGameManagerAt(kGameManagerSlotMonoManager));
}

ScriptingClass* GetScriptingClassByName(const char*, const char* nameSpace, const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetClassFromAssemblies(nameSpace, name) : nullptr;
}

ScriptingMethod* FindScriptingMethod(const char* assembly, const char* nameSpace, const char* klass, const char* method)
{
    ScriptingClass* found = GetScriptingClassByName(assembly, nameSpace, klass);
    return found != nullptr ? ScriptingClassFindMethod(found, method, -1) : nullptr;
}

ScriptingClass* RequireScriptingClass(const char* assembly, const char* nameSpace, const char* name)
{
    ScriptingClass* klass = GetScriptingClassByName(assembly, nameSpace, name);
    if (klass == nullptr)
        ErrorStringMsg("Unable to find type [%s]%s.%s", assembly, nameSpace, name);
    return klass;
}

ScriptingMethod* RequireScriptingMethod(const char* assembly, const char* nameSpace, const char* klass, const char* method)
{
    // The result is null both for a missing class and for a missing method, so the message below
    // covers either case.
    ScriptingMethod* found = FindScriptingMethod(assembly, nameSpace, klass, method);
    if (found == nullptr)
        ErrorStringMsg("Unable to find method %s in [%s]%s.%s", method, assembly, nameSpace, klass);
    return found;
}

int ScriptClassToNativeClassID(ScriptingClass* klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || klass == nullptr)
        return -1;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    if (common.engineObject == nullptr || !ScriptingClassIsSubclassOf(klass, common.engineObject))
        return -1;
    // Scriptable objects count as scripts too, because the engine represents them with the
    // MonoBehaviour class, as the renaming below shows.
    const bool isScript = (common.monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, common.monoBehaviour)) ||
                          (common.scriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, common.scriptableObject));
    for (ScriptingClass* current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        const char* name = ScriptingClassGetName(current);
        if (strcmp(name, "ScriptableObject") == 0 && strcmp(ScriptingClassGetNamespace(current), "ZolvaEngine") == 0)
            name = "MonoBehaviour";
        const int classID = Object::StringToClassID(name);
        // Both sides must agree on being a script. A project script that happens to be named like
        // a registered non-script class is passed over, and the walk climbs on to MonoBehaviour.
        if (classID >= 0 && Object::IsDerivedFromClassID(classID, kMonoBehaviourClassID) == isScript)
            return classID;
        // The managed Object is itself tested before the walk ends; nothing above it stands for an
        // engine class.
        if (current == common.engineObject)
            break;
    }
    return -1;
}

void RegisterScriptingClasses()
{
    SetClassInstaller(TextAsset::kClassID, &TextAsset::InstallClassCallbacks);
    SetClassInstaller(MonoScript::kClassID, &MonoScript::InstallClassCallbacks);
    SetClassInstaller(MonoManager::kClassID, &MonoManager::InstallClassCallbacks);
    SetClassInstaller(MonoBehaviour::kClassID, &MonoBehaviour::InstallClassCallbacks);
    SetClassInstaller(RuntimeInitializeOnLoadManager::kClassID, &RuntimeInitializeOnLoadManager::InstallClassCallbacks);
}
