#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/SplatDatabase.h"

class Material;
class Shader;
class TerrainData;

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
// place every culling pass; an update that would write what the materials already hold is
// skipped. Main thread.
class SplatMaterials
{
public:
    enum
    {
        kMaxSplatMaterials = 8
    };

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
    // metallic: whether any splat material has "_Metallic0".
    void UpdateBaseMapMaterial(Material* changedTemplate, bool noTemplate, SplatDatabase* splats, bool metallic);
    void ApplyLegacyValues(Material& material) const;
    bool AnySplatMaterialHas(FastPropertyName name) const;
    // Remembers what the update that just ran read and left.
    void RecordUpdate(TerrainData* data, Material* templateMaterial);
    // Whether an update now would read what the last one read and find its materials as it left
    // them, so that it would change nothing.
    bool IsUpToDate() const;

    // What the last update read and left. Under the same object table every reference resolves
    // to the object it did, so only values are compared.
    struct UpdateRecord
    {
        bool valid = false;
        uint32_t objectTableChanges = 0;
        TerrainData* data = nullptr;
        Material* templateMaterial = nullptr;
        // Per material, the splat materials then the base-map material: its change count, and
        // the shader it draws with (a shader that gains a program lets a material without a sheet
        // build one).
        uint32_t materialChanges[kMaxSplatMaterials + 1] = {};
        Shader* shaders[kMaxSplatMaterials + 1] = {};
        std::vector<SplatPrototype> layers;
        std::vector<Texture2D*> layerTextures;
        std::vector<int> layerFormats;
        std::vector<InstanceID> alphamaps;
        Vector3f terrainSize = Vector3f(0.0f, 0.0f, 0.0f);
        Texture2D* baseMap = nullptr;
        Texture2D* baseMetallic = nullptr;
        bool requiresMetallic = false;
        bool requiresSmoothness = false;
    };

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
    UpdateRecord m_LastUpdate;
};
