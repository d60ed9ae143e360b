#pragma once

// ICMP echo of the legacy networking: a script's ping request, the socket it goes through and the
// thread that runs one request at a time. The request is shared by the script side, the
// manager's queue and the thread; the thread touches only its request, under the request's lock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

class PingTime
{
public:
    explicit PingTime(std::string ip) : m_IP(std::move(ip)) {}
    // Milliseconds of the round trip; -1 while pending and when no reply came.
    int GetTime() const;
    bool IsDone() const;
    std::string GetIP() const;
    void SetPending();
    void Finish(int time);

private:
    mutable std::mutex m_Mutex;
    int m_Time = -1;
    bool m_Done = false;
    std::string m_IP;
};

// The socket a ping goes through; the calls leave errno set when they fail.
class PingSocket
{
public:
    virtual ~PingSocket() = default;
    virtual bool Open() = 0;
    virtual bool SetReceiveTimeout(int seconds) = 0;
    virtual bool Connect(const std::string& ip) = 0;
    virtual ssize_t Send(const uint8_t* data, size_t length) = 0;
    // The ICMP message of the next echo reply (its IP header removed), -1 at the time-out.
    virtual ssize_t Receive(uint8_t* data, size_t length) = 0;
    virtual bool Close() = 0;
};

// An IPv4 datagram ICMP socket, or where the process may not open one (its group outside
// net.ipv4.ping_group_range) a raw ICMP socket, which also sees outgoing requests on loopback.
std::unique_ptr<PingSocket> CreateIcmpSocket();
using PingSocketFactory = std::unique_ptr<PingSocket> (*)();
// The sockets pings go through (null restores the ICMP one); tests inject sockets of their own.
void SetPingSocketFactory(PingSocketFactory factory);

// The 64-byte echo request: type 8, code 0, the internet checksum, identifier and sequence 0,
// 55 bytes 'X' and a zero byte.
void BuildEchoRequest(uint8_t (&packet)[64]);
// The internet checksum (RFC 1071) of the bytes.
uint16_t InternetChecksum(const uint8_t* data, size_t length);

// Pings the request's address once and finishes it; every end sets it done.
void PingThreadMain(std::shared_ptr<PingTime> request);

// The thread of the manager's ping queue: one request at a time.
class PingRunner
{
public:
    ~PingRunner() { Join(); }
    bool IsRunning() const { return m_Running.load(); }
    // Starts the thread on the request; the previous thread is joined first.
    void Start(std::shared_ptr<PingTime> request);
    void Join();

private:
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
};
