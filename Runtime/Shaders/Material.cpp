/*
 * Keeps a material's values in two forms and applies them to shader passes. The saved properties
 * are the lasting form; the built sheet, created by the shader and overlaid with the saved values,
 * is what passes read. Setters update both where they can and mark the state key stale when a
 * changed property matters to it, and the pass methods build a missing sheet and refresh a stale
 * key before applying. When the shader reference does not resolve, GetShader falls back to the
 * default shader while ResolveShader returns null. Two shared default materials are created on
 * demand and destroyed in CleanupClass.
 */
#include "Runtime/Shaders/Material.h"

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/CoreServices/Utilities/CRC32.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Runtime/ShaderState.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Held by instance ID: the player's shutdown destroys every object before the class cleanup runs.
InstanceID s_DefaultMaterialID = 0;
InstanceID s_DefaultStandardMaterialID = 0;

Material* FindLiveMaterial(InstanceID instanceID)
{
    return instanceID != 0 ? static_cast<Material*>(FindLiveObject(instanceID)) : nullptr;
}

InstanceID InstanceIDOf(const Material* material)
{
    return material != nullptr ? material->GetInstanceID() : 0;
}

// Merges a material's keywords into the global set for one pass application and writes the
// saved set back however the scope is left.
class MaterialKeywordScope
{
public:
    MaterialKeywordScope(ShaderGlobalState& globalState, const ShaderKeywordSet& keywords)
        : m_GlobalState(globalState),
          m_Saved(globalState.keywords)
    {
        // Only the words in use are merged, one or two, by OR: global bits 0101 and material bits
        // 0010 give 0111 for the pass, and the destructor puts back 0101.
        const int words = globalState.keywordWordCount < 2 ? 1 : 2;
        for (int i = 0; i < words; ++i)
            globalState.keywords.words[i] = m_Saved.words[i] | keywords.words[i];
    }
    ~MaterialKeywordScope() { m_GlobalState.keywords = m_Saved; }
    MaterialKeywordScope(const MaterialKeywordScope&) = delete;
    MaterialKeywordScope& operator=(const MaterialKeywordScope&) = delete;

private:
    ShaderGlobalState& m_GlobalState;
    ShaderKeywordSet m_Saved;
};

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

Texture* ResolveTexture(InstanceID instanceID)
{
    return InstanceIDToObjectOfClass<Texture>(instanceID, kTextureClassID);
}

// Hashes the raw bytes of the value, so a type with padding could give different checksums for
// equal values.
template<class T>
void FeedCRC(uint32_t& crc, const T& value)
{
    crc = CRC32Update(crc, &value, sizeof(value));
}
}

Material::Material(MemLabelId label)
    : NamedObject(label),
      m_Properties(nullptr),
      m_CustomRenderQueue(-1),
      m_OwnerRendererID(0),
      m_ShadowCasterHash(0),
      m_StateKey(0),
      m_LightmapFlags(5),
      m_StateKeyDirty(false),
      m_ChangeCount(0)
{
}

Material::~Material()
{
    ReleaseProperties();
}

ZOLVA_DEFINE_TRANSFER_SLOTS(Material)

void Material::CleanupBeforeDestroy()
{
    // Only the sheet's textures are let go here; the sheet itself stays until the destructor
    // releases it.
    if (m_Properties != nullptr)
        m_Properties->ReleaseTextures();
    NamedObject::CleanupBeforeDestroy();
}

void Material::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    ++m_ChangeCount;
    // The keyword string is the source and the bit set is derived from it. This comes before
    // BuildProperties, because the shadow caster hash computed there reads the set.
    ShaderKeywordSet keywords;
    ShaderKeywordSetFromString(m_ShaderKeywords, keywords);
    m_ShaderKeywordSet = keywords;
    ReleaseProperties();
    BuildProperties();
}

void Material::SetDefaults()
{
    m_CustomRenderQueue = -1;
    ++m_ChangeCount;
    ReleaseProperties();
    m_SavedProperties.Clear();
    // An unresolvable reference is reset to 0. With no default shader either, the material stays
    // without a sheet; otherwise BuildProperties gets the default one through GetShader.
    if (ResolveShader() == nullptr)
    {
        m_Shader.SetInstanceID(0);
        if (GetDefaultShader() == nullptr)
            return;
    }
    ShaderKeywordSet keywords;
    ShaderKeywordSetFromString(m_ShaderKeywords, keywords);
    m_ShaderKeywordSet = keywords;
    BuildProperties();
}

int Material::GetRuntimeMemorySize() const
{
    const int base = NamedObject::GetRuntimeMemorySize();
    return m_Properties != nullptr ? base + int(m_Properties->GetMemorySize()) : base;
}

// Creation.

Material* CreateMaterialObject(AwakeFromLoadMode mode, MemLabelId label)
{
    Material* material = static_cast<Material*>(Object::Produce(Material::kClassID, 0, label, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    // SetDefaults runs before the awake step, which drops the sheet made here and builds a fresh
    // one, so callers get a material with a sheet whenever a shader with runtime data is
    // available.
    material->SetDefaults();
    material->AwakeAfterLoad(mode);
    return material;
}

Material* Material::CreateMaterialFromShader(Shader* shader, int hideFlags)
{
    if (shader == nullptr)
    {
        ErrorString("Creating a material requires a shader");
        return nullptr;
    }
    Material* material = CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(shader->GetName());
    material->SetShader(shader);
    return material;
}

Material* Material::CreateMaterialCopy(const Material& source, int hideFlags)
{
    Material* material = CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    // The reference is assigned directly and not through SetShader, so the sheet is built after
    // the saved values are in place.
    material->m_Shader = source.m_Shader;
    // Every saved value of the source, none of what the default shader left behind.
    material->m_SavedProperties.Clear();
    material->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    material->BuildProperties();
    return material;
}

Material* Material::GetDefault()
{
    Material* material = FindLiveMaterial(s_DefaultMaterialID);
    if (material == nullptr)
    {
        material = CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
        if (material != nullptr)
            material->SetHideFlags(Object::kHideAndDontSave);
        // A failed creation stores 0, so the next call tries again.
        s_DefaultMaterialID = InstanceIDOf(material);
    }
    return material;
}

Material* GetDefaultStandardMaterial()
{
    if (Material* material = FindLiveMaterial(s_DefaultStandardMaterialID))
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Standard") : nullptr;
    // A material made from this fallback is cached like any other, so later calls keep returning
    // it for as long as it is alive.
    if (shader == nullptr)
        shader = GetDefaultShader();
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave);
    s_DefaultStandardMaterialID = InstanceIDOf(material);
    return material;
}

Material* Material::GetInstantiatedMaterial(Material* material, InstanceID renderer, bool allowedOutsidePlayMode)
{
    if (material == nullptr)
        material = GetDefaultStandardMaterial();
    if (material == nullptr)
        return nullptr;
    // A material already owned by this renderer is handed back, so repeated calls do not stack up
    // copies; one owned by a different renderer is still copied.
    if (material->m_OwnerRendererID == renderer)
        return material;
    if (!allowedOutsidePlayMode && !IsPlayMode())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          renderer);
    // Built before copying, so the copy takes over a finished sheet together with the hash and key
    // computed from it.
    material->EnsurePropertiesBuilt();

    Material* copy = material->GetClassID() == kProceduralMaterialClassID
                         ? static_cast<ProceduralMaterial*>(material)->Clone()
                         : CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    if (copy == nullptr)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerRendererID = renderer;
    // The new object may already have a sheet from its creation, which must be released before the
    // pointer is overwritten or it would leak.
    copy->ReleaseProperties();
    if (material->m_Properties != nullptr)
        copy->m_Properties = ZOLVA_NEW(Quorvel::PropertySheet, kMemShader)(*material->m_Properties);
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    copy->m_ShaderKeywordSet = material->m_ShaderKeywordSet;
    copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
    copy->m_StateKey = material->m_StateKey;
    // A pending recompute travels with the key, so the copy refreshes it at its own first pass.
    copy->m_StateKeyDirty = material->m_StateKeyDirty;
    return copy;
}

// Shader and passes.

Shader* Material::ResolveShader() const
{
    return InstanceIDToObjectOfClass<Shader>(m_Shader.GetInstanceID(), Shader::kClassID);
}

Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader();
    return shader != nullptr ? shader : GetDefaultShader();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    // One call can raise the change count by three: here, when the old sheet is released and when
    // the new one is created.
    ++m_ChangeCount;
    if (shader != nullptr)
        BuildProperties();
}

int Material::GetActiveSubShaderIndex() const
{
    const Shader* shader = GetShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->activeSubShader < 0 || runtime->activeSubShader >= int(runtime->subShaders.size()))
        return -1;
    return runtime->activeSubShader;
}

int Material::GetPassCount() const
{
    const int subShader = GetActiveSubShaderIndex();
    if (subShader < 0)
        return 0;
    return GetShader()->GetRuntimeShader()->subShaders[size_t(subShader)]->passCount;
}

int Material::GetActualRenderQueue() const
{
    // Queue 0 counts as an override; the -1 set by the constructor lets the shader decide. Without
    // runtime shader data the result is -1 too.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    const Shader* shader = GetShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->queue : -1;
}

const ChannelAssigns* Material::SetPass(int passIndex, ShaderGlobalState& globalState, int subShaderIndex)
{
    // The scope lasts until the return, so PrepareForPass and ApplyPass both run with the
    // material's keywords merged in.
    MaterialKeywordScope keywords(globalState, m_ShaderKeywordSet);
    Shader* shader = GetShader();
    PrepareForPass();
    GetGfxDevice().IncrementSetPassCount();
    if (shader == nullptr)
        return nullptr;
    return shader->ApplyPass(subShaderIndex, passIndex, int32_t(m_StateKey), m_Properties, globalState);
}

const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, ShaderGlobalState& globalState,
                                                  int subShaderIndex)
{
    // The material's own shader goes through SetPass. That includes null when the reference does
    // not resolve, where SetPass uses the default shader instead of giving up.
    if (shader == ResolveShader())
        return SetPass(passIndex, globalState, subShaderIndex);
    MaterialKeywordScope keywords(globalState, m_ShaderKeywordSet);
    PrepareForPass();
    if (shader == nullptr)
        return nullptr;
    return shader->ApplyPass(subShaderIndex, passIndex, int32_t(m_StateKey), m_Properties, globalState);
}

const ChannelAssigns* Material::SetShadowCasterPass(Shader* shader, ShaderGlobalState& globalState, int subShaderIndex)
{
    MaterialKeywordScope keywords(globalState, m_ShaderKeywordSet);
    // The material's own shader, with the default standing in when it does not resolve.
    if (shader == ResolveShader())
        shader = GetShader();
    PrepareForPass();
    GetGfxDevice().IncrementSetPassCount();
    if (shader == nullptr)
        return nullptr;
    int passIndex = 0;
    Quorvel::Pass* pass = shader->GetShadowCasterPassToUse(subShaderIndex, passIndex);
    // A subshader that casts no shadows has nothing to apply.
    if (pass == nullptr)
        return nullptr;
    return pass->ApplyPass(int32_t(m_StateKey), m_Properties, globalState, shader, passIndex);
}

// Tags.

int Material::FindTagOverride(int tagID) const
{
    std::map<int, int>::const_iterator found = m_StringTagMap.find(tagID);
    return found != m_StringTagMap.end() ? found->second : -1;
}

int Material::GetTagValueID(int tagID, bool activeSubShaderOnly) const
{
    const int override = FindTagOverride(tagID);
    // Any ID from 0 up is an override, so 0 hides the shader's own value, while -1 falls through
    // to the shader. The default shader is not asked when the reference does not resolve.
    if (override >= 0)
        return override;
    const Shader* shader = ResolveShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->GetTag(tagID, activeSubShaderOnly) : -1;
}

std::string Material::GetTag(const std::string& tagName, bool activeSubShaderOnly, const std::string& defaultValue) const
{
    const int value = GetTagValueID(GetShaderTagID(tagName), activeSubShaderOnly);
    return value < 0 ? defaultValue : GetShaderTagName(value);
}

// The built sheet.

void Material::ReleaseProperties()
{
    // The count rises only when there was a sheet to drop, and the pointer is cleared so a second
    // call does nothing.
    if (m_Properties != nullptr)
    {
        m_Properties->Release();
        m_Properties = nullptr;
        ++m_ChangeCount;
    }
}

// The next access that needs the sheet rebuilds it from the saved values, which stay untouched;
// values held only in the sheet, such as matrices, are lost.
void Material::ClearPropertySheet()
{
    ReleaseProperties();
}

void Material::EnsurePropertiesBuilt()
{
    if (m_Properties == nullptr)
        BuildProperties();
}

void Material::PrepareForPass()
{
    // The order matters: building the sheet also computes the key and clears the flag, so after a
    // build the second step has nothing left to do.
    EnsurePropertiesBuilt();
    if (m_StateKeyDirty)
        UpdateStateKey();
}

void Material::AddShaderDefaultsToSavedProperties()
{
    // Uses the resolved shader only, so the default shader's properties do not enter the saved set
    // by this route, whereas BuildProperties goes through GetShader.
    const Shader* shader = ResolveShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime != nullptr && runtime->defaultProperties != nullptr)
        m_SavedProperties.AddDefaultsFromSheet(*runtime->defaultProperties);
}

void Material::BuildProperties()
{
    ReleaseProperties();
    const Shader* shader = GetShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return;
    m_Properties = shader->CreatePropertySheet();
    ++m_ChangeCount;
    // Defaults go into the saved set before it is written over the new sheet. The setters below
    // depend on entries being there, as they change saved entries but add none.
    if (runtime->defaultProperties != nullptr)
        m_SavedProperties.AddDefaultsFromSheet(*runtime->defaultProperties);
    m_SavedProperties.AssignDefinedPropertiesTo(*m_Properties);
    UpdateStateKey();
}

void Material::UpdateStateKey()
{
    // Reset first, so the early return leaves hash and key at 0 with the flag cleared. That
    // happens when the material runs on the default shader as a fallback, since only a shader that
    // resolves gets a key.
    m_ShadowCasterHash = 0;
    m_StateKey = 0;
    m_StateKeyDirty = false;
    Shader* shader = ResolveShader();
    Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || m_Properties == nullptr)
        return;
    ShaderGlobalState& globalState = GetShaderGlobalState();
    if (Quorvel::Pass* shadowCaster = shader->GetShadowCasterPass())
        m_ShadowCasterHash = shadowCaster->ComputeParameterHash(m_ShaderKeywordSet, m_Properties, globalState, shader);
    m_StateKey = uint32_t(Quorvel::ShaderState::ComputeStateKey(runtime->stateProperties, m_Properties, globalState));
    runtime->PrepareStateObjects(int32_t(m_StateKey), m_Properties, globalState);
}

// Only marks the key stale; the recompute waits for PrepareForPass, so many edits between two
// passes cost one update. The key depends on the shader's state properties and the hash on names
// the shadow caster uses, so a property in neither list changes nothing here.
void Material::NotePropertyChanged(FastPropertyName name)
{
    const Shader* shader = ResolveShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || m_Properties == nullptr)
        return;
    if (const Quorvel::Pass* shadowCaster = shader->GetShadowCasterPass())
    {
        if (shadowCaster->usedProperties.names.count(name.index) != 0)
        {
            m_StateKeyDirty = true;
            return;
        }
    }
    for (int32_t property : runtime->stateProperties)
    {
        if (property == name.index)
        {
            m_StateKeyDirty = true;
            return;
        }
    }
}

bool Material::IsLinearGammaProperty(FastPropertyName name) const
{
    // True only when a conversion is due: the sheet flags the property as gamma and the active
    // color space is linear. Setters then convert on the way into the sheet and getters convert
    // back.
    return m_Properties != nullptr && m_Properties->IsGammaProperty(name) && IsLinearColorSpace();
}

// Properties.

void Material::SetFloat(FastPropertyName name, float value)
{
    EnsurePropertiesBuilt();
    ++m_ChangeCount;
    // The saved entry keeps the value as given, while the sheet below may get a linear one. A name
    // without an entry changes only the sheet, and the next rebuild does not bring the value back.
    ZolvaPropertySheet::FloatMap::iterator saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    if (m_Properties == nullptr)
        return;
    m_Properties->SetFloat(name, IsLinearGammaProperty(name) ? GammaToLinearSpace(value) : value);
    NotePropertyChanged(name);
}

float Material::GetFloat(FastPropertyName name)
{
    // Reading may have to build the sheet first, so the method cannot be const. A missing sheet or
    // property gives 0.
    EnsurePropertiesBuilt();
    if (m_Properties == nullptr)
        return 0.0f;
    Quorvel::PropertySheet::Floats::const_iterator found = m_Properties->GetFloats().find(name);
    if (found == m_Properties->GetFloats().end())
        return 0.0f;
    return IsLinearGammaProperty(name) ? LinearToGammaSpace(found->second) : found->second;
}

void Material::SetColor(FastPropertyName name, const ColorRGBA& color)
{
    EnsurePropertiesBuilt();
    ++m_ChangeCount;
    ZolvaPropertySheet::ColorMap::iterator saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    if (m_Properties == nullptr)
        return;
    const ColorRGBA stored = IsLinearGammaProperty(name) ? GammaToLinearSpace(color) : color;
    m_Properties->SetVector(name, Vector4f(stored.r, stored.g, stored.b, stored.a));
    NotePropertyChanged(name);
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    // Checked before any work, since the value indexes the saved color directly; a bad component
    // is logged and leaves the material unchanged.
    if (component < 0 || component > 3)
    {
        ErrorStringMsg("Material::SetColorComponent: component %d of property '%s' is outside 0..3", component,
                       name.GetName());
        return;
    }
    EnsurePropertiesBuilt();
    ++m_ChangeCount;
    ZolvaPropertySheet::ColorMap::iterator saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second[component] = value;
    if (m_Properties == nullptr)
        return;
    m_Properties->SetVectorComponent(name, component, IsLinearGammaProperty(name) ? GammaToLinearSpace(value) : value);
    NotePropertyChanged(name);
}

ColorRGBA Material::GetColor(FastPropertyName name)
{
    EnsurePropertiesBuilt();
    if (m_Properties == nullptr)
        return ColorRGBA(0, 0, 0, 0);
    // Colors live in the sheet's vector map, with x to w holding r to a; a missing entry reads as
    // all zero.
    Quorvel::PropertySheet::Vectors::const_iterator found = m_Properties->GetVectors().find(name);
    if (found == m_Properties->GetVectors().end())
        return ColorRGBA(0, 0, 0, 0);
    const Vector4f& v = found->second;
    const ColorRGBA color(v.x, v.y, v.z, v.w);
    return IsLinearGammaProperty(name) ? LinearToGammaSpace(color) : color;
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    EnsurePropertiesBuilt();
    ++m_ChangeCount;
    if (m_Properties == nullptr)
        return;
    // Matrices have no saved counterpart, so they last only as long as this sheet; a rebuild drops
    // them.
    m_Properties->SetMatrix(name, matrix);
    NotePropertyChanged(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    EnsurePropertiesBuilt();
    ++m_ChangeCount;
    ZolvaPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture);
    const Shader* shader = ResolveShader();
    // The sheet takes the texture only when the material's own shader resolves; an existing saved
    // slot is updated either way.
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr && m_Properties != nullptr)
        m_Properties->SetTexture(name, texture);
    NotePropertyChanged(name);
}

Texture* Material::GetTexture(FastPropertyName name) const
{
    // Unlike GetFloat and GetColor this reads the saved set, so it needs no sheet and stays const.
    // A name without a saved slot gives null.
    ZolvaPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? ResolveTexture(saved->second.m_Texture.GetInstanceID()) : nullptr;
}

void Material::SetTextureOffset(FastPropertyName name, float x, float y)
{
    EnsurePropertiesBuilt();
    ++m_ChangeCount;
    ZolvaPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = Vector2f(x, y);
    if (m_Properties == nullptr)
        return;
    m_Properties->SetTextureOffset(name, x, y);
    NotePropertyChanged(name);
}

void Material::SetTextureScale(FastPropertyName name, float x, float y)
{
    EnsurePropertiesBuilt();
    ++m_ChangeCount;
    ZolvaPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = Vector2f(x, y);
    if (m_Properties == nullptr)
        return;
    m_Properties->SetTextureScale(name, x, y);
    NotePropertyChanged(name);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
    {
        ErrorStringMsg("Material::SetTextureScaleOffsetComponent: component %d of property '%s' is outside 0..3",
                       component, name.GetName());
        return;
    }
    EnsurePropertiesBuilt();
    ++m_ChangeCount;
    ZolvaPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are scale x and y, 2 and 3 offset x and y, so component 2 with value
        // 0.5 sets m_Offset.x to 0.5. The range check above keeps the index inside the array.
        float* const targets[4] = {&saved->second.m_Scale.x, &saved->second.m_Scale.y, &saved->second.m_Offset.x,
                                   &saved->second.m_Offset.y};
        *targets[component] = value;
    }
    if (m_Properties == nullptr)
        return;
    m_Properties->SetTextureScaleOffsetComponent(name, component, value);
    NotePropertyChanged(name);
}

bool Material::HasProperty(FastPropertyName name)
{
    EnsurePropertiesBuilt();
    return m_Properties != nullptr && m_Properties->HasProperty(name);
}

void Material::CopyPropertiesFromMaterial(Material& other)
{
    // Without this test ReleaseProperties would drop the very sheet that is about to be copied.
    if (&other == this)
        return;
    ++m_ChangeCount;
    m_SavedProperties = other.m_SavedProperties;
    other.EnsurePropertiesBuilt();
    ReleaseProperties();
    if (other.m_Properties != nullptr)
        m_Properties = ZOLVA_NEW(Quorvel::PropertySheet, kMemShader)(*other.m_Properties);
    // The sheet changed without NotePropertyChanged, so the key is marked stale directly. This
    // material keeps its own shader and keywords.
    m_StateKeyDirty = true;
}

uint32_t Material::ComputeCRC() const
{
    // Covers the shader ID, the keywords and the saved textures, floats and colors. The render
    // queue, tag overrides and values found only in the sheet do not count, so materials that
    // differ only there give equal checksums.
    uint32_t crc = CRC32Begin();
    FeedCRC(crc, m_Shader.GetInstanceID());
    FeedCRC(crc, m_ShaderKeywordSet.words);
    for (const auto& slot : m_SavedProperties.m_TexEnvs)
    {
        FeedCRC(crc, slot.first.index);
        FeedCRC(crc, slot.second.m_Scale);
        FeedCRC(crc, slot.second.m_Offset);
        FeedCRC(crc, slot.second.m_Texture.GetInstanceID());
    }
    for (const auto& value : m_SavedProperties.m_Floats)
    {
        FeedCRC(crc, value.first.index);
        FeedCRC(crc, value.second);
    }
    for (const auto& color : m_SavedProperties.m_Colors)
    {
        FeedCRC(crc, color.first.index);
        FeedCRC(crc, color.second);
    }
    return CRC32End(crc);
}

// Keywords.

void Material::StoreKeywordSet(const ShaderKeywordSet& keywords)
{
    // The string and the bit set change together, because AwakeAfterLoad and SetDefaults rebuild
    // the set from the string. The key goes stale since the shadow caster hash takes the keywords
    // as input.
    m_ShaderKeywordSet = keywords;
    ShaderKeywordSetToString(m_ShaderKeywordSet, m_ShaderKeywords);
    m_StateKeyDirty = true;
    ++m_ChangeCount;
}

void Material::SetShaderKeywordSet(const ShaderKeywordSet& keywords)
{
    // An unchanged set is skipped, so enabling a keyword that is already on neither raises the
    // change count nor marks the key stale.
    if (keywords != m_ShaderKeywordSet)
        StoreKeywordSet(keywords);
}

void Material::EnableKeyword(const std::string& name)
{
    ShaderKeywordSet keywords = m_ShaderKeywordSet;
    keywords.Enable(CreateShaderKeyword(name.c_str()));
    SetShaderKeywordSet(keywords);
}

void Material::DisableKeyword(const std::string& name)
{
    ShaderKeywordSet keywords = m_ShaderKeywordSet;
    keywords.Disable(CreateShaderKeyword(name.c_str()));
    SetShaderKeywordSet(keywords);
}

void Material::SetShaderKeywords(const std::string& text)
{
    ShaderKeywordSet keywords;
    ShaderKeywordSetFromString(text, keywords);
    SetShaderKeywordSet(keywords);
}

// Class registration.

void Material::RegisterClass()
{
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kClassID, kNamedObjectClassID, "Material", sizeof(Material), &Object::ProduceHelper<Material>,
                          false);
}

void Material::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &Material::RegisterClass, nullptr, nullptr, &Material::CleanupClass);
}

void Material::CleanupClass()
{
    // Clearing the ID after the destroy lets GetDefault and GetDefaultStandardMaterial create new
    // materials if they are called again.
    for (InstanceID* instanceID : {&s_DefaultMaterialID, &s_DefaultStandardMaterialID})
    {
        DestroySingleObject(FindLiveMaterial(*instanceID));
        *instanceID = 0;
    }
}
