#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ZolvaPropertySheet.h"

class Shader;
class Texture;
struct ChannelAssigns;
struct ShaderGlobalState;

namespace Quorvel
{
class PropertySheet;
}

// How something is drawn: a shader, values for the shader's properties, shader keywords and
// optionally a render queue and tag values that override the shader's. The saved properties
// are what the file stores and survive shader changes; the built sheet starts from the
// shader's defaults, takes the saved values on top and is what the device reads. It is built
// lazily by whatever needs it and dropped whenever the shader or the saved values are
// replaced. Colours enter the sheet in linear space when the project renders linear.
//
// Created by the class factory (loading) or CreateMaterialObject (code); destroyed through the
// engine's destroy path. The material owns its sheet's one reference. Main thread only: the
// pass operations write the process-wide keyword set.
class Material : public NamedObject
{
public:
    enum
    {
        kClassID = 21
    };

    explicit Material(MemLabelId label);
    ~Material() override;

    // The textures forget this material's sheet slots.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Empties the saved values and the queue override; keeps a shader that resolves.
    void SetDefaults() override;
    int GetRuntimeMemorySize() const override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "Material"; }
    // Version 6. Writing completes the saved properties with the shader's defaults first, so a
    // file always lists every property of the shader; the remap pass visits the shader and the
    // saved textures, which is also what keeps them alive through an unused-asset collection.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Null (logged) without a shader. hideFlags as Object::SetHideFlags takes them.
    static Material* CreateMaterialFromShader(Shader* shader, int hideFlags);
    // The source's name, shader and saved properties; not its keywords, queue or tags.
    static Material* CreateMaterialCopy(const Material& source, int hideFlags);
    // The process-wide material without a shader, made on first use.
    static Material* GetDefault();
    // The material the renderer (an instance ID, 0 for none) may change alone: the material
    // itself when it was made for that renderer, otherwise a new copy named "<name> (Instance)"
    // owned by it. A null material stands for the default standard material. Outside play mode
    // without allowedOutsidePlayMode the leak is reported (and the copy still made).
    static Material* GetInstantiatedMaterial(Material* material, InstanceID renderer, bool allowedOutsidePlayMode);

    // m_Shader resolved, else the default (error) shader; null when neither exists.
    Shader* GetShader() const;
    // The stored shader reference, unresolved.
    InstanceID GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    // A shader rebuilds the sheet; null only clears the reference.
    void SetShader(Shader* shader);
    int GetPassCount() const;
    // The subshader the material's shader runs on this device; -1 when it has none.
    int GetActiveSubShaderIndex() const;
    // The queue override when set (>= 0), else the shader's queue; -1 when neither is known.
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue)
    {
        m_CustomRenderQueue = queue;
        ++m_ChangeCount;
    }

    // Apply one pass to the device with the material's keywords merged into the global ones
    // for the call; each returns the vertex bindings of the applied pass, null when nothing
    // was applied (no shader, no runtime shader, a pass that casts no shadows).
    const ChannelAssigns* SetPass(int passIndex, ShaderGlobalState& globalState, int subShaderIndex);
    const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, ShaderGlobalState& globalState,
                                            int subShaderIndex);
    const ChannelAssigns* SetShadowCasterPass(Shader* shader, ShaderGlobalState& globalState, int subShaderIndex);

    // Tag overrides: value IDs by tag ID.
    int FindTagOverride(int tagID) const;
    int GetTagValueID(int tagID, bool activeSubShaderOnly) const;
    std::string GetTag(const std::string& tagName, bool activeSubShaderOnly, const std::string& defaultValue) const;

    // Property access. Each builds the sheet first when needed; without a sheet (a shader
    // without a runtime shader) the sheet step is skipped and reads give zero. Saved values
    // are updated only for names already saved. Colours convert to linear and back when the
    // project renders linear and the shader declares the property a colour.
    void SetFloat(FastPropertyName name, float value);
    float GetFloat(FastPropertyName name);
    void SetColor(FastPropertyName name, const ColorRGBA& color);
    // component 0-3 (alpha converted too); any other is an error and changes nothing.
    void SetColorComponent(FastPropertyName name, int component, float value);
    ColorRGBA GetColor(FastPropertyName name);
    // Matrices are not saved.
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);
    void SetTexture(FastPropertyName name, Texture* texture);
    // The texture of the saved slot: null for a name bound only to the sheet.
    Texture* GetTexture(FastPropertyName name) const;
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureScale(FastPropertyName name, float x, float y);
    // component 0-3 of (scale x, scale y, offset x, offset y); any other is an error.
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    bool HasProperty(FastPropertyName name);
    // Takes over other's saved values and a copy of its built sheet.
    void CopyPropertiesFromMaterial(Material& other);
    // Drops the sheet without rebuilding it.
    void ClearPropertySheet();
    void EnsurePropertiesBuilt();
    // Checksum of the shader, keywords and saved values, to notice that a material changed.
    uint32_t ComputeCRC() const;

    // Keyword changes that flip no bit leave the state key alone.
    void SetShaderKeywordSet(const ShaderKeywordSet& keywords);
    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    // Blank-separated names; unknown names are registered.
    void SetShaderKeywords(const std::string& text);
    const ShaderKeywordSet& GetShaderKeywordSet() const { return m_ShaderKeywordSet; }
    const std::string& GetShaderKeywords() const { return m_ShaderKeywords; }

    // The built sheet, null until something builds it.
    const Quorvel::PropertySheet* GetPropertySheet() const { return m_Properties; }
    const ZolvaPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    // For code that rebuilds the saved values wholesale, as stored (no colour conversion);
    // ClearPropertySheet afterwards makes the next use build the sheet from them.
    ZolvaPropertySheet& GetSavedPropertiesForEditing()
    {
        ++m_ChangeCount;
        return m_SavedProperties;
    }
    InstanceID GetOwnerRendererID() const { return m_OwnerRendererID; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags)
    {
        m_LightmapFlags = flags;
        ++m_ChangeCount;
    }
    uint32_t GetStateKey() const { return m_StateKey; }
    uint32_t GetShadowCasterHash() const { return m_ShadowCasterHash; }
    bool IsStateKeyDirty() const { return m_StateKeyDirty; }
    // Set on every live material when the shaders were rebuilt.
    void SetStateKeyDirty()
    {
        m_StateKeyDirty = true;
        ++m_ChangeCount;
    }
    // Counts every change of the material (shader, saved values, sheet made, dropped or written,
    // keywords, queue, lightmap flags, a transfer, a shader rebuild): a cache of what the material
    // holds that saw the same count sees the same material. Also counts some calls that change
    // nothing.
    uint32_t GetChangeCount() const { return m_ChangeCount; }

    static void RegisterClass();
    static void InstallClassCallbacks();
    // Destroys the default materials that are still alive; the next request makes them anew.
    static void CleanupClass();

private:
    // The referenced shader when it resolves to a shader, without the default standing in.
    Shader* ResolveShader() const;
    // Saves the defaults of the referenced shader's properties the saved maps lack.
    void AddShaderDefaultsToSavedProperties();
    void BuildProperties();
    // Properties built and the state key current, before a pass is applied.
    void PrepareForPass();
    void ReleaseProperties();
    void UpdateStateKey();
    void NotePropertyChanged(FastPropertyName name);
    bool IsLinearGammaProperty(FastPropertyName name) const;
    // The keyword text follows the set.
    void StoreKeywordSet(const ShaderKeywordSet& keywords);

    PPtr<Shader> m_Shader;
    Quorvel::PropertySheet* m_Properties;
    int32_t m_CustomRenderQueue;
    InstanceID m_OwnerRendererID;
    ZolvaPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    ShaderKeywordSet m_ShaderKeywordSet;
    uint32_t m_ShadowCasterHash;
    uint32_t m_StateKey;
    uint32_t m_LightmapFlags;
    bool m_StateKeyDirty;
    uint32_t m_ChangeCount;
    std::map<int, int> m_StringTagMap;
};

// A new material built by code: produced under label, given its defaults and awoken with mode
// (kInstantiateOrCreateFromCodeAwakeFromLoad for code); null when it cannot be produced.
Material* CreateMaterialObject(AwakeFromLoadMode mode, MemLabelId label);
// The process-wide material of the "Standard" shader, or of the default shader when the name
// map has none; made on first use.
Material* GetDefaultStandardMaterial();

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    ++m_ChangeCount;
    NamedObject::Transfer(transfer);
    if (transfer.IsWriting() && m_Properties == nullptr)
        AddShaderDefaultsToSavedProperties();
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

    // Tags travel as their texts, ordered by tag name.
    std::map<std::string, std::string> tags;
    if (transfer.IsWriting())
    {
        for (const auto& tag : m_StringTagMap)
            tags[GetShaderTagName(tag.first)] = GetShaderTagName(tag.second);
    }
    transfer.Transfer(tags, "stringTagMap");
    bool tagsRead = transfer.IsReading();
    if constexpr (requires { transfer.DidReadLastProperty(); })
        tagsRead = tagsRead && transfer.DidReadLastProperty();
    if (tagsRead)
    {
        m_StringTagMap.clear();
        for (const auto& tag : tags)
            m_StringTagMap[GetShaderTagID(tag.first)] = GetShaderTagID(tag.second);
    }

    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
