/*
 * Ties a script asset to its managed class. Rebuild looks the class up by the asset's stored names
 * and puts the result in a reference-counted MonoScriptCache, from which GetClass and
 * GetScriptType answer. A loaded asset reaches Rebuild either on the loading thread or in
 * AwakeAfterLoad, while CreateMonoScriptForClass first takes the names from an existing class and
 * then awakens the script.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialization/FileLoadFailures.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Mono/ScriptingMetadata.h"

namespace
{
enum : uint32_t
{
    kScriptFieldMetaFlags = 0x10,
    kEditorFlagMetaFlags = 0x1
};

// The loading thread already finished the object.
enum
{
    kAwakeDidLoadThreaded = 0x2
};

// Older layouts named the assembly by an identifier instead of its file name.
void ConvertAssemblyIdentifier(const std::string& identifier, std::string& assemblyName, std::string& nameSpace)
{
    // The two special identifiers also set the namespace. Any other leaves it untouched: "CSharp"
    // becomes "Assembly - CSharp.dll".
    if (identifier == "Zolva Engine Special")
    {
        assemblyName = "ZolvaEngine.dll";
        nameSpace = "ZolvaEngine";
    }
    else if (identifier == "Zolva Editor Special")
    {
        assemblyName = "ZolvaEditor.dll";
        nameSpace = "ZolvaEditor";
    }
    else
        assemblyName = "Assembly - " + identifier + ".dll";
}
}

MonoScript::MonoScript(MemLabelId label) : TextAsset(label)
{
}

MonoScript::~MonoScript() = default;

void MonoScript::CleanupBeforeDestroy()
{
    if (m_ScriptCache != nullptr)
        MonoScriptCache::Release(m_ScriptCache);
    // Clearing the pointer makes GetClass answer null from here on and keeps the reference from
    // being released twice.
    m_ScriptCache = nullptr;
    TextAsset::CleanupBeforeDestroy();
}

void MonoScript::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    TextAsset::AwakeAfterLoad(mode);
    // Tests one bit: modes 0 and 1 rebuild here, while 2 and 3 skip it because
    // AwakeOnLoadingThread has already done so.
    if ((int(mode) & kAwakeDidLoadThreaded) == 0)
        Rebuild();
}

void MonoScript::AwakeOnLoadingThread()
{
    Rebuild();
}

void MonoScript::Rebuild()
{
    ScriptingClass* klass = GetScriptingClassByName(m_AssemblyName.c_str(), m_Namespace.c_str(), GetScriptClassName().c_str());
    // Runs even when the lookup failed, so the script does not keep the cache of an earlier class.
    SetCache(klass);
    // A stored script naming a class the assemblies lack leaves its behaviours without code: the
    // file holding it did not load as it was built.
    if (klass == nullptr)
        RecordFileLoadFailureOf(GetInstanceID());
}

void MonoScript::SetCache(ScriptingClass* klass)
{
    if (m_ScriptCache != nullptr)
        MonoScriptCache::Release(m_ScriptCache);
    m_ScriptCache = MonoScriptCache::Build(klass, this);
    // This is the script's own reference; the next SetCache or CleanupBeforeDestroy gives it back.
    MonoScriptCache::Retain(m_ScriptCache);
}

ScriptingClass* MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : kScriptTypeNotInitialized;
}

std::string MonoScript::GetScriptFullClassName() const
{
    // Avoids a leading dot: "Game" and "Door" give "Game.Door", while an empty namespace gives
    // just "Door".
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

void MonoScript::Init(const std::string& scriptText, const std::string& className, const std::string& nameSpace,
                      const std::string& assemblyName, bool isEditorScript)
{
    // Init only sets the fields; the class is not looked up until Rebuild runs.
    SetScriptTextDuringInitialization(scriptText);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash.Reset();
    // Makes the script visible to the manager's searches by name and class. The set stores the
    // instance ID, so the object must already have its own.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->AddScript(GetInstanceID());
}

void MonoScript::InitFromClass(ScriptingClass* klass)
{
    // The extension turns an assembly name such as "Game" into the file name form "Game.dll" that
    // the asset stores.
    Init("", ScriptingClassGetName(klass), ScriptingClassGetNamespace(klass),
         AppendPathNameExtension(ScriptingClassGetAssemblyName(klass), "dll"), false);
}

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    // Goes straight to NamedObject and passes over TextAsset's own transfer, so the script's text
    // is not handled here.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptFieldMetaFlags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptFieldMetaFlags);
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptFieldMetaFlags);
    transfer.Transfer(m_Namespace, "m_Namespace", kScriptFieldMetaFlags);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptFieldMetaFlags);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kEditorFlagMetaFlags);
    // Checked at compile time: transfer types that cannot report a stored version are built
    // without the conversion.
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); })
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            std::string identifier;
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
            // Converts only when the old property was really read; otherwise the names transferred
            // above would be overwritten from an empty identifier.
            if (transfer.DidReadLastProperty())
                ConvertAssemblyIdentifier(identifier, m_AssemblyName, m_Namespace);
        }
    }
}

void MonoScript::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void MonoScript::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
// None of the fields transferred above refers to another object, so only the base has anything to
// remap.
void MonoScript::TransferRemap(PPtrRemapper& transfer) { NamedObject::Transfer(transfer); }
void MonoScript::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void MonoScript::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }
void MonoScript::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }

void MonoScript::RegisterClass()
{
    // The parent class has to be known before this one is registered under it.
    if (Object::GetClassRecord(TextAsset::kClassID) == nullptr)
        TextAsset::RegisterClass();
    Object::RegisterClass(kClassID, TextAsset::kClassID, "MonoScript", sizeof(MonoScript), &Object::ProduceHelper<MonoScript>, false);
}

void MonoScript::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &MonoScript::RegisterClass, nullptr, nullptr, nullptr);
}

MonoScript* CreateMonoScriptForClass(ScriptingClass* klass)
{
    auto* script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID, 0, kMemScriptManager, kCreateObjectDefault));
    if (script == nullptr)
        return nullptr;
    // Defaults come first so that they cannot overwrite the names taken from the class, and the
    // awakening comes last because its rebuild looks the class up by those names.
    script->SetDefaults();
    script->InitFromClass(klass);
    script->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}
