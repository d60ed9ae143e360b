/*
 * Runs managed WWW downloads against an HTTP server inside the test process and checks what a
 * script can read from them. A test scripts the responses, starts a download through
 * WebRequestCalls, polls it until it is done and then reads its members as text or numbers. The
 * number given to the server equals the number of requests the test sends. The last test looks
 * from the other side, at the requests the server received.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Tests/LoopbackHttpServer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Player/PlayerStartup.h"

using namespace BindingsTest;

namespace
{
using Delivery = LoopbackHttpServer::Delivery;

// Goes through CallOk, so the managed helpers report an expected exception as returned text, such
// as "raised ZolvaException", and do not let it escape.
ScriptingObject* DownloadCall(const char* method, std::vector<void*> arguments)
{
    return CallOk("WebRequestCalls", method, std::move(arguments));
}

// Null also arrives as text: a download without an error reads "(null)".
std::string DownloadText(const char* method, ScriptingObject* download)
{
    return ToString(DownloadCall(method, {download}));
}

ScriptingArray* StringArray(const std::vector<const char*>& texts)
{
    std::vector<ScriptingObject*> strings;
    for (const char* text : texts)
        strings.push_back(reinterpret_cast<ScriptingObject*>(Str(text)));
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return ScriptingArrayFromObjects(strings.data(), int(strings.size()), common->systemString);
}

// Polls the download as a script would, frame after frame, for at most ten seconds.
bool WaitUntilDone(ScriptingObject* download)
{
    // The bound turns a download that never finishes into a false result, which the caller's
    // ASSERT reports, instead of a hanging test run.
    for (int i = 0; i < 1000; ++i)
    {
        if (Unbox<uint8_t>(DownloadCall("IsDone", {download})) != 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The header list alternates names and values. A null body makes the request a GET, and a body
// makes it a POST.
ScriptingObject* StartDownload(const std::string& url, const char* body, const std::vector<const char*>& headerPairs)
{
    return DownloadCall("Start", {Str(url.c_str()), Str(body), StringArray(headerPairs)});
}
} // namespace

// A repeated header keeps its last value; names are stored in upper case, the status line under STATUS.
TEST(WWWBindings, ResponseHeadersKeepTheLastOfARepeatedName)
{
    LoopbackHttpServer::Response response;
    response.body = "ok";
    response.headers["Content-Type"] = "text/plain";
    // The two spellings become the same name once stored in upper case, so the second value,
    // "two", replaces "one".
    response.rawHeaderLines = "X-Repeat: one\r\nx-repeat: two\r\n";
    LoopbackHttpServer server({response}, 1);
    ScriptingObject* download = StartDownload(server.Url("/headers"), nullptr, {});
    ASSERT_TRUE(WaitUntilDone(download));
    // The expected text also holds headers the response above does not set, such as CONNECTION.
    // Its last line shows that looking a name up in lower case finds nothing.
    EXPECT_EQ(DownloadText("Headers", download), "CONNECTION=close\nCONTENT-LENGTH=2\nCONTENT-TYPE=text/plain\nSTATUS=HTTP/1.1 200 OK\n"
                                                 "X-REPEAT=two\nlower-case lookup: False");
    EXPECT_EQ(DownloadText("Text", download), "ok");
    EXPECT_EQ(DownloadText("Error", download), "(null)");
}

// The charset decides the text's decoding; an unknown one falls back to UTF-8 after one log line.
TEST(WWWBindings, TextDecodesWithTheResponseCharset)
{
    struct Row
    {
        const char* contentType;
        std::string body;
        const char* text;
        bool logged;
    };
    // The first row's byte E9 is é in ISO-8859-1 and becomes C3 A9 in UTF-8. The next two rows
    // cover a parameter after the charset, an upper-case key, single quotes and stray spaces. The
    // UTF-16 body needs its explicit length of 4, because a plain literal would end at the first
    // zero byte.
    const Row rows[] = {
        {"text/plain; charset=\"iso-8859-1\"", "caf\xe9", "caf\xc3\xa9", false},
        {"text/plain; charset=\"iso-8859-1\"; format=flowed", "caf\xe9", "caf\xc3\xa9", false},
        {"text/plain;CHARSET= 'utf-16le' ", std::string("h\0i\0", 4), "hi", false},
        {"text/plain; charset=no-such-set", "caf\xc3\xa9", "caf\xc3\xa9", true},
        {"text/plain", "caf\xc3\xa9", "caf\xc3\xa9", false},
    };
    std::vector<LoopbackHttpServer::Response> script;
    for (const Row& row : rows)
    {
        LoopbackHttpServer::Response response;
        response.body = row.body;
        response.headers["Content-Type"] = row.contentType;
        script.push_back(response);
    }
    // Responses are served in the order of the rows, so the requests below have to follow the same
    // order.
    LoopbackHttpServer server(script, int(script.size()));
    for (const Row& row : rows)
    {
        ScriptingObject* download = StartDownload(server.Url("/text"), nullptr, {});
        ASSERT_TRUE(WaitUntilDone(download)) << row.contentType;
        // Created once the download is done, so the one expected message has to come from reading
        // the text, not from receiving the data.
        BindingsLogRecorder log;
        EXPECT_EQ(DownloadText("Text", download), row.text) << row.contentType;
        // Stops the test before the first entry is indexed in an empty log.
        ASSERT_EQ(log.entries.size(), row.logged ? 1u : 0u) << row.contentType;
        if (row.logged)
            EXPECT_NE(log.entries[0].text.find("no-such-set"), std::string::npos) << log.entries[0].text;
    }
}

// Before the download is done its text and headers raise, its bytes are empty; after Dispose every
// member raises the disposed error.
TEST(WWWBindings, TextAndHeadersRaiseBeforeTheDownloadIsDone)
{
    LoopbackHttpServer::Response response;
    response.body = std::string(4096, 'x');
    // The server pauses for 1.5 seconds within the body, and the checks below depend on running
    // during that pause. For that reason nothing waits for the download here.
    response.delivery = Delivery::kStallMidBody;
    response.stallMilliseconds = 1500;
    LoopbackHttpServer server({response}, 1);
    ScriptingObject* download = StartDownload(server.Url("/slow"), nullptr, {});
    EXPECT_EQ(Unbox<uint8_t>(DownloadCall("IsDone", {download})), 0);
    EXPECT_EQ(DownloadText("Text", download), "raised ZolvaException");
    EXPECT_EQ(DownloadText("Headers", download), "raised ZolvaException");
    // Stays at zero even if part of the body has already arrived.
    EXPECT_EQ(Unbox<int>(DownloadCall("ByteCount", {download})), 0);
    // Has to come last, because the helper disposes the download and it cannot be read afterwards.
    EXPECT_EQ(DownloadText("DisposeThenRead", download), "NullReferenceException: WWW class has already been disposed.");
}

// A body cut short fails the download and is never handed over.
TEST(WWWBindings, ABodyCutShortIsAnError)
{
    LoopbackHttpServer::Response response;
    response.body = std::string(4096, 'x');
    response.delivery = Delivery::kResetMidBody;
    LoopbackHttpServer server({response}, 1);
    ScriptingObject* download = StartDownload(server.Url("/cut"), nullptr, {});
    ASSERT_TRUE(WaitUntilDone(download));
    // Only the presence of an error is checked, not its wording.
    EXPECT_NE(DownloadText("Error", download), "(null)");
    EXPECT_EQ(Unbox<int>(DownloadCall("ByteCount", {download})), 0);
}

// Unlike a body cut short, a complete response with an error status sets the error text and still
// hands over its headers and body: "missing" is 7 bytes.
TEST(WWWBindings, AnHttpErrorStatusIsTheErrorText)
{
    LoopbackHttpServer::Response response;
    response.status = 404;
    response.body = "missing";
    LoopbackHttpServer server({response}, 1);
    ScriptingObject* download = StartDownload(server.Url("/absent"), nullptr, {});
    ASSERT_TRUE(WaitUntilDone(download));
    EXPECT_EQ(DownloadText("Error", download), "404: Not Found");
    EXPECT_EQ(DownloadText("Headers", download), "CONNECTION=close\nCONTENT-LENGTH=7\nSTATUS=HTTP/1.1 404 Not Found\nlower-case lookup: False");
    EXPECT_EQ(Unbox<int>(DownloadCall("ByteCount", {download})), 7);
}

// A form goes out as a POST with its content type and the engine's version header; the header
// pairs drop a trailing name and keep the later of a repeated one; no data is a GET.
TEST(WWWBindings, RequestsCarryTheirMethodHeadersAndBody)
{
    LoopbackHttpServer server({LoopbackHttpServer::Response()}, 3);
    // Each download is awaited before the next one starts, so the recorded requests arrive in a
    // known order and can be read by index.
    ASSERT_TRUE(WaitUntilDone(DownloadCall("PostForm", {Str(server.Url("/form").c_str())})));
    // The pairs repeat A, try to set the engine's version header and end with a name that has no
    // value. What should go out is A: 2, the real version and no B.
    ASSERT_TRUE(WaitUntilDone(StartDownload(server.Url("/pairs"), "raw", {"A", "1", "X-Zolva-Version", "0", "A", "2", "B"})));
    ASSERT_TRUE(WaitUntilDone(StartDownload(server.Url("/get"), nullptr, {"A", "1"})));

    const std::vector<std::string> heads = server.Requests();
    const std::vector<std::string> bodies = server.RequestBodies();
    ASSERT_EQ(heads.size(), 3u);
    ASSERT_EQ(bodies.size(), 3u);
    const std::string version = std::string("X-Zolva-Version: ") + GetEngineVersion() + "\r\n";
    // A find from position 0 with rfind tests only the start of the request, so the method and
    // path must be its first line.
    EXPECT_EQ(heads[0].rfind("POST /form HTTP/1.1\r\n", 0), 0u) << heads[0];
    EXPECT_NE(heads[0].find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << heads[0];
    EXPECT_NE(heads[0].find(version), std::string::npos) << heads[0];
    // In form encoding the space in the second name becomes "+" and the "&" in its value becomes
    // %26, so it cannot be taken for a separator.
    EXPECT_EQ(bodies[0], "a=1&b+c=x%26y");

    EXPECT_EQ(heads[1].rfind("POST /pairs HTTP/1.1\r\n", 0), 0u) << heads[1];
    // The leading line break ties the match to a whole header name, so a longer name that ends in
    // A does not count.
    EXPECT_NE(heads[1].find("\r\nA: 2\r\n"), std::string::npos) << heads[1];
    EXPECT_EQ(heads[1].find("\r\nA: 1\r\n"), std::string::npos) << heads[1];
    EXPECT_EQ(heads[1].find("\r\nB:"), std::string::npos) << heads[1];
    EXPECT_NE(heads[1].find(version), std::string::npos) << heads[1];
    EXPECT_EQ(heads[1].find("X-Zolva-Version: 0"), std::string::npos) << heads[1];
    EXPECT_EQ(bodies[1], "raw");

    EXPECT_EQ(heads[2].rfind("GET /get HTTP/1.1\r\n", 0), 0u) << heads[2];
    EXPECT_EQ(bodies[2], "");
}
