// Runs players on the LegacyNetwork bundle: a server, whose port the clients learn from the
// server's log, and a client that joins it. Once the client's square followed the server's to
// x = 2, its counter got the server's state and the remote calls both ways arrived, the client is
// asked to quit, which must end its game so that the server sees it leave; its last frame shows
// the square at x = 2 and nothing where it began. A second client then joins and must get the
// server's buffered call before any state. Every player must exit 0 within the time bound. With
// --through-proxy the driver runs a proxy of ours on loopback: the server asks it for a relay and
// the clients join through it alone, and every check above must still pass. With
// --through-facilitator it runs a NAT facilitator of ours instead: the server keeps a connection to
// it, and the clients join the server by its GUID, the facilitator introducing them.
//
//   LegacyNetworkTest PLAYER DATA_DIR SCREENSHOT_PIXELS CLIENT_SCREENSHOT [--through-proxy | --through-facilitator]
#include <memory>

#include "../PlayerProcesses.h"
#include "Platform/NetKit/Tests/Support/TestNatServers.h"

using namespace PlayerProcesses;

namespace
{
const double kSecondsToWait = 60.0;

// The proxy's or the facilitator's port when the players go through one, and the server's GUID.
std::string s_ProxyPort;
std::string s_FacilitatorPort;
std::string s_ServerGuid;

bool Start(Player& player, const char* playerPath, const char* data, const char* role, const std::string& port,
           const char* screenshot)
{
    Environment environment = {{"ZOLVA_NETWORK_ROLE", role}};
    if (!port.empty())
        environment.emplace_back("ZOLVA_NETWORK_PORT", port);
    if (!s_ProxyPort.empty())
        environment.emplace_back("ZOLVA_PROXY_PORT", s_ProxyPort);
    if (!s_FacilitatorPort.empty())
        environment.emplace_back("ZOLVA_FACILITATOR_PORT", s_FacilitatorPort);
    if (!s_ServerGuid.empty())
        environment.emplace_back("ZOLVA_SERVER_GUID", s_ServerGuid);
    return PlayerProcesses::Start(player, playerPath, data, environment, screenshot);
}

int Fail(const std::vector<Player*>& players, const char* what)
{
    return PlayerProcesses::Fail("LegacyNetworkTest", players, what);
}

const char kListening[] = "NetworkRole: server NoError listening on port ";
} // namespace

int main(int argc, char** argv)
{
    const bool throughProxy = argc == 6 && std::string(argv[5]) == "--through-proxy";
    const bool throughFacilitator = argc == 6 && std::string(argv[5]) == "--through-facilitator";
    if (argc != 5 && !throughProxy && !throughFacilitator)
    {
        fprintf(stderr, "Usage: %s PLAYER DATA_DIR SCREENSHOT_PIXELS CLIENT_SCREENSHOT [--through-proxy | --through-facilitator]\n",
                argv[0]);
        return 2;
    }
    std::unique_ptr<NetKit::TestFacilitator> facilitator;
    if (throughFacilitator)
    {
        facilitator = std::make_unique<NetKit::TestFacilitator>(NetKit::LoopbackTestServer::Limits{20000, std::chrono::milliseconds(90000)});
        if (facilitator->Port() == 0)
        {
            fprintf(stderr, "LegacyNetworkTest: the facilitator could not start\n");
            return 1;
        }
        s_FacilitatorPort = std::to_string(facilitator->Port());
    }
    std::unique_ptr<NetKit::TestProxy> proxy;
    if (throughProxy)
    {
        proxy = std::make_unique<NetKit::TestProxy>(NetKit::LoopbackTestServer::Limits{20000, std::chrono::milliseconds(90000)});
        if (proxy->Port() == 0)
        {
            fprintf(stderr, "LegacyNetworkTest: the proxy could not start\n");
            return 1;
        }
        s_ProxyPort = std::to_string(proxy->Port());
    }
    Player server, client, late;
    server.name = "server";
    client.name = "client";
    late.name = "later client";
    const std::vector<Player*> players = {&server, &client, &late};
    const double deadline = Now() + kSecondsToWait;

    if (!Start(server, argv[1], argv[2], "server", "", nullptr))
        return Fail(players, "the server player could not be started");
    const std::string port = WaitForNumber(players, server, kListening, deadline);
    if (port.empty() || port == "0")
        return Fail(players, "the server listens on no port");
    if (throughProxy && !WaitFor(players, server, "NetworkRole: OnServerInitialized as player -2", deadline))
        return Fail(players, "the proxy never gave the server a relay");
    if (throughFacilitator)
    {
        s_ServerGuid = WaitForNumber(players, server, "NetworkRole: server GUID ", deadline);
        if (s_ServerGuid.empty() || !WaitFor(players, server, "Connected to facilitator at 127.0.0.1|", deadline))
            return Fail(players, "the server did not connect to the facilitator with its GUID");
    }
    unlink(argv[4]);
    if (!Start(client, argv[1], argv[2], "client", port, argv[4]))
        return Fail(players, "the client player could not be started");

    // Through the proxy the client's server is the proxy.
    const std::string joined =
        "NetworkRole: OnConnectedToServer as player 1, peer type Client, server 0 on port " + (throughProxy ? s_ProxyPort : port);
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
    const char* const left = throughProxy ? "A proxied client has disconnected from this server. Player ID 1"
                                          : "A client has disconnected from this server. Player ID 1";
    if (server.log.find(left) == std::string::npos)
        return Fail(players, "the server did not log the disconnection");
    if (throughProxy && (client.log.find("relayed through proxy") == std::string::npos || proxy->RelayedCount() == 0))
        return Fail(players, "the client did not join through the proxy");
    if (throughFacilitator &&
        (client.log.find("Successfully performed NAT punchthrough to 127.0.0.1|" + port) == std::string::npos ||
         server.log.find("Successfully accepted NAT punchthrough connection from 127.0.0.1|") == std::string::npos ||
         facilitator->RequestCount() == 0))
        return Fail(players, "the client did not reach the server through the facilitator");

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
    printf("LegacyNetworkTest: player 1 joined the server on port %s%s, followed its states and calls and left at quit; "
           "player 2 got the buffered call first\n",
           port.c_str(), throughProxy ? " through the proxy" : throughFacilitator ? " by its GUID through the facilitator"
                                                                                  : "");
    return 0;
}
