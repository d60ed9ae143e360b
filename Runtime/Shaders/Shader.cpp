/*
 * Turns a shader's script text into a runtime shader and answers queries about it. Loading,
 * SetScriptText and EnsureParsed lead to ParseScriptText, which builds through Parse and then
 * caches the shadow caster pass in PostLoad. A shader that cannot be built points at one error
 * runtime shader shared by all of them, so code that frees or replaces m_RuntimeShader must
 * compare against it first. Shaders loaded on another thread put off parsing until first needed,
 * and checks of device support can be queued and handled later by ProcessDeferredChecks.
 */
#include "Runtime/Shaders/Shader.h"

#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Language/ParserRecords.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Runtime/ShaderBuild.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/TexEnvBinding.h"

namespace
{
const char* const kErrorShaderName = "Internal-ErrorShader.shader";
const char* const kClearShaderName = "Internal-Clear.shader";

// Not an owning pointer; the destructor clears it when this shader dies.
Shader* s_ErrorShader = nullptr;
// Shared by every shader without a usable build of its own. Only CleanupShaders deletes it.
Quorvel::RuntimeShader* s_ErrorRuntimeShader = nullptr;
PPtr<Shader> s_ClearShader;
// Remembers that the lookup was made, even one that found nothing, so it is not repeated.
bool s_ClearShaderLooked = false;
// Both queues hold instance IDs instead of pointers, so a shader destroyed while waiting is
// skipped when its turn comes.
dynamic_array<InstanceID> s_RecheckQueue(kMemShader);
dynamic_array<InstanceID> s_ReplaceQueue(kMemShader);
RuntimeInitCallbacks::Registration s_Registration(
    nullptr, [](void*) { Shader::CleanupDeferredChecks(); }, 0);

// Checks the class as well, because the ID may belong to an object that is not a shader.
Shader* FindLiveShader(InstanceID instanceID)
{
    Object* object = FindLiveObject(instanceID);
    return object != nullptr && object->IsDerivedFrom(Shader::kClassID) ? static_cast<Shader*>(object) : nullptr;
}

// In instance-ID order, so that a reload parses shaders in a repeatable order.
std::vector<Shader*> FindLiveShaders()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(Shader::kClassID, &objects, true);
    std::vector<Shader*> shaders;
    for (Object* object : objects)
        shaders.push_back(static_cast<Shader*>(object));
    return shaders;
}

// Without the built-in resources (a process that never loaded them) there is no built-in shader.
Shader* LoadBuiltinShader(const char* name)
{
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    return resources != nullptr ? static_cast<Shader*>(resources->GetResource(Shader::kClassID, name)) : nullptr;
}
} // namespace

// A new shader starts on the shared error runtime shader, so it has something to draw with before
// its text is parsed. That pointer is null while the error shader itself is being created.
Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label),
      m_RuntimeShader(nullptr),
      m_ShadowCasterPass(nullptr),
      m_ShadowCasterPassIndex(0),
      m_ShaderIsBaked(false),
      m_NeedsParse(false)
{
    // Before an error shader exists, the default texture environments are set up here;
    // CleanupShaders removes them.
    if (!s_ErrorRuntimeShader)
        InitDefaultTexEnvs();
    m_RuntimeShader = s_ErrorRuntimeShader;
    // Objects created off the main thread skip this step; they get it from the ParseScriptText
    // call that follows their load.
    if (mode != kCreateObjectFromNonMainThread)
        PostLoad();
}

Shader::~Shader()
{
    if (s_ErrorShader == this)
        s_ErrorShader = nullptr;
}

// Uses placement new on memory from the object allocator, and returns null if that gives none.
Object* Shader::Produce(MemLabelId label, ObjectCreationMode mode)
{
    void* memory = AllocateObjectMemory(sizeof(Shader), label);
    return memory != nullptr ? new (memory) Shader(label, mode) : nullptr;
}

// Leaves m_RuntimeShader null, so callers must assign a new one or accept that the shader has
// none. The shared error runtime shader is only let go, never freed.
void Shader::DestroyRuntimeShader()
{
    if (m_RuntimeShader != s_ErrorRuntimeShader)
        delete m_RuntimeShader;
    m_RuntimeShader = nullptr;
    // The cached pass lives in the runtime shader just freed.
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

// The two steps belong together: Parse replaces the runtime shader, and PostLoad finds the shadow
// pass in the new one.
void Shader::ParseScriptText()
{
    Parse(GetScriptText().data(), GetScriptText().size());
    PostLoad();
}

// Frees the runtime shader before the base class cleans up.
void Shader::CleanupBeforeDestroy()
{
    DestroyRuntimeShader();
    TextAsset::CleanupBeforeDestroy();
}

void Shader::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    TextAsset::AwakeAfterLoad(mode);
    ParseScriptText();
}

// Does no parsing here, only marks it as due. Dropping the pointer leaks nothing, because a shader
// past the first test holds just the shared error runtime shader or null.
void Shader::AwakeOnLoadingThread()
{
    if (m_RuntimeShader != s_ErrorRuntimeShader)
        return;
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    m_NeedsParse = true;
}

// Returns whether the new text gave a usable shader. The text is stored even when it did not.
bool Shader::SetScriptText(const std::string& text)
{
    TextAsset::SetScriptText(text);
    ParseScriptText();
    return IsSupported();
}

void Shader::Parse(const char* text, size_t length)
{
    // Cleared before the build, so a lookup that comes back to this shader during it finds no
    // parse due and does not start another.
    m_NeedsParse = false;
    // Cleared before the build: a text that names its own shader must not reach the old one.
    DestroyRuntimeShader();
    ShaderErrors errors;
    Quorvel::ParserShader* parsed = nullptr;
    // Without a graphics device the text is still built, for the null renderer.
    const int renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    m_RuntimeShader = ParseAndBuildShader(text, length, m_Dependencies, m_ShaderIsBaked, parsed, errors, renderer, this);
    if (parsed)
        ZOLVA_DELETE(parsed, kMemShader);
    // The build leaves the name from the text as the current shader name; it is taken over before
    // anything else can change it.
    m_ShaderName = GetCurrentShaderName();

    // Covers a first subshader that kept only shadow passes on a device without fixed function: it
    // gets the first pass of the error shader's active subshader, so the object still appears. The
    // index and the pass list are checked because the error shader may itself have lost
    // subshaders.
    if (!GetGraphicsCaps().hasFixedFunction && m_RuntimeShader && s_ErrorRuntimeShader && !m_RuntimeShader->subShaders.empty() &&
        m_RuntimeShader->subShaders[0]->hasUnsupportedPasses)
    {
        const Quorvel::RuntimeShader& error = *s_ErrorRuntimeShader;
        const int active = error.activeSubShader;
        if (active >= 0 && active < int(error.subShaders.size()) && !error.subShaders[active]->passes.empty())
        {
            Quorvel::PrintUnsupported(m_ShaderName, "Inserting default pass.");
            m_RuntimeShader->subShaders[0]->InsertPass(error.subShaders[active]->passes[0]);
        }
    }
    // Stays null when the build fails before an error runtime shader exists, as can happen while
    // the error shader itself loads.
    if (!m_RuntimeShader)
    {
        Quorvel::PrintUnsupported(m_ShaderName, "Setting to default shader.");
        m_RuntimeShader = s_ErrorRuntimeShader;
    }
}

// Caches the first ShadowCaster pass in subshader order, for subshaders that have none of their
// own. The old cache is cleared first, so a shader without such a pass ends with null and 0.
void Shader::PostLoad()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (!m_RuntimeShader)
        return;
    m_RuntimeShader->PostLoad();
    for (const Quorvel::SubShader* subShader : m_RuntimeShader->subShaders)
    {
        // Bounded by both numbers, since passCount can be lower than the list's size: an
        // unsupported shadow pass stays listed but is not counted.
        for (int i = 0; i < subShader->passCount && i < int(subShader->passes.size()); ++i)
        {
            const Quorvel::ShaderTagMap& tags = subShader->passes[i]->tags;
            Quorvel::ShaderTagMap::const_iterator it = tags.find(kShaderTagLightMode);
            // Tag values are interned case-insensitively: the id comparison ignores case.
            if (it != tags.end() && it->second == kShaderTagShadowCaster)
            {
                m_ShadowCasterPass = subShader->passes[i];
                m_ShadowCasterPassIndex = i;
                return;
            }
        }
    }
}

// Called on the way to using another shader, often in the middle of that shader's build, so the
// current name is put back after the parse.
void Shader::EnsureParsed()
{
    if (!m_NeedsParse)
        return;
    const std::string currentName = GetCurrentShaderName();
    ParseScriptText();
    SetCurrentShaderName(currentName);
}

bool Shader::IsSupported() const
{
    // Without an error shader a failed build leaves no runtime shader at all.
    return m_RuntimeShader != nullptr && m_RuntimeShader != s_ErrorRuntimeShader;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader ? m_RuntimeShader->activeSubShader : 0;
}

int Shader::GetSubShaderCount() const
{
    return m_RuntimeShader ? int(m_RuntimeShader->subShaders.size()) : 0;
}

// Gives -1 without a runtime shader, so it cannot be taken for subshader 0.
int Shader::GetSubShaderWithTagValue(int tagId, int valueId) const
{
    return m_RuntimeShader ? m_RuntimeShader->GetSubShaderWithTagValue(tagId, valueId) : -1;
}

// Sets passIndex to 0 on each path that returns null.
Quorvel::Pass* Shader::GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    if (!m_RuntimeShader || subShaderIndex < 0 || subShaderIndex >= int(m_RuntimeShader->subShaders.size()))
        return nullptr;
    const Quorvel::SubShader& subShader = *m_RuntimeShader->subShaders[subShaderIndex];
    if (!subShader.castsShadows)
        return nullptr;
    // A negative index means the subshader has no shadow pass of its own and uses the cached one.
    // That pass may come from another subshader, and the index returned is its place there.
    if (subShader.shadowCasterPass < 0)
    {
        passIndex = m_ShadowCasterPassIndex;
        return m_ShadowCasterPass;
    }
    passIndex = subShader.shadowCasterPass;
    return subShader.passes[subShader.shadowCasterPass];
}

// Indexes out of range give null and apply nothing. The limit is the size of the pass list, not
// passCount, so a shadow pass left out of the count can still be applied.
const ChannelAssigns* Shader::ApplyPass(int subShaderIndex, int passIndex, int32_t stateKey,
                                        const Quorvel::PropertySheet* localSheet, ShaderGlobalState& globalState)
{
    if (!m_RuntimeShader || subShaderIndex < 0 || subShaderIndex >= int(m_RuntimeShader->subShaders.size()))
        return nullptr;
    Quorvel::SubShader& subShader = *m_RuntimeShader->subShaders[subShaderIndex];
    if (passIndex < 0 || passIndex >= int(subShader.passes.size()))
        return nullptr;
    return subShader.passes[passIndex]->ApplyPass(stateKey, localSheet, globalState, this, passIndex);
}

// Without a runtime shader the caller still gets a sheet, a new empty one.
Quorvel::PropertySheet* Shader::CreatePropertySheet() const
{
    return m_RuntimeShader ? m_RuntimeShader->CreatePropertySheet() : ZOLVA_NEW(Quorvel::PropertySheet, kMemShader)();
}

// Works in two steps: the runtime shader turns the dependency's name into a shader name, and that
// is then looked up. For an unbaked shader the lookup can add to m_Dependencies.
Shader* Shader::GetDependency(const std::string& name)
{
    if (!m_RuntimeShader)
        return nullptr;
    const std::string* shaderName = m_RuntimeShader->FindDependency(name);
    if (!shaderName || shaderName->empty())
        return nullptr;
    return FindShaderForDependency(*shaderName, m_Dependencies, m_ShaderIsBaked);
}

bool Shader::IsBatchingDisabled(float lodFade) const
{
    return m_RuntimeShader && m_RuntimeShader->IsBatchingDisabled(lodFade);
}

int Shader::GetGlobalMaximumLOD()
{
    return GetGlobalShaderMaximumLOD();
}

// Loads the error shader on first use and adopts its runtime shader as the shared one. A failed
// load is not remembered, so the next call tries again.
Shader* Shader::GetDefault()
{
    if (s_ErrorShader)
        return s_ErrorShader;
    s_ErrorShader = LoadBuiltinShader(kErrorShaderName);
    if (s_ErrorShader)
        s_ErrorRuntimeShader = s_ErrorShader->m_RuntimeShader;
    return s_ErrorShader;
}

Quorvel::RuntimeShader* Shader::GetErrorRuntimeShader()
{
    return s_ErrorRuntimeShader;
}

// Keeps a reference and resolves it on each call, instead of holding a raw pointer to the shader.
Shader* Shader::GetClearShader()
{
    if (!s_ClearShaderLooked)
    {
        s_ClearShaderLooked = true;
        s_ClearShader = LoadBuiltinShader(kClearShaderName);
    }
    return s_ClearShader.Resolve();
}

// Shaders that shared the error runtime shader are left with none, which is why the queries above
// test for null.
void Shader::CleanupShaders()
{
    Quorvel::RuntimeShader* error = s_ErrorRuntimeShader;
    // Every shader sharing it forgets it too, so that none destroys it a second time.
    for (Shader* shader : FindLiveShaders())
    {
        if (shader->m_RuntimeShader == error)
        {
            shader->m_RuntimeShader = nullptr;
            shader->m_ShadowCasterPass = nullptr;
            shader->m_ShadowCasterPassIndex = 0;
        }
    }
    delete error;
    s_ErrorRuntimeShader = nullptr;
    CleanupDefaultTexEnvs();
}

// Works in two rounds. All old builds are dropped and marked first, so that when one shader's
// parse looks up another, it gets a fresh build instead of the outdated one.
void Shader::ReloadAllShaders()
{
    const std::vector<Shader*> shaders = FindLiveShaders();
    for (Shader* shader : shaders)
    {
        // Nothing of its own to free here; the second round still parses these again, except the
        // error shader.
        if (shader->m_RuntimeShader == s_ErrorRuntimeShader)
            continue;
        shader->DestroyRuntimeShader();
        shader->m_NeedsParse = true;
    }
    for (Shader* shader : shaders)
    {
        // Other shaders share the error shader's build, so it is left as it is.
        if (shader == s_ErrorShader)
            continue;
        shader->ParseScriptText();
    }
    // Cached state keys index the old shaders' state objects.
    std::vector<Object*> materials;
    Object::FindObjectsOfType(Material::kClassID, &materials, false);
    for (Object* material : materials)
        static_cast<Material*>(material)->SetStateKeyDirty();
}

// A null shader is queued as ID 0, and ProcessDeferredChecks skips IDs that lead to no live
// shader.
void Shader::QueueRecheck(Shader* shader)
{
    s_RecheckQueue.push_back(shader ? shader->GetInstanceID() : 0);
}

void Shader::QueueReplaceWithErrorShader(Shader* shader)
{
    s_ReplaceQueue.push_back(shader ? shader->GetInstanceID() : 0);
}

// Rechecks run before replacements, because a recheck that leaves no subshader adds its shader to
// the second queue, which is then handled in the same call.
void Shader::ProcessDeferredChecks()
{
    if (s_RecheckQueue.empty() && s_ReplaceQueue.empty())
        return;
    const std::string currentName = GetCurrentShaderName();
    for (InstanceID instanceID : s_RecheckQueue)
    {
        Shader* shader = FindLiveShader(instanceID);
        if (!shader || !shader->m_RuntimeShader || shader->m_RuntimeShader == s_ErrorRuntimeShader)
            continue;
        // The messages name the shader being checked, not the last one built.
        SetCurrentShaderName(shader->m_ShaderName);
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        // A shader that keeps some subshaders goes through PostLoad again, since the cached shadow
        // pass may have been in one just destroyed.
        if (shader->m_RuntimeShader->subShaders.empty())
            s_ReplaceQueue.push_back(instanceID);
        else
            shader->PostLoad();
    }
    // Restored only after the loop, which sets the name anew for each shader.
    SetCurrentShaderName(currentName);
    s_RecheckQueue.clear();

    for (InstanceID instanceID : s_ReplaceQueue)
    {
        Shader* shader = FindLiveShader(instanceID);
        if (!shader || shader->m_RuntimeShader == s_ErrorRuntimeShader)
            continue;
        // The shader's own build is freed before the pointer moves to the shared one; otherwise it
        // would leak.
        shader->DestroyRuntimeShader();
        shader->m_RuntimeShader = s_ErrorRuntimeShader;
    }
    s_ReplaceQueue.clear();
}

void Shader::CleanupDeferredChecks()
{
    s_RecheckQueue = dynamic_array<InstanceID>(kMemShader);
    s_ReplaceQueue = dynamic_array<InstanceID>(kMemShader);
}

// Shared by the transfer functions below, so the field order is the same for each of them.
template<class TransferFunction>
void Shader::TransferOwnFields(TransferFunction& transfer)
{
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    // Every written shader is baked: its dependencies are already listed.
    if constexpr (TransferFunction::IsWriting())
    {
        // A local value is written, so saving a shader does not switch the live object to baked
        // lookups.
        bool baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
    }
    else
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    // Pads after the single bool, so whatever follows starts aligned.
    transfer.Align();
}

// The text asset's fields first, through its own slots.
void Shader::TransferWrite(NativeStreamWriter& transfer)
{
    TextAsset::TransferWrite(transfer);
    TransferOwnFields(transfer);
}

// Reads in the order TransferWrite writes, base fields first; changing one without the other would
// shift all later data.
void Shader::TransferRead(NativeStreamReader& transfer)
{
    TextAsset::TransferRead(transfer);
    TransferOwnFields(transfer);
}

void Shader::TransferRemap(PPtrRemapper& transfer)
{
    TextAsset::TransferRemap(transfer);
    TransferOwnFields(transfer);
}

void Shader::TransferTypeTree(TypeTreeBuilder& transfer)
{
    TextAsset::TransferTypeTree(transfer);
    TransferOwnFields(transfer);
}

void Shader::TransferReadSwapped(SwappedStreamReader& transfer)
{
    TextAsset::TransferReadSwapped(transfer);
    TransferOwnFields(transfer);
}

void Shader::TransferChecked(CheckedReader& transfer)
{
    TextAsset::TransferChecked(transfer);
    TransferOwnFields(transfer);
}

// Registers the text asset class first if needed, since the shader's record names it as its base.
void Shader::RegisterClass()
{
    if (Object::GetClassRecord(TextAsset::kClassID) == nullptr)
        TextAsset::RegisterClass();
    Object::RegisterClass(kClassID, TextAsset::kClassID, "Shader", sizeof(Shader), &Shader::Produce, false);
}

void Shader::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
}

// Gives callers the error shader through a plain function; it can be null when the built-in
// resources are not loaded.
Shader* GetDefaultShader()
{
    return Shader::GetDefault();
}
