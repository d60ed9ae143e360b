#pragma once

#include <cstdint>
#include <string>

#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialization/SerializedHash128.h"

class MonoScriptCache;

// A script asset: names one managed class by assembly, namespace and class name, and holds a
// reference of that class's shared method cache once the class is resolved.
class MonoScript : public TextAsset
{
public:
    enum
    {
        kClassID = 115
    };

    explicit MonoScript(MemLabelId label);
    ~MonoScript() override;

    int GetClassIDVirtual() const override { return kClassID; }
    // Releases the cache.
    void CleanupBeforeDestroy() override;
    // Rebuilds the cache unless the loading thread did (mode bit 0x2).
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;
    void TransferWrite(NativeStreamWriter& transfer) override;
    void TransferRead(NativeStreamReader& transfer) override;
    // Visits the base fields only.
    void TransferRemap(PPtrRemapper& transfer) override;
    void TransferTypeTree(TypeTreeBuilder& transfer) override;
    void TransferReadSwapped(SwappedStreamReader& transfer) override;
    void TransferChecked(CheckedReader& transfer) override;
    const std::string& GetScriptClassName() const override { return m_ClassName; }

    // Resolves the class through the scripting manager and takes its cache.
    void Rebuild();
    // Releases the old cache and retains the one of klass (null: the missing-class cache).
    void SetCache(ScriptingClass* klass);
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // Null without a cache.
    ScriptingClass* GetClass() const;
    // -1 without a cache.
    int GetScriptType() const;
    std::string GetScriptFullClassName() const;

    // Sets the text and names, zeroes the properties hash and enters the script in the manager's set.
    void Init(const std::string& scriptText, const std::string& className, const std::string& nameSpace,
              const std::string& assemblyName, bool isEditorScript);
    void InitFromClass(ScriptingClass* klass);

    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    static const char* GetTypeString() { return "MonoScript"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    int32_t m_ExecutionOrder = 0;
    SerializedHash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

// A run-time script asset for a managed class that has none, with its cache built.
MonoScript* CreateMonoScriptForClass(ScriptingClass* klass);
