/*
 * Reads the project document, keeps it in m_Project, and turns its blocks into entries of
 * m_Objects that the rest of the builder addresses by index. ReadProject goes first: it makes
 * assets and prefabs as it meets their blocks, but only checks the shape of manager blocks.
 * MakeManagers comes back to those blocks later and records the managers in m_Managers, which
 * MakeResourceMap then searches, so the three have to run in that order. MakeSlotManagers does the
 * work for project-wide managers here and for a scene's own managers elsewhere, with the slot
 * range telling them apart. A field given in a manager's block takes precedence over a list the
 * builder would derive.
 */
#include "Tools/BundleBuilder/Builder.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "Runtime/Cameras/SceneSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Tools/BundleBuilder/OcclusionSource.h"
#include "Tools/BundleBuilder/SourceValues.h"

namespace fs = std::filesystem;

namespace
{
const char kProjectFileName[] = "ProjectSettings.txt";
const char kResourceContainerField[] = "m_Container";
// A scene settings block's occlusion file.
const char kOcclusionField[] = "occlusion";
} // namespace

// The project file: build block, managers and assets.
bool Builder::ReadProject()
{
    m_ProjectPath = m_Options.assetsFolder + "/" + kProjectFileName;
    std::string error;
    if (!ReadSourceDocument(m_ProjectPath, m_Project, error))
        return Fail(error);
    const SourceBlock* build = nullptr;
    for (const SourceBlock& block : m_Project.blocks)
    {
        if (block.keyword == "build")
        {
            // The first build block is remembered by pointer so that a second one can be refused
            // with the line of the first in its message.
            if (build != nullptr)
                return FailAt(m_ProjectPath, block.line, "a second build block (the first is on line " + std::to_string(build->line) + ")");
            build = &block;
            if (!ReadBuildBlock(block))
                return false;
        }
        else if (block.keyword == "manager")
        {
            // Nothing is made for a manager yet. MakeManagers needs all manager blocks together,
            // since it walks the slots and looks up the block for each.
            if (!CheckBlockShape(m_ProjectPath, block, true, false))
                return false;
        }
        else if (block.keyword == "asset")
        {
            // The shape check stands first so that the maker is not called on a malformed block.
            if (!CheckBlockShape(m_ProjectPath, block, true, true) || !MakeProjectAsset(block))
                return false;
        }
        else if (block.keyword == "prefab")
        {
            if (!CheckBlockShape(m_ProjectPath, block, false, true) || !ReadPrefab(block))
                return false;
        }
        else
            return FailAt(m_ProjectPath, block.line, "unknown block '" + block.keyword + "' (expected build, manager, asset or prefab)");
    }
    // Scenes are checked inside ReadBuildBlock, which never runs without a build block, so its
    // absence has to be caught here.
    if (build == nullptr)
        return Fail(m_ProjectPath + ": no build block names the scenes");
    // This waits for the end of the loop, when every prefab block has been read and m_Prefabs is
    // complete, wherever the blocks stood in the file.
    MakeControllerBehaviours();
    return true;
}

// Appends to out and does not clear it. Each string keeps its own line, so later checks on a scene
// path or an assembly can point at the item and not at the whole list. Empty strings are refused
// here, which lets ReadScenes look at a path's first character without a length check. An empty
// list passes.
bool Builder::ReadStringList(const std::string& path, const SourceField& field, std::vector<std::pair<std::string, int>>& out)
{
    if (field.value.kind != SourceValue::kList)
        return FailAt(path, field.line, "'" + field.name + "' takes a list of strings");
    for (const SourceValue& item : field.value.items)
    {
        if (item.kind != SourceValue::kString || item.text.empty())
            return FailAt(path, item.line, "'" + field.name + "' takes a list of non-empty strings");
        out.emplace_back(item.text, item.line);
    }
    return true;
}

// Fills m_ScenePaths and m_Assemblies. At least one scene is required, while the assemblies may be
// left out.
bool Builder::ReadBuildBlock(const SourceBlock& block)
{
    if (!CheckBlockShape(m_ProjectPath, block, false, false))
        return false;
    for (const SourceField& field : block.fields)
    {
        if (field.name == "scenes")
        {
            if (!ReadStringList(m_ProjectPath, field, m_ScenePaths))
                return false;
        }
        else if (field.name == "assemblies")
        {
            if (!ReadStringList(m_ProjectPath, field, m_Assemblies))
                return false;
        }
        else
            return FailAt(m_ProjectPath, field.line, "the build block has no field '" + field.name + "' (expected scenes or assemblies)");
    }
    // Tested after the loop, so it covers both a missing scenes field and an empty list.
    if (m_ScenePaths.empty())
        return FailAt(m_ProjectPath, block.line, "the build names no scene");
    for (const std::pair<std::string, int>& assembly : m_Assemblies)
    {
        // The name is joined to the managed folder just below, so a path such as "Sub/Game.dll" is
        // refused before the file is looked for.
        if (assembly.first.find('/') != std::string::npos || assembly.first == "." || assembly.first == "..")
            return FailAt(m_ProjectPath, assembly.second, "an assembly is named by its file name alone");
        if (!fs::is_regular_file(m_Options.managedFolder + "/" + assembly.first))
            return FailAt(m_ProjectPath, assembly.second,
                          "the assembly " + assembly.first + " is not in " + m_Options.managedFolder);
    }
    return true;
}

// The resource manager's map of the texts given resource paths, unless its block gives the map
// itself.
bool Builder::MakeResourceMap()
{
    const int managerClassID = Object::StringToClassID(kResourceManagerClassName);
    // The iterator points into m_Managers, whose values are in turn indexes into m_Objects, hence
    // the dereference inside the subscript further down.
    const std::vector<size_t>::const_iterator manager = std::find_if(
        m_Managers.begin(), m_Managers.end(), [&](size_t index) { return m_Objects[index].classID == managerClassID; });
    // Without resource paths a missing resource manager is no error, so this test has to come
    // before the one for the manager.
    if (m_ResourcePaths.empty())
        return true;
    if (manager == m_Managers.end())
        return Fail(m_ProjectPath + ": texts give resource paths, but the player has no resource manager");
    // A container written in the manager's block is kept whole; the collected paths are not merged
    // into it.
    if (m_Objects[*manager].FindField(kResourceContainerField) != nullptr)
        return true;
    std::vector<SourceValue> entries;
    // Each entry is a pair of the resource path and a reference to the object by its instance ID.
    for (const std::pair<std::string, size_t>& entry : m_ResourcePaths)
        entries.push_back(TupleValue({StringValue(entry.first), ObjectValue(m_Objects[entry.second].instanceID)}));
    m_Objects[*manager].fields.push_back(MakeField(kResourceContainerField, ListValue(entries)));
    return true;
}

// Every project-wide manager whose class exists, in slot order, with the fields the project
// file gives it; the scripting manager and the build settings also get the build's lists.
bool Builder::MakeManagers()
{
    std::vector<const SourceBlock*> blocks;
    for (const SourceBlock& block : m_Project.blocks)
    {
        if (block.keyword == "manager")
            blocks.push_back(&block);
    }
    // Scene -1 marks the objects as belonging to no scene. The end slot is excluded, and
    // MakeSceneObjects starts its own range at that same slot, so no slot is served by both.
    if (!MakeSlotManagers(m_ProjectPath, blocks, 0, kGameManagerSlotFirstLevelManager, kGlobalGameManagerClassID,
                          "a project-wide manager class", -1, m_Managers))
        return false;
    for (size_t index : m_Managers)
    {
        const int classID = m_Objects[index].classID;
        // The builder's lists are added after MakeSlotManagers has taken the block's fields,
        // because AddBuildListField decides by whether a field is already there.
        if (classID == MonoManager::kClassID)
            AddBuildListField(index, "m_AssemblyNames", "m_Scripts");
        else if (Object::ClassIDToString(classID) == std::string("BuildSettings"))
        {
            AddBuildListField(index, "scenes", nullptr);
            // The player compares the project's engine version with old releases (focus
            // messages), so a build records the engine it was made for.
            if (m_Objects[index].FindField("m_Version") == nullptr)
                m_Objects[index].fields.push_back(MakeField("m_Version", StringValue(GetEngineVersion())));
        }
    }
    return true;
}

// The managers of the game-manager slots [firstSlot, endSlot) whose classes exist, in slot
// order, each with the fields of the block naming its class (defaults without one), appended
// to made. A block of a class of no slot in the range, or a second block of a class, is refused.
bool Builder::MakeSlotManagers(const std::string& path, const std::vector<const SourceBlock*>& sourceBlocks, int firstSlot,
                               int endSlot, int baseClassID, const char* what, int scene, std::vector<size_t>& made)
{
    const GameManagerTable& table = GetGameManagerTable();
    std::map<int, const SourceBlock*> blocks;
    for (const SourceBlock* block : sourceBlocks)
    {
        const int classID = BlockClass(path, *block, baseClassID, what);
        if (classID < 0)
            return false;
        // A class can pass the base class check and still sit in no slot of this range. Without
        // this test its block would be dropped silently, as the loop below visits slots and not
        // blocks.
        bool seated = false;
        for (int slot = firstSlot; slot < endSlot; ++slot)
            seated = seated || table.classIDs[slot] == classID;
        if (!seated)
            return FailAt(path, block->line, block->className + " has no slot of the game-manager table");
        // emplace leaves the map unchanged when the class is already a key, and its false result
        // reveals the duplicate.
        if (!blocks.emplace(classID, block).second)
            return FailAt(path, block->line, "a second block for the manager " + block->className);
    }

    for (int slot = firstSlot; slot < endSlot; ++slot)
    {
        const int classID = table.classIDs[slot];
        const ClassRecord* record = classID < 0 ? nullptr : Object::GetClassRecord(classID);
        // Slots with a negative class ID, and classes that are unknown, abstract or without a
        // factory, are passed over, so made can be shorter than the slot range.
        if (record == nullptr || record->isAbstract || record->factory == nullptr)
            continue;
        std::map<int, const SourceBlock*>::const_iterator block = blocks.find(classID);
        const size_t index = Produce(classID, path, block != blocks.end() ? block->second->line : 0, scene);
        if (block != blocks.end() && !TakeManagerFields(path, *block->second, m_Objects[index]))
            return false;
        made.push_back(index);
    }
    return true;
}

// Scene settings may name an occlusion file, which is read and stored as the bytes of m_PVSData.
// Any other class, or scene settings without that field, has its block taken as it stands.
bool Builder::TakeManagerFields(const std::string& path, const SourceBlock& block, BuiltObject& built)
{
    if (built.classID != kSceneSettingsClassID || block.FindField(kOcclusionField) == nullptr)
        return TakeFields(path, block, {}, built);
    SourceDocument document;
    const SourceField* file = nullptr;
    if (!ReadSourceDocumentField(block, kOcclusionField, "occlusion", "Occlusion/Name.occlusion", document, file))
        return false;
    std::vector<uint8_t> data;
    std::string error;
    if (!ReadOcclusionSource(document, data, error))
        return Fail(error);
    // The field naming the file must not reach TakeFields, so it is removed from a copy of the
    // block. The pointer file points into the original's fields, and its distance from their start
    // gives the position to erase in the copy: for the third field that is 2.
    SourceBlock fields = block;
    fields.fields.erase(fields.fields.begin() + (file - block.fields.data()));
    if (!TakeFields(path, fields, {"m_PVSData"}, built))
        return false;
    std::vector<SourceValue> bytes;
    // Each byte becomes a number value holding decimal text, so the byte 200 is stored as "200".
    for (uint8_t byte : data)
        bytes.push_back(NumberValue(std::to_string(byte).c_str()));
    built.fields.push_back(MakeField("m_PVSData", ListValue(std::move(bytes))));
    return true;
}

// The build block's lists go to the managers that store them, unless the manager's block
// gives them itself.
void Builder::AddBuildListField(size_t index, const char* listField, const char* scriptsField)
{
    // Passing scriptsField does two things: it asks for the list of scripts and it makes listField
    // take the assemblies. With null, listField takes the scene paths.
    BuiltObject& built = m_Objects[index];
    // Presence alone counts, so an empty list written in the block also stops the derived one.
    if (built.FindField(listField) == nullptr)
    {
        SourceValue list;
        list.kind = SourceValue::kList;
        const std::vector<std::pair<std::string, int>>& names = scriptsField != nullptr ? m_Assemblies : m_ScenePaths;
        for (const std::pair<std::string, int>& name : names)
            list.items.push_back(StringValue(name.first));
        built.fields.push_back(MakeField(listField, list));
    }
    // Tested apart from the first list, so a block that gives its own assembly names still gets
    // the scripts added.
    if (scriptsField != nullptr && built.FindField(scriptsField) == nullptr)
    {
        SourceValue list;
        list.kind = SourceValue::kList;
        // The scripts keep the order of m_Assets, which must already hold them when this runs.
        for (size_t asset : m_Assets)
        {
            if (m_Objects[asset].classID == Object::StringToClassID(kMonoScriptClassName))
                list.items.push_back(ObjectValue(m_Objects[asset].instanceID));
        }
        built.fields.push_back(MakeField(scriptsField, list));
    }
}
