/*
 * Decides which output file each built object lands in and under which path ID, then serialises
 * those files into the data folder. PlaceObjects lays out the file list and comes first.
 * PlaceAssets needs that list and the filled objects, because it follows their references.
 * WriteFiles comes last, since references are stored as the fileIndex and pathID the other two
 * have set. With scenes counted from 0, scene i owns file 2*i and its shared assets file 2*i+1;
 * the built-in resources file is the last one.
 */
#include "Tools/BundleBuilder/Builder.h"

#include <algorithm>
#include <map>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Serialization/BuiltinResourceTable.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tools/BundleBuilder/BundleOutput.h"
#include "Tools/BundleBuilder/ObjectStorage.h"

namespace
{
// Every bundle object reached from a root through references of any kind, transitively.
class ReachedObjects : public GenerateIDFunctor
{
public:
    explicit ReachedObjects(const std::map<InstanceID, size_t>& byInstanceID) : m_ByInstanceID(byInstanceID) {}

    // Can be called for several roots; what they reach adds up in one set. The root goes through
    // GenerateInstanceID like any reference, so a root that is not in the map is not followed.
    void Walk(Object* root)
    {
        if (root != nullptr)
            GenerateInstanceID(root->GetInstanceID(), 0);
        // An explicit stack instead of recursion: the callback only queues what it finds, so a
        // long chain of references does not deepen the call stack.
        while (!m_Pending.empty())
        {
            Object* object = m_Pending.back();
            m_Pending.pop_back();
            PPtrRemapper remapper(TransferFlags::None, false);
            remapper.SetGenerateIDFunctor(this);
            object->TransferRemap(remapper);
        }
    }

    // Called back by the remapper for the references of the object being walked. It hands back the
    // ID it was given, so the walk leaves the references as they were.
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t) override
    {
        std::map<InstanceID, size_t>::const_iterator found = m_ByInstanceID.find(instanceID);
        // Inserting fails for an index already reached, which is what ends the walk when objects
        // refer to each other in a circle.
        if (found != m_ByInstanceID.end() && m_Reached.insert(found->second).second)
        {
            if (Object* object = InstanceIDToObject(instanceID))
                m_Pending.push_back(object);
        }
        return instanceID;
    }

    const std::set<size_t>& Indices() const { return m_Reached; }

private:
    const std::map<InstanceID, size_t>& m_ByInstanceID;
    std::set<size_t> m_Reached;
    std::vector<Object*> m_Pending;
};
} // namespace

// The synthesised clips' WAV images, each at its offset.
bool Builder::WriteSoundResource(BundleOutput& output)
{
    if (m_Clips.empty())
        return true;
    // Zeroed first, so a gap between clips reads as zeros. The copy checks no bounds: each clip's
    // offset plus its WAV size has to stay within m_SoundResourceSize.
    std::vector<uint8_t> bytes(m_SoundResourceSize, 0);
    for (const SynthesizedClip& clip : m_Clips)
        std::copy(clip.wav.begin(), clip.wav.end(), bytes.begin() + std::ptrdiff_t(clip.offset));
    std::string error;
    if (!output.WriteFile(kSoundResourceFileName, bytes, error))
        return Fail(error);
    Progress(kSoundResourceFileName, bytes.size());
    return true;
}

// Files and path IDs: managers, then the first scene, in "mainData"; each later scene in
// "level<N-1>"; a shared-assets file per scene, led by its preload list.
bool Builder::PlaceObjects()
{
    // The order of pushing is what makes the index arithmetic below hold. Three scenes give
    // mainData 0, sharedassets0.assets 1, level0 2, sharedassets1.assets 3, level1 4,
    // sharedassets2.assets 5 and the built-in file 6.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        OutputFile scene;
        scene.name = i == 0 ? "mainData" : "level" + std::to_string(i - 1);
        m_Files.push_back(scene);
        OutputFile shared;
        shared.name = "sharedassets" + std::to_string(i) + ".assets";
        m_Files.push_back(shared);
    }
    OutputFile builtin;
    builtin.name = kBuiltinResourcesPath;
    m_Files.push_back(builtin);
    m_BuiltinFileIndex = int(m_Files.size() - 1);

    for (size_t index : m_Managers)
        Place(index, 0);
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        if (m_Objects[i].scene >= 0)
            Place(i, m_Objects[i].scene * 2);
    }
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        // Placed while the shared file is still empty, so the preload list gets path ID 1.
        // PlaceAssets must therefore come later.
        const size_t preload = Produce(PreloadData::kClassID, m_Scenes[i].sourcePath, 0, int(i));
        m_Preloads.push_back(preload);
        Place(preload, int(i) * 2 + 1);
    }
    for (size_t index : m_Builtins)
    {
        // Not done through Place, which would number the object by its position; a built-in keeps
        // the pathID it already carries.
        m_Objects[index].fileIndex = m_BuiltinFileIndex;
        m_Files[size_t(m_BuiltinFileIndex)].objects.push_back(index);
    }
    return true;
}

// Assets and prefab objects go into the shared file of the first scene that reaches them
// (the managers count as the first scene's), so that loading a scene reads only what it and
// the scenes before it use. What no scene reaches, such as assets only loaded by name at run
// time, goes with the first scene's. References are followed once the objects are filled.
bool Builder::PlaceAssets()
{
    std::vector<size_t> placed;
    for (size_t index : m_Assets)
        placed.push_back(index);
    for (const Prefab& prefab : m_Prefabs)
        placed.insert(placed.end(), prefab.made.begin(), prefab.made.end());

    std::map<InstanceID, size_t> byInstanceID;
    for (size_t i = 0; i < m_Objects.size(); ++i)
        byInstanceID[m_Objects[i].instanceID] = i;
    std::vector<int> firstScene(m_Objects.size(), -1);
    for (size_t scene = 0; scene < m_Scenes.size(); ++scene)
    {
        std::vector<size_t> roots;
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            if (m_Objects[i].scene == int(scene))
                roots.push_back(i);
        }
        if (scene == 0)
        {
            for (size_t index : m_Managers)
            {
                // The resource manager is no root: an asset reached only through it and through
                // scene 2 goes with scene 2, whereas following it here would put the asset with
                // the first scene.
                if (m_Objects[index].classID != Object::StringToClassID(kResourceManagerClassName))
                    roots.push_back(index);
            }
        }
        ReachedObjects reached(byInstanceID);
        for (size_t root : roots)
            reached.Walk(m_Objects[root].object);
        for (size_t index : reached.Indices())
        {
            // Scenes are visited in ascending order, so the first one to write here is the lowest
            // and later ones leave it alone.
            if (firstScene[index] < 0)
                firstScene[index] = int(scene);
        }
    }
    // An asset first reached by scene 2 goes to file 2*2+1 = 5. One that was never reached has -1,
    // which max lifts to 0, giving file 1.
    for (size_t index : placed)
        Place(index, std::max(firstScene[index], 0) * 2 + 1);
    return true;
}

// Path IDs count from 1 in the order of placing. An index may be placed only once, or it would
// stay listed in the earlier file as well.
void Builder::Place(size_t index, int fileIndex)
{
    OutputFile& file = m_Files[size_t(fileIndex)];
    m_Objects[index].fileIndex = fileIndex;
    m_Objects[index].pathID = int64_t(file.objects.size() + 1);
    file.objects.push_back(index);
}

bool Builder::WriteFiles()
{
    BundleOutput output(m_Options.dataFolder);
    std::string error;
    if (!output.Begin(error))
        return Fail(error);

    BuilderLocationConverter converter(m_Objects, m_Files);
    ScopedLocationConverter installed(&converter);
    for (size_t f = 0; f < m_Files.size(); ++f)
    {
        const OutputFile& file = m_Files[f];
        if (int(f) == m_BuiltinFileIndex && file.objects.empty())
            continue;
        SerializedFileWriter writer;
        converter.BeginFile(int(f), &writer);
        // Both records start afresh with each file, because each file's writer gets its own types
        // and script references.
        std::set<int> types;
        // Script components name their script in the file's script table and get one stored
        // type per script (negative type IDs), since their fields depend on the script.
        std::map<InstanceID, int16_t> scriptTypes;
        for (size_t index : file.objects)
        {
            BuiltObject& built = m_Objects[index];
            int32_t typeID = built.classID;
            int16_t scriptTypeIndex = -1;
            // A MonoBehaviour without a script has ID 0 here and is stored under its plain class
            // ID.
            const InstanceID script =
                built.classID == MonoBehaviour::kClassID ? static_cast<MonoBehaviour*>(built.object)->GetScript().GetInstanceID() : 0;
            if (script != 0)
            {
                std::map<InstanceID, int16_t>::const_iterator known = scriptTypes.find(script);
                if (known == scriptTypes.end())
                {
                    ScriptReference reference;
                    converter.InstanceIDToSerializedLocation(script, reference.localFileIndex, reference.pathID);
                    writer.AddScriptReference(reference);
                    // The index is the size before insertion and has to match the order of the
                    // AddScriptReference calls. The file's first script gets index 0 and type ID
                    // -1, the second index 1 and type ID -2.
                    known = scriptTypes.emplace(script, int16_t(scriptTypes.size())).first;
                    TypeTree tree;
                    GenerateTypeTreeForObject(*built.object, tree, 0);
                    writer.AddType(-1 - known->second, &tree);
                }
                scriptTypeIndex = known->second;
                typeID = -1 - known->second;
            }
            else if (types.insert(built.classID).second)
            {
                TypeTree tree;
                GenerateTypeTreeForObject(*built.object, tree, 0);
                writer.AddType(built.classID, &tree);
            }
            std::vector<uint8_t> bytes = WriteObjectBytes(*built.object);
            if (!writer.AddObjectData(built.pathID, typeID, built.classID, bytes.data(), bytes.size(), scriptTypeIndex))
                return Fail("the object of " + built.path + ":" + std::to_string(built.line) + " could not be stored");
        }
        if (!converter.m_Dangling.empty())
            return Fail("an object of " + file.name + " refers to an object that is not part of the bundle");
        std::vector<uint8_t> bytes;
        if (!writer.WriteToMemory(bytes))
            return Fail("the engine could not store " + file.name);
        const std::string name = int(f) == m_BuiltinFileIndex ? kBuiltinResourcesFileName : file.name;
        if (!output.WriteFile(name, bytes, error))
            return Fail(error);
        Progress(name, bytes.size());
    }
    for (const std::pair<std::string, int>& assembly : m_Assemblies)
    {
        uint64_t size = 0;
        const std::string name = "Managed/" + assembly.first;
        if (!output.CopyFile(m_Options.managedFolder + "/" + assembly.first, name, size, error))
            return Fail(error);
        Progress(name, size);
    }
    if (!WriteSoundResource(output))
        return false;
    // An error that was only logged still stops the build here, before Commit.
    if (!m_LoggedErrors->empty())
        return Fail("the engine reported an error while writing: " + m_LoggedErrors->front());
    if (!output.Commit(error))
        return Fail(error);
    return true;
}
