/*
 * Sends one ICMP echo request to an IPv4 address, waits for the reply and records the round trip
 * in a request shared with other threads. PingRunner runs PingThreadMain on its thread, which
 * opens a socket, connects, sends and receives, in that order. The result is published through the
 * request's mutex, so pollers need no other synchronization. The socket sits behind an interface,
 * with the factory read once for each ping.
 */
#include "Runtime/Networking/Legacy/Ping.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/NetKit/NetKit.h"

namespace
{
const size_t kEchoSize = 64;
const int kReceiveTimeoutSeconds = 1;
const uint8_t kEchoReply = 0;
const uint8_t kEchoRequest = 8;

void ReportError(const char* what)
{
    // Reads errno, so it has to run before any other call that may change it, such as the Close on
    // the failure paths.
    std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
}

class IcmpSocket : public PingSocket
{
public:
    ~IcmpSocket() override
    {
        if (m_Socket >= 0)
            close(m_Socket);
    }

    bool Open() override
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
        if (m_Socket < 0)
        {
            m_Socket = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
            // Remembers which kind of socket was opened, because what a raw IPv4 socket receives
            // starts with the IP header.
            m_Raw = m_Socket >= 0;
        }
        return m_Socket >= 0;
    }

    bool SetReceiveTimeout(int seconds) override
    {
        // Kept besides the socket option, since Receive computes its overall deadline from it.
        m_TimeoutMilliseconds = seconds * 1000;
        timeval timeout{seconds, 0};
        return setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) == 0;
    }

    bool Connect(const std::string& ip) override
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Takes dotted IPv4 text only; a host name fails here. inet_pton does not set errno for
        // malformed text, so EINVAL is set for the caller's report.
        if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1)
        {
            errno = EINVAL;
            return false;
        }
        return connect(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }

    ssize_t Send(const uint8_t* data, size_t length) override { return send(m_Socket, data, length, 0); }

    ssize_t Receive(uint8_t* data, size_t length) override
    {
        // A raw socket also receives the request itself on loopback, and other processes' echo
        // traffic: only an echo reply answers, within the time-out.
        const uint64_t end = NetKit::Peer::GetTime() + uint64_t(m_TimeoutMilliseconds);
        // Room for the echo message behind the longest IPv4 header, 15 words of 4 bytes.
        uint8_t buffer[kEchoSize + 60];
        for (;;)
        {
            const ssize_t got = recv(m_Socket, buffer, m_Raw ? sizeof(buffer) : length, 0);
            if (got <= 0)
                return got;
            size_t header = 0;
            // The low four bits of the first byte count the header's 32-bit words: 0x45 gives 5 *
            // 4 = 20, so the ICMP type is at buffer[20].
            if (m_Raw)
                header = size_t(buffer[0] & 0x0F) * 4;
            if (size_t(got) > header && buffer[header] == kEchoReply)
            {
                const size_t message = std::min(size_t(got) - header, length);
                std::memcpy(data, buffer + header, message);
                return ssize_t(message);
            }
            const uint64_t now = NetKit::Peer::GetTime();
            if (now >= end)
            {
                errno = EAGAIN;
                return -1;
            }
            // Shortens the next wait to what is left, so unrelated packets cannot extend the
            // time-out: 300 ms into a 1000 ms wait leaves 700. It is at least 1 here, which
            // matters because a zero timeval would mean waiting without limit.
            const auto left = int(end - now);
            timeval timeout{left / 1000, (left % 1000) * 1000};
            setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        }
    }

    bool Close() override
    {
        const int socket = m_Socket;
        // Cleared first, so that the destructor does not close the descriptor a second time.
        m_Socket = -1;
        return close(socket) == 0;
    }

private:
    int m_Socket = -1;
    bool m_Raw = false;
    int m_TimeoutMilliseconds = 0;
};

std::atomic<PingSocketFactory> s_SocketFactory{nullptr};
} // namespace

int PingTime::GetTime() const
{
    std::lock_guard lock(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone() const
{
    std::lock_guard lock(m_Mutex);
    return m_Done;
}

std::string PingTime::GetIP() const
{
    std::lock_guard lock(m_Mutex);
    return m_IP;
}

void PingTime::SetPending()
{
    std::lock_guard lock(m_Mutex);
    m_Time = -1;
    m_Done = false;
}

void PingTime::Finish(int time)
{
    // Time and flag change under one lock: whoever sees IsDone return true reads the final time
    // afterwards, until SetPending starts the request over.
    std::lock_guard lock(m_Mutex);
    m_Time = time;
    m_Done = true;
}

std::unique_ptr<PingSocket> CreateIcmpSocket()
{
    return std::make_unique<IcmpSocket>();
}

void SetPingSocketFactory(PingSocketFactory factory)
{
    s_SocketFactory = factory;
}

uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += uint32_t(data[i]) << 8 | data[i + 1];
    if (length % 2 != 0)
        sum += uint32_t(data[length - 1]) << 8;
    // Folds the carries back into the low 16 bits: the bytes FF FF 00 02 sum to 0x10001, fold to
    // 0x0002 and give 0xFFFD.
    while (sum >> 16 != 0)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return uint16_t(~sum);
}

void BuildEchoRequest(uint8_t (&packet)[64])
{
    std::memset(packet, 0, sizeof(packet));
    packet[0] = kEchoRequest;
    std::memset(packet + 8, 'X', 55);
    // The checksum field must still be zero while the sum is taken. For this fixed packet the
    // result is 0x4EAE, stored high byte first.
    const uint16_t checksum = InternetChecksum(packet, sizeof(packet));
    packet[2] = uint8_t(checksum >> 8);
    packet[3] = uint8_t(checksum);
}

void PingThreadMain(std::shared_ptr<PingTime> request)
{
    // Every end finishes the request, with -1 when no reply came, so that a script waiting for it
    // is never left waiting.
    request->SetPending();
    const std::string ip = request->GetIP();
    if (ip.empty())
    {
        std::fprintf(stderr, "No IP present in PingTime structure.\n");
        request->Finish(-1);
        return;
    }
    const PingSocketFactory factory = s_SocketFactory.load();
    std::unique_ptr<PingSocket> socket = factory != nullptr ? factory() : CreateIcmpSocket();
    if (!socket->Open())
    {
        ReportError("Ping: Error creating socket");
        request->Finish(-1);
        return;
    }
    if (!socket->SetReceiveTimeout(kReceiveTimeoutSeconds))
        ReportError("Ping: Error setting socket options");
    if (!socket->Connect(ip))
    {
        ReportError("Ping: Error during connect");
        socket->Close();
        request->Finish(-1);
        return;
    }
    uint8_t packet[kEchoSize];
    BuildEchoRequest(packet);
    // Taken before the send, so that the measured time covers the whole round trip.
    const uint64_t start = NetKit::Peer::GetTime();
    if (socket->Send(packet, sizeof(packet)) != ssize_t(sizeof(packet)))
    {
        ReportError("Ping: Error sending ICMP packet");
        socket->Close();
        request->Finish(-1);
        return;
    }
    int result = -1;
    uint8_t reply[kEchoSize];
    const ssize_t got = socket->Receive(reply, sizeof(reply));
    if (got < 0)
        ReportError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (got == 0)
        std::fprintf(stderr, "Ping: Nothing to receive\n");
    else
        result = int(NetKit::Peer::GetTime() - start);
    if (!socket->Close())
        ReportError("Ping: Error closing socket");
    request->Finish(result);
}

void PingRunner::Start(std::shared_ptr<PingTime> request)
{
    // Assigning to a std::thread that is still joinable would terminate the process. This waits
    // for a ping still in progress; IsRunning tells beforehand whether one is.
    Join();
    // Set before the thread exists; set afterwards, it could overwrite the false of a ping that
    // had already ended.
    m_Running = true;
    m_Thread = std::thread([this, request = std::move(request)]() mutable {
        PingThreadMain(std::move(request));
        m_Running = false;
    });
}

void PingRunner::Join()
{
    if (m_Thread.joinable())
        m_Thread.join();
}
