/*
 * Maps shader names to shader objects and resolves the names that shader texts use for one
 * another. ScriptMapper holds the project's map in both directions, and a lookup tries the exact
 * name first, then the current name of a renamed shader. FindShaderForDependency is the entry
 * point for references between shaders: it searches either a baked dependency list or the mapper,
 * and parses the shader it finds. Because that parse can look up further shaders, the nesting
 * depth is counted in a shared static and the current shader name is put back afterwards.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Runtime/Program.h"

namespace
{
// Lookups that load and parse further shaders nest through fallbacks, UsePass and
// dependencies; a chain this deep is a cycle or a mistake, not a shader to draw with.
const int kMaxDependencyDepth = 16;
// Number of FindShaderForDependency calls now on the stack; it is back at zero once the outermost
// call returns.
int s_DependencyDepth = 0;

// Holds bare pointers, so both texts must outlive the table: they are string literals or strings
// in static storage.
struct OldShaderName
{
    const char* oldName;
    const char* currentName;
};

// Renamed to the same name under "Legacy Shaders/".
const char* const kMovedToLegacy[] = {
    "Diffuse", "Bumped Specular", "Bumped Diffuse", "VertexLit", "Parallax Specular", "Parallax Diffuse", "Specular",
    "Diffuse Detail", "Decal", "Reflective/Bumped Diffuse", "Reflective/VertexLit", "Reflective/Parallax Specular",
    "Reflective/Parallax Diffuse", "Reflective/Specular", "Reflective/Diffuse", "Reflective/Bumped VertexLit",
    "Reflective/Bumped Specular", "Reflective/Bumped Unlit", "Self-Illumin/Bumped Diffuse", "Self-Illumin/Parallax Specular",
    "Self-Illumin/Parallax Diffuse", "Self-Illumin/Specular", "Self-Illumin/Diffuse", "Self-Illumin/Bumped Specular",
    "Self-Illumin/VertexLit", "Transparent/Bumped Diffuse", "Transparent/VertexLit", "Transparent/Parallax Specular",
    "Transparent/Parallax Diffuse", "Transparent/Specular", "Transparent/Diffuse", "Transparent/Bumped Specular",
    "Transparent/Cutout/VertexLit", "Transparent/Cutout/Soft Edge Unlit", "Transparent/Cutout/Specular",
    "Transparent/Cutout/Diffuse", "Transparent/Cutout/Bumped Specular", "Transparent/Cutout/Bumped Diffuse"};

// Renames that do more than add the legacy prefix. Some old names begin with a space, which is
// part of the name and has to match.
const OldShaderName kRenamed[] = {
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"}};

// The legacy names with their prefix, built once; the table's order is kept.
const std::vector<OldShaderName>& OldShaderNames()
{
    // Built on the first call, by the initialisation of a function static.
    static const std::vector<OldShaderName> table = [] {
        // Static because the table keeps c_str() pointers into these strings.
        static std::vector<std::string> legacyNames;
        // All strings are added before any pointer is taken. Growing the vector moves the strings,
        // and a short string stores its characters inside itself, so an earlier pointer could be
        // left dangling.
        for (const char* name : kMovedToLegacy)
            legacyNames.push_back(std::string("Legacy Shaders/") + name);
        std::vector<OldShaderName> result;
        for (size_t i = 0; i < legacyNames.size(); ++i)
            result.push_back({kMovedToLegacy[i], legacyNames[i].c_str()});
        result.insert(result.end(), std::begin(kRenamed), std::end(kRenamed));
        return result;
    }();
    return table;
}

// Goes by instance ID and class, and gives null when no shader can be had for the reference;
// callers skip those entries.
Shader* ResolveShader(const PPtr<Shader>& reference)
{
    return InstanceIDToObjectOfClass<Shader>(reference.GetInstanceID(), Shader::kClassID);
}

// Returns the first dependency whose own name equals the requested name or its current form. A
// text asking for "Diffuse" therefore also finds a dependency named "Legacy Shaders/Diffuse".
Shader* FindBakedDependency(const std::string& name, const std::vector<PPtr<Shader>>& dependencies)
{
    const char* currentName = OldShaderNameToCurrent(name);
    for (const PPtr<Shader>& dependency : dependencies)
    {
        Shader* shader = ResolveShader(dependency);
        if (!shader)
            continue;
        // Must precede GetName: the name comes from the shader's text, and a shader whose parse
        // was deferred has not read it yet. A search may thus parse several dependencies before it
        // finds a match.
        shader->EnsureParsed();
        const char* shaderName = shader->GetName();
        if (name == shaderName || (currentName && strcmp(currentName, shaderName) == 0))
            return shader;
    }
    return nullptr;
}

// Baked shaders search only their own list; others go through the mapper and find nothing while
// there is none.
Shader* FindDependency(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool isBaked)
{
    Shader* shader = nullptr;
    if (isBaked)
        shader = FindBakedDependency(name, dependencies);
    else if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(name);
    if (!shader)
        return nullptr;
    // The caller is about to use the built shader, so a deferred parse is done now.
    shader->EnsureParsed();
    // Only the unbaked path records what it found, and the search keeps repeated references to one
    // shader from adding it twice.
    if (!isBaked && std::find(dependencies.begin(), dependencies.end(), PPtr<Shader>(shader)) == dependencies.end())
        dependencies.push_back(PPtr<Shader>(shader));
    return shader;
}
} // namespace

// Inverts objectToName. Shaders sharing a name all stay in the multimap, in instance ID order,
// since the source map is sorted that way and equal keys keep their insertion order.
void NameToObjectMap::Rebuild()
{
    nameToObject.clear();
    for (const ObjectToName::value_type& entry : objectToName)
        nameToObject.emplace(entry.second, entry.first);
}

// Stores one direction only; a reader must call Rebuild afterwards or lookups by name miss the new
// entries.
template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(objectToName, "m_ObjectToName");
}

ScriptMapper::ScriptMapper(MemLabelId label) : GlobalGameManager(label),
                                               m_PreloadShaders(false) {}

ScriptMapper::~ScriptMapper() = default;

// The map goes before the preload flag in the stream, and reading and writing share this body,
// which keeps their order the same.
template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    if ((transfer.GetFlags() & kTransferSkipShaderMap) == 0 || m_PreloadShaders)
    {
        // Drops what an earlier read left, so the map holds just the entries of this one.
        if constexpr (TransferFunction::IsReading())
            m_Shaders.objectToName.clear();
        transfer.Transfer(m_Shaders, "m_Shaders");
        if constexpr (TransferFunction::IsReading())
            m_Shaders.Rebuild();
    }
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

ZOLVA_DEFINE_TRANSFER_SLOTS(ScriptMapper)

Shader* ScriptMapper::FindShaderByExactName(const std::string& name)
{
    Shader* result = nullptr;
    std::pair<NameToObjectMap::NameToObject::iterator, NameToObjectMap::NameToObject::iterator> range =
        m_Shaders.nameToObject.equal_range(name);
    // A later shader replaces the result unless it is hidden and unsaved. For visible A, visible
    // B, hidden C the result goes A, B, B. If all are hidden, the first that resolves is kept.
    for (NameToObjectMap::NameToObject::iterator it = range.first; it != range.second; ++it)
    {
        Shader* shader = ResolveShader(it->second);
        if (!shader)
            continue;
        // Hidden unsaved shaders lose to any other of the same name.
        if (!result || (shader->GetHideFlags() & Object::kHideAndDontSave) != Object::kHideAndDontSave)
            result = shader;
    }
    return result;
}

// The exact name goes first, so a project shader that is really called "Diffuse" wins over the
// renamed one. The rename is applied once and not followed further.
Shader* ScriptMapper::FindShader(const std::string& name)
{
    if (Shader* shader = FindShaderByExactName(name))
        return shader;
    const char* currentName = OldShaderNameToCurrent(name);
    return currentName ? FindShaderByExactName(currentName) : nullptr;
}

// A shader already in the map keeps its first name: the insertion fails and the name map is left
// alone, so both directions still agree.
void ScriptMapper::AddShader(Shader* shader, const std::string& name)
{
    if (m_Shaders.objectToName.emplace(PPtr<Shader>(shader), name).second)
        m_Shaders.nameToObject.emplace(name, PPtr<Shader>(shader));
}

// The base class has to be registered before a class that derives from it.
void ScriptMapper::RegisterClass()
{
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kClassID, kGlobalGameManagerClassID, "ScriptMapper", sizeof(ScriptMapper),
                          &Object::ProduceHelper<ScriptMapper>, false);
}

void ScriptMapper::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
}

// The class is checked before the cast, so an empty slot or another kind of object in it gives
// null.
ScriptMapper* GetScriptMapper()
{
    Object* manager = GetGameManagerAt(kGameManagerSlotScriptMapper);
    return manager != nullptr && manager->IsDerivedFrom(ScriptMapper::kClassID) ? static_cast<ScriptMapper*>(manager) : nullptr;
}

// Scans the table in order and compares whole names, with case. The returned text lives as long as
// the program, so callers may keep the pointer.
const char* OldShaderNameToCurrent(const std::string& name)
{
    for (const OldShaderName& entry : OldShaderNames())
    {
        if (name == entry.oldName)
            return entry.currentName;
    }
    return nullptr;
}

// The dependency list belongs to the caller and may grow during the call.
Shader* FindShaderForDependency(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool isBaked)
{
    // Sixteen nested calls are let through, at depths 0 to 15; the next one returns null, which
    // ends a chain of shaders that refer to each other in a circle.
    if (s_DependencyDepth >= kMaxDependencyDepth)
        return nullptr;
    // Copied, because parsing the found shader changes the current name while the outer shader is
    // still being built and needs its own name for messages.
    const std::string currentName = GetCurrentShaderName();
    ++s_DependencyDepth;
    Shader* shader = FindDependency(name, dependencies, isBaked);
    --s_DependencyDepth;
    SetCurrentShaderName(currentName);
    return shader;
}
