/*
 * Plays a scripted HTTP server on one background thread, one connection at a time. The constructor
 * opens the listening socket before it starts the thread; Serve then reads a request head, the
 * body its Content-Length announces, records both and sends the reply whose turn it is. The
 * recorded requests are shared with the test thread under a mutex, the stop flag and the served
 * count as atomics. Recording comes before replying, so a client that has its response will find
 * its request in Requests(), while Served() may still lag behind.
 */
#include "Platform/Foundation/Tests/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
// Tested before each read of up to 1024 bytes, so a head can end up to 1023 bytes beyond this
// bound.
const size_t kMaxRequestHead = 16 * 1024;
const size_t kMaxRequestBody = 1024 * 1024;
const int kIdleLimitMilliseconds = 10000;

const char* ReasonFor(int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 304:
            return "Not Modified";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// The Content-Length of a request head; 0 without one.
size_t ContentLength(const std::string& head)
{
    // The leading line break ties the match to the start of a header line: "X-Content-Length:"
    // doesn't count, nor does text in the request line. Case is ignored, as HTTP header names
    // require.
    const char* name = "\r\ncontent-length:";
    for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2))
    {
        if (strncasecmp(head.c_str() + at, name, strlen(name)) == 0)
            return size_t(strtoul(head.c_str() + at + strlen(name), nullptr, 10));
    }
    return 0;
}

// Appends what the peer sends within two seconds; false when nothing more comes.
bool ReceiveMore(int connection, std::string& into)
{
    pollfd peer{connection, POLLIN, 0};
    if (poll(&peer, 1, 2000) <= 0)
        return false;
    char buffer[1024];
    ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
    if (n <= 0)
        return false;
    into.append(buffer, size_t(n));
    return true;
}

void SendAll(int socket, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size())
    {
        // Without MSG_NOSIGNAL, writing to a client that has already gone would raise SIGPIPE and
        // end the whole test process. A send may also take just part of the data, hence the loop.
        ssize_t n = send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer(std::vector<Response> script, int maxRequests)
    : m_Script(std::move(script)),
      m_MaxRequests(maxRequests)
{
    m_Listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers running side by side don't collide;
    // getsockname below reads back which one it was.
    address.sin_port = 0;
    bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // Listening starts before the thread does, so a client that connects right after construction
    // waits in the backlog instead of being refused.
    listen(m_Listener, 8);
    socklen_t length = sizeof(address);
    getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_Stop = true;
    // Joined before the listener is closed, because Serve polls and accepts on that descriptor
    // until it returns.
    m_Thread.join();
    close(m_Listener);
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

std::vector<std::string> LoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

int LoopbackHttpServer::Served() const
{
    return m_Served;
}

std::vector<std::string> LoopbackHttpServer::RequestBodies() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_RequestBodies;
}

void LoopbackHttpServer::Serve()
{
    int served = 0;
    auto lastActivity = std::chrono::steady_clock::now();
    while (!m_Stop && served < m_MaxRequests)
    {
        pollfd listener{m_Listener, POLLIN, 0};
        // The short wait lets the loop notice m_Stop within about 50 ms while no client connects.
        if (poll(&listener, 1, 50) <= 0)
        {
            auto idle = std::chrono::steady_clock::now() - lastActivity;
            if (std::chrono::duration_cast<std::chrono::milliseconds>(idle).count() > kIdleLimitMilliseconds)
                return;
            continue;
        }
        int connection = accept(m_Listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead && ReceiveMore(connection, head))
        {
        }
        // The last read may have gone past the blank line; what follows it is the beginning of the
        // body and is carried over.
        const size_t headEnd = head.find("\r\n\r\n");
        std::string body = headEnd != std::string::npos ? head.substr(headEnd + 4) : std::string();
        // An incomplete head counts as having no body, and a larger announced length is cut to
        // kMaxRequestBody.
        const size_t bodyLength = std::min(headEnd != std::string::npos ? ContentLength(head.substr(0, headEnd + 2)) : 0, kMaxRequestBody);
        while (body.size() < bodyLength && ReceiveMore(connection, body))
        {
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Requests.push_back(headEnd != std::string::npos ? head.substr(0, headEnd + 4) : head);
            // Bytes beyond the announced length are dropped; a peer that stops early leaves a
            // shorter body.
            m_RequestBodies.push_back(body.substr(0, bodyLength));
        }
        // Past the end of the script the index stays on the last entry: with two responses,
        // connections 0, 1 and 2 get entries 0, 1 and 1. The script needs at least one entry.
        const Response& response = m_Script[std::min(size_t(served), m_Script.size() - 1)];
        // HTTP allows no body with these two statuses, so a scripted body and its length are left
        // out.
        const bool hasBody = response.status != 304 && response.status != 204;
        std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonFor(response.status) + "\r\n";
        for (const auto& [name, value] : response.headers)
            reply += name + ": " + value + "\r\n";
        reply += response.rawHeaderLines;
        if (hasBody && response.sendLength)
            reply += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        reply += "Connection: close\r\n\r\n";
        if (!hasBody)
            SendAll(connection, reply);
        else if (response.delivery == Delivery::kWhole)
            SendAll(connection, reply + response.body);
        else
        {
            // Content-Length has announced the full size but just half goes out: of 2000 bytes the
            // client gets 1000 and waits for the rest.
            SendAll(connection, reply + response.body.substr(0, response.body.size() / 2));
            if (response.delivery == Delivery::kStallMidBody)
            {
                // Destruction ends a stall early.
                const auto stallEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(response.stallMilliseconds);
                while (!m_Stop && std::chrono::steady_clock::now() < stallEnd)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            else
            {
                // Closing with a zero linger time resets the connection instead of ending it.
                linger reset{1, 0};
                setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
            }
        }
        close(connection);
        ++served;
        // Raised only after the close, so a connection still being stalled is not yet counted.
        m_Served = served;
        // Taken after the reply, so a long stall isn't mistaken for idle time.
        lastActivity = std::chrono::steady_clock::now();
    }
}
