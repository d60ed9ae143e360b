#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Networking/WWWConnection.h"
#include "Classes/Networking/ZolvaWWWConnectionDelegate.h"
#include "Platform/Foundation/Tests/LoopbackHttpServer.h"
#include "Platform/UIKit/Tests/HeadlessRunLoop.h"
#include "Runtime/Networking/WWWConnection.h"

namespace
{
using Delivery = LoopbackHttpServer::Delivery;

// The reports a download would get, one line each; data and upload progress keep their last values.
class RecordingOwner : public WWWConnectionOwner
{
public:
    std::vector<std::string> reports;
    std::string headerText;
    uint64_t received = 0;
    bool ended = false;

    void OnHTTPError(int status, const char* statusText) override { reports.push_back("error " + std::to_string(status) + " " + statusText); }
    void OnResponse(int status, uint64_t expectedLength, const char* text) override
    {
        reports.push_back("response " + std::to_string(status) + " " + std::to_string(expectedLength));
        headerText = text != nullptr ? text : "(null)";
    }
    void OnDataReceived(uint64_t receivedLength, uint64_t) override { received = receivedLength; }
    void OnFailed(const char* error) override
    {
        reports.push_back(std::string("failed ") + error);
        ended = true;
    }
    void OnFinished() override
    {
        reports.push_back("finished");
        ended = true;
    }
    void OnBodyBytesSent(uint64_t, uint64_t) override {}
};

class ZolvaWWWConnectionTest : public ::testing::Test
{
protected:
    // Turns the main run loop until done() holds, for at most ten seconds.
    bool TurnUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            m_RunLoop.Turn();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    HeadlessRunLoop m_RunLoop;
};

LoopbackHttpServer::Response Answer(int status, std::string body)
{
    LoopbackHttpServer::Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}
} // namespace

// Credentials leave the URL for user and password; everything else, the query too, stays.
TEST(ZolvaWWWConnectionDelegate, CredentialsAreTakenOutOfTheURL)
{
    struct Row
    {
        const char* url;
        const char* requested;
        const char* user;
        const char* password;
    };
    const Row rows[] = {
        {"http://u:pw@127.0.0.1:8080/dir/file.txt#part", "http://127.0.0.1:8080/dir/file.txt#part", "u", "pw"},
        {"https://u:pw@host/path?q=1&r=2#f", "https://host/path?q=1&r=2#f", "u", "pw"},
        {"http://only@host/", "http://host/", "only", nullptr},
        {"http://host:81/plain?x=1#y", "http://host:81/plain?x=1#y", nullptr, nullptr},
    };
    RecordingOwner owner;
    for (const Row& row : rows)
    {
        const auto delegate = ZolvaWWWConnectionDelegate::newDelegateWithCStringURL(row.url, &owner);
        ASSERT_NE(delegate, nullptr) << row.url;
        EXPECT_EQ(delegate->url().absoluteString(), row.requested);
        EXPECT_EQ(delegate->user().value_or("(none)"), row.user != nullptr ? row.user : "(none)") << row.url;
        EXPECT_EQ(delegate->password().value_or("(none)"), row.password != nullptr ? row.password : "(none)") << row.url;
        EXPECT_EQ(delegate->udata(), &owner);
    }
    EXPECT_EQ(ZolvaWWWConnectionDelegate::newDelegateWithCStringURL("no/scheme", &owner), nullptr);
}

// A 404 is reported as an error with the status text, the connection is cancelled (no body, no
// end), and the response report still carries the header text.
TEST_F(ZolvaWWWConnectionTest, NotFoundIsAnErrorAndCancels)
{
    LoopbackHttpServer server({Answer(404, "missing")}, 1);
    RecordingOwner owner;
    void* connection = ZolvaStartHttpGet(&owner, {{"X-Zolva-Version", "test"}}, server.Url("/nothing").c_str());
    ASSERT_TRUE(TurnUntil([&] { return !owner.reports.empty(); }));
    m_RunLoop.Turn(5);
    EXPECT_EQ(owner.reports, (std::vector<std::string>{"error 404 Not Found", "response 404 7"}));
    EXPECT_EQ(owner.headerText.rfind("Status: HTTP/1.1 404 Not Found\n", 0), 0u) << owner.headerText;
    EXPECT_NE(owner.headerText.find("\nContent-Length: 7\n"), std::string::npos) << owner.headerText;
    EXPECT_EQ(ZolvaWWWReceivedLength(connection), 0u);
    EXPECT_NE(server.Requests().at(0).find("\r\nX-Zolva-Version: test\r\n"), std::string::npos);
    ZolvaReleaseWWWConnection(connection);
}

// Without a length the body buffer starts at 1024 bytes; the bytes and the URL are readable.
TEST_F(ZolvaWWWConnectionTest, UnknownLengthStartsTheBodyAt1024Bytes)
{
    LoopbackHttpServer::Response response = Answer(200, "abc");
    response.sendLength = false;
    LoopbackHttpServer server({response}, 1);
    RecordingOwner owner;
    const std::string url = server.Url("/open?x=1");
    void* connection = ZolvaStartHttpGet(&owner, {}, url.c_str());
    ASSERT_TRUE(TurnUntil([&] { return owner.ended; }));
    EXPECT_EQ(owner.reports, (std::vector<std::string>{"response 200 0", "finished"}));
    EXPECT_EQ(ZolvaWWWConnectionDelegateOf(connection)->data()->capacity(), 1024u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ZolvaWWWReceivedBytes(connection)), ZolvaWWWReceivedLength(connection)), "abc");
    EXPECT_EQ(owner.received, 3u);
    EXPECT_STREQ(ZolvaWWWRequestedUrl(connection), url.c_str());
    ZolvaReleaseWWWConnection(connection);
}

// The URL's credentials answer the first challenge only; the second is cancelled, failing the
// download.
TEST_F(ZolvaWWWConnectionTest, ASecondChallengeIsCancelledDespiteCredentials)
{
    LoopbackHttpServer::Response challenge = Answer(401, "no");
    challenge.headers["WWW-Authenticate"] = "Basic realm=\"zolva\"";
    LoopbackHttpServer server({challenge}, 2);
    std::string url = server.Url("/private");
    url.insert(url.find("//") + 2, "u:p@");
    RecordingOwner owner;
    void* connection = ZolvaStartHttpGet(&owner, {}, url.c_str());
    ASSERT_TRUE(TurnUntil([&] { return owner.ended; }));
    EXPECT_EQ(owner.reports, (std::vector<std::string>{"failed The user cancelled authentication."}));
    const std::vector<std::string> heads = server.Requests();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].find("Authorization"), std::string::npos) << heads[0];
    EXPECT_NE(heads[1].find("\r\nAuthorization: Basic dTpw\r\n"), std::string::npos) << heads[1];
    ZolvaReleaseWWWConnection(connection);
}

TEST_F(ZolvaWWWConnectionTest, AnEmptyPostSendsContentLengthZero)
{
    LoopbackHttpServer server({Answer(200, "ok")}, 1);
    RecordingOwner owner;
    void* connection = ZolvaStartHttpPost(&owner, {}, server.Url("/empty").c_str(), "", 0);
    ASSERT_TRUE(TurnUntil([&] { return owner.ended; }));
    EXPECT_EQ(owner.reports, (std::vector<std::string>{"response 200 2", "finished"}));
    const std::string head = server.Requests().at(0);
    EXPECT_EQ(head.rfind("POST /empty HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nContent-Length: 0\r\n"), std::string::npos) << head;
    ZolvaReleaseWWWConnection(connection);
}

// An abort stops a stalled body at once: the connection is gone while the server still holds the
// rest back, and nothing more is reported. A download released before its connection started
// never makes a request.
TEST_F(ZolvaWWWConnectionTest, AbortStopsAStalledBody)
{
    LoopbackHttpServer::Response stalled = Answer(200, std::string(4000, 's'));
    stalled.delivery = Delivery::kStallMidBody;
    stalled.stallMilliseconds = 20000;
    LoopbackHttpServer server({stalled}, 2);
    RecordingOwner owner;
    void* connection = ZolvaStartHttpGet(&owner, {}, server.Url("/slow").c_str());
    ASSERT_TRUE(TurnUntil([&] { return owner.received > 0; }));
    ZolvaRequestWWWAbort(connection);
    m_RunLoop.Turn(3);
    ZolvaReleaseWWWConnection(connection);
    EXPECT_EQ(server.Served(), 0);
    EXPECT_EQ(owner.reports, (std::vector<std::string>{"response 200 4000"}));

    RecordingOwner released;
    ZolvaReleaseWWWConnection(ZolvaStartHttpGet(&released, {}, server.Url("/never").c_str()));
    m_RunLoop.Turn(3);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(released.reports.empty());
}

// Server trust is left to the transport's check; a Basic challenge without credentials is cancelled.
TEST_F(ZolvaWWWConnectionTest, ChallengeAnswersByKind)
{
    using Kind = URLAuthenticationChallenge::Answer;
    RecordingOwner owner;
    const auto withCredentials = ZolvaWWWConnectionDelegate::newDelegateWithCStringURL("https://u:p@127.0.0.1:9/", &owner);
    const auto without = ZolvaWWWConnectionDelegate::newDelegateWithCStringURL("https://127.0.0.1:9/", &owner);
    const auto connection = URLConnection::connectionWithRequest(MutableURLRequest(withCredentials->url()), std::make_shared<URLConnectionDelegate>());
    ASSERT_NE(connection, nullptr);
    connection->cancel();
    struct Row
    {
        ZolvaWWWConnectionDelegate* delegate;
        const char* method;
        Kind answer;
    };
    const Row rows[] = {
        {withCredentials.get(), URLAuthenticationMethodServerTrust, Kind::kDefaultHandling},
        {without.get(), URLAuthenticationMethodHTTPBasic, Kind::kCancel},
        {withCredentials.get(), URLAuthenticationMethodHTTPBasic, Kind::kCredential},
    };
    for (const Row& row : rows)
    {
        URLAuthenticationChallenge challenge(row.method, 0);
        row.delegate->connectionWillSendRequestForAuthenticationChallenge(*connection, challenge);
        EXPECT_EQ(challenge.answer(), row.answer) << row.method;
    }
}

// With the shell's functions installed, the engine's downloads run over the URL connection.
TEST_F(ZolvaWWWConnectionTest, EngineDownloadsRunOverTheURLConnection)
{
    LoopbackHttpServer::Response response = Answer(200, "hello");
    response.rawHeaderLines = "X-Kind: greeting\r\n";
    LoopbackHttpServer server({response}, 1);
    InstallWWWConnectionFunctions();
    WWW* download = CreateWWW(server.Url("/hello").c_str(), nullptr, 0, {});
    ASSERT_TRUE(TurnUntil([&] { return download->IsDone(); }));
    EXPECT_EQ(download->GetError(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(download->GetData()), download->GetSize()), "hello");
    const std::string headers = download->GetResponseHeaders();
    EXPECT_EQ(headers.rfind("Status: HTTP/1.1 200 OK\n", 0), 0u) << headers;
    EXPECT_NE(headers.find("\nX-Kind: greeting\n"), std::string::npos) << headers;
    EXPECT_EQ(download->GetProgress(), 1.0f);
    EXPECT_NE(server.Requests().at(0).find("\r\nX-Zolva-Version: "), std::string::npos);
    download->Release();
    SetWWWConnectionFunctions(nullptr);
}

// An engine download through the shell's functions, released at the end of the scope.
class ShellDownload
{
public:
    explicit ShellDownload(const std::string& url)
    {
        InstallWWWConnectionFunctions();
        download = CreateWWW(url.c_str(), nullptr, 0, {});
    }
    ~ShellDownload()
    {
        download->Release();
        SetWWWConnectionFunctions(nullptr);
    }
    ShellDownload(const ShellDownload&) = delete;
    ShellDownload& operator=(const ShellDownload&) = delete;

    WWW* download = nullptr;
};

// A body past the limit fails the download with an error naming the limit, whether the server
// announced its length or not, and the bytes it held are released.
TEST_F(ZolvaWWWConnectionTest, ABodyPastTheLimitFailsAndIsReleased)
{
    const size_t savedLimit = ZolvaWWWConnectionDelegate::s_MaxBodyBytes;
    ZolvaWWWConnectionDelegate::s_MaxBodyBytes = 64 * 1024;
    for (bool sendLength : {false, true})
    {
        LoopbackHttpServer::Response large = Answer(200, std::string(300 * 1024, 'x'));
        large.sendLength = sendLength;
        LoopbackHttpServer server({large}, 1);
        ShellDownload shell(server.Url("/large"));
        ASSERT_TRUE(TurnUntil([&] { return shell.download->IsDone(); })) << sendLength;
        ASSERT_NE(shell.download->GetError(), nullptr) << sendLength;
        EXPECT_STREQ(shell.download->GetError(), "The response body exceeds 65536 bytes");
        EXPECT_EQ(shell.download->GetData(), nullptr);
        EXPECT_EQ(shell.download->GetSize(), 0u);
    }
    ZolvaWWWConnectionDelegate::s_MaxBodyBytes = savedLimit;
}

// A body that ends before its announced length, by a closed or a reset connection, fails the
// download, and none of its bytes pass for the answer.
TEST_F(ZolvaWWWConnectionTest, ABodyCutShortFailsWithoutItsBytes)
{
    for (Delivery delivery : {Delivery::kStallMidBody, Delivery::kResetMidBody})
    {
        LoopbackHttpServer::Response cut = Answer(200, std::string(4000, 'c'));
        cut.delivery = delivery;
        cut.stallMilliseconds = 0;
        LoopbackHttpServer server({cut}, 1);
        ShellDownload shell(server.Url("/cut"));
        ASSERT_TRUE(TurnUntil([&] { return shell.download->IsDone(); }));
        EXPECT_NE(shell.download->GetError(), nullptr);
        EXPECT_EQ(shell.download->GetData(), nullptr);
        EXPECT_EQ(shell.download->GetSize(), 0u);
    }
}

// While the main thread does not take the body, the transfer stops reading it: the server cannot
// finish sending a large body until the run loop turns, and then all of it arrives.
TEST_F(ZolvaWWWConnectionTest, TheTransferWaitsForTheMainThreadToTakeTheBody)
{
    const size_t size = 32 * 1024 * 1024;
    LoopbackHttpServer server({Answer(200, std::string(size, 'b'))}, 1);
    RecordingOwner owner;
    void* connection = ZolvaStartHttpGet(&owner, {}, server.Url("/big").c_str());
    ASSERT_TRUE(TurnUntil([&] { return !owner.reports.empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(server.Served(), 0);
    ASSERT_TRUE(TurnUntil([&] { return owner.ended; }));
    EXPECT_EQ(owner.reports, (std::vector<std::string>{"response 200 " + std::to_string(size), "finished"}));
    EXPECT_EQ(ZolvaWWWReceivedLength(connection), size);
    ZolvaReleaseWWWConnection(connection);
}
