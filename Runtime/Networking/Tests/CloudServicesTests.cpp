/*
 * Tests the cloud service classes against real files, real job threads and a scripted loopback
 * HTTP server. The fixture makes a manager and a scratch folder for each test; handlers started
 * through it run downloads on their own threads, and results reach the managed receiver when the
 * manager is ticked on the test's thread. The receiver keeps a static log and call count, which
 * the tests read back as strings and numbers. Waiting is done by bounded polling that gives up
 * silently, so the expectations after a wait are what report a timeout.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

#include "Platform/Foundation/Tests/LoopbackHttpServer.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Networking/CloudServices/CloudServiceHandlerBehaviour.h"
#include "Runtime/Networking/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Networking/CloudServices/HttpCloudWebRequest.h"
#include "Runtime/Networking/Tests/CloudTestSupport.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

using namespace ZolvaEngine::CloudWebService;

namespace
{
// Replaces the real reachability check, so the loopback downloads do not depend on the network
// state of the machine.
int32_t AlwaysReachable()
{
    return 2;
}

// Ignores whether the read succeeded, so a test that needs the file to exist must compare with
// non-empty text or check for the file itself.
std::string ReadFile(const std::string& path)
{
    std::string text;
    ReadTextFile(text, path.c_str());
    return text;
}

// Owns the manager, the handlers and the scratch folder of one test. Handlers are never handed the
// manager; they are connected to it through the global manager slot, which is why SetUp fills that
// slot before a handler can start.
class CloudServicesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string folder = ScratchPath("zolva-cloud-XXXXXX");
        // mkdtemp overwrites the X characters in place, so the string has to be writable and is
        // copied to m_Root only after the call succeeded.
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_Root = folder;
        m_Manager = static_cast<CloudWebServicesManager*>(
            Object::Produce(kCloudWebServicesManagerClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotCloudWebServicesManager, m_Manager);
        // The receiver's log and count are static and would otherwise carry over from the test
        // before.
        CloudTest::CallStatic("Clear");
    }

    void TearDown() override
    {
        // Handlers go before the manager, since a running one is still in the manager's update
        // list. The folder goes last, when no handler is left to write into it.
        for (CloudServiceHandlerBehaviour* handler : m_Handlers)
            DestroySingleObject(handler);
        DestroySingleObject(m_Manager);
        SetGameManagerAt(kGameManagerSlotCloudWebServicesManager, nullptr);
        DeleteFileOrDirectory(m_Root.c_str());
    }

    // Makes a running handler with its own data folder, for example m_Root/data7 for key 7. The
    // delays are the waits in seconds before successive retries; an empty list leaves the handler
    // without any.
    CloudServiceHandlerBehaviour* StartHandler(int key, std::vector<uint32_t> delays = {})
    {
        auto* handler = static_cast<CloudServiceHandlerBehaviour*>(
            Object::Produce(kCloudServiceHandlerBehaviourClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Recorded before Initialize, so TearDown destroys the handler even if starting it fails.
        m_Handlers.push_back(handler);
        UseReachableNetwork(*handler);
        CloudServiceHandlerConfig config;
        config.retryDelays = std::move(delays);
        EXPECT_TRUE(handler->Initialize(key, m_Root + "/data" + std::to_string(key), config));
        return handler;
    }

    static void UseReachableNetwork(CloudServiceHandlerBehaviour& handler)
    {
        // Starts from the default services and swaps one entry, so the transport stays the real
        // one.
        CloudRequestServices services = GetDefaultCloudRequestServices();
        services.reachability = &AlwaysReachable;
        handler.SetRequestServices(services);
    }

    // Ticks the player loop's cloud entry until the receiver saw calls deliveries (at most 10 s).
    void TickUntilDelivered(int calls)
    {
        for (int i = 0; i < 1000 && CloudTest::CallStaticInt("Calls") < calls; ++i)
        {
            // Delivery happens inside this call, on the test's thread; without ticking, finished
            // jobs would stay pending.
            GetPlayerLoopCallbacks().cloudServicesUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Waits (at most 10 s) until the handler's jobs all ended, without delivering them.
    void WaitUntilJobsDone(CloudServiceHandlerBehaviour& handler)
    {
        // Done jobs stay in the pending count until a tick delivers them, so the two numbers
        // become equal once the last job ends.
        for (int i = 0; i < 1000 && handler.CountDoneJobs() < handler.GetPendingJobCount(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::string m_Root;
    // Null after a test has destroyed the manager itself, so that TearDown does not destroy it a
    // second time.
    CloudWebServicesManager* m_Manager = nullptr;
    std::vector<CloudServiceHandlerBehaviour*> m_Handlers;
};
} // namespace

TEST_F(CloudServicesTest, ManagerHooksIntoTheLoopAndTheGlobalCallbacks)
{
    EXPECT_EQ(Object::StringToClassID("CloudWebServicesManager"), kCloudWebServicesManagerClassID);
    EXPECT_EQ(Object::GetSuperClassID(kCloudServiceHandlerBehaviourClassID), kBehaviourClassID);
    // Compares with a freshly made table, so the test fails if nobody has replaced the default
    // entry.
    EXPECT_NE(GetPlayerLoopCallbacks().cloudServicesUpdate, HookTable<PlayerLoopCallbacks>().Get().cloudServicesUpdate);
    // Scans all the slots because the position a callback gets is not part of the contract; only
    // the number of callbacks matters.
    auto filledSlots = [](const CallbackArray<>& list) {
        int count = 0;
        for (size_t i = 0; i < CallbackArray<>::kSlotCount; ++i)
            count += list.GetSlot(i) != nullptr ? 1 : 0;
        return count;
    };
    // Exactly 1 catches a missing registration as well as a double one.
    EXPECT_EQ(filledSlots(GetGlobalCallbacks().unfiredHook1), 1);
    EXPECT_EQ(filledSlots(GetGlobalCallbacks().exitPlayMode), 1);

    // The exit-play-mode hook shuts every handler down; the frame tick then has nothing to run.
    CloudServiceHandlerBehaviour* handler = StartHandler(4);
    EXPECT_EQ(m_Manager->FindHandler(4), handler);
    EXPECT_TRUE(m_Manager->IsInUpdateList(handler));
    GetGlobalCallbacks().exitPlayMode.Invoke();
    EXPECT_FALSE(handler->IsInitialized());
    EXPECT_FALSE(m_Manager->IsInUpdateList(handler));
    // Shutting down takes the handler out of the update list but not out of the lookup by key.
    EXPECT_EQ(m_Manager->FindHandler(4), handler);

    DestroySingleObject(m_Manager);
    m_Manager = nullptr;
    // The slot must be cleared before the loop entry runs below, or it would still hold the
    // destroyed manager.
    SetGameManagerAt(kGameManagerSlotCloudWebServicesManager, nullptr);
    EXPECT_EQ(filledSlots(GetGlobalCallbacks().unfiredHook1), 0);
    EXPECT_EQ(filledSlots(GetGlobalCallbacks().exitPlayMode), 0);
    // The loop entry stays and finds no manager.
    GetPlayerLoopCallbacks().cloudServicesUpdate();
}

TEST_F(CloudServicesTest, IdleHandlerLeavesTheUpdateList)
{
    auto* idle = static_cast<CloudServiceHandlerBehaviour*>(
        Object::Produce(kCloudServiceHandlerBehaviourClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Handlers.push_back(idle);
    // Put in the list by hand, because a handler that was never initialized does not get there by
    // itself.
    m_Manager->AddToUpdateList(idle);
    CloudServiceHandlerBehaviour* running = StartHandler(1);
    // One update is enough: the idle handler is dropped during it, while the running one stays.
    m_Manager->Update();
    EXPECT_FALSE(m_Manager->IsInUpdateList(idle));
    EXPECT_TRUE(m_Manager->IsInUpdateList(running));
    // Shutting down an idle handler does nothing; starting one twice is refused.
    idle->Shutdown();
    StdoutCapture capture;
    CloudServiceHandlerConfig config;
    EXPECT_FALSE(running->Initialize(1, m_Root, config));
    EXPECT_NE(capture.Take().find("already running"), std::string::npos);
}

TEST_F(CloudServicesTest, HandlerTicksItsBlockStoreAndStopsItsPostingWithIt)
{
    CloudServiceHandlerBehaviour* handler = StartHandler(4);
    EXPECT_EQ(handler->GetSender().running.load(), 1u);
    EXPECT_EQ(handler->GetSender().scheduler, &handler->GetScheduler());

    // An idle time of 0: the first tick that sees the change flushes the block, on the handler's
    // file-system queue, which saves it.
    const std::string blocks = m_Root + "/blocks";
    ASSERT_TRUE(CreateDirectoryRecursive(blocks.c_str()));
    DataBlockStore& store = handler->GetDataBlockStore();
    // The store is given the handler's own scheduler, so the save runs as a job there and not on
    // this thread.
    store.Configure(blocks, 0, &handler->GetScheduler(), nullptr);
    store.SetState(DataBlockStore::kActive);
    DataBlock& block = store.GetBlock(0);
    block.AddEvent("{}", 0);
    block.closed = true;
    // Adding an event to the block directly does not tell the store; this call does, and the tick
    // below acts on it.
    store.MarkChanged(0);
    EXPECT_TRUE(handler->UpdateService());
    std::set<std::string> saved;
    // The save finishes on another thread at an unknown moment, so the folder is polled until a
    // file shows up.
    for (int i = 0; i < 1000 && saved.empty(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        GetFolderContentsAtPath(blocks.c_str(), saved);
    }
    EXPECT_EQ(saved.size(), 1u);

    // Made active first, so that Shutdown has a dispatcher to stop.
    handler->GetDataDispatcher().SetState(DataDispatcher::kActive);
    handler->Shutdown();
    EXPECT_EQ(handler->GetSender().running.load(), 0u);
    // Stop returns false when there is nothing left to stop, which shows that Shutdown already
    // stopped both the store and the dispatcher.
    EXPECT_FALSE(store.Stop());
    EXPECT_FALSE(handler->GetDataDispatcher().Stop());
}

TEST_F(CloudServicesTest, SchedulerStartsAndStopsOnce)
{
    CloudJobScheduler scheduler;
    {
        StdoutCapture capture;
        // Before Initialize the queues do not exist, so the job is refused and logged instead of
        // being kept for later.
        EXPECT_FALSE(scheduler.ScheduleJob(
            CloudJobScheduler::kWebRequestQueue, [](void*) {}, nullptr));
        EXPECT_NE(capture.Take().find("no queue 1"), std::string::npos);
    }
    EXPECT_FALSE(scheduler.Shutdown());
    EXPECT_TRUE(scheduler.Initialize());
    EXPECT_FALSE(scheduler.Initialize());

    // Jobs of one queue run one after the other on a thread other than this one.
    struct Record
    {
        // Written by job threads and read here, hence atomic. The flag starts true and can only be
        // turned false, so one job on the calling thread is enough to fail the test.
        std::atomic<int> ran{0};
        std::atomic<bool> otherThread{true};
        std::thread::id caller = std::this_thread::get_id();
    } record;
    // Captures nothing, so it converts to the plain function pointer ScheduleJob takes; the record
    // travels through the data pointer.
    auto job = [](void* data) {
        Record& r = *static_cast<Record*>(data);
        if (std::this_thread::get_id() == r.caller)
            r.otherThread = false;
        r.ran.fetch_add(1);
    };
    // One job for queue 0 and two for queue 1, so a queue is also seen to go on after its first
    // job.
    for (int queue : {0, 1, 1})
        EXPECT_TRUE(scheduler.ScheduleJob(queue, job, &record));
    // The jobs write into a record on this stack frame, so the test waits for all three before
    // moving on.
    for (int i = 0; i < 1000 && record.ran.load() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(record.ran.load(), 3);
    EXPECT_TRUE(record.otherThread.load());
    EXPECT_TRUE(scheduler.Shutdown());
    EXPECT_FALSE(scheduler.Shutdown());
}

TEST_F(CloudServicesTest, DownloadRetriesSavesAndSkipsAnUnchangedETag)
{
    // The first download uses up three answers, 503, 500 and 200; the second download gets the
    // 304.
    LoopbackHttpServer server({{503, "", {}}, {500, "", {}}, {200, "hello cloud", {{"ETag", "\"v1\""}}}, {304, "", {{"ETag", "\"v1\""}}}}, 4);
    CloudServiceHandlerBehaviour* handler = StartHandler(7, {0, 1});
    ScriptingObject* receiver = CloudTest::NewReceiver();
    // Goes into the expected log line, to prove that the callback ran on this thread and not on a
    // job thread.
    const int mainThread = CloudTest::CallStaticInt("CurrentThreadId");

    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(handler->StartDownload(server.Url("/config.json"), "config.json", "", receiver, "OnDownloaded"));
    TickUntilDelivered(1);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Two failures: waits of more than 0 s and more than 1 s.
    EXPECT_GE(elapsed, 1.5);
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(ReadFile(handler->GetDataFolder() + "/config.json"), "hello cloud");
    // A log line reads file name, ETag, saved or kept, status and thread id, separated by bars.
    EXPECT_EQ(CloudTest::CallStaticString("Log"), "config.json|\"v1\"|saved|200|" + std::to_string(mainThread) + "\n");
    EXPECT_EQ(handler->GetPendingJobCount(), 0u);

    // The server answers the known ETag with "not modified": the saved file stays as it was.
    ASSERT_TRUE(handler->StartDownload(server.Url("/config.json"), "config.json", "\"v1\"", receiver, "OnDownloaded"));
    TickUntilDelivered(2);
    ASSERT_EQ(server.Requests().size(), 4u);
    // Index 3 is the fourth request, the one made with a known ETag; it must send that ETag back
    // to the server.
    EXPECT_NE(server.Requests()[3].find("If-None-Match: \"v1\""), std::string::npos);
    EXPECT_EQ(ReadFile(handler->GetDataFolder() + "/config.json"), "hello cloud");
    // An unchanged file is still reported to the receiver, as kept.
    EXPECT_EQ(CloudTest::CallStaticInt("Calls"), 2);
    EXPECT_NE(CloudTest::CallStaticString("Log").find("config.json|\"v1\"|kept|304|"), std::string::npos);
}

TEST_F(CloudServicesTest, DownloadsFinishedInOneFrameAreDeliveredInOrderOnce)
{
    LoopbackHttpServer server({{200, "a", {{"ETag", "1"}}}, {200, "b", {{"ETag", "2"}}}, {200, "c", {{"ETag", "3"}}}}, 3);
    CloudServiceHandlerBehaviour* handler = StartHandler(2);
    ScriptingObject* receiver = CloudTest::NewReceiver();
    // The three downloads differ on purpose: one receiver throws, one is normal and one is
    // missing.
    ASSERT_TRUE(handler->StartDownload(server.Url("/a"), "a.txt", "", receiver, "OnDownloadedThrowing"));
    ASSERT_TRUE(handler->StartDownload(server.Url("/b"), "b.txt", "", receiver, "OnDownloaded"));
    ASSERT_TRUE(handler->StartDownload(server.Url("/c"), "c.txt", "", nullptr, "OnDownloaded"));
    // Waits without ticking, so that all three results are ready for the same update.
    WaitUntilJobsDone(*handler);
    ASSERT_EQ(handler->CountDoneJobs(), 3u);

    StdoutCapture capture;
    m_Manager->Update();
    // The first receiver throws; the exception is logged and the next download still arrives.
    EXPECT_FALSE(capture.Take().empty());
    std::string log = CloudTest::CallStaticString("Log");
    // The throwing receiver comes first in the log, so delivery followed the order in which the
    // downloads were started.
    EXPECT_EQ(log.substr(0, log.find('\n')), "a.txt|threw");
    EXPECT_NE(log.find("b.txt|2|saved|200|"), std::string::npos);
    // Two calls for three downloads: the one without a receiver is saved, as checked below, but
    // calls nobody.
    EXPECT_EQ(CloudTest::CallStaticInt("Calls"), 2);
    EXPECT_EQ(handler->GetPendingJobCount(), 0u);
    EXPECT_EQ(ReadFile(handler->GetDataFolder() + "/c.txt"), "c");
    // A second update must find nothing left, or a receiver would see the same download twice.
    m_Manager->Update();
    EXPECT_EQ(CloudTest::CallStaticInt("Calls"), 2);
}

TEST_F(CloudServicesTest, FileNamesNeverLeaveTheDataFolder)
{
    struct Row
    {
        const char* name;
        bool contained;
    };
    // The test is on whole path parts: "..hidden" passes because it is not the part "..", while
    // "a/../../b" goes down one level and up two. "a/.." is refused although it would end at the
    // data folder itself, and a backslash separates parts just as a slash does.
    const Row rows[] = {{"file.bin", true}, {"sub/file.bin", true}, {"..", false}, {"../escape", false}, {"a/../../b", false}, {"/etc/passwd", false}, {"", false}, {"a/..", false}, {"..hidden", true}, {"a\\..\\b", false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsContainedFileName(row.name), row.contained);
    }

    CloudServiceHandlerBehaviour* handler = StartHandler(3);
    // The data folder is m_Root/data3, so "../escape" would land here.
    const std::string escaped = m_Root + "/escape";
    StdoutCapture capture;
    EXPECT_FALSE(handler->SaveResponseData("../escape", "x", 1));
    EXPECT_NE(capture.Take().find("outside its data folder"), std::string::npos);
    EXPECT_FALSE(IsFileCreated(escaped.c_str()));
    EXPECT_TRUE(handler->SaveResponseData("inside.bin", "xyz", 3));
    EXPECT_EQ(ReadFile(handler->GetDataFolder() + "/inside.bin"), "xyz");
    // An idle handler saves nothing.
    handler->Shutdown();
    EXPECT_FALSE(handler->SaveResponseData("late.bin", "x", 1));
}

// Calls OnJobDone directly with jobs built by hand, so the rule for saving is tested without a
// server or a thread.
TEST_F(CloudServicesTest, JobOutcomeDecidesWhetherTheBodyIsSaved)
{
    CloudServiceHandlerBehaviour* handler = StartHandler(5);
    struct Row
    {
        const char* what;
        bool failed;
        uint32_t status;
        const char* responseETag;
        const char* requestETag;
        bool saved;
    };
    // The status is decisive for 204 and 304, whatever the ETags say. For 200 the body is dropped
    // only when the response ETag equals the one sent, and 203 is saved like 200.
    const Row rows[] = {{"equal ETag", false, 200, "\"e\"", "\"e\"", false},
                        {"different ETag", false, 200, "\"new\"", "\"old\"", true},
                        {"no request ETag", false, 200, "\"e\"", nullptr, true},
                        {"non-authoritative answer", false, 203, "\"e\"", nullptr, true},
                        {"no content", false, 204, "\"e\"", nullptr, false},
                        {"not modified, other ETag", false, 304, "W/\"e\"", "\"e\"", false},
                        {"failed job", true, 0, "\"e\"", nullptr, false}};
    int index = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        CloudWebRequestJob job(handler, GetDefaultCloudRequestServices());
        job.failed = row.failed;
        job.statusCode = row.status;
        // A new name for each row, out0, out1 and so on, so that a file saved by an earlier row
        // cannot satisfy a later check.
        job.fileName = "out" + std::to_string(index++);
        // Written in capitals, unlike in the server scripts; the handler has to find the header
        // under this spelling too.
        job.responseHeaders["ETAG"] = row.responseETag;
        if (row.requestETag != nullptr)
            job.requestHeaders["If-None-Match"] = row.requestETag;
        job.responseBody = "body";
        job.responseLength = 4;
        handler->OnJobDone(job);
        EXPECT_EQ(job.saved, row.saved);
        // Set for failed and unsaved jobs as well; a job without it would never count as done and
        // would stay pending.
        EXPECT_EQ(job.done.load(), 1u);
        // A failed job reports no ETag even though the response headers hold one.
        EXPECT_EQ(job.etag, row.failed ? "" : row.responseETag);
        EXPECT_EQ(IsFileCreated((handler->GetDataFolder() + "/" + job.fileName).c_str()), row.saved);
    }
}

// A transport with short connect and stall times and a 1 MB bound, so faults show in a second.
ICloudWebRequest* CreateImpatientTransport()
{
    // The caller receives a new object from each call, so jobs do not share a transport.
    return new HttpCloudWebRequest(1024 * 1024, {1, 1});
}

TEST_F(CloudServicesTest, OnlyAnAnswerCarryingTheResourceReplacesTheSavedFile)
{
    using Delivery = LoopbackHttpServer::Delivery;
    using Response = LoopbackHttpServer::Response;
    struct Row
    {
        const char* what;
        std::vector<Response> script;
        const char* requestETag;
        const char* expectedLog;
        const char* expectedFile;
    };
    const std::string bigBody(10 * 1024 * 1024, 'b');
    // The expected log leaves out the thread id. Status 0 stands for a transfer that failed
    // without a usable response: the reset connection and the body of 10 MB against a bound of 1
    // MB. The stalled body pauses for 1500 ms, longer than the transport's limit of 1 s, so the
    // first try fails and the retry gets the resource.
    const Row rows[] = {
        {"not modified without an ETag", {{304, "", {}}}, "\"v1\"", "f|\"v1\"|kept|304", "old"},
        {"not modified with a weak ETag", {{304, "", {{"ETag", "W/\"v1\""}}}}, "\"v1\"", "f|W/\"v1\"|kept|304", "old"},
        {"no content", {{204, "", {}}}, "", "f||kept|204", "old"},
        {"a server error, then the resource", {{500, "", {}}, {200, "fresh", {{"ETag", "\"v2\""}}}}, "", "f|\"v2\"|saved|200", "fresh"},
        {"a redirect back to itself", {{301, "", {{"Location", "/f"}}}}, "", "f||kept|301", "old"},
        {"a body that stalls, then the resource", {{200, std::string(64, 's'), {}, Delivery::kStallMidBody, 1500}, {200, "after", {}}}, "", "f||saved|200", "after"},
        {"a connection reset mid-body", {{200, std::string(64, 'r'), {}, Delivery::kResetMidBody}}, "", "f||kept|0", "old"},
        {"10 MB for a small resource", {{200, bigBody, {}}}, "", "f||kept|0", "old"},
    };
    // One retry with no wait, enough for the rows whose second answer carries the resource.
    CloudServiceHandlerBehaviour* handler = StartHandler(8, {0});
    CloudRequestServices services = GetDefaultCloudRequestServices();
    services.reachability = &AlwaysReachable;
    services.createTransport = &CreateImpatientTransport;
    // Replaces the services StartHandler set; it has to happen before the first download so that
    // the job uses the short limits.
    handler->SetRequestServices(services);
    ScriptingObject* receiver = CloudTest::NewReceiver();
    const std::string saved = handler->GetDataFolder() + "/f";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Puts the old content back, since an earlier row may have replaced it.
        WriteToFile("old", 3, saved.c_str());
        // Sets the call count back to 0; otherwise the wait for one delivery would end at once
        // from the second row on.
        CloudTest::CallStatic("Clear");
        LoopbackHttpServer server(row.script, 2);
        StdoutCapture capture;
        ASSERT_TRUE(handler->StartDownload(server.Url("/f"), "f", row.requestETag, receiver, "OnDownloaded"));
        TickUntilDelivered(1);
        const std::string log = CloudTest::CallStaticString("Log");
        // Cuts at the last bar, which drops the thread id: "f||kept|204|12" becomes "f||kept|204".
        EXPECT_EQ(log.substr(0, log.rfind('|')), row.expectedLog);
        EXPECT_EQ(ReadFile(saved), row.expectedFile);
        // The body is written under this temporary name first; neither a saved nor a kept result
        // may leave it behind.
        EXPECT_FALSE(IsFileCreated((saved + ".saving").c_str()));
    }
}

TEST_F(CloudServicesTest, ResponseBodyIsBounded)
{
    LoopbackHttpServer server({{200, std::string(64, 'x'), {}}, {200, std::string(16, 'y'), {}}}, 2);
    // A bound of 16 bytes: the first answer has 64 and must fail, the second has exactly 16 and
    // must pass.
    HttpCloudWebRequest request(16);
    StdoutCapture capture;
    ASSERT_TRUE(request.Start(server.Url("/big"), {}, nullptr, 0));
    for (int i = 0; i < 1000 && !request.IsDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(request.IsDone());
    HeaderMap headers;
    // Preset to 99, as length is to 1 below, so the zeros expected afterwards prove that the calls
    // wrote them.
    uint32_t status = 99;
    EXPECT_FALSE(request.GetResponse(headers, status));
    EXPECT_EQ(status, 0u);
    size_t length = 1;
    EXPECT_EQ(request.GetResponseData(length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_NE(capture.Take().find("exceeds 16 bytes"), std::string::npos);

    // A body at the bound is kept whole.
    ASSERT_TRUE(request.Start(server.Url("/fits"), {}, nullptr, 0));
    for (int i = 0; i < 1000 && !request.IsDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(request.GetResponse(headers, status));
    EXPECT_EQ(status, 200u);
    request.GetResponseData(length);
    EXPECT_EQ(length, 16u);
}

TEST_F(CloudServicesTest, OnlyWebSchemesAreFetched)
{
    const std::string path = m_Root + "/local.txt";
    // The file exists and has content, so the failure below comes from the scheme and not from a
    // missing file.
    WriteToFile("secret", 6, path.c_str());
    HttpCloudWebRequest request;
    // Start still succeeds; the refusal shows up once the request is done, as a failed response
    // without data.
    ASSERT_TRUE(request.Start("file://" + path, {}, nullptr, 0));
    for (int i = 0; i < 1000 && !request.IsDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    HeaderMap headers;
    uint32_t status = 0;
    EXPECT_FALSE(request.GetResponse(headers, status));
    size_t length = 0;
    EXPECT_EQ(request.GetResponseData(length), nullptr);
}

TEST_F(CloudServicesTest, ShutdownStopsWaitingJobsAndFreesThem)
{
    LoopbackHttpServer server({{500, "", {}}}, 4);
    CloudServiceHandlerBehaviour* handler = StartHandler(6, {3600});
    ASSERT_TRUE(handler->StartDownload(server.Url("/never"), "never.bin", "", CloudTest::NewReceiver(), "OnDownloaded"));
    // The second job is there to check that shutting down also frees a job other than the one that
    // is waiting.
    ASSERT_TRUE(handler->StartDownload(server.Url("/queued"), "queued.bin", "", nullptr, ""));
    // Waits until the server has seen a request, so that shutdown meets a job that has really
    // begun.
    for (int i = 0; i < 1000 && server.Requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The first job now waits an hour before its retry; shutting down must not.
    handler->Shutdown();
    EXPECT_FALSE(handler->IsInitialized());
    EXPECT_EQ(handler->GetPendingJobCount(), 0u);
    EXPECT_FALSE(m_Manager->IsInUpdateList(handler));
    // The first job had a receiver, yet shutdown frees it without calling that receiver.
    EXPECT_EQ(CloudTest::CallStaticInt("Calls"), 0);
}
