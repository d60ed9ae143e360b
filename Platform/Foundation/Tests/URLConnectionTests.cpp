/*
 * Exercises URL parsing and complete HTTP transfers against loopback servers. Connections post
 * their messages to the main run loop's queue, which the test owns: nothing reaches a delegate
 * until the test calls Turn, so the delegates run on the test's thread and need no lock. Load
 * drives one request to its end and returns what was recorded, while the cancelling tests hold
 * their connections themselves. A TestMainRunLoop has to exist before a connection is made,
 * because without an installed queue none is created.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/MainRunLoop.h"
#include "Platform/Foundation/Tests/LoopbackHttpServer.h"
#include "Platform/Foundation/URLConnection.h"

namespace
{
using Delivery = LoopbackHttpServer::Delivery;

// The main run loop for these tests: work posted from any thread runs when the test turns it.
class TestMainRunLoop
{
public:
    TestMainRunLoop() { SetMainRunLoopQueue(&Post); }
    ~TestMainRunLoop()
    {
        // Uninstalling waits for a post in flight, so after it nothing can be added behind the
        // clearing below.
        SetMainRunLoopQueue(nullptr);
        std::lock_guard<std::mutex> lock(Mutex());
        Queue().clear();
    }

    // Turns until done() holds, for at most ten seconds.
    bool RunUntil(const std::function<bool()>& done)
    {
        // The bound is 2000 turns of 5 ms sleep, so slow work can stretch the ten seconds. The
        // condition is tested once more after the loop, so that the last turn counts too.
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            Turn();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    void Turn()
    {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            // The work is taken out under the lock but run without it. An item may therefore post
            // again without deadlocking on the mutex; what it posts waits for the next Turn.
            work.swap(Queue());
        }
        for (std::function<void()>& item : work)
            item();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::deque<std::function<void()>>& Queue()
    {
        static std::deque<std::function<void()>> queue;
        return queue;
    }
    static void Post(std::function<void()> work)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Queue().push_back(std::move(work));
    }
};

// Every message as one line; challenges answered by the test's policy.
class RecordingDelegate : public URLConnectionDelegate
{
public:
    std::vector<std::string> events;
    std::string body;
    // Must be set wherever a challenge can arrive: calling an empty std::function throws.
    std::function<void(URLAuthenticationChallenge&)> answer;
    bool ended = false;

    void connectionDidReceiveResponse(URLConnection&, const URLResponse& response) override
    {
        // Throws std::bad_cast if the response is not an HTTP one, which fails the test.
        const auto& http = dynamic_cast<const HTTPURLResponse&>(response);
        std::string line = "response " + std::to_string(http.statusCode()) + " " + std::to_string(http.expectedContentLength());
        for (const auto& [name, value] : http.allHeaderFields())
        {
            // Keeps just the fields a test scripted for itself; the server's own Content-Length
            // and Connection would clutter each expected line.
            if (name.rfind("X-", 0) == 0)
                line += " " + name + "=" + value;
        }
        events.push_back(line);
    }
    void connectionDidReceiveData(URLConnection&, const uint8_t* bytes, size_t length) override
    {
        // Chunks are joined and leave no event, because how a body is divided varies from run to
        // run.
        body.append(reinterpret_cast<const char*>(bytes), length);
    }
    void connectionDidSendBodyData(URLConnection&, int64_t, int64_t total, int64_t expected) override
    {
        // The number of progress calls varies as well, so only the one that completes the upload
        // is recorded.
        if (total == expected)
            events.push_back("sent " + std::to_string(total));
    }
    void connectionDidFailWithError(URLConnection&, const PlatformError& error) override
    {
        events.push_back("failed " + std::to_string(error.code));
        ended = true;
    }
    void connectionDidFinishLoading(URLConnection&) override
    {
        events.push_back("finished");
        ended = true;
    }
    void connectionWillSendRequestForAuthenticationChallenge(URLConnection&, URLAuthenticationChallenge& challenge) override
    {
        events.push_back("challenge " + challenge.authenticationMethod() + " " + std::to_string(challenge.previousFailureCount()));
        answer(challenge);
    }
};

struct Loaded
{
    std::vector<std::string> events;
    std::string body;
};

// The local pointer holds the connection until the delegate has seen the end or the wait runs out.
// A timeout is reported without stopping the test, so the caller still compares what did arrive.
Loaded Load(TestMainRunLoop& runLoop, const MutableURLRequest& request, std::function<void(URLAuthenticationChallenge&)> answer = {})
{
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->answer = std::move(answer);
    std::shared_ptr<URLConnection> connection = URLConnection::connectionWithRequest(request, delegate);
    EXPECT_NE(connection, nullptr);
    EXPECT_TRUE(runLoop.RunUntil([&] { return delegate->ended; })) << request.url().absoluteString();
    return {delegate->events, delegate->body};
}

MutableURLRequest RequestFor(const std::string& url)
{
    // value() throws for a text that doesn't parse, so callers must pass a valid absolute URL.
    return MutableURLRequest(URL::Parse(url).value());
}
} // namespace

TEST(URL, PartsOfAbsoluteURLs)
{
    struct Row
    {
        const char* text;
        bool valid;
        const char* parts; // scheme|user|password|host|port|path|query|fragment, "-" for none
    };
    const Row rows[] = {
        {"http://u:p@host.example:8080/a/b.txt?x=1&y=2#top", true, "http|u|p|host.example|8080|/a/b.txt|x=1&y=2|top"},
        {"https://host", true, "https|-|-|host|-||-|-"},
        {"http://user@host/p", true, "http|user|-|host|-|/p|-|-"},
        {"http://[::1]:81/v6", true, "http|-|-|[::1]|81|/v6|-|-"},
        {"http://host?#", true, "http|-|-|host|-|||"},
        {"http://host:port/", false, ""},
        {"host/path", false, ""},
        {"http:///path", false, ""},
    };
    for (const Row& row : rows)
    {
        const std::optional<URL> url = URL::Parse(row.text);
        ASSERT_EQ(url.has_value(), row.valid) << row.text;
        // Validity already matched above, so a null here is an expected refusal with no parts to
        // compare.
        if (!url)
            continue;
        const auto part = [](const std::optional<std::string>& value) { return value ? *value : std::string("-"); };
        const std::string parts = url->scheme() + "|" + part(url->user()) + "|" + part(url->password()) + "|" + url->host() + "|" +
                                  (url->port() ? std::to_string(*url->port()) : "-") + "|" + url->path() + "|" + part(url->query()) +
                                  "|" + part(url->fragment());
        EXPECT_EQ(parts, row.parts) << row.text;
        EXPECT_EQ(url->absoluteString(), row.text);
    }
}

TEST(URLConnection, StatusTexts)
{
    // A code without a text of its own gets its class's text, as 499 does; 999 belongs to no
    // class.
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(200), "OK");
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(404), "Not Found");
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(499), "Client Error");
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(999), "Unknown Status");
}

// Redirects are followed: the messages concern the final response, headers in arrival order.
TEST(URLConnection, FollowsRedirectsAndReportsTheFinalResponse)
{
    TestMainRunLoop runLoop;
    LoopbackHttpServer::Response moved;
    moved.status = 302;
    moved.headers["Location"] = "/final";
    moved.body = "moved";
    LoopbackHttpServer::Response final;
    final.body = "hello";
    // Sent raw because the headers map would sort the names and can't hold X-B twice.
    final.rawHeaderLines = "X-B: 2\r\nX-A: 1\r\nX-B: 3\r\n";
    LoopbackHttpServer server({moved, final}, 2);
    const Loaded loaded = Load(runLoop, RequestFor(server.Url("/start")));
    // The 302 and its "moved" body leave no trace. The 5 is the length of "hello", and both X-B
    // fields survive in their places, neither merged nor sorted.
    EXPECT_EQ(loaded.events, (std::vector<std::string>{"response 200 5 X-B=2 X-A=1 X-B=3", "finished"}));
    EXPECT_EQ(loaded.body, "hello");
    ASSERT_EQ(server.Requests().size(), 2u);
    // rfind with position 0 can match only at the start, so a result of 0 means the request begins
    // with this line.
    EXPECT_EQ(server.Requests()[1].rfind("GET /final HTTP/1.1\r\n", 0), 0u) << server.Requests()[1];
}

// A 401 asking for Basic raises a challenge: a credential retries with it, a cancel fails the
// connection, the default handling delivers the 401 answer itself.
TEST(URLConnection, BasicChallengeAnswers)
{
    TestMainRunLoop runLoop;
    LoopbackHttpServer::Response challenge;
    challenge.status = 401;
    challenge.headers["WWW-Authenticate"] = "Basic realm=\"zolva\"";
    challenge.body = "who?";
    LoopbackHttpServer::Response ok;
    ok.body = "in";
    struct Row
    {
        std::function<void(URLAuthenticationChallenge&)> answer;
        std::vector<std::string> events;
        const char* body;
    };
    const std::string basic = std::string("challenge ") + URLAuthenticationMethodHTTPBasic + " 0";
    const std::vector<Row> rows = {
        {[](URLAuthenticationChallenge& c) { c.useCredential("u", "p", 0); }, {basic, "response 200 2", "finished"}, "in"},
        {[](URLAuthenticationChallenge& c) { c.cancel(); }, {basic, "failed -1012"}, ""},
        {[](URLAuthenticationChallenge& c) { c.performDefaultHandling(); }, {basic, "response 401 4", "finished"}, "who?"},
    };
    for (const Row& row : rows)
    {
        // A new server for each row starts the script at the 401 again.
        LoopbackHttpServer server({challenge, ok}, 2);
        const Loaded loaded = Load(runLoop, RequestFor(server.Url("/private")), row.answer);
        EXPECT_EQ(loaded.events, row.events);
        EXPECT_EQ(loaded.body, row.body);
        // Only the credential row sends a second request, which must carry the user and password
        // in Basic form. After a cancel or the default handling the server has seen one request.
        if (server.Requests().size() == 2)
            EXPECT_NE(server.Requests()[1].find("\r\nAuthorization: Basic dTpw\r\n"), std::string::npos) << server.Requests()[1];
    }
}

// The body goes out as given, with its upload progress; the request's header fields go out as set.
TEST(URLConnection, PostSendsTheBodyAndReportsItSent)
{
    TestMainRunLoop runLoop;
    LoopbackHttpServer server({LoopbackHttpServer::Response()}, 1);
    MutableURLRequest request = RequestFor(server.Url("/upload"));
    request.setHTTPMethod("POST");
    // Larger than the server's head bound and many of its reads, yet below its 1 MiB body bound,
    // so the recorded body can be compared in full.
    request.setHTTPBody(std::vector<uint8_t>(70000, 'z'));
    request.setValueForHTTPHeaderField("one", "X-Field");
    const Loaded loaded = Load(runLoop, request);
    // The default scripted response is a 200 with an empty body, hence the expected length of 0.
    EXPECT_EQ(loaded.events, (std::vector<std::string>{"sent 70000", "response 200 0", "finished"}));
    ASSERT_EQ(server.RequestBodies().size(), 1u);
    EXPECT_EQ(server.RequestBodies()[0], std::string(70000, 'z'));
    EXPECT_NE(server.Requests()[0].find("\r\nX-Field: one\r\n"), std::string::npos) << server.Requests()[0];
    // The request set no Content-Type, so none may go out; libcurl by itself adds a form type to a
    // POST.
    EXPECT_EQ(server.Requests()[0].find("Content-Type"), std::string::npos) << server.Requests()[0];
}

TEST(URLConnection, ARefusedConnectionFails)
{
    TestMainRunLoop runLoop;
    std::string url;
    {
        // Built just to obtain a port that was free: once the server is destroyed nothing listens
        // there, so the connection attempt is refused.
        LoopbackHttpServer closed({LoopbackHttpServer::Response()}, 0);
        url = closed.Url("/gone");
    }
    const Loaded loaded = Load(runLoop, RequestFor(url));
    EXPECT_EQ(loaded.events, (std::vector<std::string>{"failed -1004"}));
}

// A cancel stops a transfer that waits for more bytes at once, and nothing is delivered after it.
TEST(URLConnection, CancelStopsAStalledTransfer)
{
    TestMainRunLoop runLoop;
    LoopbackHttpServer::Response stalled;
    stalled.body = std::string(2000, 's');
    stalled.delivery = Delivery::kStallMidBody;
    stalled.stallMilliseconds = 20000;
    LoopbackHttpServer server({stalled}, 1);
    auto delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<URLConnection> connection = URLConnection::connectionWithRequest(RequestFor(server.Url("/slow")), delegate);
    // Waits for the first half of the body, so the cancel hits a transfer that is under way and
    // stalled.
    ASSERT_TRUE(runLoop.RunUntil([&] { return !delegate->body.empty(); }));
    // Has to return long before the 20-second stall is over. The server counts a connection after
    // closing it, so a count of 0 below shows that the cancel didn't wait for the transfer's end.
    connection->cancel();
    connection.reset();
    // The worker is gone while the server still holds the rest of the body back.
    EXPECT_EQ(server.Served(), 0);
    // Gives a message left in the queue its chance to arrive; the cancelled connection must
    // deliver none, neither a failure nor an end.
    runLoop.Turn();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"response 200 2000"}));
    EXPECT_FALSE(delegate->ended);
}

TEST(URLConnection, NoMainRunLoopNoConnection)
{
    // With nowhere to post messages the request gets a null connection, so a caller must check the
    // result.
    SetMainRunLoopQueue(nullptr);
    EXPECT_EQ(URLConnection::connectionWithRequest(RequestFor("http://127.0.0.1:9/"), std::make_shared<URLConnectionDelegate>()), nullptr);
}

// Ending the run loop stops every transfer while its connection is still held: a stalled one and
// one whose large body is streaming in; what they posted before still arrives, nothing after it,
// and neither finishes.
TEST(URLConnection, CancelAllStopsTransfersWhoseConnectionsAreStillHeld)
{
    TestMainRunLoop runLoop;
    LoopbackHttpServer::Response stalled;
    stalled.body = std::string(2000, 's');
    stalled.delivery = Delivery::kStallMidBody;
    stalled.stallMilliseconds = 20000;
    LoopbackHttpServer::Response large;
    // 64 MiB, so that the body is still streaming in when the transfers are cancelled.
    large.body = std::string(64 * 1024 * 1024, 'l');
    // A server answers one connection at a time: one each.
    LoopbackHttpServer stalling({stalled}, 1);
    LoopbackHttpServer streaming({large}, 1);
    auto first = std::make_shared<RecordingDelegate>();
    auto second = std::make_shared<RecordingDelegate>();
    std::shared_ptr<URLConnection> held = URLConnection::connectionWithRequest(RequestFor(stalling.Url("/a")), first);
    std::shared_ptr<URLConnection> other = URLConnection::connectionWithRequest(RequestFor(streaming.Url("/b")), second);
    // Both transfers must have delivered bytes first; otherwise the cancel might meet one that
    // hasn't begun.
    ASSERT_TRUE(runLoop.RunUntil([&] { return !first->body.empty() && !second->body.empty(); }));

    URLConnection::cancelAllAndWait();
    // Delivers what was posted before the cancel; the sizes taken next are the baseline for
    // anything that comes late.
    runLoop.Turn();
    const size_t delivered = first->body.size() + second->body.size();
    // Twenty turns 5 ms apart give a worker that is still running about 100 ms to reveal itself.
    for (int i = 0; i < 20; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        runLoop.Turn();
    }
    EXPECT_EQ(first->body.size() + second->body.size(), delivered) << "nothing posted after the end";
    // Guards the test itself: had the large body arrived in full, there would have been no
    // streaming transfer to stop.
    EXPECT_LT(delivered, large.body.size());
    EXPECT_FALSE(first->ended);
    EXPECT_FALSE(second->ended);
}

// Uninstalling the queue waits for a post already on its way into it.
TEST(MainRunLoop, UninstallingWaitsForAPostInFlight)
{
    // Static, so the lambda below can use them without a capture. They are reset because statics
    // keep their values when the test is repeated in one process.
    static std::atomic<bool> entered{false};
    static std::atomic<bool> finished{false};
    entered = false;
    finished = false;
    SetMainRunLoopQueue([](std::function<void()>) {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    std::thread poster([] { PostToMainRunLoop([] {}); });
    // Makes sure the post is already inside the queue function, which then sleeps 100 ms, before
    // the uninstall begins.
    while (!entered)
        std::this_thread::yield();
    SetMainRunLoopQueue(nullptr);
    // Checked before the join: afterwards it would hold even if uninstalling had not waited.
    EXPECT_TRUE(finished);
    poster.join();
    EXPECT_FALSE(PostToMainRunLoop([] {})) << "dropped once uninstalled";
}
