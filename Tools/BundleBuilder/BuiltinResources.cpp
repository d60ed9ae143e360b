#include "Tools/BundleBuilder/Builder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialization/BuiltinResourceTable.h"
#include "Tools/BundleBuilder/LightMeshes.h"
#include "Tools/BundleBuilder/SourceValues.h"
#include "Tools/BundleBuilder/WholeFile.h"

namespace
{
// The engine's shader of sprite renderers and their default material, in the built-in resources.
const char kSpriteShaderName[] = "Sprites-Default.shader";
const char kSpriteMaterialName[] = "Sprites-Default.mat";
// The built-in meshes the builder makes: the unit quad and the deferred lights' volumes.
struct MadeMesh
{
    const char* name;
    MeshSource (*make)();
};
const MadeMesh kMadeMeshes[] = {{"Quad.fbx", &MakeUnitQuadSource},
                                {"icosphere.fbx", &MakeLightIcosphereSource},
                                {"icosahedron.fbx", &MakeLightIcosahedronSource},
                                {"pyramid.fbx", &MakeLightPyramidSource}};
// The immediate-mode GUI's default skin, a script object of the engine's skin class holding the
// engine's font; its styles keep their plain defaults.
const char kDefaultSkinName[] = "GameSkin/GameSkin.guiskin";
const char kSkinScriptName[] = "GUISkin";
const char kBuiltinFontName[] = "Arial.ttf";
// The engine's shaders that the script mapper names: project shaders, by file and by the name
// they are entered under. The UI's default materials find theirs by name; the terrain's splat
// materials theirs, in a project with terrain data.
struct MappedShader
{
    const char* file;
    const char* name;
};
const MappedShader kUIShaders[] = {{"UI-Default.shader", "UI/Default"}, {"UI-DefaultFont.shader", "UI/Default Font"}};
// The first pass comes last and lists the others as its baked dependencies.
const MappedShader kTerrainShaders[] = {{"Diffuse.shader", "Legacy Shaders/Diffuse"},
                                        {"Splatmap-AddPass.shader", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
                                        {"Splatmap-FirstPass.shader", "Nature/Terrain/Diffuse"}};
// The detail renderer's shaders, one per detail render mode.
const MappedShader kDetailShaders[] = {
    {"Details-BillboardWavingDoublePass.shader", "Hidden/TerrainEngine/Details/BillboardWavingDoublePass"},
    {"Details-Vertexlit.shader", "Hidden/TerrainEngine/Details/Vertexlit"},
    {"Details-WavingDoublePass.shader", "Hidden/TerrainEngine/Details/WavingDoublePass"}};
// The tree renderers' shaders: far trees' billboards, and the mesh trees' shader last, with the
// one it draws their pictures with as its baked dependency.
const MappedShader kTreeShaders[] = {{"BillboardTree.shader", "Hidden/TerrainEngine/BillboardTree"},
                                     {"TreeSoftOcclusion-Rendertex.shader", "Hidden/TerrainEngine/Soft Occlusion Rendertex"},
                                     {"TreeSoftOcclusion.shader", "Nature/Tree Soft Occlusion"}};
const char kScriptMapperClassName[] = "ScriptMapper";
const char kScriptMapperShadersField[] = "m_Shaders";
} // namespace

// The built-in resource file's rows whose classes exist and can be described by name alone,
// and the engine shaders whose texts the engine ships.
bool Builder::MakeBuiltinResources()
{
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    const int scriptClassID = Object::StringToClassID(kMonoScriptClassName);
    const int shaderClassID = Object::StringToClassID(kShaderClassName);
    const BuiltinResourceRow* spriteMaterialRow = nullptr;
    const BuiltinResourceRow* skinRow = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        if (strcmp(rows[i].name, kDefaultSkinName) == 0)
        {
            skinRow = &rows[i];
            continue;
        }
        if (shaderClassID >= 0 && strcmp(rows[i].className, kShaderClassName) == 0)
        {
            const std::string path = std::string(ZOLVA_BUILTIN_SHADERS_DIR) + "/" + rows[i].name;
            std::string shaderText;
            const FileBytes result = ReadWholeFile(path, shaderText);
            if (result == FileBytes::kUnreadable)
                return Fail(path + ": cannot be read");
            if (result != FileBytes::kRead)
                continue;
            BuiltObject& shader = AddBuiltin(shaderClassID, rows[i]);
            shader.fields.push_back(MakeField("m_Script", StringValue(shaderText)));
            if (strcmp(rows[i].name, kFontShaderName) == 0)
                m_FontShader = shader.instanceID;
            if (strcmp(rows[i].name, kSpriteShaderName) == 0)
                m_SpriteShader = shader.instanceID;
            continue;
        }
        if (strcmp(rows[i].name, kSpriteMaterialName) == 0)
        {
            spriteMaterialRow = &rows[i];
            continue;
        }
        if (strcmp(rows[i].className, kFontClassName) == 0)
        {
            if (!MakeBuiltinFont(rows, count, rows[i]))
                return false;
            continue;
        }
        const MadeMesh* made = std::find_if(std::begin(kMadeMeshes), std::end(kMadeMeshes),
                                            [&](const MadeMesh& mesh) { return strcmp(rows[i].name, mesh.name) == 0; });
        if (made != std::end(kMadeMeshes) && strcmp(rows[i].className, kMeshClassName) == 0 &&
            Object::StringToClassID(kMeshClassName) >= 0)
        {
            AddBuiltin(Object::StringToClassID(kMeshClassName), rows[i]);
            MeshSource mesh = made->make();
            mesh.mesh = m_Builtins.back();
            m_Meshes.push_back(std::move(mesh));
            continue;
        }
        if (scriptClassID < 0 || strcmp(rows[i].className, kMonoScriptClassName) != 0)
            continue;
        BuiltObject& built = AddBuiltin(scriptClassID, rows[i]);
        built.fields.push_back(MakeField("m_ClassName", StringValue(rows[i].name)));
        built.fields.push_back(MakeField("m_Namespace", StringValue("ZolvaEngine")));
        built.fields.push_back(MakeField("m_AssemblyName", StringValue("ZolvaEngine.dll")));
        if (strcmp(rows[i].name, kSkinScriptName) == 0)
            m_SkinScript = m_Builtins.back();
    }
    if (skinRow != nullptr && m_SkinScript != kNoObject)
    {
        const InstanceID script = m_Objects[m_SkinScript].instanceID;
        BuiltObject& skin = AddBuiltin(MonoBehaviour::kClassID, *skinRow);
        SourceValue enabled;
        enabled.kind = SourceValue::kBool;
        enabled.text = "true";
        skin.fields.push_back(MakeField("m_Enabled", enabled));
        skin.fields.push_back(MakeField("m_Script", ObjectValue(script)));
        for (size_t builtin : m_Builtins)
        {
            if (m_Objects[builtin].name == kBuiltinFontName && m_Objects[builtin].classID == Object::StringToClassID(kFontClassName))
                skin.fields.push_back(MakeField("m_Font", ObjectValue(m_Objects[builtin].instanceID)));
        }
    }
    // The sprite renderers' default material draws with the engine's sprite shader; the
    // renderers hand it their textures.
    if (spriteMaterialRow != nullptr && m_SpriteShader != 0)
    {
        BuiltObject& material = AddBuiltin(Object::StringToClassID(kMaterialClassName), *spriteMaterialRow);
        material.fields.push_back(MakeField("m_Shader", ObjectValue(m_SpriteShader)));
    }
    return true;
}

// The mapped shaders as project assets, each entered in the script mapper under its name, unless
// the script mapper's block gives its map itself.
bool Builder::MakeMappedShaders()
{
    const int shaderClassID = Object::StringToClassID(kShaderClassName);
    const int mapperClassID = Object::StringToClassID(kScriptMapperClassName);
    const std::vector<size_t>::const_iterator mapper = std::find_if(
        m_Managers.begin(), m_Managers.end(), [&](size_t index) { return m_Objects[index].classID == mapperClassID; });
    if (shaderClassID < 0 || mapper == m_Managers.end() || m_Objects[*mapper].FindField(kScriptMapperShadersField) != nullptr)
        return true;
    const size_t mapperIndex = *mapper;
    std::vector<SourceValue> entries;
    std::vector<SourceValue> added;
    size_t lastAdded = 0;
    const auto addShaders = [&](const char* folder, const auto& shaders) {
        for (const MappedShader& shader : shaders)
        {
            const std::string path = std::string(folder) + "/" + shader.file;
            std::string shaderText;
            if (ReadWholeFile(path, shaderText) != FileBytes::kRead)
                return Fail(path + ": cannot be read");
            const size_t index = MakeNamedAsset(shaderClassID, shader.name, 0);
            m_Objects[index].fields.push_back(MakeField("m_Script", StringValue(shaderText)));
            // Parsed by the player, which has a device to check its programs against.
            m_MadeAssets.insert(index);
            entries.push_back(TupleValue({ObjectValue(m_Objects[index].instanceID), StringValue(shader.name)}));
            added.push_back(ObjectValue(m_Objects[index].instanceID));
            lastAdded = index;
        }
        return true;
    };
    if (!addShaders(ZOLVA_BUILTIN_SHADERS_DIR, kUIShaders))
        return false;
    if (!m_Terrains.empty())
    {
        added.clear();
        if (!addShaders(ZOLVA_TERRAIN_SHADERS_DIR, kTerrainShaders))
            return false;
        added.pop_back();
        m_Objects[lastAdded].fields.push_back(MakeField("m_Dependencies", ListValue(added)));
        if (!addShaders(ZOLVA_TERRAIN_SHADERS_DIR, kDetailShaders))
            return false;
        added.clear();
        if (!addShaders(ZOLVA_TERRAIN_SHADERS_DIR, kTreeShaders))
            return false;
        m_Objects[lastAdded].fields.push_back(MakeField("m_Dependencies", ListValue({added[1]})));
    }
    m_Objects[mapperIndex].fields.push_back(MakeField(kScriptMapperShadersField, TupleValue({ListValue(entries)})));
    return true;
}

// The engine's font, over the free font file the build names, with the texture and material
// rows of its name.
bool Builder::MakeBuiltinFont(const BuiltinResourceRow* rows, size_t count, const BuiltinResourceRow& fontRow)
{
    const int fontClassID = Object::StringToClassID(kFontClassName);
    if (fontClassID < 0)
        return true;
    const BuiltinResourceRow* textureRow = nullptr;
    const BuiltinResourceRow* materialRow = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        if (strcmp(rows[i].name, fontRow.name) != 0)
            continue;
        if (strcmp(rows[i].className, kTexture2DClassName) == 0)
            textureRow = &rows[i];
        else if (strcmp(rows[i].className, kMaterialClassName) == 0)
            materialRow = &rows[i];
    }
    if (textureRow == nullptr || materialRow == nullptr)
        return Fail(std::string("the built-in font ") + fontRow.name + " has no texture or material row");
    FontAssets assets;
    if (ReadWholeFile(ZOLVA_BUILTIN_FONT_FILE, assets.bytes) != FileBytes::kRead)
        return Fail(std::string(ZOLVA_BUILTIN_FONT_FILE) + ": cannot be read");
    AddBuiltin(fontClassID, fontRow);
    assets.font = m_Builtins.back();
    m_Objects[assets.font].fields.push_back(MakeField("m_FontNames", ListValue({StringValue("Arial")})));
    m_Objects[assets.font].fields.push_back(MakeField("m_FontSize", NumberValue(kDefaultFontSize)));
    AddBuiltin(Object::StringToClassID(kTexture2DClassName), *textureRow);
    assets.texture = m_Builtins.back();
    AddBuiltin(Object::StringToClassID(kMaterialClassName), *materialRow);
    assets.material = m_Builtins.back();
    m_Fonts.push_back(std::move(assets));
    return true;
}

// A built-in resource object of the class, named after the row and at its local identifier.
BuiltObject& Builder::AddBuiltin(int classID, const BuiltinResourceRow& row)
{
    const size_t index = Produce(classID, kBuiltinResourcesFileName, 0, -1);
    BuiltObject& built = m_Objects[index];
    built.object->SetName(row.name);
    built.name = row.name;
    built.fields.push_back(MakeField("m_Name", StringValue(row.name)));
    built.pathID = row.localFileID;
    m_Builtins.push_back(index);
    return built;
}
