// Feeds arbitrary bytes to the shell's web back end as a server's whole answer: status line,
// headers and body (chunked or not) go through the URL connection's transfer and parser, the
// shell's connection delegate and the engine's download object, as a script's download would. A
// server on the loopback interface answers every connection with the input and closes it. Every
// address the answer names (redirects included) is reached through that same server as a proxy,
// so no input reaches the network. The body limit is set low, so inputs reach it. A download
// must end, and a failed one must hand out no bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Networking/WWWConnection.h"
#include "Classes/Networking/ZolvaWWWConnectionDelegate.h"
#include "Platform/Foundation/DeviceLog.h"
#include "Platform/UIKit/HeadlessBackend.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Networking/WWWConnection.h"

namespace
{
const size_t kMaxBodyBytes = 2048;
// A request head is read up to its blank line, or this many bytes.
const size_t kMaxRequestBytes = 16 * 1024;

[[noreturn]] void Fail(const char* what)
{
    fprintf(stderr, "WebAnswerFuzz: %s\n", what);
    abort();
}

// Answers each connection with the current answer, then closes it.
class AnswerServer
{
public:
    AnswerServer()
    {
        m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_Listener, 64) != 0 || getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            Fail("no loopback listener");
        m_Port = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }

    void SetAnswer(const uint8_t* data, size_t size)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Answer.assign(data, data + size);
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_Port); }

private:
    void Serve()
    {
        for (;;)
        {
            const int connection = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            ReadRequestHead(connection);
            std::vector<uint8_t> answer;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                answer = m_Answer;
            }
            for (size_t sent = 0; sent < answer.size();)
            {
                const ssize_t written = send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (written <= 0)
                    break;
                sent += size_t(written);
            }
            shutdown(connection, SHUT_WR);
            close(connection);
        }
    }

    static void ReadRequestHead(int connection)
    {
        std::string head;
        char buffer[1024];
        while (head.size() < kMaxRequestBytes && head.find("\r\n\r\n") == std::string::npos)
        {
            const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return;
            head.append(buffer, size_t(got));
        }
    }

    int m_Listener = -1;
    int m_Port = 0;
    std::mutex m_Mutex;
    std::vector<uint8_t> m_Answer;
};

void DropDeviceLog(const std::string&) {}

struct Harness
{
    Harness()
    {
        SetDeviceLogObserver(&DropDeviceLog);
        const std::string proxy = server.Address();
        setenv("http_proxy", proxy.c_str(), 1);
        setenv("https_proxy", proxy.c_str(), 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
        ZolvaWWWConnectionDelegate::s_MaxBodyBytes = kMaxBodyBytes;
        if (!UIApplication::shared().Launch(std::make_unique<UIApplicationDelegate>(), &backend))
            Fail("the application does not launch");
        InstallWWWConnectionFunctions();
        url = proxy + "/answer";
    }

    AnswerServer server;
    HeadlessBackend backend;
    std::string url;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    harness.server.SetAnswer(data, size);
    WWW* download = CreateWWW(harness.url.c_str(), nullptr, 0, {});
    // Every answer ends, by the server's close at the latest: a download still running after the
    // connection's own time-outs would count as a finding of the per-input time limit.
    while (!download->IsDone())
    {
        UIApplication::shared().RunOneRefresh();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (download->GetError() != nullptr && (download->GetData() != nullptr || download->GetSize() != 0))
        Fail("a failed download hands out bytes");
    if (download->GetSize() > kMaxBodyBytes)
        Fail("a download holds more than the body limit");
    download->GetResponseHeaders();
    download->Release();
    // Reports still queued for the released download are dropped on the next turn.
    UIApplication::shared().RunOneRefresh();
    return 0;
}
