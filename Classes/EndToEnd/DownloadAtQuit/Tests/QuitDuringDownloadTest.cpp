// Runs a player of the DownloadAtQuit bundle against a server of ours on loopback that streams a
// body far larger than the player can take before it quits, and asks the player to quit (a
// termination signal) once the body is flowing. The player must end by itself with status 0, with
// no sanitizer report, and the server must see the download stopped in the middle.
//
//   QuitDuringDownloadTest PLAYER DATA_DIR
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

#include "../../LegacyNetwork/PlayerProcesses.h"

using namespace PlayerProcesses;

namespace
{
const double kSecondsToWait = 60.0;
// Announced, never reached: the player quits long before.
const uint64_t kBodyBytes = uint64_t(1) << 30;
const size_t kChunkBytes = 64 * 1024;
// Paced so that the player's copy of the body stays small until it quits.
const auto kChunkPause = std::chrono::milliseconds(2);
// Body bytes sent before the driver asks the player to quit.
const uint64_t kBytesBeforeQuit = 8 * 1024 * 1024;
const int kMaxConnections = 4;

// Answers every GET with a 200 and a body of kBodyBytes, sent chunk by chunk until the client
// goes away; stops by itself after kSecondsToWait.
class StreamingServer
{
public:
    StreamingServer()
    {
        m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_Listener, kMaxConnections) != 0 ||
            getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }

    ~StreamingServer()
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Listener >= 0)
            close(m_Listener);
    }

    int Port() const { return m_Port; }
    uint64_t BodyBytesSent() const { return m_Sent; }
    // A client closed its connection before the whole body went out.
    bool StoppedMidBody() const { return m_StoppedMidBody; }

private:
    bool Expired() const { return m_Stop || Now() > m_Deadline; }

    void Serve()
    {
        for (int served = 0; served < kMaxConnections && !Expired();)
        {
            pollfd entry = {m_Listener, POLLIN, 0};
            if (poll(&entry, 1, 50) <= 0)
                continue;
            const int client = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++served;
            Answer(client);
            close(client);
        }
    }

    void Answer(int client)
    {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384 && !Expired())
        {
            pollfd entry = {client, POLLIN, 0};
            if (poll(&entry, 1, 50) <= 0)
                continue;
            const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return;
            head.append(buffer, size_t(got));
        }
        const std::string response =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(kBodyBytes) + "\r\n\r\n";
        if (!SendAll(client, response.data(), response.size()))
            return;
        const std::string chunk(kChunkBytes, 'z');
        for (uint64_t sent = 0; sent < kBodyBytes;)
        {
            if (Expired())
                return;
            if (!SendAll(client, chunk.data(), chunk.size()))
            {
                m_StoppedMidBody = true;
                return;
            }
            sent += chunk.size();
            m_Sent += chunk.size();
            std::this_thread::sleep_for(kChunkPause);
        }
    }

    // False once the client is gone.
    bool SendAll(int client, const char* data, size_t length)
    {
        while (length > 0)
        {
            if (Expired())
                return false;
            pollfd entry = {client, POLLOUT, 0};
            if (poll(&entry, 1, 50) <= 0)
                continue;
            if ((entry.revents & (POLLERR | POLLHUP)) != 0)
                return false;
            const ssize_t sent = send(client, data, length, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            length -= size_t(sent);
        }
        return true;
    }

    int m_Listener = -1;
    int m_Port = 0;
    const double m_Deadline = Now() + kSecondsToWait;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_StoppedMidBody{false};
    std::atomic<uint64_t> m_Sent{0};
    std::thread m_Thread;
};

int Fail(Player& player, const std::string& what)
{
    return PlayerProcesses::Fail("QuitDuringDownloadTest", {&player}, what.c_str());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "Usage: %s PLAYER DATA_DIR\n", argv[0]);
        return 2;
    }
    StreamingServer server;
    if (server.Port() == 0)
    {
        fprintf(stderr, "QuitDuringDownloadTest: the server could not start\n");
        return 1;
    }
    Player player;
    player.name = "player";
    const std::vector<Player*> players = {&player};
    const double deadline = Now() + kSecondsToWait;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/large.bin";
    if (!Start(player, argv[1], argv[2], {{"ZOLVA_DOWNLOAD_URL", url}}, nullptr))
        return Fail(player, "the player could not be started");
    if (!WaitFor(players, player, "LargeDownload: started", deadline))
        return Fail(player, "the download never started");
    while (server.BodyBytesSent() < kBytesBeforeQuit && Now() < deadline)
        Drain(players, player, 0.02);
    if (server.BodyBytesSent() < kBytesBeforeQuit)
        return Fail(player, "the body never flowed");
    const uint64_t sentAtQuit = server.BodyBytesSent();
    kill(player.pid, SIGTERM);
    const int status = WaitForExit(players, player, deadline);
    if (status != 0)
        return Fail(player, "the player ended with status " + std::to_string(status) + ", not 0");
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "fatal signal"})
    {
        if (player.log.find(report) != std::string::npos)
            return Fail(player, std::string("the player's output holds \"") + report + "\"");
    }
    if (player.log.find("quitting on signal") == std::string::npos || player.log.find(" done") != std::string::npos)
        return Fail(player, "the player did not quit in the middle of the download");
    while (!server.StoppedMidBody() && Now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!server.StoppedMidBody())
        return Fail(player, "the server never saw the download stop");
    printf("QuitDuringDownloadTest: quit after %llu body bytes; the player ended cleanly and the download stopped\n",
           static_cast<unsigned long long>(sentAtQuit));
    return 0;
}
