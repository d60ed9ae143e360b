#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Platform/Foundation/Tests/LoopbackHttpServer.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/Networking/Tests/ScratchDocumentsTest.h"
#include "Runtime/Networking/Tests/WebStreamWriter.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Networking/WebStreams/WebStream.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
// The head of the one request a download of url makes.
std::string RequestHeadOf(const std::string& url, LoopbackHttpServer& server, const char* postData, int postLength)
{
    WWW* download = CreateWWW(url.c_str(), postData, postLength, {{"X-Zolva-Version", "mine"}, {"X-Other", "kept"}});
    for (int i = 0; i < 1000 && !download->IsDoneOrStreamed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(download->IsDoneOrStreamed()) << url;
    EXPECT_EQ(download->GetError(), nullptr) << url;
    download->Release();
    const std::vector<std::string> heads = server.Requests();
    return heads.empty() ? std::string() : heads.back();
}
} // namespace

// The engine's version replaces a caller's value on URLs starting with "http" in lower case only;
// post data of length 0 is sent as a GET.
TEST(WWWDownload, VersionHeaderAndMethod)
{
    LoopbackHttpServer server({LoopbackHttpServer::Response()}, 3);
    const std::string version = std::string("\r\nX-Zolva-Version: ") + GetEngineVersion() + "\r\n";

    std::string head = RequestHeadOf(server.Url("/lower"), server, nullptr, -1);
    EXPECT_EQ(head.rfind("GET /lower HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find(version), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Other: kept\r\n"), std::string::npos) << head;

    std::string upper = server.Url("/upper");
    upper.replace(0, 4, "HTTP");
    head = RequestHeadOf(upper, server, "", 0);
    EXPECT_EQ(head.rfind("GET /upper HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nX-Zolva-Version: mine\r\n"), std::string::npos) << head;

    head = RequestHeadOf(server.Url("/post"), server, "abc", 3);
    EXPECT_EQ(head.rfind("POST /post HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nContent-Length: 3\r\n"), std::string::npos) << head;
}

namespace
{
using HttpWWWStreamTest = ScratchDocumentsTest;
} // namespace

// Over the cloud transport the body comes whole once the transfer is done, and a stored streamed
// file is then processed at once.
TEST_F(HttpWWWStreamTest, AStreamedFileIsFedOnceWhenTheTransferIsDone)
{
    using namespace WebStreamFiles;
    HeaderOptions options;
    options.levels = {{1, 10}};
    options.levelsBeforeStreaming = 1;
    const std::vector<uint8_t> file = BuildWebStream({{"CAB-whole", std::vector<uint8_t>(5000, 3)}}, options);
    LoopbackHttpServer server({{200, std::string(file.begin(), file.end())}}, 1);
    WWW* download = CreateWWW(server.Url("/CAB-whole").c_str(), nullptr, 0, {});
    for (int i = 0; i < 1000 && !download->IsDoneOrStreamed(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        UpdateWebStreams();
    }
    ASSERT_NE(download->GetWebStream(), nullptr);
    EXPECT_TRUE(download->GetWebStream()->IsFinished());
    EXPECT_TRUE(download->IsDoneOrStreamed());
    EXPECT_EQ(download->GetError(), nullptr);
    EXPECT_EQ(GetFileLength("mem:/CAB-whole/CAB-whole"), 5000u);
    download->Release();
}
