#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <regex>
#include <set>

#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Networking/CloudServices/CloudJobScheduler.h"
#include "Runtime/Networking/CloudServices/DataDispatcher.h"
#include "Runtime/Networking/Tests/DispatchTestSupport.h"

using namespace ZolvaEngine::CloudWebService;
using namespace DispatchTest;

namespace
{
double s_Now = 0.0;

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> entries;
    GetFolderContentsAtPath(folder.c_str(), entries);
    std::vector<std::string> names;
    for (const std::string& entry : entries)
        names.push_back(GetLastPathNameComponent(entry));
    return names;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    ReadTextFile(text, path.c_str());
    return text;
}

class DataDispatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string folder = ScratchPath("zolva-blocks-XXXXXX");
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_Folder = folder;
        s_Posts = PostLog();
        s_Now = 100.0;
        m_Sender.scheduler = &m_Scheduler;
        m_Sender.running = 1;
    }

    void TearDown() override { DeleteFileOrDirectory(m_Folder.c_str()); }

    void StartPosting(uint32_t maxEvents)
    {
        DataDispatcher::Setup setup;
        setup.config.maxEventsPerRequest = maxEvents;
        setup.dataFolder = m_Folder;
        setup.scheduler = &m_Scheduler;
        setup.sender = &m_Sender;
        setup.url = "http://127.0.0.1:1/events";
        setup.services = &kRecordingServices;
        setup.readBufferSize = 5;
        m_Dispatcher.Configure(setup);
        m_Dispatcher.SetState(DataDispatcher::kActive);
        m_Store.Configure(m_Folder, 3, &m_Scheduler, &m_Dispatcher);
        m_Store.SetClock([] { return s_Now; });
        m_Store.SetState(DataBlockStore::kActive);
    }

    // A block of count events in slot, closed and marked as the last change.
    DataBlock& FillBlock(uint32_t slot, int count, const std::string& header = "{\"h\":1}")
    {
        DataBlock& block = m_Store.GetBlock(slot);
        block.header = header;
        for (int i = 0; i < count; ++i)
            block.AddEvent("{\"e\":" + std::to_string(i) + "}", 0);
        block.closed = true;
        m_Store.MarkChanged(slot);
        return block;
    }

    std::string m_Folder;
    ManualScheduler m_Scheduler;
    CloudServiceSender m_Sender;
    DataDispatcher m_Dispatcher;
    DataBlockStore m_Store;
};

TEST_F(DataDispatchTest, RequestBodyAndItsId)
{
    CloudServiceHandlerConfig config;
    DataBlock block;
    block.header = "{\"app\":7}";
    block.AddEvent("{\"a\":1}", 0);
    block.AddEvent("", 3);
    block.AddEvent("{\"b\":2}", 5);
    uint32_t flagged = 0;
    EXPECT_EQ(block.BuildRequestBody(3, config, flagged), "{\"header\":{\"app\":7},\"events\":[{\"a\":1},{\"b\":2}]}");
    EXPECT_EQ(flagged, 2u);
    EXPECT_EQ(block.BuildRequestBody(1, config, flagged), "{\"header\":{\"app\":7},\"events\":[{\"a\":1}]}");
    EXPECT_EQ(flagged, 0u);

    block.header.clear();
    config.eventsKey = "ev";
    EXPECT_EQ(block.BuildRequestBody(3, config, flagged), "{\"ev\":[{\"a\":1},{\"b\":2}]}");

    const std::string id = DataBlockBodyId("{\"events\":[1]}");
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
    EXPECT_EQ(id, DataBlockBodyId("{\"events\":[1]}"));
    EXPECT_NE(id, DataBlockBodyId("{\"events\":[2]}"));
}

TEST_F(DataDispatchTest, SavedBlockReadsBackInSmallPieces)
{
    DataBlock saved;
    saved.folder = m_Folder;
    saved.header = "{\"h\":true}";
    saved.AddEvent("{\"x\":1}", 3);
    saved.AddEvent("{\"y\":2}", 0);
    saved.AddEvent("", 1);
    // One event over three lines saves and reloads as one event.
    ASSERT_TRUE(saved.AddEvent("{\n \"level\": 3\n}", 0));
    ASSERT_TRUE(saved.Save());
    EXPECT_FALSE(saved.dirty);
    EXPECT_TRUE(std::regex_match(saved.blockId, std::regex("[0-9]+\\.[0-9a-f]{8}"))) << saved.blockId;
    const std::string path = AppendPathName(m_Folder, saved.blockId);
    EXPECT_EQ(ReadText(AppendPathName(path, "e")), "(3){\"x\":1}\n{\"y\":2}\n(1)\n{  \"level\": 3 }\n");
    EXPECT_EQ(ReadText(AppendPathName(path, "s")), "{\"h\":true}");

    // Pieces of 4 bytes: lines span them.
    char buffer[4];
    DataBlock loaded;
    loaded.folder = m_Folder;
    ASSERT_TRUE(loaded.Load(saved.blockId, buffer, sizeof(buffer)));
    ASSERT_EQ(loaded.GetEventCount(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(loaded.GetEvent(i).GetText(), saved.GetEvent(i).GetText());
        EXPECT_EQ(loaded.GetEvent(i).GetNumber(), saved.GetEvent(i).GetNumber());
    }
    EXPECT_EQ(loaded.GetFlaggedCount(), 2u);
    uint32_t flagged = 0;
    EXPECT_EQ(loaded.BuildRequestBody(4, CloudServiceHandlerConfig(), flagged),
              "{\"header\":{\"h\":true},\"events\":[{\"x\":1},{\"y\":2},{  \"level\": 3 }]}");
    EXPECT_EQ(loaded.header, saved.header);
    EXPECT_EQ(loaded.blockId, saved.blockId);

    // A last line without its newline is dropped.
    WriteToFile("{\"a\":1}\n{\"b\":2}", 15, AppendPathName(path, "e").c_str());
    ASSERT_TRUE(loaded.Load(saved.blockId, buffer, sizeof(buffer)));
    ASSERT_EQ(loaded.GetEventCount(), 1u);
    EXPECT_EQ(loaded.GetEvent(0).GetText(), "{\"a\":1}");
}

TEST_F(DataDispatchTest, OnlyEmptyOrSingleJsonEventsAreAdded)
{
    struct Row
    {
        std::string text;
        bool added;
    };
    const Row rows[] = {
        {"", true},
        {"{\"a\":[1,2.5e-3,true,false,null,\"\\u00e9\\n\"]}", true},
        {" 42 ", true},
        {"\"text\"", true},
        {"(not a number)", false},
        {"{\"a\":1", false},
        {"{\"a\":1} {\"b\":2}", false},
        {"{\"a\":01}", false},
        {"[1,]", false},
        {"\"raw\nbreak\"", false},
        {"{\"big\":\"" + std::string(DataBlock::kMaxEventBytes, 'x') + "\"}", false},
        {std::string(100, '[') + std::string(100, ']'), false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text.substr(0, 40));
        LogCapture log;
        DataBlock block;
        EXPECT_EQ(block.AddEvent(row.text, 0), row.added);
        EXPECT_EQ(log.Text().find("event refused") != std::string::npos, !row.added) << log.Text();
        EXPECT_EQ(block.GetEventCount(), row.added ? 1u : 0u);
        EXPECT_EQ(block.dirty.load(), row.added);
    }
}

TEST_F(DataDispatchTest, ReadingASavedBlockSkipsWhatIsNotAnEventAndStopsAtItsBound)
{
    DataBlock saved;
    saved.folder = m_Folder;
    ASSERT_TRUE(saved.AddEvent("{}", 0));
    ASSERT_TRUE(saved.Save());
    const std::string events = AppendPathName(AppendPathName(m_Folder, saved.blockId), "e");
    // Lines an older writer left: one event split over lines, plain text, a 1 MB line.
    const std::string lines = "{\"ok\":1}\n{\n \"level\": 3\n}\n(2)plain text\n" + std::string(1024 * 1024, '1') + "\n(5)[2]\n";
    WriteToFile(lines.data(), lines.size(), events.c_str());
    char buffer[4096];
    DataBlock loaded;
    loaded.folder = m_Folder;
    LogCapture log;
    ASSERT_TRUE(loaded.Load(saved.blockId, buffer, sizeof(buffer)));
    EXPECT_NE(log.Text().find("5 saved lines are not events"), std::string::npos) << log.Text();
    ASSERT_EQ(loaded.GetEventCount(), 2u);
    EXPECT_EQ(loaded.GetEvent(0).GetText(), "{\"ok\":1}");
    EXPECT_EQ(loaded.GetEvent(1).GetText(), "[2]");
    EXPECT_EQ(loaded.GetEvent(1).GetNumber(), 5u);

    // Past the bound nothing more is read.
    std::string line = "\"" + std::string(998, 'e') + "\"\n";
    std::string huge;
    for (size_t i = 0; i < DataBlock::kMaxSavedEventBytes / line.size() + 1000; ++i)
        huge += line;
    WriteToFile(huge.data(), huge.size(), events.c_str());
    log.Clear();
    ASSERT_TRUE(loaded.Load(saved.blockId, buffer, sizeof(buffer)));
    EXPECT_EQ(loaded.GetEventCount(), DataBlock::kMaxSavedEventBytes / line.size());
    EXPECT_NE(log.Text().find("only its first 8388608 bytes of events were read"), std::string::npos) << log.Text();
}

TEST_F(DataDispatchTest, LoadRefusesWhatCannotBeABlock)
{
    DataBlock saved;
    saved.folder = m_Folder;
    saved.AddEvent("{}", 0);
    ASSERT_TRUE(saved.Save());
    const std::string path = AppendPathName(m_Folder, saved.blockId);
    char buffer[16];
    DataBlock loaded;
    loaded.folder = m_Folder;

    // A block saved without a header reads back with an empty one.
    ASSERT_TRUE(loaded.Load(saved.blockId, buffer, sizeof(buffer)));
    EXPECT_EQ(loaded.header, "");
    EXPECT_FALSE(loaded.Load(saved.blockId, buffer, 0));
    DeleteFileOrDirectory(AppendPathName(path, "s").c_str());
    EXPECT_FALSE(loaded.Load(saved.blockId, buffer, sizeof(buffer)));
    WriteToFile("", 0, AppendPathName(path, "e").c_str());
    EXPECT_FALSE(loaded.Load(saved.blockId, buffer, sizeof(buffer)));

    DataBlock empty;
    empty.folder = m_Folder;
    EXPECT_FALSE(empty.Save());
}

TEST_F(DataDispatchTest, IdleBlockIsFlushedSavedAndPostedInRequestsOfTheMaximum)
{
    StartPosting(2);
    DataBlock& block = FillBlock(1, 5);

    // Idle for 3 whole seconds after the tick that saw the change; a new change starts the wait
    // again.
    m_Store.Tick();
    s_Now += 2.5;
    m_Store.Tick();
    EXPECT_EQ(m_Scheduler.Count(CloudJobScheduler::kFileSystemQueue), 0);
    m_Store.MarkChanged(1);
    m_Store.Tick();
    s_Now += 2.9;
    m_Store.Tick();
    EXPECT_EQ(m_Scheduler.Count(CloudJobScheduler::kFileSystemQueue), 0);
    s_Now += 0.2;
    m_Store.Tick();
    ASSERT_EQ(m_Scheduler.Count(CloudJobScheduler::kFileSystemQueue), 1);
    EXPECT_TRUE(block.flushRequested);

    // The flush saves the block, then the dispatcher posts it and removes what was posted.
    m_Scheduler.RunFront();
    const std::string id = block.blockId;
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(FolderNames(m_Folder), std::vector<std::string>{id});
    EXPECT_FALSE(m_Dispatcher.IsIdle());
    m_Scheduler.RunAll();

    ASSERT_EQ(s_Posts.bodies.size(), 3u);
    EXPECT_EQ(s_Posts.bodies[0], "{\"header\":{\"h\":1},\"events\":[{\"e\":0},{\"e\":1}]}");
    EXPECT_EQ(s_Posts.bodies[1], "{\"header\":{\"h\":1},\"events\":[{\"e\":2},{\"e\":3}]}");
    EXPECT_EQ(s_Posts.bodies[2], "{\"header\":{\"h\":1},\"events\":[{\"e\":4}]}");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(s_Posts.ids[i], DataBlockBodyId(s_Posts.bodies[i]));
    EXPECT_TRUE(FolderNames(m_Folder).empty());
    EXPECT_TRUE(m_Dispatcher.IsIdle());
    EXPECT_EQ(block.GetEventCount(), 0u);
    EXPECT_TRUE(block.blockId.empty());
}

TEST_F(DataDispatchTest, BlocksLeftByEarlierRunsArePostedButNeverTheLiveOne)
{
    StartPosting(10);
    auto saveBlock = [&](uint64_t idNumber, const std::string& event) {
        DataBlock block;
        block.folder = m_Folder;
        block.idNumber = idNumber;
        block.header = "{}";
        block.AddEvent(event, 0);
        EXPECT_TRUE(block.Save());
        return block.blockId;
    };
    const std::string first = saveBlock(100, "{\"old\":1}");
    const std::string second = saveBlock(200, "{\"old\":2}");
    // Sorted between the two: a folder without events, deleted when it fails to load.
    const std::string broken = AppendPathName(m_Folder, "150.0");
    CreateDirectory(broken.c_str());
    WriteToFile("{}", 2, AppendPathName(broken, "s").c_str());

    m_Dispatcher.SendPendingBlocks();
    m_Scheduler.RunAll();
    ASSERT_EQ(s_Posts.bodies.size(), 2u);
    EXPECT_EQ(s_Posts.bodies[0], "{\"header\":{},\"events\":[{\"old\":1}]}");
    EXPECT_EQ(s_Posts.bodies[1], "{\"header\":{},\"events\":[{\"old\":2}]}");
    EXPECT_TRUE(FolderNames(m_Folder).empty());
    EXPECT_TRUE(m_Dispatcher.IsIdle());

    // The block the store fills stays on disk.
    const std::string live = saveBlock(300, "{\"live\":1}");
    DataBlock& current = m_Store.GetBlock(0);
    current.blockId = live;
    m_Store.StartBlock(0);
    m_Dispatcher.SendPendingBlocks();
    m_Scheduler.RunAll();
    EXPECT_EQ(s_Posts.bodies.size(), 2u);
    EXPECT_EQ(FolderNames(m_Folder), std::vector<std::string>{live});
}

TEST_F(DataDispatchTest, APostWithoutAnAnswerKeepsItsBlockForALaterRun)
{
    StartPosting(2);
    s_Posts.status = 0;
    FillBlock(0, 3);
    m_Store.Tick();
    s_Now += 3.0;
    m_Store.Tick();
    m_Scheduler.RunAll();
    ASSERT_EQ(s_Posts.bodies.size(), 1u);
    EXPECT_TRUE(m_Dispatcher.IsIdle());
    EXPECT_EQ(m_Dispatcher.GetSetAsideCount(), 0u);
    const std::vector<std::string> names = FolderNames(m_Folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(ReadText(AppendPathName(AppendPathName(m_Folder, names[0]), "e")), "{\"e\":0}\n{\"e\":1}\n{\"e\":2}\n");
}

TEST_F(DataDispatchTest, ARefusedBlockIsSetAsideAndTheNextOneGoes)
{
    StartPosting(2);
    // An earlier run left a block behind.
    DataBlock left;
    left.folder = m_Folder;
    left.idNumber = 100;
    left.header = "{}";
    left.AddEvent("{\"old\":1}", 0);
    ASSERT_TRUE(left.Save());

    // The first post of the new block is accepted, its second refused.
    s_Posts.statuses = {200, 422};
    FillBlock(0, 3);
    m_Store.Tick();
    s_Now += 3.0;
    LogCapture log;
    m_Store.Tick();
    m_Scheduler.RunAll();
    ASSERT_EQ(s_Posts.bodies.size(), 3u);
    EXPECT_EQ(s_Posts.bodies[2], "{\"header\":{},\"events\":[{\"old\":1}]}");
    EXPECT_TRUE(m_Dispatcher.IsIdle());
    EXPECT_EQ(m_Dispatcher.GetSetAsideCount(), 1u);
    EXPECT_NE(log.Text().find("status 422"), std::string::npos) << log.Text();

    // What the server refused is kept aside with the event not yet accepted, and never sent again.
    const std::vector<std::string> names = FolderNames(m_Folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], DataDispatcher::SetAsideName(names[0].substr(0, names[0].find(".refused"))));
    EXPECT_EQ(ReadText(AppendPathName(AppendPathName(m_Folder, names[0]), "e")), "{\"e\":2}\n");
    m_Dispatcher.SendPendingBlocks();
    m_Scheduler.RunAll();
    EXPECT_EQ(s_Posts.bodies.size(), 3u);
}

TEST_F(DataDispatchTest, StoppedDispatcherSavesWhatIsLeftOfItsBlock)
{
    StartPosting(2);
    DataBlock& block = FillBlock(2, 3);
    m_Store.Tick();
    s_Now += 3.0;
    m_Store.Tick();
    // Run the flush; the first post is queued on the web-request queue.
    ASSERT_EQ(m_Scheduler.Count(CloudJobScheduler::kFileSystemQueue), 1);
    m_Scheduler.RunFront();
    const std::string id = block.blockId;
    ASSERT_EQ(m_Scheduler.Count(CloudJobScheduler::kWebRequestQueue), 1);
    m_Scheduler.RunFront();
    EXPECT_TRUE(m_Dispatcher.Stop());
    m_Scheduler.RunAll();

    // The posted events are gone; the one left is saved for the next run.
    EXPECT_TRUE(m_Dispatcher.IsIdle());
    EXPECT_EQ(ReadText(AppendPathName(AppendPathName(m_Folder, id), "e")), "{\"e\":2}\n");
    EXPECT_FALSE(m_Dispatcher.Stop());
}

TEST_F(DataDispatchTest, StoppedStoreFlushesNothing)
{
    StartPosting(2);
    FillBlock(0, 1);
    m_Store.Tick();
    EXPECT_TRUE(m_Store.Stop());
    s_Now += 10.0;
    m_Store.Tick();
    EXPECT_EQ(m_Scheduler.RunAll(), 0);
    EXPECT_TRUE(FolderNames(m_Folder).empty());
}
} // namespace
