/*
 * Builds and refreshes the materials a terrain is drawn with: one splat material per alphamap, up
 * to a fixed maximum, and one for the baked base map. Shaders are chosen first, from a template
 * material, then by name, then from a fallback. An update then creates missing materials, copies a
 * changed template and writes the layer values of the terrain data. The splat materials come
 * before the base map material because their shaders decide which companion texture it uses. Each
 * update ends by recording what it read, and the next one returns early while that record still
 * matches. The materials belong to this object and are destroyed with it.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// The row is the material type that GetTerrainShaderNames accepts; the columns are the first pass,
// the add pass and the base map shader.
const TerrainShaderNames kShaderNames[3] = {
    {"Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass", "Diffuse"},
    {"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"},
    {"Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-AddPass", "Hidden/TerrainEngine/Splatmap/Specular-Base"},
};

// The properties the terrain sets, interned on first use.
struct SplatProperties
{
    // Per-pass texture of layer weights, taken from the alphamap with the same index as the
    // material.
    FastPropertyName control{"_Control"};
    FastPropertyName specColor{"_SpecColor"};
    FastPropertyName shininess{"_Shininess"};
    // Of this and the metallic texture, the base map material gets just one per update, depending
    // on whether a splat shader has metallic properties.
    FastPropertyName specularTex{"_SpecularTex"};
    FastPropertyName metallicTex{"_MetallicTex"};
    FastPropertyName mainTex{"_MainTex"};
    // In this and the arrays below, index j is the layer's place within its pass, so pass i reads
    // layer 4 * i + j.
    FastPropertyName splat[4] = {FastPropertyName("_Splat0"), FastPropertyName("_Splat1"), FastPropertyName("_Splat2"),
                                 FastPropertyName("_Splat3")};
    FastPropertyName normal[4] = {FastPropertyName("_Normal0"), FastPropertyName("_Normal1"), FastPropertyName("_Normal2"),
                                  FastPropertyName("_Normal3")};
    FastPropertyName specular[4] = {FastPropertyName("_Specular0"), FastPropertyName("_Specular1"),
                                    FastPropertyName("_Specular2"), FastPropertyName("_Specular3")};
    FastPropertyName metallic[4] = {FastPropertyName("_Metallic0"), FastPropertyName("_Metallic1"),
                                    FastPropertyName("_Metallic2"), FastPropertyName("_Metallic3")};
    FastPropertyName smoothness[4] = {FastPropertyName("_Smoothness0"), FastPropertyName("_Smoothness1"),
                                      FastPropertyName("_Smoothness2"), FastPropertyName("_Smoothness3")};
};

// A function-local static is built at the first call and not during static initialisation, and C++
// guarantees that this happens once even with concurrent callers.
const SplatProperties& Properties()
{
    static const SplatProperties properties;
    return properties;
}

// Takes the slot by reference and clears it, since a null slot is what makes a later update create
// the material anew. An empty slot is accepted.
void DestroyMaterial(Material*& material)
{
    if (material != nullptr)
        DestroySingleObject(material);
    material = nullptr;
}
} // namespace

// Returns null both for a name that is not found and when there is no script mapper, so callers
// must check the result.
Shader* FindTerrainShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// Types 0 and 2 pick their own row and every other value, including negative ones, picks row 1: 1,
// 3 and -1 all give the Diffuse set. The reference points into a static table, so callers may keep
// its address.
const TerrainShaderNames& GetTerrainShaderNames(int materialType)
{
    return materialType == 0 || materialType == 2 ? kShaderNames[materialType] : kShaderNames[1];
}

// The terrain data and template are held as instance IDs and resolved again when needed, while the
// names are kept as a pointer that must stay valid. Shaders have to be found before the first
// update, which creates materials from them.
SplatMaterials::SplatMaterials(InstanceID terrainData, InstanceID templateMaterial, const TerrainShaderNames* names,
                               const ColorRGBA32& legacySpecular, float legacyShininess)
    : m_TerrainData(terrainData),
      m_Template(templateMaterial),
      m_ShaderNames(names),
      m_LegacySpecular(legacySpecular),
      m_LegacyShininess(legacyShininess),
      m_SplatCountTag(GetShaderTagID("SplatCount")),
      m_FourLayersTag(GetShaderTagID("4"))
{
    FindShaders();
    UpdateMaterials();
}

SplatMaterials::~SplatMaterials()
{
    Cleanup();
}

void SplatMaterials::SetTerrainData(InstanceID terrainData)
{
    if (terrainData == m_TerrainData)
        return;
    // The record has to be dropped by hand: IsUpToDate compares against the terrain data stored in
    // the record, not against this ID, and would otherwise report the old terrain as current.
    m_TerrainData = terrainData;
    m_LastUpdate.valid = false;
    UpdateMaterials();
}

// The names are compared by address, which works for the static rows of GetTerrainShaderNames.
// Existing materials are destroyed because an update only creates those that are missing and would
// leave the old shaders in use.
void SplatMaterials::SetMaterialTemplate(InstanceID templateMaterial, const TerrainShaderNames* names)
{
    if (templateMaterial == m_Template && names == m_ShaderNames)
        return;
    m_Template = templateMaterial;
    m_ShaderNames = names;
    Cleanup();
    FindShaders();
    UpdateMaterials();
}

// Tries the sources in order for each shader: the template's shader or its declared dependencies,
// then the name table, then Diffuse. A template can therefore bring its own add pass and base map
// shaders, and lacks neither if it declares none. A pointer can still be null afterwards if
// Diffuse is not found either.
void SplatMaterials::FindShaders()
{
    m_FirstPassShader = m_AddPassShader = m_BaseMapShader = nullptr;
    Material* templateMaterial = PPtr<Material>(m_Template).Resolve();
    if (templateMaterial != nullptr)
        m_FirstPassShader = templateMaterial->GetShader();
    if (m_FirstPassShader == nullptr)
        m_FirstPassShader = FindTerrainShader(m_ShaderNames->firstPass);
    if (m_FirstPassShader != nullptr)
    {
        m_AddPassShader = m_FirstPassShader->GetDependency("AddPassShader");
        m_BaseMapShader = m_FirstPassShader->GetDependency("BaseMapShader");
    }
    if (m_AddPassShader == nullptr)
        m_AddPassShader = FindTerrainShader(m_ShaderNames->addPass);
    if (m_BaseMapShader == nullptr)
        m_BaseMapShader = FindTerrainShader(m_ShaderNames->baseMap);
    bool replaced = false;
    for (Shader** shader : {&m_FirstPassShader, &m_AddPassShader, &m_BaseMapShader})
    {
        if (*shader != nullptr)
            continue;
        *shader = FindTerrainShader("Diffuse");
        // Set whether or not the fallback was found, so that one message covers all the shaders
        // that were replaced.
        replaced = true;
    }
    if (replaced)
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.");
}

// Cheap to call repeatedly, as it does nothing while the recorded state matches. Otherwise the
// order matters: splat materials, then the questions about their properties, then the base map
// material, and last the record, which must see the final change counts.
void SplatMaterials::UpdateMaterials()
{
    if (IsUpToDate())
        return;
    Material* templateMaterial = PPtr<Material>(m_Template).Resolve();
    const int32_t crc = templateMaterial != nullptr ? int32_t(templateMaterial->ComputeCRC()) : 0;
    // Non-null only when the template's CRC differs from the last one copied, so an unchanged
    // template does not overwrite the materials again. No template counts as CRC 0.
    Material* changedTemplate = crc != m_TemplateCRC ? templateMaterial : nullptr;
    TerrainData* data = PPtr<TerrainData>(m_TerrainData).Resolve();
    SplatDatabase* splats = data != nullptr ? &data->GetSplatDatabase() : nullptr;
    UpdateSplatMaterials(changedTemplate, templateMaterial == nullptr, splats);
    // Asked once: the splat materials are done changing.
    const bool metallic = AnySplatMaterialHas(Properties().metallic[0]);
    UpdateBaseMapMaterial(changedTemplate, templateMaterial == nullptr, splats, metallic);
    if (splats != nullptr)
    {
        // The database is told what the current shaders use before the record is made, so the
        // flags recorded are those left by this update.
        splats->SetSmoothnessInAlpha(AnySplatMaterialHas(Properties().smoothness[0]));
        splats->SetBaseMetallic(metallic);
    }
    m_TemplateCRC = crc;
    RecordUpdate(data, templateMaterial);
}

bool SplatMaterials::AnySplatMaterialHas(FastPropertyName name) const
{
    for (Material* material : m_SplatMaterials)
        if (material != nullptr && material->HasProperty(name))
            return true;
    return false;
}

// Stores everything IsUpToDate compares. It must run after all writes to the materials, or their
// change counts would differ at the next check and force an update each time.
void SplatMaterials::RecordUpdate(TerrainData* data, Material* templateMaterial)
{
    UpdateRecord& last = m_LastUpdate;
    // A base map still to be baked for the colour space is left to the next update.
    last.valid = data == nullptr || data->GetSplatDatabase().GetColorSpace() == GetActiveColorSpace();
    // The other fields keep older values here, which does no harm because they are not read while
    // the record is invalid.
    if (!last.valid)
        return;
    last.data = data;
    last.templateMaterial = templateMaterial;
    // The extra last index holds the base map material, after the splat materials; IsUpToDate uses
    // the same layout.
    for (int i = 0; i <= kMaxSplatMaterials; ++i)
    {
        const Material* material = i < kMaxSplatMaterials ? m_SplatMaterials[i] : m_BaseMapMaterial;
        last.materialChanges[i] = material != nullptr ? material->GetChangeCount() : 0;
        last.shaders[i] = material != nullptr ? material->GetShader() : nullptr;
    }
    last.layers.clear();
    last.layerTextures.clear();
    last.layerFormats.clear();
    last.alphamaps.clear();
    if (data != nullptr)
    {
        SplatDatabase& splats = data->GetSplatDatabase();
        // A full copy, because the database hands out its layers by mutable reference and edits
        // made in place can be noticed only by comparing values.
        last.layers = splats.GetSplatPrototypes();
        for (const SplatPrototype& layer : last.layers)
        {
            Texture2D* texture = layer.texture.Resolve();
            last.layerTextures.push_back(texture);
            // The format is kept beside the pointer because it decides the smoothness value, and
            // it could change while the texture object stays the same. -1 means no texture.
            last.layerFormats.push_back(texture != nullptr ? int(texture->GetTextureFormat()) : -1);
        }
        for (const PPtr<Texture2D>& alphamap : splats.GetAlphaTextures())
            last.alphamaps.push_back(alphamap.GetInstanceID());
        last.terrainSize = data->GetHeightmap().GetSize();
        last.baseMap = splats.GetBasemap();
        last.baseMetallic = splats.GetBaseMetallicTexture();
        last.requiresMetallic = splats.GetMaterialRequiresMetallic();
        last.requiresSmoothness = splats.GetMaterialRequiresSmoothness();
    }
    // Last: resolving may have loaded objects.
    last.objectTableChanges = InstanceIDMap::GetChangeCount();
}

// Compares the present state with the record, cheaper checks first, and returns false at the first
// difference.
bool SplatMaterials::IsUpToDate() const
{
    const UpdateRecord& last = m_LastUpdate;
    // This comes before any pointer in the record is followed. Those are raw pointers, so once the
    // object table has changed the IDs must be resolved again by a full update.
    if (!last.valid || InstanceIDMap::GetChangeCount() != last.objectTableChanges)
        return false;
    // A template's values are copied when they change.
    if (last.templateMaterial != nullptr && int32_t(last.templateMaterial->ComputeCRC()) != m_TemplateCRC)
        return false;
    // Must match the pass count in UpdateSplatMaterials: no alphamaps still means one pass, and
    // three alphamaps mean three.
    const int passCount = last.data != nullptr ? std::max<int>(1, int(last.alphamaps.size())) : 1;
    for (int i = 0; i <= kMaxSplatMaterials; ++i)
    {
        const Material* material = i < kMaxSplatMaterials ? m_SplatMaterials[i] : m_BaseMapMaterial;
        // A material still to be made is tried again (and its failure logged again).
        if (material == nullptr)
        {
            if (i < passCount || (i == kMaxSplatMaterials && m_BaseMapShader != nullptr && last.data != nullptr))
                return false;
            continue;
        }
        // Catches changes made to the materials from elsewhere, which the next update then
        // overwrites with the terrain's values.
        if (material->GetChangeCount() != last.materialChanges[i])
            return false;
        // A material without a property sheet counts as stale once its recorded shader has a
        // runtime shader.
        if (material->GetPropertySheet() == nullptr && last.shaders[i] != nullptr && last.shaders[i]->GetRuntimeShader() != nullptr)
            return false;
    }
    if (last.data == nullptr)
        return true;
    SplatDatabase& splats = last.data->GetSplatDatabase();
    if (splats.GetColorSpace() != GetActiveColorSpace())
        return false;
    const std::vector<SplatPrototype>& layers = splats.GetSplatPrototypes();
    // Equal sizes are needed before the loop indexes the recorded layers, textures and formats
    // with k.
    if (layers.size() != last.layers.size())
        return false;
    for (size_t k = 0; k < layers.size(); ++k)
    {
        const SplatPrototype &now = layers[k], &then = last.layers[k];
        // A smoothness that is NaN never equals itself, so such a layer makes the record stale at
        // each check.
        if (now.texture != then.texture || now.normalMap != then.normalMap || !(now.tileSize == then.tileSize) ||
            !(now.tileOffset == then.tileOffset) || !(now.specularMetallic == then.specularMetallic) || !(now.smoothness == then.smoothness))
            return false;
        const Texture2D* texture = last.layerTextures[k];
        if ((texture != nullptr ? int(texture->GetTextureFormat()) : -1) != last.layerFormats[k])
            return false;
    }
    const std::vector<PPtr<Texture2D>>& alphamaps = splats.GetAlphaTextures();
    if (alphamaps.size() != last.alphamaps.size())
        return false;
    for (size_t i = 0; i < alphamaps.size(); ++i)
        if (alphamaps[i].GetInstanceID() != last.alphamaps[i])
            return false;
    // Without a colour-space change the base map is not baked by asking for it.
    return last.data->GetHeightmap().GetSize() == last.terrainSize && splats.GetBasemap() == last.baseMap &&
           splats.GetBaseMetallicTexture() == last.baseMetallic && splats.GetMaterialRequiresMetallic() == last.requiresMetallic &&
           splats.GetMaterialRequiresSmoothness() == last.requiresSmoothness;
}

// Used only without a template. The colour's bytes are mapped from 0-255 to 0-1, so 51 becomes
// 0.2, and a shader lacking either property is left alone.
void SplatMaterials::ApplyLegacyValues(Material& material) const
{
    const SplatProperties& names = Properties();
    if (material.HasProperty(names.specColor))
        material.SetColor(names.specColor, ColorRGBA(float(m_LegacySpecular.r) / 255.0f, float(m_LegacySpecular.g) / 255.0f,
                                                     float(m_LegacySpecular.b) / 255.0f, float(m_LegacySpecular.a) / 255.0f));
    if (material.HasProperty(names.shininess))
        material.SetFloat(names.shininess, m_LegacyShininess);
}

// Fills one material per alphamap. Template values go in first so that the terrain's textures and
// layer values replace them, and legacy values go in last. Without terrain data a single material
// remains, with its textures cleared.
void SplatMaterials::UpdateSplatMaterials(Material* changedTemplate, bool noTemplate, SplatDatabase* splats)
{
    const SplatProperties& names = Properties();
    // At least one pass is kept even with no alphamaps. The loop bound caps the other end, so
    // alphamaps beyond the maximum get no material.
    const int passCount = splats != nullptr ? std::max<int>(1, int(splats->GetAlphaTextures().size())) : 1;
    for (int i = 0; i < kMaxSplatMaterials; ++i)
    {
        // A reference to the member slot, so that creating or destroying the material here updates
        // the array itself.
        Material*& material = m_SplatMaterials[i];
        if (i >= passCount)
        {
            DestroyMaterial(material);
            continue;
        }
        if (material == nullptr)
        {
            material = Material::CreateMaterialFromShader(i == 0 ? m_FirstPassShader : m_AddPassShader, Object::kHideAndDontSave);
            if (material == nullptr)
                continue;
            // Each pass draws after the one before it.
            material->SetCustomRenderQueue(material->GetActualRenderQueue() + i);
        }
        if (changedTemplate != nullptr)
        {
            material->CopyPropertiesFromMaterial(*changedTemplate);
            material->SetShaderKeywords(changedTemplate->GetShaderKeywords());
        }
        if (splats != nullptr)
        {
            if (material->HasProperty(names.mainTex))
                material->SetTexture(names.mainTex, splats->GetBasemap());
            // Only shaders whose SplatCount tag is "4" take the layer values below; others get
            // just the base map as their main texture.
            if (material->GetTagValueID(m_SplatCountTag, false) == m_FourLayersTag)
            {
                const Vector3f size = splats->GetOwner()->GetHeightmap().GetSize();
                if (material->HasProperty(names.control))
                    material->SetTexture(names.control, splats->GetAlphamapTexture(i));
                static const ShaderKeyword normalKeyword = CreateShaderKeyword("_TERRAIN_NORMAL_MAP");
                ShaderKeywordSet keywords = material->GetShaderKeywordSet();
                // Switched off first and on again by any normal map found below, so the keyword
                // disappears once the pass's last normal map is removed. The set is a local copy
                // and takes effect only when written back after the loop.
                keywords.Disable(normalKeyword);
                const std::vector<SplatPrototype>& layers = splats->GetSplatPrototypes();
                for (int j = 0; j < 4; ++j)
                {
                    // Pass 1 with j = 2 reads layer 6. With six layers, that pass fills places 0
                    // and 1 and clears 2 and 3.
                    const size_t layer = size_t(4 * i + j);
                    if (layer < layers.size())
                    {
                        const SplatPrototype& prototype = layers[layer];
                        Texture2D* texture = prototype.texture.Resolve();
                        if (material->HasProperty(names.splat[j]))
                        {
                            // Number of repeats across the terrain: a width of 600 with tiles of
                            // 15 gives 40. The tile's y runs along the terrain's z. Tile sizes are
                            // divisors here and are expected to be non-zero.
                            const float scaleX = size.x / prototype.tileSize.x, scaleY = size.z / prototype.tileSize.y;
                            material->SetTexture(names.splat[j], texture);
                            material->SetTextureScale(names.splat[j], scaleX, scaleY);
                            // The size cancels out, leaving the offset measured in tiles: 40 * 30
                            // / 600 = 2, the same as 30 / 15.
                            material->SetTextureOffset(names.splat[j], scaleX * prototype.tileOffset.x / size.x,
                                                       scaleY * prototype.tileOffset.y / size.z);
                        }
                        if (material->HasProperty(names.normal[j]))
                        {
                            Texture2D* normalMap = prototype.normalMap.Resolve();
                            material->SetTexture(names.normal[j], normalMap);
                            if (normalMap != nullptr)
                                keywords.Enable(normalKeyword);
                        }
                        const Vector4f& value = prototype.specularMetallic;
                        // The vector packs two values: x, y and z are the specular colour, and w
                        // is the metallic value set next.
                        material->SetColor(names.specular[j], ColorRGBA(value.x, value.y, value.z, 0.0f));
                        material->SetFloat(names.metallic[j], value.w);
                        // A texture with an alpha channel overrides the layer's own smoothness
                        // with 1; the layer's value is used for a missing texture or a format
                        // without alpha.
                        const bool alphaSmoothness = texture != nullptr && HasAlphaTextureFormat(texture->GetTextureFormat());
                        material->SetFloat(names.smoothness[j], alphaSmoothness ? 1.0f : prototype.smoothness);
                    }
                    else
                    {
                        // Materials are reused between updates, so a place whose layer was removed
                        // must be emptied or it would go on showing the old textures.
                        material->SetTexture(names.splat[j], nullptr);
                        material->SetTexture(names.normal[j], nullptr);
                        material->SetColor(names.specular[j], ColorRGBA(0, 0, 0, 0));
                        material->SetFloat(names.metallic[j], 0.0f);
                    }
                }
                material->SetShaderKeywordSet(keywords);
            }
        }
        else
        {
            // With no terrain data, the textures of the former terrain are detached so that the
            // remaining material stops referring to them.
            for (const FastPropertyName* name : {&names.mainTex, &names.control})
                if (material->HasProperty(*name))
                    material->SetTexture(*name, nullptr);
            for (int j = 0; j < 4; ++j)
                for (const FastPropertyName* name : {&names.splat[j], &names.normal[j]})
                    if (material->HasProperty(*name))
                        material->SetTexture(*name, nullptr);
        }
        if (noTemplate)
            ApplyLegacyValues(*material);
    }
}

// Needs both a shader and terrain data; without either, the material is destroyed, not just
// cleared. IsUpToDate applies the same condition when it decides whether a missing base map
// material calls for another update.
void SplatMaterials::UpdateBaseMapMaterial(Material* changedTemplate, bool noTemplate, SplatDatabase* splats, bool metallic)
{
    if (m_BaseMapShader == nullptr || splats == nullptr)
    {
        DestroyMaterial(m_BaseMapMaterial);
        return;
    }
    if (m_BaseMapMaterial == nullptr)
        m_BaseMapMaterial = Material::CreateMaterialFromShader(m_BaseMapShader, Object::kHideAndDontSave);
    if (m_BaseMapMaterial == nullptr)
        return;
    const SplatProperties& names = Properties();
    // Uses the answer gathered from the splat materials, so the base map's companion goes to the
    // property that matches their shading.
    const FastPropertyName& companion = metallic ? names.metallicTex : names.specularTex;
    if (changedTemplate != nullptr)
    {
        m_BaseMapMaterial->CopyPropertiesFromMaterial(*changedTemplate);
        m_BaseMapMaterial->SetShaderKeywords(changedTemplate->GetShaderKeywords());
    }
    // Set after the template copy, which could otherwise leave the template's main texture in
    // place.
    m_BaseMapMaterial->SetTexture(names.mainTex, splats->GetBasemap());
    m_BaseMapMaterial->SetTexture(companion, splats->GetBaseMetallicTexture());
    if (noTemplate)
        ApplyLegacyValues(*m_BaseMapMaterial);
}

// Appends in pass order without clearing the vector. It stops at the first empty slot, so the
// materials added are always consecutive passes starting at 0, even if a later one exists.
void SplatMaterials::GetSplatMaterials(std::vector<Material*>& materials) const
{
    for (Material* material : m_SplatMaterials)
    {
        if (material == nullptr)
            break;
        materials.push_back(material);
    }
}

void SplatMaterials::Cleanup()
{
    for (Material*& material : m_SplatMaterials)
        DestroyMaterial(material);
    DestroyMaterial(m_BaseMapMaterial);
    // Resetting the CRC makes the same template count as changed at the next update, so that the
    // newly created materials receive its values.
    m_TemplateCRC = -1;
    m_LastUpdate.valid = false;
}
