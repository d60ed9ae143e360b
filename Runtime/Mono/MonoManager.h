#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class MonoScript;
class MonoScriptCache;

struct ScriptReferenceLess
{
    bool operator()(const PPtr<MonoScript>& a, const PPtr<MonoScript>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};
// Every script asset the project knows, ordered by instance ID.
using ScriptReferenceSet = std::set<PPtr<MonoScript>, ScriptReferenceLess, stl_allocator<PPtr<MonoScript>, kMemScriptManagerId>>;

// The engine side of the project's managed code: which managed class wraps each engine class, the
// managed classes the engine needs by name, the script assets and the live per-class method caches.
// Lives in game-manager slot 5 from construction until its clean-up; created by the project-manager
// loader and finished by MonoManager::AwakeAfterLoad. Main thread, except the cache registry and the
// script set, which the loading thread reaches too and which are guarded by one lock.
class ScriptingManager : public GlobalGameManager
{
public:
    explicit ScriptingManager(MemLabelId label);
    ~ScriptingManager() override;

    // Rebuilds the class table (engine class ID → managed class, or the nearest base's) and its
    // exact-match reverse.
    virtual void RebuildClassIDTables();

    // No range check: callers pass registered class IDs.
    ScriptingClass* GetClassForClassID(int classID) const { return m_ClassTable[size_t(classID)]; }
    int GetClassTableSize() const { return int(m_ClassTable.size()); }
    // -1 unless the class is the exact managed class of an engine class.
    int GetClassIDForClass(ScriptingClass* klass) const;
    // Null for a null class; otherwise a zeroed object without constructor run.
    ScriptingObject* NewObjectOfClass(ScriptingClass* klass) const;
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

    // The cache registry; the registry holds one reference of each registered cache.
    MonoScriptCache* FindScriptCache(uint32_t keyHash);
    // Registers the cache unless a cache of that hash is registered already.
    void RegisterScriptCache(uint32_t keyHash, MonoScriptCache* cache);
    // Drops the registered cache of the hash when only the registry holds it any more.
    void ReleaseScriptCache(uint32_t keyHash);

    // The script set. Adding an ID already present keeps it once.
    void AddScript(int32_t instanceID);
    ScriptReferenceSet& GetScripts() { return m_Scripts; }
    // The first live script with exactly this class name, or whose cache class is klass; entries
    // whose script no longer exists are dropped on the way.
    MonoScript* FindScriptByClassName(const char* className);
    MonoScript* FindScriptByClass(ScriptingClass* klass);

    // The managed class of the engine class's own name in "ZolvaEngine" or "ZolvaEngine.Audio",
    // accepted only when it derives from ZolvaEngine.Object.
    ScriptingClass* FindEngineClassForClassID(int classID);

protected:
    ScriptReferenceSet m_Scripts;
    CommonScriptingClasses m_CommonClasses;

private:
    template<class Match>
    MonoScript* FindScript(Match&& match);

    std::vector<ScriptingClass*, stl_allocator<ScriptingClass*, kMemScriptManagerId>> m_ClassTable;
    std::map<uint32_t, MonoScriptCache*, std::less<uint32_t>, stl_allocator<std::pair<const uint32_t, MonoScriptCache*>, kMemScriptManagerId>> m_ScriptCaches;
    std::vector<std::pair<ScriptingClass*, int32_t>, stl_allocator<std::pair<ScriptingClass*, int32_t>, kMemScriptManagerId>> m_ClassIDPairs;
    std::recursive_mutex m_Lock;
};

// The concrete scripting manager stored in "mainData" (class 116).
class MonoManager : public ScriptingManager
{
public:
    enum
    {
        kClassID = 116
    };

    explicit MonoManager(MemLabelId label) : ScriptingManager(label) {}
    ~MonoManager() override;

    int GetClassIDVirtual() const override { return kClassID; }
    // Opens the assemblies, fills the common classes, builds the class tables and installs the
    // log hook that attaches managed stack traces.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "MonoManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The core library first, then each open assembly in list order.
    ScriptingClass* GetClassFromAssemblies(const char* nameSpace, const char* name);
    // A class of namespace "ZolvaEngine" in assembly 0; a missing class that is not optional is logged.
    ScriptingClass* GetEngineClass(const char* name, bool optional);
    int GetAssemblyIndex(ScriptingImage* image) const;
    // No range check.
    ScriptingImage* GetAssemblyImage(int index) const { return m_AssemblyImages[size_t(index)]; }
    int GetAssemblyCount() const { return int(m_AssemblyImages.size()); }

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    void LoadAssemblies();

    std::vector<std::string> m_AssemblyNames;
    std::vector<ScriptingImage*> m_AssemblyImages;
};

// The manager in game-manager slot 5, or null; never creates one.
ScriptingManager* GetScriptingManagerPtr();
// The scripting manager's common classes; null before the manager exists.
const CommonScriptingClasses* GetCommonScriptingClassesPtr();
MonoManager* GetMonoManagerPtr();

// Searches the manager's assemblies by namespace and name (the assembly name is not used); null
// without a manager.
ScriptingClass* GetScriptingClassByName(const char* assembly, const char* nameSpace, const char* name);
// A method of any parameter count on the class and its bases; null when the class is missing.
ScriptingMethod* FindScriptingMethod(const char* assembly, const char* nameSpace, const char* klass, const char* method);
// As above, logging what is not found.
ScriptingClass* RequireScriptingClass(const char* assembly, const char* nameSpace, const char* name);
ScriptingMethod* RequireScriptingMethod(const char* assembly, const char* nameSpace, const char* klass, const char* method);

// The engine class a managed class stands for: the first class up its chain whose name is a
// registered class that is a script class exactly when the managed class is one; -1 when none.
int ScriptClassToNativeClassID(ScriptingClass* klass);

// Installs the class callbacks of this library's engine classes in the class registration list and
// registers the internal calls of script objects (coroutines, Invoke, scriptable objects).
void RegisterScriptingClasses();
