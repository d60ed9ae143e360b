#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/Networking/Tests/ScratchDocumentsTest.h"
#include "Runtime/Networking/Tests/WebStreamWriter.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Networking/WWWConnection.h"
#include "Runtime/Networking/WebStreams/WebStream.h"
#include "Runtime/Networking/iPhoneWWW.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
// The shell's side as a script: what was started, and the bytes a test says arrived.
struct ScriptedConnection
{
    WWWConnectionOwner* owner;
    std::string method;
    std::string url;
    WWWHeaders headers;
    std::string body;
    std::vector<uint8_t> bytes;
    int aborts = 0;
};

std::vector<std::unique_ptr<ScriptedConnection>>& Started()
{
    static std::vector<std::unique_ptr<ScriptedConnection>> started;
    return started;
}

ScriptedConnection& AsScripted(void* connection)
{
    return *static_cast<ScriptedConnection*>(connection);
}

const WWWConnectionFunctions kScriptedFunctions = {
    [](WWWConnectionOwner* owner, const WWWHeaders& headers, const char* url) -> void* {
        if (std::string(url).find("://") == std::string::npos)
            return nullptr;
        Started().push_back(std::make_unique<ScriptedConnection>(ScriptedConnection{owner, "GET", url, headers, "", {}}));
        return Started().back().get();
    },
    [](WWWConnectionOwner* owner, const WWWHeaders& headers, const char* url, const void* body, uint32_t length) -> void* {
        const std::string bytes(static_cast<const char*>(body), length);
        Started().push_back(std::make_unique<ScriptedConnection>(ScriptedConnection{owner, "POST", url, headers, bytes, {}}));
        return Started().back().get();
    },
    [](void* connection) { AsScripted(connection).owner = nullptr; },
    [](void* connection) -> const uint8_t* {
        const std::vector<uint8_t>& bytes = AsScripted(connection).bytes;
        return bytes.empty() ? nullptr : bytes.data();
    },
    [](void* connection) { return AsScripted(connection).bytes.size(); },
    [](void* connection) { return AsScripted(connection).url.c_str(); },
    [](void* connection) { ++AsScripted(connection).aborts; },
};

class iPhoneWWWTest : public ::testing::Test
{
protected:
    void SetUp() override { SetWWWConnectionFunctions(&kScriptedFunctions); }
    void TearDown() override
    {
        SetWWWConnectionFunctions(nullptr);
        Started().clear();
    }

    // A download; Connection() is the one it started.
    static WWW* Start(const char* url, const char* postData = nullptr, int postLength = 0)
    {
        return CreateWWW(url, postData, postLength, {{"X-Other", "kept"}});
    }
    ScriptedConnection& Connection() { return *Started().back(); }
    WWWConnectionOwner& Owner() { return *Connection().owner; }
    void Arrive(const std::string& bytes)
    {
        Connection().bytes.insert(Connection().bytes.end(), bytes.begin(), bytes.end());
        Owner().OnDataReceived(uint32_t(Connection().bytes.size()), 0);
    }

    struct Releaser
    {
        void operator()(WWW* download) const { download->Release(); }
    };
};
} // namespace

// The request goes to the shell with the engine's headers; a body of length 0 makes it a GET.
TEST_F(iPhoneWWWTest, RequestKindAndHeaders)
{
    struct Row
    {
        const char* postData;
        int postLength;
        const char* method;
        const char* body;
    };
    const Row rows[] = {{nullptr, 0, "GET", ""}, {"", 0, "GET", ""}, {"abc", -1, "GET", ""}, {"a=1", 3, "POST", "a=1"}};
    for (const Row& row : rows)
    {
        std::unique_ptr<WWW, Releaser> download(Start("http://host/path", row.postData, row.postLength));
        EXPECT_EQ(Connection().method, row.method) << row.postLength;
        EXPECT_EQ(Connection().body, row.body);
        EXPECT_EQ(Connection().headers.at("X-Zolva-Version"), GetEngineVersion());
        EXPECT_EQ(Connection().headers.at("X-Other"), "kept");
        EXPECT_STREQ(download->GetUrl(), "http://host/path");
    }
    // Destruction hands the connection back.
    EXPECT_EQ(Connection().owner, nullptr);
}

// Progress is 0 before a response and stays 0 while the length is unknown, then 1 once done; with a
// length it follows the bytes.
TEST_F(iPhoneWWWTest, ProgressBeforeAndAfterTheResponse)
{
    std::unique_ptr<WWW, Releaser> unknown(Start("http://host/unknown"));
    EXPECT_EQ(unknown->GetProgress(), 0.0f);
    Owner().OnResponse(200, 0, "Status: HTTP/1.1 200 OK\n");
    Arrive("abcd");
    EXPECT_EQ(unknown->GetProgress(), 0.0f);
    EXPECT_FALSE(unknown->IsDone());
    Owner().OnFinished();
    EXPECT_TRUE(unknown->IsDone());
    EXPECT_EQ(unknown->GetProgress(), 1.0f);
    EXPECT_EQ(unknown->GetETA(), 0.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(unknown->GetData()), unknown->GetSize()), "abcd");
    EXPECT_STREQ(unknown->GetResponseHeaders(), "Status: HTTP/1.1 200 OK\n");
    EXPECT_EQ(unknown->GetError(), nullptr);

    std::unique_ptr<WWW, Releaser> known(Start("http://host/known"));
    Owner().OnResponse(200, 8, "Status: HTTP/1.1 200 OK\n");
    Arrive("ab");
    EXPECT_FLOAT_EQ(known->GetProgress(), 0.25f);
}

// Lengths past 2^31 bytes estimate the remaining time as smaller ones do.
TEST_F(iPhoneWWWTest, LengthsPastTwoGigabytesKeepTheirEstimate)
{
    std::unique_ptr<WWW, Releaser> download(Start("http://host/huge"));
    const uint64_t total = uint64_t(3) << 30;
    Owner().OnResponse(200, total, "Status: HTTP/1.1 200 OK\n");
    Owner().OnDataReceived(uint64_t(1) << 31, total);
    EXPECT_GT(download->GetETA(), 0.0);
}

// Upload progress follows the body-sent reports until the response came, then it is 1.
TEST_F(iPhoneWWWTest, UploadProgressIsOneOnceTheResponseCame)
{
    std::unique_ptr<WWW, Releaser> download(Start("http://host/up", "0123456789", 10));
    EXPECT_EQ(download->GetUploadProgress(), 0.0f);
    Owner().OnBodyBytesSent(4, 10);
    EXPECT_FLOAT_EQ(download->GetUploadProgress(), 0.4f);
    Owner().OnResponse(200, 0, nullptr);
    EXPECT_EQ(download->GetUploadProgress(), 1.0f);
    // A response that is not HTTP has no header text.
    EXPECT_STREQ(download->GetResponseHeaders(), "");
}

// An HTTP error is done with "<status>: <text>" and keeps the response's headers; a failure keeps
// the transport's text.
TEST_F(iPhoneWWWTest, ErrorsMakeTheDownloadDone)
{
    std::unique_ptr<WWW, Releaser> missing(Start("http://host/missing"));
    Owner().OnHTTPError(404, "Not Found");
    Owner().OnResponse(404, 7, "Status: HTTP/1.1 404 Not Found\n");
    EXPECT_TRUE(missing->IsDone());
    EXPECT_STREQ(missing->GetError(), "404: Not Found");
    EXPECT_STREQ(missing->GetResponseHeaders(), "Status: HTTP/1.1 404 Not Found\n");

    std::unique_ptr<WWW, Releaser> refused(Start("http://host/refused"));
    Owner().OnFailed("Connection refused");
    EXPECT_TRUE(refused->IsDone());
    EXPECT_STREQ(refused->GetError(), "Connection refused");

    std::unique_ptr<WWW, Releaser> invalid(Start("not a url"));
    EXPECT_TRUE(invalid->IsDone());
    EXPECT_STREQ(invalid->GetError(), "Invalid URL: not a url");
    EXPECT_EQ(invalid->GetData(), nullptr);
}

// Cancel asks the connection to stop only while the download is not done.
TEST_F(iPhoneWWWTest, CancelAfterDoneDoesNothing)
{
    std::unique_ptr<WWW, Releaser> download(Start("http://host/c"));
    download->Cancel();
    EXPECT_EQ(Connection().aborts, 1);
    Owner().OnFinished();
    download->Cancel();
    EXPECT_EQ(Connection().aborts, 1);
    EXPECT_TRUE(download->IsDone());
}

namespace
{
class iPhoneWWWStreamTest : public ScratchDocumentsTest
{
protected:
    void SetUp() override
    {
        ScratchDocumentsTest::SetUp();
        SetWWWConnectionFunctions(&kScriptedFunctions);
    }
    void TearDown() override
    {
        SetWWWConnectionFunctions(nullptr);
        Started().clear();
        ScratchDocumentsTest::TearDown();
    }

    struct Releaser
    {
        void operator()(WWW* download) const { download->Release(); }
    };
};
} // namespace

// A streamed web file is fed as its bytes arrive and finished with the transfer; its complete size
// stands for the total until the response announces one.
TEST_F(iPhoneWWWStreamTest, AStreamedFileIsFedAsItArrives)
{
    using namespace WebStreamFiles;
    HeaderOptions options;
    options.levels = {{1, 100}};
    options.levelsBeforeStreaming = 1;
    const std::vector<uint8_t> file = BuildWebStream({{"CAB-arrived", std::vector<uint8_t>(300000, 7)}}, options);
    std::unique_ptr<WWW, Releaser> download(CreateWWW("http://host/CAB-arrived", nullptr, 0, {}));
    auto* backEnd = static_cast<iPhoneWWW*>(download.get());
    ScriptedConnection& connection = *Started().back();
    connection.owner->OnResponse(200, 0, nullptr);
    connection.bytes.assign(file.begin(), file.begin() + 200000);
    connection.owner->OnDataReceived(connection.bytes.size(), 0);
    ASSERT_NE(download->GetWebStream(), nullptr);
    connection.bytes = file;
    connection.owner->OnFinished();
    download->FinishWebStream();
    EXPECT_TRUE(download->GetWebStream()->IsFinished());
    EXPECT_EQ(download->GetError(), nullptr);
    EXPECT_TRUE(download->IsDoneOrStreamed());
    EXPECT_EQ(GetFileLength("mem:/CAB-arrived/CAB-arrived"), 300000u);
    // The decompression thread has parsed the header by now.
    EXPECT_EQ(backEnd->GetTotalSize(), file.size());
    connection.owner->OnResponse(200, 12345, nullptr);
    EXPECT_EQ(backEnd->GetTotalSize(), 12345u);
}
