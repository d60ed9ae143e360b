#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Material;
class Shader;
class SplatDatabase;

// The shader names of one terrain material type: first pass, add pass, base map.
struct TerrainShaderNames
{
    const char* firstPass;
    const char* addPass;
    const char* baseMap;
};

// The shader the project's script mapper has under name; null without one.
Shader* FindTerrainShader(const char* name);
// The row of a Terrain's material type (0 standard, 1 legacy diffuse, 2 legacy specular); 3 and
// any other value take the legacy-diffuse row.
const TerrainShaderNames& GetTerrainShaderNames(int materialType);

// The materials one enabled Terrain draws with: a first-pass material for layers 0-3, an add-pass
// material per further four layers (at most 8 in all) and the base-map material for distant
// patches. Owned by the Terrain while it is registered; it owns its materials and updates them in
// place every culling pass. Main thread.
class SplatMaterials
{
public:
    enum { kMaxSplatMaterials = 8 };

    // templateMaterial is a Material's instance ID or 0; names must stay valid (a table row).
    SplatMaterials(InstanceID terrainData, InstanceID templateMaterial, const TerrainShaderNames* names,
                   const ColorRGBA32& legacySpecular, float legacyShininess);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    void SetTerrainData(InstanceID terrainData);
    void SetMaterialTemplate(InstanceID templateMaterial, const TerrainShaderNames* names);
    void UpdateMaterials();
    // Appends the splat materials in pass order.
    void GetSplatMaterials(std::vector<Material*>& materials) const;
    Material* GetBaseMapMaterial() const { return m_BaseMapMaterial; }
    Shader* GetFirstPassShader() const { return m_FirstPassShader; }
    Shader* GetAddPassShader() const { return m_AddPassShader; }
    Shader* GetBaseMapShader() const { return m_BaseMapShader; }
    // Destroys every material.
    void Cleanup();

private:
    void FindShaders();
    void UpdateSplatMaterials(Material* changedTemplate, bool noTemplate, SplatDatabase* splats);
    void UpdateBaseMapMaterial(Material* changedTemplate, bool noTemplate, SplatDatabase* splats);
    void ApplyLegacyValues(Material& material) const;
    bool AnySplatMaterialHas(FastPropertyName name) const;

    InstanceID m_TerrainData;
    InstanceID m_Template;
    int32_t m_TemplateCRC = -1;
    const TerrainShaderNames* m_ShaderNames;
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    Shader* m_BaseMapShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    Material* m_SplatMaterials[kMaxSplatMaterials] = {};
    Material* m_BaseMapMaterial = nullptr;
    // The "SplatCount" tag and its value "4", interned once: materials are updated every frame.
    int m_SplatCountTag;
    int m_FourLayersTag;
};
