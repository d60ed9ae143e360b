#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the web request tests of every test binary: answers each connection with
// the next scripted response (the last one repeats), then closes it. It serves at most
// maxRequests connections and stops by itself after a few seconds without traffic or when
// destroyed; request heads are bounded and recorded.
class LoopbackHttpServer
{
public:
    // How the body goes out: whole; its first bytes, then nothing for stallMilliseconds before
    // the connection closes; or its first bytes, then a reset connection.
    enum class Delivery
    {
        kWhole,
        kStallMidBody,
        kResetMidBody,
    };

    struct Response
    {
        int status = 200;
        std::string body;
        std::map<std::string, std::string> headers;
        Delivery delivery = Delivery::kWhole;
        int stallMilliseconds = 0;
        // Sent as they are after the headers ("Name: value\r\n" lines), e.g. a repeated header.
        std::string rawHeaderLines = {};
        // Without a Content-Length the body ends where the connection closes.
        bool sendLength = true;
    };

    LoopbackHttpServer(std::vector<Response> script, int maxRequests);
    ~LoopbackHttpServer();

    std::string Url(const std::string& path) const;
    // The head (request line and headers) of each request served so far.
    std::vector<std::string> Requests() const;
    // Connections answered and closed so far.
    int Served() const;
    // The body of each request served so far, as long as its Content-Length says (bounded).
    std::vector<std::string> RequestBodies() const;

private:
    void Serve();

    std::vector<Response> m_Script;
    int m_MaxRequests;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Served{0};
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Requests;
    std::vector<std::string> m_RequestBodies;
    std::thread m_Thread;
};
