// Runs two players on the LegacyNetwork bundle: a server, whose port the client learns from the
// server's log, and a client that joins it. Once the client's square followed the server's to
// x = 2 and its counter got the server's state, the client is asked to quit, which must end its
// game so that the server sees it leave; its last frame shows the square at x = 2 and nothing
// where it began. Then the server quits. Both must exit 0 within the time bound.
//
//   LegacyNetworkTest PLAYER DATA_DIR SCREENSHOT_PIXELS CLIENT_SCREENSHOT
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{
const double kSecondsToWait = 60.0;

double Now()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Player
{
    const char* name = "";
    pid_t pid = -1;
    int output = -1;
    std::string log;
};

bool Start(Player& player, const char* playerPath, const char* data, const char* role, const std::string& port,
           const char* screenshot)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    player.pid = fork();
    if (player.pid < 0)
        return false;
    if (player.pid == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        setenv("ZOLVA_NETWORK_ROLE", role, 1);
        if (!port.empty())
            setenv("ZOLVA_NETWORK_PORT", port.c_str(), 1);
        if (screenshot != nullptr)
            execl(playerPath, playerPath, "--headless", "--data", data, "--screenshot", screenshot, static_cast<char*>(nullptr));
        else
            execl(playerPath, playerPath, "--headless", "--data", data, static_cast<char*>(nullptr));
        perror("LegacyNetworkTest: exec");
        _exit(127);
    }
    close(pipeEnds[1]);
    player.output = pipeEnds[0];
    return true;
}

// Reads both players' output until the player's log holds text; false at the time bound. Both
// pipes are drained meanwhile so that neither player blocks on a full one.
bool WaitFor(Player* players[2], Player& player, const char* text, double deadline)
{
    while (player.log.find(text) == std::string::npos)
    {
        const double left = deadline - Now();
        if (left <= 0.0)
            return false;
        pollfd entries[2] = {{players[0]->output, POLLIN, 0}, {players[1]->output, POLLIN, 0}};
        const int ready = poll(entries, 2, int(left * 1000.0) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        bool open = false;
        for (int i = 0; i < 2; ++i)
        {
            if (entries[i].fd < 0 || (entries[i].revents & (POLLIN | POLLHUP)) == 0)
            {
                open = open || entries[i].fd >= 0;
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(entries[i].fd, buffer, sizeof(buffer));
            if (got > 0)
            {
                players[i]->log.append(buffer, size_t(got));
                open = true;
            }
            else
            {
                close(players[i]->output);
                players[i]->output = -1;
            }
        }
        if (!open)
            return player.log.find(text) != std::string::npos;
    }
    return true;
}

// The exit status, or -1 when the player did not end in time (it is killed then).
int WaitForExit(Player* players[2], Player& player, double deadline)
{
    while (Now() < deadline)
    {
        int status = 0;
        const pid_t done = waitpid(player.pid, &status, WNOHANG);
        if (done == player.pid)
        {
            player.pid = -1;
            WaitFor(players, player, "\x01", Now() + 0.5);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        WaitFor(players, player, "\x01", Now() + 0.05);
    }
    return -1;
}

int Fail(Player* players[2], const char* what)
{
    fprintf(stderr, "LegacyNetworkTest: %s\n", what);
    for (int i = 0; i < 2; ++i)
    {
        if (players[i]->pid > 0)
        {
            kill(players[i]->pid, SIGKILL);
            waitpid(players[i]->pid, nullptr, 0);
        }
        fprintf(stderr, "--- %s output ---\n%s\n", players[i]->name, players[i]->log.c_str());
    }
    return 1;
}

const char kListening[] = "NetworkRole: server NoError listening on port ";

// The number after kListening in the server's log, once its line is whole.
std::string ListeningPort(const std::string& log)
{
    const size_t at = log.find(kListening);
    if (at == std::string::npos)
        return "";
    const size_t start = at + strlen(kListening);
    size_t end = start;
    while (end < log.size() && log[end] >= '0' && log[end] <= '9')
        ++end;
    return end < log.size() && log[end] == '\n' ? log.substr(start, end - start) : "";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        fprintf(stderr, "Usage: %s PLAYER DATA_DIR SCREENSHOT_PIXELS CLIENT_SCREENSHOT\n", argv[0]);
        return 2;
    }
    Player server, client;
    server.name = "server";
    client.name = "client";
    Player* players[2] = {&server, &client};
    const double deadline = Now() + kSecondsToWait;

    if (!Start(server, argv[1], argv[2], "server", "", nullptr))
        return Fail(players, "the server player could not be started");
    if (!WaitFor(players, server, kListening, deadline))
        return Fail(players, "the server never said where it listens");
    while (ListeningPort(server.log).empty() && Now() < deadline)
        WaitFor(players, server, "\x01", Now() + 0.05);
    const std::string port = ListeningPort(server.log);
    if (port.empty() || port == "0")
        return Fail(players, "the server listens on no port");
    unlink(argv[4]);
    if (!Start(client, argv[1], argv[2], "client", port, argv[4]))
        return Fail(players, "the client player could not be started");

    const std::string joined = "NetworkRole: OnConnectedToServer as player 1, peer type Client, server 0 on port " + port;
    if (!WaitFor(players, client, joined.c_str(), deadline))
        return Fail(players, "the client never joined as player 1");
    if (!WaitFor(players, server, "NetworkRole: OnPlayerConnected 1 from 127.0.0.1, 1 connected", deadline))
        return Fail(players, "the server never saw player 1 join");

    if (!WaitFor(players, client, "QuadMover: the square is at x = 2", deadline))
        return Fail(players, "the client's square never reached x = 2");
    if (!WaitFor(players, client, "Counter: received a count from player 0 for SceneID: 2 Level Prefix: 0", deadline))
        return Fail(players, "the client's counter never received the server's state");
    if (!WaitFor(players, client, "Counter: a kept stream is refused", deadline))
        return Fail(players, "a kept stream was not refused");

    kill(client.pid, SIGTERM);
    const int clientStatus = WaitForExit(players, client, deadline);
    if (clientStatus != 0)
        return Fail(players, "the client did not quit cleanly");
    // The square where x = 2 projects, the background where it began.
    const std::string pixels = std::string(argv[3]) + " " + argv[4] + " 666,384=255,0,0 358,384=64,64,64";
    if (system(pixels.c_str()) != 0)
        return Fail(players, "the client's last frame does not show the square at x = 2");
    if (!WaitFor(players, server, "NetworkRole: OnPlayerDisconnected 1, 0 connected", deadline))
        return Fail(players, "the server never saw player 1 leave");
    if (server.log.find("A client has disconnected from this server. Player ID 1") == std::string::npos)
        return Fail(players, "the server did not log the disconnection");

    kill(server.pid, SIGTERM);
    if (WaitForExit(players, server, deadline) != 0)
        return Fail(players, "the server did not quit cleanly");
    if (server.log.find("NetworkRole: OnDisconnectedFromServer Disconnected") == std::string::npos)
        return Fail(players, "the server's quit did not end its game");
    printf("LegacyNetworkTest: player 1 joined the server on port %s, followed its states, left at quit, and both quit cleanly\n",
           port.c_str());
    return 0;
}
