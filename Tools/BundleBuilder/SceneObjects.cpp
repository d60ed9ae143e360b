/*
 * Turns the game-object blocks of scene and prefab files into entries of m_Objects, and gathers
 * what a scene must preload for the prefabs it uses. ReadScenes and ReadPrefab each register their
 * container first and then hand its index to MakeSceneObjects, which fetches it again by that
 * index. MakeSceneObjects works in two passes: it makes all objects and components, then links
 * component lists, fathers and children by name. Names are therefore unique within a scene or
 * prefab, and the first component of each game object is its Transform, which later code takes
 * without checking.
 */
#include "Tools/BundleBuilder/Builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Tools/BundleBuilder/SourceValues.h"

namespace fs = std::filesystem;

// A prefab's file of game-object blocks, made like a scene's objects but kept with the
// project's assets. Exactly one of its game objects has no parent: the root, which references
// to the prefab's name take.
bool Builder::ReadPrefab(const SourceBlock& block)
{
    // ResolveReference finds a prefab by name and takes the first match, so a second one of the
    // same name could never be reached.
    for (const Prefab& prefab : m_Prefabs)
    {
        if (prefab.name == block.name)
            return FailAt(m_ProjectPath, block.line, "a second prefab named \"" + block.name + "\"");
    }
    SourceDocument document;
    const SourceField* file = nullptr;
    if (!ReadSourceDocumentField(block, kSourceFileField, "prefab", "Prefabs/Name.prefab", document, file))
        return false;
    for (const SourceField& field : block.fields)
    {
        // Compared by address: file is the very field the document was read from, and any other
        // field in the block is refused.
        if (&field != file)
            return FailAt(m_ProjectPath, field.line, "a prefab block names its file only");
    }
    Prefab prefab;
    prefab.name = block.name;
    prefab.line = block.line;
    prefab.objects.sourcePath = document.path;
    // The prefab must be in m_Prefabs before its objects are made, because MakeSceneObjects looks
    // it up there. That method holds a reference into the vector, so nothing it calls may append a
    // prefab.
    m_Prefabs.push_back(std::move(prefab));
    const size_t firstObject = m_Objects.size();
    if (!MakeSceneObjects(-1, document, int(m_Prefabs.size() - 1)))
        return false;
    Prefab& made = m_Prefabs.back();
    // Everything appended since firstObject belongs to this prefab. With 10 objects before it, a
    // root and one child with a Transform each are the entries 10 to 13.
    for (size_t i = firstObject; i < m_Objects.size(); ++i)
        made.made.push_back(i);
    for (const std::pair<const std::string, SceneGameObject>& named : made.objects.gameObjects)
    {
        // The father is read from the Transform, the first component. Both a missing field and an
        // explicit null mean the game object is a root.
        const SourceField* father = m_Objects[named.second.components[0]].FindField("m_Father");
        if (father != nullptr && father->value.kind != SourceValue::kNull)
            continue;
        if (!made.root.empty())
            return FailAt(document.path, m_Objects[named.second.object].line,
                          "a prefab has one root game object, and \"" + made.root + "\" is one already");
        made.root = named.first;
    }
    // Loops of parents were refused while the objects were made, so some object is a root if there
    // are any at all. An empty root thus points to a file without game objects.
    if (made.root.empty())
        return FailAt(document.path, 1, "a prefab holds its game objects, one of them without a parent");
    return true;
}

// The prefab's objects, the assets they use and those of the prefabs they use, added once each
// to a scene's preload list.
void Builder::AddPrefabToPreload(int prefabIndex, std::vector<size_t>& list, std::set<int>& visited) const
{
    // Prefabs may refer to each other or to themselves. Marking the index before going deeper ends
    // such loops: if prefab 0 uses 1 and 1 uses 0, the second visit to 0 returns here.
    if (!visited.insert(prefabIndex).second)
        return;
    const Prefab& prefab = m_Prefabs[size_t(prefabIndex)];
    // No search for duplicates is needed for these, since an object is made by one prefab and each
    // prefab is visited once per visited set.
    for (size_t index : prefab.made)
        list.push_back(index);
    // usedAssets and usedPrefabs grow while ResolveReference runs, so the list is complete only
    // after the prefab's references have been resolved.
    for (size_t asset : prefab.objects.usedAssets)
    {
        // An asset can already be listed through another prefab, so it is looked for first.
        if (std::find(list.begin(), list.end(), asset) == list.end())
            list.push_back(asset);
    }
    for (int used : prefab.objects.usedPrefabs)
        AddPrefabToPreload(used, list, visited);
}

// Reads the scenes in the order of the build block. Every failure returns at once, so scene i of
// m_Scenes is always path i of m_ScenePaths, and that index can serve as the scene index.
bool Builder::ReadScenes()
{
    for (size_t i = 0; i < m_ScenePaths.size(); ++i)
    {
        const std::string& relative = m_ScenePaths[i].first;
        // The two dots are refused anywhere in the text, so a file name such as "a..b" fails as
        // well as a real step upwards.
        if (relative.find("..") != std::string::npos || relative[0] == '/')
            return FailAt(m_ProjectPath, m_ScenePaths[i].second, "a scene path stays inside the assets folder");
        Scene scene;
        scene.sourcePath = m_Options.assetsFolder + "/" + relative;
        SourceDocument document;
        std::string error;
        // A missing file is reported at the line of the project file that names it, before the
        // reader is tried.
        if (!fs::is_regular_file(scene.sourcePath))
            return FailAt(m_ProjectPath, m_ScenePaths[i].second, "the scene " + relative + " does not exist");
        if (!ReadSourceDocument(scene.sourcePath, document, error))
            return Fail(error);
        // The scene is moved into m_Scenes before its objects are made, and the local one must not
        // be used afterwards.
        m_Scenes.push_back(std::move(scene));
        if (!MakeSceneObjects(int(i), document))
            return false;
    }
    return true;
}

// A particle system plays into its game object's particle renderer; without one nothing it
// emits is ever drawn, which is legal data but never what a source means.
void Builder::WarnOfUndrawnParticles(const std::string& path, const SourceBlock& block, const SceneGameObject& entry) const
{
    bool particles = false;
    bool renderer = false;
    // Only the game object's own components count; a renderer on a child does not silence the
    // warning. The build goes on either way.
    for (size_t component : entry.components)
    {
        particles = particles || m_Objects[component].classID == kParticleSystemClassID;
        renderer = renderer || m_Objects[component].classID == kParticleSystemRendererClassID;
    }
    if (particles && !renderer)
        fprintf(stderr, "zolva-bundle-builder: warning: %s\n",
                SourceError(path, block.line, "the particle system of \"" + block.name + "\" has no ParticleSystemRenderer: nothing it emits is drawn").c_str());
}

// The game objects of a scene, or of a prefab when prefabIndex is given (sceneIndex is then -1).
bool Builder::MakeSceneObjects(int sceneIndex, const SourceDocument& document, int prefabIndex)
{
    // Prefabs and scenes share one container type, so the rest of the method differs only where
    // prefabIndex is tested.
    Scene& scene = prefabIndex >= 0 ? m_Prefabs[size_t(prefabIndex)].objects : m_Scenes[size_t(sceneIndex)];
    const std::string& path = scene.sourcePath;
    std::vector<const SourceBlock*> managerBlocks;
    for (const SourceBlock& block : document.blocks)
    {
        if (block.keyword == "manager" && prefabIndex >= 0)
            return FailAt(path, block.line, "a prefab holds gameobject blocks only");
        if (block.keyword == "manager")
        {
            if (!CheckBlockShape(path, block, true, false))
                return false;
            // Managers are put aside until all game objects exist. The pointers lead into
            // document, which outlives this call.
            managerBlocks.push_back(&block);
            continue;
        }
        if (block.keyword != "gameobject")
            return FailAt(path, block.line, "unknown block '" + block.keyword + "' (a scene holds gameobject and manager blocks)");
        if (!CheckBlockShape(path, block, false, true))
            return false;
        // The name is the key by which fathers and references find a game object.
        if (scene.gameObjects.count(block.name) != 0)
            return FailAt(path, block.line, "a second game object named \"" + block.name + "\"");
        SceneGameObject entry;
        entry.object = Produce(kGameObjectClassID, path, block.line, sceneIndex);
        // The prefab index, with scene at -1, lets ResolveReference search the prefab's own names
        // for this object's references.
        m_Objects[entry.object].prefab = prefabIndex;
        if (!TakeFields(path, block, {"m_Component"}, m_Objects[entry.object]))
            return false;
        if (block.FindField("m_Name") == nullptr)
            m_Objects[entry.object].fields.push_back(MakeField("m_Name", StringValue(block.name)));
        // A game object a scene describes is active unless it says otherwise.
        if (block.FindField("m_IsActive") == nullptr)
        {
            SourceValue active;
            active.kind = SourceValue::kBool;
            active.text = "true";
            m_Objects[entry.object].fields.push_back(MakeField("m_IsActive", active));
        }

        for (const SourceBlock& child : block.children)
        {
            if (child.keyword != "component")
                return FailAt(path, child.line, "unknown block '" + child.keyword + "' (a game object holds component blocks)");
            if (!CheckBlockShape(path, child, true, false))
                return false;
            const int classID = BlockClass(path, child, kComponentClassID, "a component class");
            if (classID < 0)
                return false;
            // The two conditions must agree: no components yet and a Transform, or some components
            // and another class. A Transform as second component gives false and true, and so is
            // refused, like any other class in first place.
            if (entry.components.empty() != Object::IsDerivedFromClassID(classID, kTransformClassID))
                return FailAt(path, child.line, entry.components.empty() ? "the first component of a game object is its Transform" : "a game object has one Transform");
            const size_t component = Produce(classID, path, child.line, sceneIndex);
            m_Objects[component].prefab = prefabIndex;
            // The owner and the children are derived from the nesting of blocks and from m_Father,
            // so the method adds these two fields itself.
            if (!TakeFields(path, child, {"m_GameObject", "m_Children"}, m_Objects[component]))
                return false;
            m_Objects[component].fields.push_back(MakeField("m_GameObject", ObjectValue(m_Objects[entry.object].instanceID)));
            entry.components.push_back(component);
        }
        // A game object without component blocks never reaches the check inside the loop. It has
        // to stop here, because components[0] is read below without a test.
        if (entry.components.empty())
            return FailAt(path, block.line, "the game object \"" + block.name + "\" has no Transform component");
        // This has to come before the next statement, which moves the entry's component list away.
        WarnOfUndrawnParticles(path, block, entry);
        scene.gameObjects.emplace(block.name, std::move(entry));
    }
    // The scene's own managers (render settings and the like), stored with its objects.
    std::vector<size_t> sceneManagers;
    if (prefabIndex < 0 && !MakeSlotManagers(path, managerBlocks, kGameManagerSlotFirstLevelManager, kGameManagerSlotCount,
                                             kLevelGameManagerClassID, "a scene's manager class", sceneIndex, sceneManagers))
        return false;

    // The component lists, and each transform's children from the fathers the sources name.
    std::map<size_t, std::vector<size_t>> children;
    std::vector<std::pair<int, const SceneGameObject*>> ordered;
    for (const std::pair<const std::string, SceneGameObject>& named : scene.gameObjects)
        ordered.emplace_back(m_Objects[named.second.object].line, &named.second);
    std::sort(ordered.begin(), ordered.end(),
              [](const std::pair<int, const SceneGameObject*>& a, const std::pair<int, const SceneGameObject*>& b) { return a.first < b.first; });
    for (const std::pair<int, const SceneGameObject*>& item : ordered)
    {
        const SceneGameObject& gameObject = *item.second;
        SourceValue list;
        list.kind = SourceValue::kList;
        // Each entry of m_Component pairs a component's class ID with a reference to it, in the
        // order of the source.
        for (size_t component : gameObject.components)
        {
            SourceValue pair;
            pair.kind = SourceValue::kTuple;
            SourceValue classID;
            classID.kind = SourceValue::kNumber;
            classID.text = std::to_string(m_Objects[component].classID);
            pair.items.push_back(classID);
            pair.items.push_back(ObjectValue(m_Objects[component].instanceID));
            list.items.push_back(pair);
        }
        m_Objects[gameObject.object].fields.push_back(MakeField("m_Component", list));

        const size_t transform = gameObject.components[0];
        for (const SourceField& field : m_Objects[transform].fields)
        {
            if (field.name != "m_Father" || field.value.kind == SourceValue::kNull)
                continue;
            if (field.value.kind != SourceValue::kReference)
                return FailAt(path, field.line, "'m_Father' takes a reference to a game object (@\"Name\") or null");
            // Fathers are searched in this scene or prefab alone, so a prefab's name cannot serve
            // as a parent.
            std::map<std::string, SceneGameObject>::const_iterator father = scene.gameObjects.find(field.value.text);
            if (father == scene.gameObjects.end())
                return FailAt(path, field.line, "no game object named \"" + field.value.text + "\" in this " + (prefabIndex >= 0 ? "prefab" : "scene"));
            // A chain of fathers that comes back to this object would never reach a root.
            const SceneGameObject* step = &father->second;
            // The walk climbs from the father towards the root. If A's father is B and B's is A,
            // it starts at B and meets A on the second round. The bound matters for an object that
            // hangs below a loop without being part of it: it never meets itself, and the loop is
            // reported when one of its own members is handled.
            for (size_t hops = 0; hops <= scene.gameObjects.size(); ++hops)
            {
                if (step == &gameObject)
                    return FailAt(path, field.line, "the parents of \"" + field.value.text + "\" lead back to itself");
                const SourceField* next = m_Objects[step->components[0]].FindField("m_Father");
                // Here the chain ends at a root or at a father of the wrong kind. The latter is
                // reported when that object has its own turn, as is an unknown name just below.
                if (next == nullptr || next->value.kind != SourceValue::kReference)
                    break;
                std::map<std::string, SceneGameObject>::const_iterator up = scene.gameObjects.find(next->value.text);
                if (up == scene.gameObjects.end())
                    break;
                step = &up->second;
            }
            // The key is the father's Transform and not its game object, as transforms hold the
            // child list.
            children[father->second.components[0]].push_back(transform);
        }
    }
    // Written after the loop, when each list is complete, so that a transform gets a single
    // m_Children field. Transforms without children get none.
    for (const std::pair<const size_t, std::vector<size_t>>& entry : children)
    {
        SourceValue list;
        list.kind = SourceValue::kList;
        for (size_t child : entry.second)
            list.items.push_back(ObjectValue(m_Objects[child].instanceID));
        m_Objects[entry.first].fields.push_back(MakeField("m_Children", list));
    }
    return true;
}
