/*
 * Checks how a SubstanceArchive stores its package and its linked data. The first test compares
 * the written bytes with a hand-built layout, then feeds them to a native, a byte-swapped and a
 * layout-checked reader and writes each result again. The second saves linked data under prototype
 * names and looks at what a repeated save does. The fixture keeps the archives it makes and
 * destroys them after the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Tests/MaterialTransferSupport.h"
#include "Runtime/Shaders/Tests/ProceduralTestSupport.h"

namespace
{
class SubstanceArchiveTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (Object* object : objects)
            DestroySingleObject(object);
    }
    SubstanceArchive* MakeArchive()
    {
        auto* archive =
            static_cast<SubstanceArchive*>(Object::Produce(kSubstanceArchiveClassID, 0, kMemBaseObject, kCreateObjectDefault));
        objects.push_back(archive);
        return archive;
    }
    // Filled by MakeArchive and emptied of live objects in TearDown, so tests must not destroy an
    // archive themselves.
    std::vector<Object*> objects;
};

std::vector<uint8_t> Write(SubstanceArchive& archive)
{
    return MaterialTransfer::Write([&](NativeStreamWriter& writer) { archive.TransferWrite(writer); });
}
} // namespace

TEST_F(SubstanceArchiveTest, PackageBytesAreStoredAlignedInEveryPass)
{
    SubstanceArchive* source = MakeArchive();
    source->SetName("Graphs");
    const uint8_t package[5] = {'Z', 'P', 'K', 'G', 9};
    source->SetPackageData(package, sizeof(package));

    std::vector<uint8_t> expected;
    MaterialTransfer::String(expected, "Graphs");
    MaterialTransfer::Int32(expected, 5);
    expected.insert(expected.end(), package, package + 5);
    // Five package bytes are padded with three zeros to reach a multiple of four: 5 + 3 = 8. The
    // stored count stays 5.
    expected.resize(expected.size() + 3, 0);
    const std::vector<uint8_t> bytes = Write(*source);
    EXPECT_EQ(expected, bytes);

    const TypeTree tree = ProceduralTestTree(*source);
    EXPECT_STREQ("SubstanceArchive", tree.Root().GetTypeName());
    ExpectChildren(tree.Root(), {{"m_Name", "string"}, {"m_PackageData", "vector"}});
    EXPECT_STREQ("UInt8", tree.Root().FindChildByPath("m_PackageData.Array.data").GetTypeName());
    // StoredLayout and the checked read get just the tree and the bytes, so the padding after the
    // package has to be recorded as a flag on its node.
    EXPECT_NE(0u, tree.Root().FindChildByPath("m_PackageData").GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter);

    // The same content in the other byte order, derived from the native bytes by way of the tree,
    // as input for the swapped reader.
    const std::vector<uint8_t> bigEndian = StoredLayout(tree, bytes, true).bytes;
    // The lambdas capture the tree and both byte buffers by reference, so those must outlive the
    // loop below.
    const struct
    {
        const char* name;
        std::function<void(SubstanceArchive&)> read;
    } readers[] = {
        {"native", [&](SubstanceArchive& a) { MaterialTransfer::Read(bytes, [&](NativeStreamReader& r) { a.TransferRead(r); }); }},
        {"swapped",
         [&](SubstanceArchive& a) {
             MaterialTransfer::Blocks blocks(bigEndian);
             MemoryCacherReadBlocks cacher = blocks.MakeCacher();
             SwappedStreamReader reader(TransferFlags::SwapEndian, kMemBaseObject);
             reader.GetCacheReader().InitRead(cacher, 0, bigEndian.size());
             a.TransferReadSwapped(reader);
         }},
        {"checked", [&](SubstanceArchive& a) { CheckedReadProcedural(tree, bytes, 0, a); }},
    };
    for (const auto& reader : readers)
    {
        SCOPED_TRACE(reader.name);
        LogCapture log;
        SubstanceArchive* target = MakeArchive();
        reader.read(*target);
        // A read that logs anything fails here, even if the data arrives intact.
        EXPECT_EQ("", LogCapture::Text());
        EXPECT_EQ(5u, target->GetPackageSize());
        EXPECT_EQ(0, memcmp(package, target->GetPackageData(), 5));
        // Writing the copy again also covers the name and the padding, which the size and memcmp
        // checks leave out.
        EXPECT_EQ(bytes, Write(*target));
    }
}

TEST_F(SubstanceArchiveTest, LinkedDataIsSavedOncePerPrototype)
{
    SubstanceArchive* archive = MakeArchive();
    EXPECT_FALSE(archive->HasLinkedData("Bricks"));
    EXPECT_EQ(nullptr, archive->GetLinkedData("Bricks"));
    const uint8_t first[3] = {1, 2, 3}, second[3] = {7, 8, 9};
    EXPECT_TRUE(archive->SaveLinkedData("Bricks", first, 3));
    // Fatal on failure, because the memcmp below would otherwise be handed a null pointer.
    ASSERT_TRUE(archive->HasLinkedData("Bricks"));
    EXPECT_EQ(0, memcmp(first, archive->GetLinkedData("Bricks"), 3));
    // Linked data is handed out at an address divisible by 32, although the source array has no
    // such alignment requirement.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(archive->GetLinkedData("Bricks")) % 32);

    LogCapture log;
    // A second save under a taken name returns false and logs, and the bytes 1, 2, 3 stay in
    // place. The refusal goes by name, so "Stones" can still be saved afterwards.
    EXPECT_FALSE(archive->SaveLinkedData("Bricks", second, 3));
    EXPECT_NE(std::string::npos,
              LogCapture::Text().find("Trying to save linked procedural data to a package that already has it"));
    EXPECT_EQ(0, memcmp(first, archive->GetLinkedData("Bricks"), 3));
    EXPECT_TRUE(archive->SaveLinkedData("Stones", second, 3));
    EXPECT_EQ(0, memcmp(second, archive->GetLinkedData("Stones"), 3));
}
