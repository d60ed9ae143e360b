#include "Tools/BundleBuilder/Builder.h"

#include <algorithm>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/BundleBuilder/FieldEncoder.h"
#include "Tools/BundleBuilder/ObjectStorage.h"
#include "Tools/BundleBuilder/SourceValues.h"

namespace
{
// A font's texture starts at the size its glyph atlas starts at.
const int kFontTextureSize = 256;
} // namespace

// Each object takes its source fields through the engine's checked read of a stored object
// holding just those fields.
// The managers first: the scripting manager then opens the build's assemblies, so script
// components bind to their classes as they are filled, as they do when the player loads them.
bool Builder::FillObjects()
{
    BuilderLocationConverter converter(m_Objects, m_Files);
    ScopedLocationConverter installed(&converter);
    for (size_t index : m_Managers)
    {
        if (!FillObject(m_Objects[index]))
            return false;
    }
    if (!StartScripting())
        return false;
    // The prefabs' objects last: their scripts are project assets, which find their classes
    // as they are filled, wherever the prefab blocks stand in the project file.
    std::vector<size_t> order;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            if ((m_Objects[i].prefab >= 0) == (pass == 1))
                order.push_back(i);
        }
    }
    // The script components of scenes and prefabs take their scripts before any of their
    // script fields is filled: a field may refer to a behaviour that stands later in its file,
    // whose managed instance must exist by then. Assets are filled whole, before they awaken.
    std::vector<size_t> behaviours;
    for (size_t i : order)
    {
        BuiltObject& built = m_Objects[i];
        if (built.classID == PreloadData::kClassID || std::find(m_Managers.begin(), m_Managers.end(), i) != m_Managers.end())
            continue;
        const bool asset = std::find(m_Assets.begin(), m_Assets.end(), i) != m_Assets.end();
        if (built.classID == MonoBehaviour::kClassID && !asset)
        {
            bool scriptFieldsLeft = false;
            if (!FillNativeBehaviourFields(built, scriptFieldsLeft))
                return false;
            if (scriptFieldsLeft)
                behaviours.push_back(i);
        }
        else if (!FillObject(built))
            return false;
        if (IsFontTexture(i) &&
            !static_cast<Texture2D*>(built.object)->InitTexture(kFontTextureSize, kFontTextureSize, kTexFormatAlpha8, 0, 1))
            return FailAt(built.path, built.line, "the font's texture could not be made");
        const PictureAsset* picture = FindPicture(i);
        if (picture != nullptr && !DecodePicture(*picture, built))
            return false;
        const MeshSource* mesh = FindMesh(i);
        std::string meshError;
        int meshLine = built.line;
        if (mesh != nullptr && !ApplyMeshSource(*mesh, *static_cast<Mesh*>(built.object), meshError, meshLine))
            return FailAt(built.path, meshLine, meshError);
        if (const NavMeshSource* navMesh = FindNavMesh(i))
            ApplyNavMeshSource(*navMesh, *static_cast<NavMeshData*>(built.object));
        if (const TerrainSource* terrain = FindTerrain(i))
        {
            ApplyTerrainSource(*terrain, *static_cast<TerrainData*>(built.object));
            std::string detailError;
            if (!ApplyDetailSource(*terrain, *static_cast<TerrainData*>(built.object), detailError))
                return FailAt(built.path, terrain->detailsLine, detailError);
            if (!CheckTerrainAlphamaps(built))
                return false;
        }
        if (const ClipSource* clip = FindAnimationClip(i))
        {
            std::string clipError;
            const auto resolve = [this, &built](const SourceValue& reference, int32_t& instanceID, std::string& message) {
                return ResolveReference(built, reference, "Object", instanceID, message);
            };
            if (!ApplyClipSource(*clip, *static_cast<AnimationClip*>(built.object), resolve, clipError))
                return Fail(clipError);
        }
        // Assets awaken as loading awakens them (a script asset finds its class, a font opens
        // its file); scene objects and managers stay asleep, since awakening them would start
        // them. The textures and materials made for fonts and the picture textures stay asleep
        // too: a texture would upload to a device the builder has none of.
        if (asset && m_MadeAssets.count(i) == 0 && picture == nullptr)
        {
            const size_t errorsBefore = m_LoggedErrors->size();
            built.object->AwakeAfterLoad(kDefaultAwakeFromLoad);
            if (m_LoggedErrors->size() != errorsBefore)
                return FailAt(built.path, built.line, "the engine refused this object: " + m_LoggedErrors->at(errorsBefore));
        }
        // The default skin's script finds its class before the skin is filled.
        if (i == m_SkinScript)
            built.object->AwakeAfterLoad(kDefaultAwakeFromLoad);
        if (built.classID == MonoBehaviour::kClassID && static_cast<MonoBehaviour*>(built.object)->GetInstance() == nullptr)
        {
            const SourceField* script = built.FindField("m_Script");
            return FailAt(built.path, script != nullptr ? script->line : built.line,
                          "the script of this behaviour names no class of the build's assemblies");
        }
    }
    for (size_t i : behaviours)
    {
        if (!FillObjectFields(m_Objects[i], m_Objects[i].fields))
            return false;
    }
    // The preload lists are what the scenes' references used.
    for (size_t i = 0; i < m_Preloads.size(); ++i)
    {
        SourceValue list;
        list.kind = SourceValue::kList;
        std::vector<size_t> preloaded = m_Scenes[i].usedAssets;
        std::set<int> visited;
        for (int prefab : m_Scenes[i].usedPrefabs)
            AddPrefabToPreload(prefab, preloaded, visited);
        for (size_t asset : preloaded)
            list.items.push_back(ObjectValue(m_Objects[asset].instanceID));
        m_Objects[m_Preloads[i]].fields.push_back(MakeField("m_Assets", list));
        if (!FillObject(m_Objects[m_Preloads[i]]))
            return false;
    }
    return true;
}

// The managed runtime starts once per process, over the folder holding the assemblies.
bool Builder::StartScripting()
{
    if (!IsScriptingRuntimeInitialized())
    {
        const char* argv[] = {"zolva-bundle-builder"};
        if (!InitializeScriptingRuntime(m_Options.managedFolder.c_str(), m_Options.managedFolder.c_str(), 1, argv))
            return Fail("the managed runtime could not start over " + m_Options.managedFolder);
    }
    else if (m_Options.managedFolder != ScriptingGetDataFolder())
        return Fail("the managed runtime of this process already runs over " + std::string(ScriptingGetDataFolder()));
    for (size_t index : m_Managers)
    {
        if (m_Objects[index].classID != MonoManager::kClassID)
            continue;
        SetGameManagerAt(kGameManagerSlotMonoManager, m_Objects[index].object);
        m_ScriptingManagerSeated = true;
        // What the manager reports about the engine's own assembly is the player's start-up
        // output too, not a fault of the sources.
        const size_t errorsBefore = m_LoggedErrors->size();
        m_Objects[index].object->AwakeAfterLoad(kDefaultAwakeFromLoad);
        m_LoggedErrors->resize(errorsBefore);
    }
    return true;
}

// A script component's stored layout depends on its script: the fields its class stores
// natively (the script among them) go first, then every field against the layout the bound
// script gives.
bool Builder::FillObject(BuiltObject& built)
{
    if (built.classID != MonoBehaviour::kClassID)
        return FillObjectFields(built, built.fields);
    bool scriptFieldsLeft = false;
    return FillNativeBehaviourFields(built, scriptFieldsLeft) && (!scriptFieldsLeft || FillObjectFields(built, built.fields));
}

// The fields a script component's class stores natively, binding its script; scriptFieldsLeft
// tells whether the source gives script fields too.
bool Builder::FillNativeBehaviourFields(BuiltObject& built, bool& scriptFieldsLeft)
{
    TypeTree nativeTree;
    GenerateTypeTreeForObject(*built.object, nativeTree, 0);
    std::vector<SourceField> native;
    for (const SourceField& field : built.fields)
    {
        for (TypeTreeIterator child = nativeTree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        {
            if (field.name == child.GetName())
            {
                native.push_back(field);
                break;
            }
        }
    }
    scriptFieldsLeft = native.size() != built.fields.size();
    return FillObjectFields(built, native);
}

bool Builder::FillObjectFields(BuiltObject& built, const std::vector<SourceField>& fields)
{
    if (fields.empty())
        return true;
    FieldEncoder encoder([this, &built](const SourceValue& reference, const std::string& targetClass, int32_t& instanceID,
                                        std::string& message) {
        return ResolveReference(built, reference, targetClass, instanceID, message);
    });
    TypeTree classTree;
    GenerateTypeTreeForObject(*built.object, classTree, 0);
    TypeTree storedTree;
    std::vector<uint8_t> bytes;
    std::string message;
    int line = 0;
    std::string owner;
    if (built.classID == MonoBehaviour::kClassID && static_cast<MonoBehaviour*>(built.object)->GetInstance() != nullptr)
        owner = "the script " + static_cast<MonoBehaviour*>(built.object)->GetScriptFullName();
    if (!encoder.EncodeObject(classTree, fields, storedTree, bytes, message, line, owner))
        return FailAt(built.path, line != 0 ? line : built.line, message);

    SerializedFileWriter writer;
    writer.AddType(built.classID, &storedTree);
    writer.AddObjectData(1, built.classID, built.classID, bytes.data(), bytes.size());
    std::vector<uint8_t> file;
    if (!writer.WriteToMemory(file))
        return FailAt(built.path, built.line, "the engine could not store this object");

    const size_t errorsBefore = m_LoggedErrors->size();
    uint8_t* block = file.data();
    CacheReaderBase* cacher = ZOLVA_NEW(MemoryCacherReadBlocks, kMemFile)(&block, file.size(), file.size());
    SerializedFile* stored = ZOLVA_NEW(SerializedFile, kMemSerialization)();
    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    const int opened = stored->InitializeRead(cacher, images, 0);
    if (opened == 0)
        stored->ReadObject(1, 0, false, nullptr, nullptr, *built.object);
    stored->Release();
    if (opened != 0)
        return FailAt(built.path, built.line, "the engine could not read this object back");
    if (m_LoggedErrors->size() != errorsBefore)
        return FailAt(built.path, built.line, "the engine refused this object: " + m_LoggedErrors->at(errorsBefore));
    // A project-wide manager the player would have to repair on load (a fixed timestep of 0, no
    // quality level, an unknown orientation) is a mistake in the source, not data to ship.
    if (Object::IsDerivedFromClassID(built.classID, kGlobalGameManagerClassID))
    {
        const std::vector<uint8_t> asGiven = WriteObjectBytes(*built.object);
        built.object->CheckConsistency();
        if (WriteObjectBytes(*built.object) != asGiven)
            return FailAt(built.path, built.line,
                          std::string(built.object->GetClassName()) + " holds a value out of its range, which the engine would have to repair");
    }
    return true;
}
