// Runs players on the LegacyNetwork bundle: a server, whose port the clients learn from the
// server's log, and a client that joins it. Once the client's square followed the server's to
// x = 2, its counter got the server's state and the remote calls both ways arrived, the client is
// asked to quit, which must end its game so that the server sees it leave; its last frame shows
// the square at x = 2 and nothing where it began. A second client then joins and must get the
// server's buffered call before any state. Every player must exit 0 within the time bound.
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
#include <vector>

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
bool WaitFor(const std::vector<Player*>& players, Player& player, const char* text, double deadline)
{
    while (player.log.find(text) == std::string::npos)
    {
        const double left = deadline - Now();
        if (left <= 0.0)
            return false;
        std::vector<pollfd> entries;
        for (Player* each : players)
            entries.push_back({each->output, POLLIN, 0});
        const int ready = poll(entries.data(), nfds_t(entries.size()), int(left * 1000.0) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        bool open = false;
        for (size_t i = 0; i < players.size(); ++i)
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
int WaitForExit(const std::vector<Player*>& players, Player& player, double deadline)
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

int Fail(const std::vector<Player*>& players, const char* what)
{
    fprintf(stderr, "LegacyNetworkTest: %s\n", what);
    for (Player* player : players)
    {
        if (player->pid > 0)
        {
            kill(player->pid, SIGKILL);
            waitpid(player->pid, nullptr, 0);
        }
        fprintf(stderr, "--- %s output ---\n%s\n", player->name, player->log.c_str());
    }
    return 1;
}

// Whether the log holds first, and second after it.
bool InOrder(const std::string& log, const char* first, const char* second)
{
    const size_t at = log.find(first);
    return at != std::string::npos && log.find(second, at) != std::string::npos;
}

size_t Occurrences(const std::string& log, const char* text)
{
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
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
    Player server, client, late;
    server.name = "server";
    client.name = "client";
    late.name = "later client";
    const std::vector<Player*> players = {&server, &client, &late};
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
    if (!WaitFor(players, client, "NetworkRole: Announce welcome", deadline))
        return Fail(players, "the client never got the server's call");
    // The ship the server instantiated appears under the server's view ID, 100: the first of the
    // batch after the two of player 1.
    const char kShip[] = "ShipReporter: Ship(Clone) instantiated by player 0 with view ID AllocatedID: 100 at (0, 2)";
    if (!WaitFor(players, client, kShip, deadline) || !WaitFor(players, server, kShip, deadline))
        return Fail(players, "the ship did not appear on both machines with its view ID");
    // The client's calls on the server: the greeting with its sender, and the three refused or
    // passed on.
    const char* const serverLines[] = {
        "NetworkRole: Announce welcome",
        "NetworkRole: Greet 7 hello from player 1",
        "RPC call failed because the function 'NotAnRPC' in 'NetworkRole' does not have the RPC attribute. You need to add the RPC "
        "attribute in front of the function declaration",
        "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. 'TakesStrings' of "
        "'NetworkRole'.",
        "SecondResponder: Twice 3",
    };
    for (const char* line : serverLines)
    {
        if (!WaitFor(players, server, line, deadline))
            return Fail(players, (std::string("the server never logged: ") + line).c_str());
    }
    if (server.log.find("NotAnRPC ran") != std::string::npos || server.log.find("TakesStrings ran") != std::string::npos ||
        server.log.find("NetworkRole: Twice") != std::string::npos)
        return Fail(players, "a refused call ran");

    kill(client.pid, SIGTERM);
    const int clientStatus = WaitForExit(players, client, deadline);
    if (clientStatus != 0)
        return Fail(players, "the client did not quit cleanly");
    // The square where x = 2 projects, the background where it began, the ship at (0, 2).
    const std::string pixels = std::string(argv[3]) + " " + argv[4] + " 666,384=255,0,0 358,384=64,64,64 512,230=0,0,255";
    if (system(pixels.c_str()) != 0)
        return Fail(players, "the client's last frame does not show the square at x = 2");
    if (!WaitFor(players, server, "NetworkRole: OnPlayerDisconnected 1, 0 connected", deadline))
        return Fail(players, "the server never saw player 1 leave");
    if (server.log.find("A client has disconnected from this server. Player ID 1") == std::string::npos)
        return Fail(players, "the server did not log the disconnection");

    // A player joining later gets the buffered call before any state.
    if (!Start(late, argv[1], argv[2], "client", port, nullptr))
        return Fail(players, "the later client could not be started");
    if (!WaitFor(players, late, "NetworkRole: OnConnectedToServer as player 2", deadline) ||
        !WaitFor(players, late, "Counter: received a count from player 0", deadline))
        return Fail(players, "the later client never joined and got states");
    if (!InOrder(late.log, "NetworkRole: Announce welcome", "Counter: received a count from player 0"))
        return Fail(players, "the later client did not get the buffered call before the states");
    if (!WaitFor(players, late, kShip, deadline))
        return Fail(players, "the later client did not get the buffered ship");
    kill(late.pid, SIGTERM);
    if (WaitForExit(players, late, deadline) != 0)
        return Fail(players, "the later client did not quit cleanly");
    if (!WaitFor(players, server, "NetworkRole: OnPlayerDisconnected 2, 0 connected", deadline))
        return Fail(players, "the server never saw player 2 leave");

    kill(server.pid, SIGTERM);
    if (WaitForExit(players, server, deadline) != 0)
        return Fail(players, "the server did not quit cleanly");
    // Every player loaded the master-server interface and ran its frame update and quit hook
    // without a word from it beyond the script's own line.
    const char kMasterServer[] = "NetworkRole: master server at port 23466, host updates every 10 s";
    for (const Player* player : players)
    {
        if (player->log.find(kMasterServer) == std::string::npos || Occurrences(player->log, "aster server") != 1)
            return Fail(players, (std::string(player->name) + " did not load the master-server interface quietly").c_str());
    }
    if (server.log.find("NetworkRole: OnDisconnectedFromServer Disconnected") == std::string::npos)
        return Fail(players, "the server's quit did not end its game");
    printf("LegacyNetworkTest: player 1 joined the server on port %s, followed its states and calls and left at quit; "
           "player 2 got the buffered call first\n",
           port.c_str());
    return 0;
}
