#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"

namespace
{
// Stands in for a reading pass: serves stored fields by name; absent fields are left alone.
struct FakeReader
{
    int storedVersion = 2;
    std::map<std::string, std::vector<std::string>> stringLists;
    std::map<std::string, std::string> strings;
    // Unset means the field is absent from the data, which differs from a stored list that is
    // empty.
    std::optional<std::vector<SortingLayerEntry>> sortingLayers;

    bool IsReading() const { return true; }
    // Matches one exact version, so a reader left at 2 answers false when asked about version 1.
    bool IsOldVersion(int version) const { return storedVersion == version; }
    void SetVersion(int) {}
    void Transfer(std::vector<std::string>& value, const char* name, int = 0)
    {
        auto found = stringLists.find(name);
        if (found != stringLists.end())
            value = found->second;
    }
    void Transfer(std::string& value, const char* name, int = 0)
    {
        auto found = strings.find(name);
        if (found != strings.end())
            value = found->second;
    }
    void Transfer(std::vector<SortingLayerEntry>& value, const char*, int = 0)
    {
        if (sortingLayers)
            value = *sortingLayers;
    }
};

// Stands in for the write pass: records what would be stored.
struct FakeWriter
{
    std::map<std::string, std::vector<std::string>> stringLists;
    std::vector<SortingLayerEntry> sortingLayers;
    int version = 0;

    bool IsReading() const { return false; }
    bool IsOldVersion(int) const { return false; }
    void SetVersion(int value) { version = value; }
    void Transfer(std::vector<std::string>& value, const char* name, int = 0) { stringLists[name] = value; }
    // Single strings land in the same map as one-element lists.
    void Transfer(std::string& value, const char* name, int = 0) { stringLists[name] = {value}; }
    void Transfer(std::vector<SortingLayerEntry>& value, const char*, int = 0) { sortingLayers = value; }
};

class TagManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = static_cast<TagManager*>(Object::Produce(kTagManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }
    void TearDown() override { DestroySingleObject(m_Manager); }

    // Builds the stored form of the layer list: 32 entries where the index is the layer number and
    // unnamed layers are empty. Indices passed in must lie in 0 to 31.
    std::vector<std::string> UserLayers(std::initializer_list<std::pair<int, const char*>> named)
    {
        std::vector<std::string> layers(32);
        for (const auto& entry : named)
            layers[entry.first] = entry.second;
        return layers;
    }

    TagManager* m_Manager = nullptr;
};

TEST_F(TagManagerTest, FreshManagerKnowsNothing)
{
    EXPECT_EQ(m_Manager->StringToTag("Untagged"), -1);
    EXPECT_TRUE(m_Manager->GetSortingLayers().empty());
}

TEST_F(TagManagerTest, LoadRegistersBuiltinsAndProjectTags)
{
    FakeReader reader;
    // The empty entry uses up no number: project tags count from 20000, so "Enemy" gets 20000 and
    // "Coin" 20001.
    reader.stringLists["tags"] = {"Enemy", "", "Coin"};
    m_Manager->Transfer(reader);

    struct Case
    {
        const char* name;
        int tag;
    } cases[] = {{"Untagged", 0}, {"Respawn", 1}, {"Finish", 2}, {"EditorOnly", 3}, {"MainCamera", 5}, {"Player", 6}, {"GameController", 7}, {"Enemy", 20000}, {"Coin", 20001}, {"Nothing", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(m_Manager->StringToTag(c.name), c.tag) << c.name;
}

TEST_F(TagManagerTest, OnlyUserLayersComeFromTheFile)
{
    FakeReader reader;
    // Layer 3 lies below the first user layer, 8, so its stored name is dropped. "Player" is also
    // a built-in tag, but tags and layers have separate names.
    reader.stringLists["layers"] = UserLayers({{3, "Three"}, {8, "Ground"}, {9, "Player"}});
    m_Manager->Transfer(reader);

    EXPECT_EQ(m_Manager->LayerNameToIndex("Ignore Raycast"), 2);
    EXPECT_EQ(m_Manager->LayerNameToIndex("UI"), 5);
    EXPECT_EQ(m_Manager->LayerNameToIndex("Ground"), 8);
    EXPECT_EQ(m_Manager->LayerNameToIndex("Three"), -1);
    EXPECT_EQ(m_Manager->GetLayerName(3), "");
    EXPECT_EQ(m_Manager->GetLayerName(9), "Player");
    // The first unnamed user layer answers for the empty name.
    EXPECT_EQ(m_Manager->LayerNameToIndex(""), 10);

    LogCapture capture;
    EXPECT_EQ(m_Manager->GetLayerName(32), "");
    EXPECT_EQ(m_Manager->GetLayerName(-1), "");
    EXPECT_NE(capture.Take().find("Layer index out of bounds"), std::string::npos);
}

TEST_F(TagManagerTest, EmptyNameIsUnknownWhenEveryUserLayerIsNamed)
{
    std::vector<std::string> layers(32);
    // Naming 8 to 31 leaves no user layer to answer for the empty name. Unnamed built-in layers
    // such as 3 do not answer for it.
    for (int layer = 8; layer < 32; ++layer)
        layers[layer] = "Layer" + std::to_string(layer);
    FakeReader reader;
    reader.stringLists["layers"] = layers;
    m_Manager->Transfer(reader);
    EXPECT_EQ(m_Manager->LayerNameToIndex(""), -1);
}

TEST_F(TagManagerTest, Version1FilesStoreLayersAsSeparateFields)
{
    FakeReader reader;
    reader.storedVersion = 1;
    reader.strings["Builtin Layer 3"] = "Ignored";
    reader.strings["User Layer 8"] = "Ground";
    reader.strings["User Layer 31"] = "Last";
    // Planted to show that the list is not consulted for version 1, although the reader would
    // serve it.
    reader.stringLists["layers"] = UserLayers({{8, "NotReadInVersion1"}});
    m_Manager->Transfer(reader);

    EXPECT_EQ(m_Manager->LayerNameToIndex("Ground"), 8);
    EXPECT_EQ(m_Manager->LayerNameToIndex("Last"), 31);
    EXPECT_EQ(m_Manager->LayerNameToIndex("Ignored"), -1);
    EXPECT_EQ(m_Manager->LayerNameToIndex("NotReadInVersion1"), -1);
    EXPECT_EQ(m_Manager->LayerNameToIndex("Default"), 0);
}

TEST_F(TagManagerTest, SortingLayersGetADefault)
{
    // The query is a unique ID and the expected value is its position relative to the default
    // layer, the one with ID 0. With {7, 0, 9} the default sits at 1, so 7 gives 0 - 1 = -1 and 9
    // gives 2 - 1 = 1; the unknown 42 gives 0. {7, 9} has no default, so one is put in front and 9
    // gives 2 - 0 = 2.
    struct Case
    {
        std::vector<uint32_t> storedIDs;
        int defaultIndex;
        uint32_t query;
        int expected;
    } cases[] = {
        {{7, 9}, 0, 9, 2},
        {{7, 0, 9}, 1, 7, -1},
        {{7, 0, 9}, 1, 9, 1},
        {{7, 0, 9}, 1, 0, 0},
        {{7, 0, 9}, 1, 42, 0},
    };
    for (const Case& c : cases)
    {
        FakeReader reader;
        std::vector<SortingLayerEntry> stored;
        for (uint32_t id : c.storedIDs)
            stored.push_back(SortingLayerEntry{"L" + std::to_string(id), id});
        reader.sortingLayers = stored;
        // The same manager loads all the cases, so a load has to replace the earlier sorting
        // layers, not add to them.
        m_Manager->Transfer(reader);
        // One more layer than stored when the default had to be inserted. Index 0 can stand for
        // that here because no case stores the default first.
        size_t expectedCount = c.storedIDs.size() + (c.defaultIndex == 0 ? 1 : 0);
        EXPECT_EQ(m_Manager->GetSortingLayers().size(), expectedCount);
        EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), c.defaultIndex);
        EXPECT_EQ(m_Manager->GetSortingLayerIndexFromUniqueID(c.query), c.expected) << c.query;
    }
    EXPECT_EQ(m_Manager->GetSortingLayers()[1].uniqueID, 0u);
}

TEST_F(TagManagerTest, WritingStoresProjectTagsOnly)
{
    FakeReader reader;
    reader.stringLists["tags"] = {"Enemy", "Coin"};
    reader.stringLists["layers"] = UserLayers({{8, "Ground"}});
    m_Manager->Transfer(reader);

    FakeWriter writer;
    m_Manager->Transfer(writer);
    EXPECT_EQ(writer.version, 2);
    EXPECT_EQ(writer.stringLists["tags"], (std::vector<std::string>{"Enemy", "Coin"}));
    // Indexing the map yields an empty list for a field that was not written, so the size is
    // asserted before elements are read.
    ASSERT_EQ(writer.stringLists["layers"].size(), 32u);
    EXPECT_EQ(writer.stringLists["layers"][2], "Ignore Raycast");
    EXPECT_EQ(writer.stringLists["layers"][8], "Ground");
    // The reader stored no sorting layers, so the one written is the default made during the load.
    ASSERT_EQ(writer.sortingLayers.size(), 1u);
    EXPECT_EQ(writer.sortingLayers[0].name, "Default");
}

TEST_F(TagManagerTest, DuplicateRegistrationsKeepTheFirst)
{
    m_Manager->RegisterDefaultTagsAndLayers();
    LogCapture capture;
    // Number 6 already belongs to "Player"; the next call reuses a taken name under a new number.
    m_Manager->RegisterTag(6, "Hero");
    m_Manager->RegisterTag(20000, "Player");
    m_Manager->RegisterLayer(8, "Default");
    std::string log = capture.Take();
    EXPECT_NE(log.find("Default GameObject Tag for name: Hero already registered"), std::string::npos);
    EXPECT_NE(log.find("Default GameObject Tag: Player already registered"), std::string::npos);
    EXPECT_NE(log.find("Default GameObject BitMask: Default already registered"), std::string::npos);
    EXPECT_EQ(m_Manager->StringToTag("Player"), 6);
    EXPECT_EQ(m_Manager->LayerNameToIndex("Default"), 0);
    // The name still resolves to layer 0, yet layer 8 now reports it too: the two directions are
    // kept apart.
    EXPECT_EQ(m_Manager->GetLayerName(8), "Default");
}
} // namespace
