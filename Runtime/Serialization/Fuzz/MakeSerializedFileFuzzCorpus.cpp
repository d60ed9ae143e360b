// Writes the seed corpora of the serialized-file fuzz targets with the engine's own writer. For the
// file reader: one file whose stored tree equals FuzzObject's layout (stream read), one in the
// older layout (checked read through the converters), one with both types and script references,
// and one without type trees. For the bundle table of contents: a current bundle whose entries
// share a path and whose last preload run leaves the table, and one of the first stored version.
// For the player's scene loading: the scene and shared-assets files of built data folders, each
// named after its bundle.
// Usage: MakeSerializedFileFuzzCorpus <file directory> <bundle directory> [<scene directory> <data folder>...]
#include <cstdio>
#include <filesystem>
#include <string>

#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/Fuzz/FuzzObject.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// A bundle as the first stored version kept it: plain references, no preload table.
struct AssetBundleFirstVersion
{
    std::string m_Name = "first";
    // The two paths differ but end in the same file name, a.txt, and the fuzz target asks for
    // entries by bare file name as well as by full path.
    std::multimap<std::string, PPtr<Object>> m_Container = {{"assets/a.txt", {}}, {"assets/b/a.txt", {}}};
    PPtr<Object> m_MainAsset;

    static const char* GetTypeString() { return "AssetBundle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
    }
};

void Fill(AssetBundle& bundle)
{
    bundle.SetName("seed bundle");
    bundle.SetAssetBundleName("sprites");
    bundle.SetDependencies({"shared", "materials"});
    bundle.m_PreloadTable.resize(3, PPtr<Object>());
    bundle.m_Container.insert({"assets/sprites/hero.png", AssetInfo{0, 2, {}}});
    bundle.m_Container.insert({"assets/sprites/hero.png", AssetInfo{1, 2, {}}});
    // The table has 3 entries, indices 0 to 2. The runs {0, 2} and {1, 2} stay inside it and
    // overlap at index 1, while {2, 5} starts on the last entry and would reach index 6.
    bundle.m_Container.insert({"assets/sounds/jump.ogg", AssetInfo{2, 5, {}}});
    bundle.m_MainAsset = AssetInfo{0, 3, {}};
}

// Runs the value's own Transfer against a builder, so the tree lists the fields in the order the
// writer will store them. The default type name serves FuzzObject and FuzzObjectOld alike, which
// lets the old layout pass for the same class; bundles must give their own name.
template<class T>
TypeTree BuildTree(T& value, const char* typeName = "FuzzObject")
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &value, sizeof(T));
    builder.BeginTransfer("Base", typeName, &value, 0);
    value.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

// The three 16-bit m_Values take 6 bytes, so the Align after them in Transfer has padding to add.
// m_References stays empty and the elements' m_Target stays null, so the seed refers to no other
// object.
void Fill(FuzzObject& object)
{
    object.m_Count = 3;
    object.m_Scale = 1.5f;
    object.m_Small = -2;
    object.m_Flag = true;
    object.m_Name = "seed";
    object.m_Values = {1, -1, 300};
    object.m_Floats.push_back(0.25f);
    object.m_Floats.push_back(-8.0f);
    object.m_Elements.resize(2);
    object.m_Elements[0].m_Key = 7;
    object.m_Elements[0].m_Text = "first";
    object.m_Elements[1].m_Text = "second element";
    object.m_Table["a"] = 1;
    object.m_Table["bb"] = -2;
    // Needs 33 bits, so both 32-bit halves of the stored value are nonzero.
    object.m_Big = 0x123456789LL;
}

// Several values do not fit the current class's fields: 70000 and 100000 exceed int16_t, and 1LL
// << 40 exceeds int32_t, so the converters meet narrowing as well as plain widening. m_Retired has
// no field of that name in FuzzObject.
void FillOld(FuzzObjectOld& old)
{
    old.m_Count = 9;
    old.m_Scale = 4;
    old.m_Small = 70000;
    old.m_Flag = 1;
    old.m_Retired = 0xDEADBEEF;
    old.m_Name = "older";
    old.m_Values = {5, 100000};
    old.m_Floats = {2.0, -0.5};
    old.m_Elements.resize(1);
    old.m_Elements[0].m_Text = "kept";
    old.m_Table["z"] = 1LL << 40;
}

bool Write(const SerializedFileWriter& writer, const std::string& path)
{
    if (writer.WriteToFile(path.c_str()))
        return true;
    fprintf(stderr, "could not write %s\n", path.c_str());
    return false;
}

// The serialized files a scene load reads: "mainData" (the first scene), "level<n>" and
// "sharedassets<n>.assets", copied as "<bundle>-<file>"; the bundle is the data folder's parent.
bool CopySceneFiles(const std::filesystem::path& dataFolder, const std::filesystem::path& directory)
{
    namespace fs = std::filesystem;
    // A trailing slash would leave the path without a file name and shift the parent by one level.
    // For "/builds/Game/Data/" the slash is dropped, giving "/builds/Game/Data", whose parent
    // yields the bundle name "Game".
    fs::path folder = fs::absolute(dataFolder).lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path();
    const std::string bundle = folder.parent_path().filename().string();
    std::error_code error;
    int copied = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder, error))
    {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 is a prefix test. The extension check applies to shared assets
        // alone: "sharedassets0.assets" passes, "sharedassets0.assets.resS" does not.
        const bool sceneFile = name == "mainData" || name.rfind("level", 0) == 0 ||
                               (name.rfind("sharedassets", 0) == 0 && entry.path().extension() == ".assets");
        if (!entry.is_regular_file() || !sceneFile)
            continue;
        // Leaving the loop here keeps error set for the check below; copies already made stay in
        // place.
        if (!fs::copy_file(entry.path(), directory / (bundle + "-" + name), fs::copy_options::overwrite_existing, error))
            break;
        ++copied;
    }
    // A folder that opens but holds no scene file counts as a failure too, so a mistyped data
    // folder does not pass unnoticed.
    if (error || copied == 0)
    {
        fprintf(stderr, "could not copy the scene files of %s\n", dataFolder.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Four arguments, counting the program name, mean a scene directory without a data folder to
    // fill it from. Three, or five and more, are accepted.
    if (argc == 4 || argc < 3)
    {
        fprintf(stderr, "usage: %s <file directory> <bundle directory> [<scene directory> <data folder>...]\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    const std::string bundleDirectory = argv[2];
    RuntimeInitCallbacks::ExecuteInitializations();
    // Both classes are registered before InitializeAllClasses, and Produce asks for them by class
    // ID only after it, the same order the fuzz targets' StartRuntimeOnce uses.
    Object::RegisterClassCallbacks(kFuzzObjectClassID, &FuzzObject::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(AssetBundle::kClassID, &AssetBundle::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();

    FuzzObject* object = static_cast<FuzzObject*>(Object::Produce(kFuzzObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Fill(*object);
    TypeTree current = BuildTree(*object);
    FuzzObjectOld old;
    FillOld(old);
    TypeTree older = BuildTree(old);

    // Each result is combined with &=, which does not short-circuit, so one failed file does not
    // stop the later ones from being written; it only turns the exit code into 1.
    bool written = true;
    {
        SerializedFileWriter writer;
        writer.AddType(kFuzzObjectClassID, &current);
        writer.AddObject(1, kFuzzObjectClassID, kFuzzObjectClassID, *object);
        writer.AddObject(2, kFuzzObjectClassID, kFuzzObjectClassID, *object);
        written &= Write(writer, directory + "/current-layout");
    }
    {
        SerializedFileWriter writer;
        // The class ID is the current one, but the tree and the object data both come from
        // FuzzObjectOld. They must stay paired, since the tree is what tells a reader how these
        // bytes are laid out.
        writer.AddType(kFuzzObjectClassID, &older);
        writer.AddObject(1, kFuzzObjectClassID, kFuzzObjectClassID, old);
        written &= Write(writer, directory + "/older-layout");
    }
    {
        SerializedFileWriter writer;
        uint32_t scriptID[4] = {1, 2, 3, 4};
        writer.AddType(kFuzzObjectClassID, &current);
        writer.AddType(-1, &older, scriptID);
        writer.AddExternalRef(ExternalFileRef{"library/zolva default resources", 0, {0, 0, 14, 0}});
        writer.AddScriptReference(ScriptReference{1, 12000});
        writer.AddScriptReference(ScriptReference{0, 5});
        // The IDs 1, 3 and 5 leave gaps, unlike the consecutive 1 and 2 of the first file. The
        // objects of type -1 carry the older layout, matching the tree given to that type.
        writer.AddObject(1, kFuzzObjectClassID, kFuzzObjectClassID, *object);
        writer.AddObject(3, -1, 114, old, 0, 0);
        writer.AddObject(5, -1, 114, old, 0, 1);
        written &= Write(writer, directory + "/scripts-and-references");
    }
    {
        SerializedFileWriter writer;
        // Without trees the file cannot describe its own layout, so the object has to be stored as
        // the current class reads it; data from FuzzObjectOld would be misread.
        writer.SetHasTypeTrees(false);
        writer.AddType(kFuzzObjectClassID, nullptr);
        writer.AddObject(1, kFuzzObjectClassID, kFuzzObjectClassID, *object);
        written &= Write(writer, directory + "/no-type-trees");
    }
    // The last writer that uses the object is done by now, and the bundle seeds below do not need
    // it.
    DestroySingleObject(object);

    AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Fill(*bundle);
    {
        SerializedFileWriter writer;
        TypeTree tree = BuildTree(*bundle, "AssetBundle");
        writer.AddType(AssetBundle::kClassID, &tree);
        writer.AddObject(1, AssetBundle::kClassID, AssetBundle::kClassID, *bundle);
        written &= Write(writer, bundleDirectory + "/current-version");
    }
    DestroySingleObject(bundle);
    {
        AssetBundleFirstVersion first;
        // The type name and class ID are those of the real AssetBundle, while the fields come from
        // the stand-alone struct, so a reader sees the same class with a different stored tree.
        TypeTree tree = BuildTree(first, "AssetBundle");
        SerializedFileWriter writer;
        writer.AddType(AssetBundle::kClassID, &tree);
        writer.AddObject(1, AssetBundle::kClassID, AssetBundle::kClassID, first);
        written &= Write(writer, bundleDirectory + "/first-version");
    }
    // argv[3] is the shared destination and the data folders start at argv[4]. With only the two
    // required directories the loop does not run.
    for (int i = 4; i < argc; ++i)
        written &= CopySceneFiles(argv[i], argv[3]);
    RuntimeInitCallbacks::ExecuteCleanup();
    return written ? 0 : 1;
}
