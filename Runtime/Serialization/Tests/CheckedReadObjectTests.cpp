/*
 * Checks how SerializedFile::ReadObject chooses between the plain stream read and the checked
 * read, and what each reports. Every test builds a file with SerializedFileWriter, opens it from
 * disk through OpenedFile and reads into an object owned by the fixture. A stored layout equal to
 * the current one, or a file without type trees, takes the stream read; a different layout or a
 * script type takes the checked one. Failures are gathered in a global list that is emptied by
 * taking it, so the tests that look at it take it once beforehand.
 */
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Serialization/FileLoadFailures.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"

namespace
{
// An older layout of TestLinkObject: no m_Value, an extra field, the label after it.
struct OldLink
{
    // The current class has no such field, so the checked read must step over it to reach the
    // label.
    int32_t m_Extra = 11;
    std::string m_Label = "old label";
    // The type keeps the current name, so the two layouts differ in their fields alone.
    static const char* GetTypeString() { return "TestLinkObject"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Extra, "m_Extra");
        transfer.Transfer(m_Label, "m_Label");
    }
};

// Writes the file, opens it and keeps both for the test.
class OpenedFile
{
public:
    OpenedFile(const SerializedFileWriter& writer, uint32_t options = 0)
    {
        std::vector<uint8_t> bytes;
        // Uses EXPECT because the fatal ASSERT macros return from the function, which a
        // constructor does not permit.
        EXPECT_TRUE(writer.WriteToMemory(bytes));
        m_Disk = std::make_unique<TempFile>(bytes);
        m_File = ZOLVA_NEW(SerializedFile, kMemSerialization)();
        ResourceImage* images[3] = {nullptr, nullptr, nullptr};
        EXPECT_EQ(m_File->InitializeRead(m_Disk->path.c_str(), images, 7168, options), 0);
    }
    // The body runs before the members are destroyed, so the file is released while its disk copy
    // still exists.
    ~OpenedFile() { m_File->Release(); }
    SerializedFile& operator*() { return *m_File; }
    SerializedFile* operator->() { return m_File; }
    // Failures are recorded under the last path component, so this is the form to compare them
    // with.
    std::string GetName() const { return GetLastPathNameComponent(m_Disk->path); }

private:
    // The unique_ptr also makes the class impossible to copy, so m_File cannot be released twice
    // by two owners.
    std::unique_ptr<TempFile> m_Disk;
    SerializedFile* m_File;
};

class ReadObjectTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (TestLinkObject* object : m_Objects)
            DestroySingleObject(object);
    }
    // The fixture keeps the object and destroys it in TearDown; callers must not destroy it
    // themselves.
    TestLinkObject* Make(int32_t value, const char* label)
    {
        m_Objects.push_back(ProduceLinkObject(value));
        m_Objects.back()->m_Label = label;
        return m_Objects.back();
    }
    std::vector<TestLinkObject*> m_Objects;
};
} // namespace

TEST_F(ReadObjectTest, EqualLayoutTakesTheStreamRead)
{
    TestLinkObject* source = Make(5, "current");
    TypeTree tree;
    GenerateTypeTreeForObject(*source, tree, 0);
    SerializedFileWriter writer;
    writer.AddType(kTestLinkObjectClassID, &tree);
    ASSERT_TRUE(writer.AddObject(1, kTestLinkObjectClassID, kTestLinkObjectClassID, *source));
    writer.AddObject(2, kTestLinkObjectClassID, kTestLinkObjectClassID, *source);
    OpenedFile file(writer);

    for (int64_t pathID : {1, 2})
    {
        TestLinkObject* target = Make(0, "");
        const TypeTree* stored = nullptr;
        // Starts as true so that the expected false has to come from ReadObject.
        bool checked = true;
        file->ReadObject(pathID, 1, true, &stored, &checked, *target);
        EXPECT_FALSE(checked);
        EXPECT_NE(stored, nullptr);
        EXPECT_EQ(target->m_Value, 5);
        EXPECT_EQ(target->m_Label, "current");
        EXPECT_TRUE(target->IsPersistent());
    }
    // The type entry remembers the comparison: 0 for an equal layout here, 1 for a different one
    // and -1 for a script type in the tests below.
    EXPECT_EQ(file->GetOrAddType(kTestLinkObjectClassID).m_LayoutState, 0);
}

TEST_F(ReadObjectTest, DifferentLayoutTakesTheCheckedReadAfterDefaults)
{
    OldLink old;
    TypeTree oldTree = BuildTree(old, "TestLinkObject");
    SerializedFileWriter writer;
    writer.AddType(kTestLinkObjectClassID, &oldTree);
    writer.AddObject(1, kTestLinkObjectClassID, kTestLinkObjectClassID, old);
    OpenedFile file(writer);

    // Neither 3 nor "before" may survive: the object is reset to its defaults, then the stored
    // fields are laid over them.
    TestLinkObject* target = Make(3, "before");
    bool checked = false;
    StdoutCapture log;
    file->ReadObject(1, 1, false, nullptr, &checked, *target);
    EXPECT_TRUE(checked);
    EXPECT_EQ(target->m_Value, -7) << "a field the file lacks has its default";
    EXPECT_EQ(target->m_Label, "old label");
    // The third argument decides this: false leaves the object non-persistent, while the test
    // above passes true.
    EXPECT_FALSE(target->IsPersistent());
    EXPECT_EQ(file->GetOrAddType(kTestLinkObjectClassID).m_LayoutState, 1);
    EXPECT_EQ(log.Take().find("Mismatched"), std::string::npos) << "consuming fewer bytes is not reported";
    file->ReadObject(99, 1, false, nullptr, &checked, *target);
    EXPECT_FALSE(checked) << "an absent path ID reads nothing";
}

TEST_F(ReadObjectTest, ScriptTypesAreNeverComparedAndAlwaysChecked)
{
    TestLinkObject* source = Make(8, "script");
    TypeTree tree;
    GenerateTypeTreeForObject(*source, tree, 0);
    SerializedFileWriter writer;
    // The stored layout is identical to the current one, so a checked read here is due to the type
    // ID of -1 and not to a difference.
    writer.AddType(-1, &tree);
    writer.AddObject(1, -1, kTestLinkObjectClassID, *source);
    OpenedFile file(writer);
    TestLinkObject* target = Make(0, "");
    bool checked = false;
    file->ReadObject(1, 1, true, nullptr, &checked, *target);
    EXPECT_TRUE(checked);
    EXPECT_EQ(target->m_Value, 8);
    EXPECT_EQ(file->GetOrAddType(-1).m_LayoutState, -1);
}

TEST_F(ReadObjectTest, StreamReadReportsASizeMismatchAndBuiltinsGetHideFlags)
{
    TestLinkObject* source = Make(6, "abc");
    std::vector<uint8_t> data = WriteFields(*source);
    // Four surplus bytes make the stored size larger than what the fields consume. The read still
    // succeeds and the mismatch is reported afterwards.
    data.insert(data.end(), 4, 0);
    SerializedFileWriter writer;
    // Without type trees there is no stored layout to compare, so the stream read is taken.
    writer.SetHasTypeTrees(false);
    writer.AddType(kTestLinkObjectClassID, nullptr);
    writer.AddObjectData(1, kTestLinkObjectClassID, kTestLinkObjectClassID, data.data(), data.size());
    OpenedFile file(writer, TransferFlags::BuiltinResourceFile);

    TestLinkObject* target = Make(0, "");
    bool checked = true;
    // Drops whatever earlier reads recorded, since the list outlives a single test.
    TakeFileLoadFailures();
    StdoutCapture log;
    file->ReadObject(1, 1, true, nullptr, &checked, *target);
    std::string text = log.Take();
    EXPECT_FALSE(checked);
    EXPECT_EQ(target->m_Value, 6);
    char expected[160];
    snprintf(expected, sizeof(expected), "Mismatched serialization in the builtin class 'TestLinkObject'. (Read %d bytes but expected %d bytes)",
             int(data.size() - 4), int(data.size()));
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(target->GetHideFlags(), 0x3f);
    // The start-up learns which file failed, by its name.
    EXPECT_EQ(TakeFileLoadFailures(), std::vector<std::string>{file.GetName()});
}

// An object read that leaves its bytes, and one read as stored, as the start-up sees them: only
// the first file is recorded, once however many of its objects fail.
TEST_F(ReadObjectTest, AReadOutsideItsBytesRecordsTheFileOnce)
{
    TestLinkObject* source = Make(6, "abc");
    std::vector<uint8_t> data = WriteFields(*source);
    SerializedFileWriter cut, whole;
    for (SerializedFileWriter* writer : {&cut, &whole})
    {
        writer->SetHasTypeTrees(false);
        writer->AddType(kTestLinkObjectClassID, nullptr);
    }
    // Two bytes fewer than the fields take, so reading either object runs past its end.
    cut.AddObjectData(1, kTestLinkObjectClassID, kTestLinkObjectClassID, data.data(), data.size() - 2);
    cut.AddObjectData(2, kTestLinkObjectClassID, kTestLinkObjectClassID, data.data(), data.size() - 2);
    whole.AddObjectData(1, kTestLinkObjectClassID, kTestLinkObjectClassID, data.data(), data.size());
    OpenedFile cutFile(cut), wholeFile(whole);
    // Emptied after both files are open, so what is found later comes from reading the objects.
    TakeFileLoadFailures();

    StdoutCapture log;
    for (int64_t pathID : {1, 2})
        cutFile->ReadObject(pathID, 1, true, nullptr, nullptr, *Make(0, ""));
    wholeFile->ReadObject(1, 1, true, nullptr, nullptr, *Make(0, ""));
    EXPECT_NE(log.Take().find("is corrupted! Remove it and launch zolva again!"), std::string::npos);
    EXPECT_EQ(TakeFileLoadFailures(), std::vector<std::string>{cutFile.GetName()});
    // The first take has emptied the list, so a second one finds nothing.
    EXPECT_TRUE(TakeFileLoadFailures().empty());
}
