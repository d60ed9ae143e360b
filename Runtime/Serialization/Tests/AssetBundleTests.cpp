/*
 * Exercises asset bundles from their stored bytes up to the loading of their assets. Hand-built
 * byte images and small structs that mimic older layouts are read into bundles, and the results
 * are compared field by field or written back and compared byte by byte. Further tests look up
 * entries by requested name, register bundles and scenes with the shared manager, and check what a
 * destroyed bundle releases. The fixture tests at the end write two linked files to disk, resolve
 * the bundle from them and read the recorded awake events to see what was loaded and in which
 * order. Hooks such as the type test and the web stream functions are process-wide, so whoever
 * sets one resets it.
 */
#include "Runtime/Serialization/Tests/PersistentManagerTestSupport.h"

#include <sys/stat.h>

#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/AssetBundleManager.h"
#include "Runtime/Serialization/DownloadCache.h"

namespace
{
// The tests' managed types are engine class IDs (offset by one, so that the base class is no null
// pointer); an object fits a type when its class derives from that class.
ScriptingClass* TypeOf(int classID)
{
    return reinterpret_cast<ScriptingClass*>(intptr_t(classID) + 1);
}

// Undoes the offset of TypeOf, so a type made from class ID 5 is pointer value 6 and is compared
// as 5 again. The load fixture installs this as the type test that decides which loaded objects
// answer a request.
bool ObjectFitsTestType(Object& object, ScriptingClass* type)
{
    return object.IsDerivedFrom(int(reinterpret_cast<intptr_t>(type) - 1));
}

AssetBundle* ProduceBundle()
{
    return ProduceTestObject<AssetBundle>(AssetBundle::kClassID);
}

// Appends the preload objects to the bundle's shared table and gives the entry the range that
// covers them. With two objects already in the table, an entry with three more gets index 2 and
// size 3. Equal keys are kept side by side, since the container is a multimap.
void AddEntry(AssetBundle& bundle, const char* key, InstanceID asset, std::vector<InstanceID> preload = {})
{
    AssetInfo info;
    // Taken before the loop below appends, because the range has to start at the old end of the
    // table.
    info.preloadIndex = int32_t(bundle.m_PreloadTable.size());
    info.preloadSize = int32_t(preload.size());
    info.asset = PPtr<Object>(asset);
    for (InstanceID instanceID : preload)
        bundle.m_PreloadTable.push_back(PPtr<Object>(instanceID));
    bundle.m_Container.insert(AssetBundle::Container::value_type(key, info));
}

// A bundle of two entries (given out of key order), a main asset and a dependency.
AssetBundle* MakeLayoutBundle()
{
    AssetBundle* bundle = ProduceBundle();
    bundle->SetName("pack");
    // Added first, so this entry owns preload index 0 although its key sorts second.
    // LayoutBundleBytes therefore lists a/x.png first, with index 1.
    AddEntry(*bundle, "b/x.png", 4, {6});
    AddEntry(*bundle, "a/x.png", 8, {12});
    // The main asset shares the range of b/x.png: index 0, size 1, which is object 6.
    bundle->m_MainAsset = AssetInfo{0, 1, PPtr<Object>(10)};
    bundle->m_RuntimeCompatibility = 7;
    bundle->SetAssetBundleName("pack");
    bundle->SetDependencies({"base"});
    return bundle;
}

void PutString(FixtureBytes& b, const std::string& text)
{
    // The length counts only the characters, not the padding. "a/x.png" takes 4 bytes of length, 7
    // of text and 1 of padding, 12 in all.
    b.Put<int32_t>(int32_t(text.size()));
    b.PutRaw(std::vector<uint8_t>(text.begin(), text.end()));
    b.Align4();
}

// A reference written without file references: the instance ID as file ID, path ID 0.
void PutReference(FixtureBytes& b, int32_t instanceID)
{
    b.Put<int32_t>(instanceID).Put<int64_t>(0);
}

// The expected image of MakeLayoutBundle, written by hand so that it does not depend on the code
// under test. The order of the calls is the stored order of the fields, and both have to change
// together with MakeLayoutBundle.
std::vector<uint8_t> LayoutBundleBytes(bool bigEndian)
{
    FixtureBytes b(bigEndian);
    PutString(b, "pack");
    b.Put<int32_t>(2);
    PutReference(b, 6);
    PutReference(b, 12);
    b.Put<int32_t>(2);
    PutString(b, "a/x.png");
    // Preload index 1 and size 1: this entry was added second, so its object 12 is the second one
    // in the table.
    b.Put<int32_t>(1).Put<int32_t>(1);
    PutReference(b, 8);
    PutString(b, "b/x.png");
    b.Put<int32_t>(0).Put<int32_t>(1);
    PutReference(b, 4);
    // The main asset has the same shape as a container value: index, size, reference.
    b.Put<int32_t>(0).Put<int32_t>(1);
    PutReference(b, 10);
    b.Put<uint32_t>(7);
    PutString(b, "pack");
    b.Put<int32_t>(1);
    PutString(b, "base");
    // One byte for the streamed-scene flag, false here, and three bytes that align the end to
    // four.
    b.PutRaw({0, 0, 0, 0});
    return b.bytes;
}

// Reads bytes described by tree into bundle through its checked pass.
void ReadChecked(const TypeTree& tree, const std::vector<uint8_t>& bytes, AssetBundle& bundle)
{
    MemoryBlocks blocks(bytes, 16);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    // The reader follows the tree, not the bundle's current layout, so the tree must describe
    // exactly these bytes. That is how the tests below feed older layouts to today's class.
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    // The root node has to be entered before the bundle transfers its fields, and left again
    // afterwards.
    reader.BeginTransfer("Base", "AssetBundle", nullptr, true);
    bundle.TransferChecked(reader);
    reader.EndTransfer();
}

// Flattens the container in iteration order, so that a comparison also checks the order of entries
// with equal keys.
std::vector<std::pair<std::string, InstanceID>> ContainerOf(const AssetBundle& bundle)
{
    std::vector<std::pair<std::string, InstanceID>> entries;
    for (const AssetBundle::Container::value_type& entry : bundle.m_Container)
        entries.emplace_back(entry.first, entry.second.asset.GetInstanceID());
    return entries;
}

// Layouts the bundles of older versions stored.
struct StoredVersion1
{
    std::string m_Name = "old";
    // Version 1 maps each key straight to a reference, without a preload range. The multimap sorts
    // the keys, so "a" is stored before "b".
    std::multimap<std::string, PPtr<Object>> m_Container{{"b", PPtr<Object>(6)}, {"a", PPtr<Object>(4)}};
    PPtr<Object> m_MainAsset{8};
    // Stored only to show that the reader passes over it: the version-1 test expects an empty
    // bundle name afterwards.
    std::string m_AssetBundleName = "ignored";

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version ends up in the tree built from this struct, and the bundle's reader chooses
        // its path by it.
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
    }
};

// Version 2 already has the preload table and the ranges. The compatibility stamp is optional
// here, so that both kinds of version-2 data can be produced from one struct.
struct StoredVersion2
{
    std::string m_Name = "two";
    std::vector<PPtr<Object>> m_PreloadTable{PPtr<Object>(6)};
    std::multimap<std::string, AssetInfo> m_Container{{"a", AssetInfo{0, 1, PPtr<Object>(4)}}};
    AssetInfo m_MainAsset{0, 1, PPtr<Object>(4)};
    uint32_t m_RuntimeCompatibility = 5;
    std::string m_AssetBundleName = "second";
    std::vector<std::string> m_Dependencies{"base"};
    bool m_IsStreamedSceneAssetBundle = true;
    // Never transferred itself. It must be set before both BuildTree and WriteFields run, because
    // the tree and the bytes have to agree on whether the stamp is present.
    bool storeCompatibility = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        if (storeCompatibility)
            transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
        transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
        // Pads after the one-byte flag, as the current layout does.
        transfer.Align();
    }
};

// A version-3 layout reduced to two fields, for testing how the reader treats fields that the tree
// lacks.
struct StoredWithoutDependencies
{
    std::string m_Name = "three";
    uint32_t m_RuntimeCompatibility = 9;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    }
};

// Records every reference the remap pass offers, and answers the ID plus 1000.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t) override
    {
        visited.push_back(instanceID);
        return instanceID + 1000;
    }
    std::vector<InstanceID> visited;
};

// Global because the release hook is a plain function without captures and has nowhere else to
// record its calls. The test that uses it clears it first.
std::vector<WebStream*> g_ReleasedStreams;
} // namespace

TEST(AssetBundleLayout, FreshBundleDefaults)
{
    ObjectScope scope;
    AssetBundle* bundle = (scope.Add(ProduceBundle()));
    EXPECT_EQ(bundle->GetHideFlags(), 61);
    // A fresh bundle starts at 1, whereas reading version 1 or 2 sets the stamp to 0. The tests
    // below tell the two cases apart by this.
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    EXPECT_TRUE(bundle->IsBulkDataObject());
    EXPECT_STREQ(Object::GetClassRecord(AssetBundle::kClassID)->className, "AssetBundle");
    EXPECT_TRUE(Object::IsDerivedFromClassID(AssetBundle::kClassID, kNamedObjectClassID));
}

TEST(AssetBundleLayout, NativePassesWriteAndReadTheStoredOrderInBothByteOrders)
{
    ObjectScope scope;
    AssetBundle* bundle = (scope.Add(MakeLayoutBundle()));
    EXPECT_EQ(WriteObject(*bundle), LayoutBundleBytes(false));

    for (bool swapped : {false, true})
    {
        AssetBundle* read = (scope.Add(ProduceBundle()));
        // Two names where the file stores one: reading has to replace the list, not append to it
        // or leave a second name behind.
        read->SetDependencies({"stale", "names"});
        const std::vector<uint8_t> bytes = LayoutBundleBytes(swapped);
        // The returned count must equal the whole image, which proves that the trailing padding is
        // consumed as well.
        EXPECT_EQ(ReadObject(*read, bytes, swapped), bytes.size()) << swapped;
        // Writing produces the native order whichever order was read, so the swapped input is also
        // compared with the unswapped image.
        EXPECT_EQ(WriteObject(*read), LayoutBundleBytes(false)) << swapped;
        ASSERT_EQ(read->GetDependencies().size(), 1u) << "resized to the stored count";
        EXPECT_STREQ(read->GetAssetBundleName(), "pack");
    }
}

TEST(AssetBundleLayout, EqualKeysKeepTheFileOrder)
{
    ObjectScope scope;
    AssetBundle* bundle = (scope.Add(ProduceBundle()));
    FixtureBytes b;
    PutString(b, "");
    b.Put<int32_t>(0);
    b.Put<int32_t>(3);
    // The file deliberately breaks key order. Sorting by key moves "a" to the front, while the two
    // "k" entries must stay as 30 before 20, since a lookup that returns the first match depends
    // on that order.
    for (const std::pair<const char*, int32_t>& entry : {std::make_pair("k", 30), std::make_pair("a", 10), std::make_pair("k", 20)})
    {
        PutString(b, entry.first);
        b.Put<int32_t>(0).Put<int32_t>(0);
        PutReference(b, entry.second);
    }
    // An empty main asset: no range and a null reference.
    b.Put<int32_t>(0).Put<int32_t>(0);
    PutReference(b, 0);
    b.Put<uint32_t>(1);
    PutString(b, "");
    b.Put<int32_t>(0);
    b.PutRaw({1, 0, 0, 0});
    // An entry from before the read. It must be gone afterwards, or reading twice into one bundle
    // would mix old and new entries.
    AddEntry(*bundle, "stale", 2);
    ReadObject(*bundle, b.bytes, false);
    const std::vector<std::pair<std::string, InstanceID>> expected = {{"a", 10}, {"k", 30}, {"k", 20}};
    EXPECT_EQ(ContainerOf(*bundle), expected) << "emptied first, equal keys in file order";
    EXPECT_TRUE(bundle->m_IsStreamedSceneAssetBundle);
}

TEST(AssetBundleLayout, TypeTreeIsVersionThreeWithTheFieldsInStoredOrder)
{
    ObjectScope scope;
    AssetBundle* bundle = (scope.Add(MakeLayoutBundle()));
    TypeTree tree;
    GenerateTypeTreeForObject(*bundle, tree, 0);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 3);
    EXPECT_STREQ(tree.Root().GetTypeName(), "AssetBundle");

    std::vector<std::string> children;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        children.emplace_back(child.GetName());
    const std::vector<std::string> expectedChildren = {"m_Name", "m_PreloadTable", "m_Container", "m_MainAsset",
                                                       "m_RuntimeCompatibility", "m_AssetBundleName", "m_Dependencies",
                                                       "m_IsStreamedSceneAssetBundle"};
    EXPECT_EQ(children, expectedChildren);

    // One row per node to check, addressed by its dotted path below the root. A byte size of -1
    // marks nodes whose size varies with their content, while fixed nodes add up: an AssetInfo is
    // 4 + 4 + 12 = 20.
    struct ExpectedNode
    {
        const char* path;
        const char* type;
        int32_t byteSize;
    };
    const ExpectedNode expected[] = {
        {"m_Name", "string", -1},
        {"m_PreloadTable", "vector", -1},
        {"m_PreloadTable.Array.data", "PPtr<Object>", 12},
        {"m_PreloadTable.Array.data.m_FileID", "int", 4},
        {"m_PreloadTable.Array.data.m_PathID", "SInt64", 8},
        {"m_Container", "map", -1},
        {"m_Container.Array.data", "pair", -1},
        {"m_Container.Array.data.first", "string", -1},
        {"m_Container.Array.data.second", "AssetInfo", 20},
        {"m_Container.Array.data.second.preloadIndex", "int", 4},
        {"m_Container.Array.data.second.preloadSize", "int", 4},
        {"m_Container.Array.data.second.asset", "PPtr<Object>", 12},
        {"m_MainAsset", "AssetInfo", 20},
        {"m_RuntimeCompatibility", "unsigned int", 4},
        {"m_AssetBundleName", "string", -1},
        {"m_Dependencies.Array.data", "string", -1},
        {"m_IsStreamedSceneAssetBundle", "bool", 1},
    };
    for (const ExpectedNode& node : expected)
    {
        const TypeTreeIterator it = tree.Root().FindChildByPath(node.path);
        // Stops here on a wrong path, because the checks below dereference the node.
        ASSERT_FALSE(it.IsNull()) << node.path;
        EXPECT_STREQ(it.GetTypeName(), node.type) << node.path;
        EXPECT_EQ(it.GetNode()->m_ByteSize, node.byteSize) << node.path;
    }
    // The flag on the last field accounts for the three padding bytes at the end of
    // LayoutBundleBytes.
    EXPECT_NE(tree.Root().FindChildByPath("m_IsStreamedSceneAssetBundle").GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter, 0u);

    // The current layout read through its own tree.
    AssetBundle* read = (scope.Add(ProduceBundle()));
    ReadChecked(tree, LayoutBundleBytes(false), *read);
    EXPECT_EQ(WriteObject(*read), LayoutBundleBytes(false));
}

TEST(AssetBundleLayout, VersionOneKeepsPlainReferencesAndReadsNothingElse)
{
    ObjectScope scope;
    StoredVersion1 stored;
    AssetBundle* bundle = (scope.Add(ProduceBundle()));
    // Tree and bytes come from the same object, so they cannot disagree about the layout.
    ReadChecked(BuildTree(stored, "AssetBundle"), WriteFields(stored), *bundle);
    EXPECT_STREQ(bundle->GetName(), "old");
    // Not the 1 of a fresh bundle: the read itself resets the stamp for data that has none.
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
    EXPECT_TRUE(bundle->m_PreloadTable.empty());
    const std::vector<std::pair<std::string, InstanceID>> expected = {{"a", 4}, {"b", 6}};
    EXPECT_EQ(ContainerOf(*bundle), expected);
    // Plain references become entries with an empty range. Loading such an entry brings in the
    // asset alone, as a later test shows.
    for (const AssetBundle::Container::value_type& entry : bundle->m_Container)
    {
        EXPECT_EQ(entry.second.preloadIndex, 0);
        EXPECT_EQ(entry.second.preloadSize, 0);
    }
    EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), 8);
    EXPECT_EQ(bundle->m_MainAsset.preloadSize, 0);
    EXPECT_STREQ(bundle->GetAssetBundleName(), "") << "no other field of a version-1 bundle is read";
}

TEST(AssetBundleLayout, VersionTwoReadsEverythingButTheCompatibilityStamp)
{
    for (bool storeCompatibility : {false, true})
    {
        ObjectScope scope;
        StoredVersion2 stored;
        stored.storeCompatibility = storeCompatibility;
        AssetBundle* bundle = (scope.Add(ProduceBundle()));
        ReadChecked(BuildTree(stored, "AssetBundle"), WriteFields(stored), *bundle);
        // Holds in both rounds: the 5 that is stored in the second round is passed over, and the
        // result stays 0.
        EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u) << storeCompatibility;
        ASSERT_EQ(bundle->m_PreloadTable.size(), 1u);
        EXPECT_EQ(bundle->m_PreloadTable[0].GetInstanceID(), 6);
        EXPECT_EQ(bundle->m_MainAsset.preloadSize, 1);
        EXPECT_STREQ(bundle->GetAssetBundleName(), "second");
        ASSERT_EQ(bundle->GetDependencies().size(), 1u);
        EXPECT_STREQ(bundle->GetDependencies()[0].c_str(), "base");
        EXPECT_TRUE(bundle->m_IsStreamedSceneAssetBundle);
    }
}

// From version 3 on, a field absent from the tree is left as it was. The kept dependency shows
// this, and the stamp of 9 shows that fields which are present are still read.
TEST(AssetBundleLayout, FieldMissingFromAVersionThreeTreeKeepsItsValue)
{
    StoredWithoutDependencies stored;
    ObjectScope scope;
    AssetBundle* bundle = (scope.Add(ProduceBundle()));
    bundle->SetDependencies({"kept"});
    ReadChecked(BuildTree(stored, "AssetBundle"), WriteFields(stored), *bundle);
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 9u);
    ASSERT_EQ(bundle->GetDependencies().size(), 1u);
    EXPECT_STREQ(bundle->GetDependencies()[0].c_str(), "kept");
}

TEST(AssetBundleLayout, RemapVisitsPreloadTableThenContainerThenMainAsset)
{
    ObjectScope scope;
    AssetBundle* bundle = (scope.Add(MakeLayoutBundle()));
    RecordingFunctor functor;
    PPtrRemapper remapper(0, true);
    remapper.SetGenerateIDFunctor(&functor);
    bundle->TransferRemap(remapper);
    // Objects 6 and 12 come from the preload table. The container follows in key order, so a/x.png
    // with 8 precedes b/x.png with 4, although it was added later. The main asset 10 is last.
    EXPECT_EQ(functor.visited, (std::vector<InstanceID>{6, 12, 8, 4, 10}));
    EXPECT_EQ(bundle->m_PreloadTable[1].GetInstanceID(), 1012) << "answers are written back";
    EXPECT_EQ(bundle->m_Container.begin()->second.asset.GetInstanceID(), 1008);
    EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), 1010);
}

TEST(AssetBundleLookup, RequestsFindTheirEntries)
{
    ObjectScope scope;
    AssetBundle* bundle = (scope.Add(ProduceBundle()));
    AddEntry(*bundle, "assets/prefabs/hero.prefab", 2);
    AddEntry(*bundle, "b/x.png", 4);
    AddEntry(*bundle, "a/x.png", 6);
    AddEntry(*bundle, "Caps/Icon.png", 8);
    struct Case
    {
        const char* request;
        std::vector<InstanceID> found;
    };
    // A request matches a whole path or a bare file name, with or without its extension, and
    // ignores case and the slash direction. A partial path such as "prefabs/hero" finds nothing.
    // Two entries are named x.png, and the one with the smaller key, a/x.png, wins. Stored keys
    // are expected in lower case: "Caps/Icon.png" is not found even by its exact spelling.
    const Case cases[] = {
        {"Assets/Prefabs/Hero.prefab", {2}},
        {"hero", {2}},
        {"HERO.prefab", {2}},
        {"assets\\prefabs\\hero.prefab", {2}},
        {"prefabs/hero", {}},
        {"x", {6}},
        {"x.png", {6}},
        {"x.jpg", {}},
        {"missing", {}},
        {"Caps/Icon.png", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        std::vector<InstanceID> found;
        // A half-open range: a failed lookup gives two equal iterators and the loop below adds
        // nothing.
        const AssetBundle::Range range = bundle->GetPathRange(c.request);
        for (AssetBundle::Container::const_iterator it = range.first; it != range.second; ++it)
            found.push_back(it->second.asset.GetInstanceID());
        EXPECT_EQ(found, c.found) << c.request;
    }
}

TEST(AssetBundleManager, RegistryFindsExactNamesAndForgetsDestroyedBundles)
{
    AssetBundleManager& manager = *GetAssetBundleManager();
    AssetBundle* first = ProduceBundle();
    AssetBundle* second = ProduceBundle();
    EXPECT_TRUE(manager.AddBundle("textures", first));
    EXPECT_TRUE(manager.AddBundle("audio", second));
    // The refused call must leave the first registration in place, which the next check confirms.
    EXPECT_FALSE(manager.AddBundle("textures", second)) << "one bundle per name";
    EXPECT_EQ(manager.FindBundleByName("textures"), first);
    EXPECT_EQ(manager.FindBundleByName("audio"), second);
    EXPECT_EQ(manager.FindBundleByName("Textures"), nullptr);
    EXPECT_EQ(manager.FindBundleByName("textures2"), nullptr);
    // Destroying a bundle also takes it out of the registry, so a lookup by name cannot return a
    // dangling pointer.
    DestroySingleObject(first);
    EXPECT_EQ(manager.FindBundleByName("textures"), nullptr);
    DestroySingleObject(second);
    EXPECT_EQ(manager.FindBundleByName("audio"), nullptr);
}

TEST(AssetBundleManager, DependenciesAddTheirPreloadObjectsOnceEach)
{
    AssetBundleManager& manager = *GetAssetBundleManager();
    ObjectScope scope;
    // Objects without a file: all records share one location, so the order is by instance ID.
    AssetBundle* base = (scope.Add(ProduceBundle()));
    // The two entries share asset 501 but have different preload objects, so both have to
    // contribute: 503 and 505 from "x", 507 from "again".
    AddEntry(*base, "x", 501, {503, 505});
    AddEntry(*base, "again", 501, {507});
    base->SetDependencies({"shared"});
    AssetBundle* shared = (scope.Add(ProduceBundle()));
    AddEntry(*shared, "y", 503, {509, 501});
    ASSERT_TRUE(manager.AddBundle("base", base));
    ASSERT_TRUE(manager.AddBundle("shared", shared));

    // The unknown name "absent" is skipped. Object 501 brings in 503, 505 and 507 from "base".
    // Object 503 is itself an asset of "shared", which is reached only through the dependency list
    // of "base", and adds 509 and 501. The repeated 511 and 501 appear once in the result.
    std::vector<InstanceID> list = {511, 501, 511};
    manager.CollectPreloadObjects({"absent", "base"}, list, false);
    EXPECT_EQ(list, (std::vector<InstanceID>{501, 503, 505, 507, 509, 511}));

    std::vector<InstanceID> plain = {511, 501, 511};
    manager.CollectPreloadObjects({}, plain, false);
    EXPECT_EQ(plain, (std::vector<InstanceID>{511, 501, 511})) << "without dependencies duplicates stay";

    // Dependencies only extend what is already listed, so an empty list stays empty instead of
    // receiving the whole content of "base".
    std::vector<InstanceID> empty;
    manager.CollectPreloadObjects({"base"}, empty, false);
    EXPECT_TRUE(empty.empty());

    // The last argument keeps scripts only.
    std::vector<InstanceID> scripts = {501, 503};
    manager.CollectPreloadObjects({"base"}, scripts, true);
    EXPECT_TRUE(scripts.empty()) << "none of them is a script";
    // The manager is shared with the other tests, so the names are given back here.
    manager.RemoveBundle(base);
    manager.RemoveBundle(shared);
}

namespace
{
// A streamed web file of the tests: whether it keeps its files in memory, and its first file.
struct TestWebStream
{
    bool inMemory;
    const char* firstFile;
};

// Turns the pointer back into the TestWebStream that the test passed off as a web stream. False
// leaves the name untouched and tells the caller to go on to the next link.
bool TestWebStreamFirstFile(const WebStream* stream, std::string& name)
{
    const TestWebStream* test = reinterpret_cast<const TestWebStream*>(stream);
    if (!test->inMemory)
        return false;
    name = test->firstFile;
    return true;
}
} // namespace

TEST(AssetBundleManager, ScenesLieInTheArchiveOfTheirBundlesSourceFile)
{
    AssetBundleManager& manager = *GetAssetBundleManager();
    for (const char* scene : {"", "Level2", "Streamed"})
        EXPECT_EQ(manager.FindArchivePathForFile(scene), "") << "nothing registered: " << scene;

    SetWebStreamFirstFileFunction(&TestWebStreamFirstFile);
    // mkdtemp replaces the trailing X characters in place, so the pattern has to be a writable
    // string.
    std::string pattern = ScratchPath("zolva-scene-XXXXXX");
    const std::string folder = mkdtemp(pattern.data());
    TestWebStream inMemory{true, "CustomAssetBundle-77"};
    TestWebStream onDisk{false, "CAB-on-disk"};
    // Only the first record counts, and its extension is dropped: "BuildPlayer-Local.sharedAssets"
    // becomes the archive name "BuildPlayer-Local".
    const BundleFileStream files{{"BuildPlayer-Local.sharedAssets", "CAB-second"}};
    const BundleFileStream noRecords;
    struct Row
    {
        TestWebStream* stream;
        bool cached;
        const BundleFileStream* file;
        const char* scene;
        const char* path;
    };
    // The in-memory stream wins over the other links; a stream on disk, the cache entry's first
    // file; then the file link's first record.
    const Row rows[] = {
        {&inMemory, true, &files, "Streamed", "archive:/CustomAssetBundle-77/BuildPlayer-Streamed"},
        {&onDisk, true, &files, "Cached", "archive:/CAB-cached/BuildPlayer-Cached"},
        {&onDisk, false, &files, "Files", "archive:/BuildPlayer-Local/BuildPlayer-Files"},
        {nullptr, false, &noRecords, "NoRecords", "archive:/BuildPlayer-NoRecords"},
        {nullptr, false, nullptr, "Bare", "archive:/BuildPlayer-Bare"},
    };
    std::vector<AssetBundle*> bundles;
    for (const Row& row : rows)
    {
        AssetBundle* bundle = ProduceBundle();
        bundle->SetWebStream(reinterpret_cast<WebStream*>(row.stream));
        // The entry's first file names the archive, and the second one must not show up in any
        // path.
        if (row.cached)
            bundle->SetCacheEntryLock(ZOLVA_NEW(CacheEntryLock, kMemFile)(folder, {"CAB-cached", "CAB-cached.resS"}));
        bundle->SetFileLink(row.file);
        ASSERT_TRUE(manager.AddBundleScene(row.scene, bundle));
        bundles.push_back(bundle);
    }
    EXPECT_FALSE(manager.AddBundleScene("Cached", bundles[0])) << "one bundle per scene";
    for (const Row& row : rows)
        EXPECT_EQ(manager.FindArchivePathForFile(row.scene), row.path) << row.scene;
    EXPECT_EQ(manager.FindArchivePathForFile("cached"), "") << "scene names are exact";

    // Destroying a bundle releases its stream and its cache lock. The links are therefore cleared
    // first, and the lock, allocated above, is deleted here exactly once.
    for (AssetBundle* bundle : bundles)
    {
        // The links are the test's own; only the registry is under test here.
        bundle->SetWebStream(nullptr);
        ZOLVA_DELETE(bundle->GetCacheEntryLock(), kMemFile);
        bundle->SetCacheEntryLock(nullptr);
        DestroySingleObject(bundle);
    }
    for (const Row& row : rows)
        EXPECT_EQ(manager.FindArchivePathForFile(row.scene), "") << "destroyed bundles carry no scene: " << row.scene;
    SetWebStreamFirstFileFunction(nullptr);
    // rmdir removes only an empty folder, so the locks have to be gone by now.
    rmdir(folder.c_str());
}

TEST(AssetBundleSources, DestroyingABundleReleasesItsDownload)
{
    // Left over entries would make the check for a bundle without links fail.
    g_ReleasedStreams.clear();
    SetWebStreamReleaseFunction([](WebStream* stream) { g_ReleasedStreams.push_back(stream); });
    std::string pattern = ScratchPath("zolva-cache-XXXXXX");
    const std::string folder = mkdtemp(pattern.data());
    const std::string lockPath = folder + "/__lock";
    DownloadCache& cache = *GetDownloadCacheManager()->GetCurrentCache();

    AssetBundle* plain = ProduceBundle();
    DestroySingleObject(plain);
    EXPECT_TRUE(g_ReleasedStreams.empty()) << "a bundle without links releases nothing";

    // Creating the lock puts a __lock file into the folder. Locking the entry in the cache is a
    // separate step, and destroying the bundle has to undo both.
    auto* lock = ZOLVA_NEW(CacheEntryLock, kMemFile)(folder, {"CAB-0f3a", "CAB-0f3a.resS"});
    ASSERT_TRUE(lock->IsHeld());
    cache.LockEntry(folder);
    struct stat info;
    EXPECT_EQ(stat(lockPath.c_str(), &info), 0) << "the entry holds its lock file";
    // Any distinct address will do, because the release function set above only records the
    // pointer.
    WebStream* stream = reinterpret_cast<WebStream*>(&info);
    AssetBundle* bundle = ProduceBundle();
    bundle->SetWebStream(stream);
    // From here on the bundle owns the lock, so the test does not delete it.
    bundle->SetCacheEntryLock(lock);
    EXPECT_TRUE(cache.IsEntryLocked(folder));
    DestroySingleObject(bundle);

    EXPECT_EQ(g_ReleasedStreams, std::vector<WebStream*>{stream});
    EXPECT_FALSE(cache.IsEntryLocked(folder));
    EXPECT_NE(stat(lockPath.c_str(), &info), 0) << "the lock file is deleted";
    SetWebStreamReleaseFunction(nullptr);
    rmdir(folder.c_str());
}

namespace
{
// Loads bundles from real files in the test folder. A test describes the bundle's content in a
// lambda, gets back the bundle read from disk, and checks the loads through the awake events.
class AssetBundleLoadTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        // Without this function no asset fits a type and every typed load returns null, as one of
        // the tests checks.
        SetAssetTypeTestFunction(&ObjectFitsTestType);
        m_BundlePath = PathOf("bundle.assets");
        m_OtherPath = PathOf("other.assets");
    }
    void TearDown() override
    {
        SetAssetTypeTestFunction(nullptr);
        PersistentManagerTest::TearDown();
    }

    InstanceID IDOf(const std::string& path, int64_t pathID) { return m_Manager->GetInstanceIDForPath(path.c_str(), pathID); }
    static bool IsLive(InstanceID instanceID) { return FindLiveObject(instanceID) != nullptr; }

    // Instance IDs in the order they were awakened, each remembered for clean-up.
    std::vector<InstanceID> AwakeOrder()
    {
        std::vector<InstanceID> order;
        for (const LoadEvent& event : AwakeEvents())
        {
            order.push_back(event.instanceID);
            // Tests that do not care about the order still call this method at their end, so that
            // the objects they loaded are registered for clean-up.
            KeepForCleanup(event.instanceID);
        }
        return order;
    }

    // The bundle file's objects: 1 the bundle, 2 a texture, 3 an asset, 4 and 7 preload assets; the
    // other file: 2 an asset, 9 a script. The bundle's contents come from fill.
    template<class Fill>
    AssetBundle* WriteAndLoadBundle(Fill&& fill)
    {
        FixtureFile other;
        other.Add<TestLoadAsset>(2, kTestLoadAssetClassID, 102);
        other.Add<TestMonoScript>(9, kMonoScriptClassID, 109);
        other.WriteTo(m_OtherPath);

        FixtureFile file;
        // This bundle only serves as the source of the file. The one returned is read back from
        // disk, with its links turned into real instance IDs.
        AssetBundle* written = ProduceBundle();
        fill(*written);
        file.AddObject(1, AssetBundle::kClassID, written);
        file.Add<TestTexture2D>(2, kTexture2DClassID, 2);
        file.Add<TestLoadAsset>(3, kTestLoadAssetClassID, 3);
        file.Add<TestLoadAsset>(4, kTestLoadAssetClassID, 4);
        file.Add<TestTexture2D>(7, kTexture2DClassID, 7);
        // The first external file, which is why fixture links address it as file 1.
        file.AddExternal(m_OtherPath);
        file.WriteTo(m_BundlePath);
        AssetBundle* bundle = Resolve<AssetBundle>(m_BundlePath, 1);
        // Drops the events of loading the bundle itself, so that a test sees only what its own
        // calls awaken.
        g_LoadEvents.clear();
        return bundle;
    }

    std::string m_BundlePath;
    std::string m_OtherPath;
};

// Fixture links name (file, path): file 0 the bundle's own file, file 1 the other file.
void AddFixtureEntry(AssetBundle& bundle, const char* key, int64_t pathID, std::vector<std::pair<int32_t, int64_t>> preload)
{
    std::vector<InstanceID> links;
    for (const std::pair<int32_t, int64_t>& link : preload)
        links.push_back(FixtureLink(link.first, link.second));
    // The asset itself lies in the bundle's own file. Only preload links can point to the other
    // one.
    AddEntry(bundle, key, FixtureLink(0, pathID), links);
}
} // namespace

TEST_F(AssetBundleLoadTest, PreloadObjectsLoadScriptsFirstThenFileByFile)
{
    AssetBundle* bundle = WriteAndLoadBundle([](AssetBundle& b) {
        AddFixtureEntry(b, "assets/hero.asset", 3, {{0, 7}, {1, 2}, {1, 9}, {0, 4}});
    });
    ASSERT_NE(bundle, nullptr);
    FileIdentifier bundleFile, otherFile;
    ASSERT_TRUE(m_Manager->GetFileIdentifier(IDOf(m_BundlePath, 4), bundleFile));
    ASSERT_TRUE(m_Manager->GetFileIdentifier(IDOf(m_OtherPath, 2), otherFile));
    // The expected order below holds only if the bundle's file has the smaller index, so this is
    // established first.
    ASSERT_LT(bundleFile.fileIndex, otherFile.fileIndex);

    Object* hero = bundle->LoadAsset("hero", TypeOf(kTestLoadAssetClassID));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetInstanceID(), IDOf(m_BundlePath, 3));
    // The table lists 7, 2, 9, 4, and none of that order survives. Script 9 comes first although
    // its file is second, then 3, 4 and 7 of the bundle's file, then 2 of the other.
    const std::vector<InstanceID> expected = {IDOf(m_OtherPath, 9), IDOf(m_BundlePath, 3), IDOf(m_BundlePath, 4),
                                              IDOf(m_BundlePath, 7), IDOf(m_OtherPath, 2)};
    EXPECT_EQ(AwakeOrder(), expected) << "the script, the asset, then each file front to back";
}

TEST_F(AssetBundleLoadTest, TypeChoosesAmongEntriesUnderOneName)
{
    AssetBundle* bundle = WriteAndLoadBundle([](AssetBundle& b) {
        AddFixtureEntry(b, "icons/hero.png", 2, {});
        AddFixtureEntry(b, "icons/hero.png", 3, {{0, 4}});
        AddFixtureEntry(b, "icons/other.png", 7, {});
    });
    ASSERT_NE(bundle, nullptr);
    // Both entries under this key are tried in file order. The texture is loaded, does not fit and
    // is passed over, and the second entry answers.
    Object* asset = bundle->LoadAsset("hero", TypeOf(kTestLoadAssetClassID));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetInstanceID(), IDOf(m_BundlePath, 3));
    EXPECT_TRUE(IsLive(IDOf(m_BundlePath, 2))) << "the texture before it was loaded too";
    EXPECT_TRUE(IsLive(IDOf(m_BundlePath, 4))) << "with its preload objects";
    EXPECT_FALSE(IsLive(IDOf(m_BundlePath, 7)));

    Object* first = bundle->LoadAsset("ICONS/HERO.PNG", TypeOf(kObjectClassID));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetInstanceID(), IDOf(m_BundlePath, 2)) << "the base type fits the first entry";
    // The name exists but no entry under it is a script, so the result is null, just as for an
    // unknown name.
    EXPECT_EQ(bundle->LoadAsset("hero", TypeOf(kMonoScriptClassID)), nullptr);
    EXPECT_EQ(bundle->LoadAsset("nothing", TypeOf(kObjectClassID)), nullptr);
    AwakeOrder();
}

TEST_F(AssetBundleLoadTest, EmptyNameLoadsEveryEntryAndAnEmptyRangeOnlyTheAsset)
{
    AssetBundle* bundle = WriteAndLoadBundle([](AssetBundle& b) {
        AddFixtureEntry(b, "b.asset", 3, {});
        AddFixtureEntry(b, "a.png", 2, {});
        AddFixtureEntry(b, "c.png", 2, {});
    });
    ASSERT_NE(bundle, nullptr);
    std::vector<Object*> textures;
    bundle->LoadAssetWithSubAssets("a", TypeOf(kTexture2DClassID), textures);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(AwakeOrder(), std::vector<InstanceID>{IDOf(m_BundlePath, 2)}) << "an empty preload range loads the asset alone";

    std::vector<Object*> all;
    // Here an empty name means every entry, unlike in GetPathRange, where it finds nothing. Object
    // 2 is listed under two keys and therefore appears twice.
    bundle->LoadAssetWithSubAssets("", TypeOf(kObjectClassID), all);
    std::vector<InstanceID> ids;
    for (Object* object : all)
        ids.push_back(object->GetInstanceID());
    EXPECT_EQ(ids, (std::vector<InstanceID>{IDOf(m_BundlePath, 2), IDOf(m_BundlePath, 3), IDOf(m_BundlePath, 2)}))
        << "container order, one result per entry";
    AwakeOrder();
}

TEST_F(AssetBundleLoadTest, RangeBeyondThePreloadTableIsCut)
{
    AssetBundle* bundle = WriteAndLoadBundle([](AssetBundle& b) {
        AddFixtureEntry(b, "hero.asset", 3, {{0, 4}});
        // The table holds one object, so this range reaches 999 places past its end. It has to be
        // set before the next entry is added: "broken.asset" sorts first and would then be what
        // begin() returns.
        b.m_Container.begin()->second.preloadSize = 1000;
        AddEntry(b, "broken.asset", FixtureLink(0, 2));
        // A negative start with size 0: the range yields nothing, but the asset itself must still
        // load.
        b.m_Container.find("broken.asset")->second.preloadIndex = -5;
    });
    ASSERT_NE(bundle, nullptr);
    EXPECT_NE(bundle->LoadAsset("hero", TypeOf(kObjectClassID)), nullptr);
    EXPECT_NE(bundle->LoadAsset("broken", TypeOf(kObjectClassID)), nullptr);
    EXPECT_TRUE(IsLive(IDOf(m_BundlePath, 4)));
    AwakeOrder();
}

TEST_F(AssetBundleLoadTest, WithoutTheScriptingLayerNoAssetFits)
{
    AssetBundle* bundle = WriteAndLoadBundle([](AssetBundle& b) { AddFixtureEntry(b, "hero.asset", 3, {}); });
    ASSERT_NE(bundle, nullptr);
    // Removed only after the bundle is loaded. Even the base type, which otherwise fits every
    // object, must then be refused.
    SetAssetTypeTestFunction(nullptr);
    EXPECT_EQ(bundle->LoadAsset("hero", TypeOf(kObjectClassID)), nullptr);
    AwakeOrder();
}

TEST_F(AssetBundleLoadTest, LoadOrderIsScriptsThenFileThenLocalIdentifier)
{
    WriteAndLoadBundle([](AssetBundle&) {});
    // Neither sorted by file nor by path. The script 9 moves to the front, then come 4 and 7 of
    // the bundle's file, then 2 of the other file.
    std::vector<InstanceID> list = {IDOf(m_BundlePath, 7), IDOf(m_OtherPath, 2), IDOf(m_OtherPath, 9), IDOf(m_BundlePath, 4)};
    GetAssetBundleManager()->CollectPreloadObjects({}, list, false);
    EXPECT_EQ(list, (std::vector<InstanceID>{IDOf(m_OtherPath, 9), IDOf(m_BundlePath, 4), IDOf(m_BundlePath, 7), IDOf(m_OtherPath, 2)}));

    // With scripts only, the texture is dropped from the caller's list, which is changed in place.
    std::vector<InstanceID> scripts = {IDOf(m_BundlePath, 7), IDOf(m_OtherPath, 9)};
    GetAssetBundleManager()->CollectPreloadObjects({}, scripts, true);
    EXPECT_EQ(scripts, std::vector<InstanceID>{IDOf(m_OtherPath, 9)});
    AwakeOrder();
}
