// Runs players of the LegacyNetwork bundle against a master server of ours on loopback: a host
// that serves a game and registers it, then a browser that asks for the game type's hosts and
// logs them. The browser's row must be the host's (its name, counts, port, comment and GUID as the
// master server stored them); the host's quit must take its row off the list. A machine whose
// only interface is the loopback one cannot register (a registration lists the internal
// addresses): the test is skipped there.
//
//   MasterServerTest PLAYER DATA_DIR
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include "../PlayerProcesses.h"
#include "Platform/NetKit/Tests/Support/TestMasterServer.h"

using namespace PlayerProcesses;

namespace
{
const double kSecondsToWait = 60.0;
const int kSkipped = 77;
const char kGameType[] = "ZolvaLoopback";
const char kListening[] = "MasterServerRole: host NoError listening on port ";

int Fail(const std::vector<Player*>& players, const std::string& what)
{
    return PlayerProcesses::Fail("MasterServerTest", players, what.c_str());
}

bool HasInternalAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* each = list; each != nullptr && !found; each = each->ifa_next)
    {
        if (each->ifa_addr == nullptr || each->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(each->ifa_addr);
        found = ntohl(address->sin_addr.s_addr) != INADDR_LOOPBACK;
    }
    freeifaddrs(list);
    return found;
}

// The host's GUID text as the master server stored it, empty without exactly one row.
std::string RegisteredGuid(const NetKit::TestMasterServer& masterServer)
{
    const NetKit::Table table = masterServer.GetTable(kGameType);
    if (table.rows.size() != 1)
        return "";
    for (size_t column = 0; column < table.columns.size() && column < table.rows[0].cells.size(); ++column)
    {
        if (table.columns[column].name == "GUID")
            return table.rows[0].cells[column].text;
    }
    return "";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "Usage: %s PLAYER DATA_DIR\n", argv[0]);
        return 2;
    }
    if (!HasInternalAddress())
    {
        printf("MasterServerTest: no interface but the loopback one, a host cannot register here\n");
        return kSkipped;
    }
    NetKit::TestMasterServer masterServer(NetKit::TestMasterServer::Limits{200, std::chrono::milliseconds(int(kSecondsToWait * 1000))});
    if (masterServer.Port() == 0)
    {
        fprintf(stderr, "MasterServerTest: the master server could not start\n");
        return 1;
    }
    const std::string masterPort = std::to_string(masterServer.Port());
    Player host, browser;
    host.name = "host";
    browser.name = "browser";
    const std::vector<Player*> players = {&host, &browser};
    const double deadline = Now() + kSecondsToWait;

    if (!Start(host, argv[1], argv[2], {{"ZOLVA_NETWORK_ROLE", "host"}, {"ZOLVA_MASTER_SERVER_PORT", masterPort}}, nullptr))
        return Fail(players, "the host player could not be started");
    const std::string port = WaitForNumber(players, host, kListening, deadline);
    if (port.empty() || port == "0")
        return Fail(players, "the host listens on no port");
    if (!WaitFor(players, host, "MasterServerRole: RegistrationSucceeded", deadline))
        return Fail(players, "the host's registration never succeeded");
    const std::string guid = RegisteredGuid(masterServer);
    if (guid.empty())
        return Fail(players, "the master server holds no single row with a GUID");

    if (!Start(browser, argv[1], argv[2], {{"ZOLVA_NETWORK_ROLE", "browser"}, {"ZOLVA_MASTER_SERVER_PORT", masterPort}}, nullptr))
        return Fail(players, "the browser player could not be started");
    if (!WaitFor(players, browser, "MasterServerRole: HostListReceived", deadline) ||
        !WaitFor(players, browser, "MasterServerRole: 1 hosts", deadline))
        return Fail(players, "the browser never received a host list of one host");
    // The host counts itself among its players and its limit; it lists at least one internal address.
    const std::string row = "MasterServerRole: host \"Loopback game\" of ZolvaLoopback, 1 of 4 players, port " + port +
                            ", NAT False, password False, comment \"hosted by a player\", ";
    if (!WaitFor(players, browser, row.c_str(), deadline))
        return Fail(players, "the browser's row is not the host's: " + row);
    const std::string withGuid = " addresses, GUID " + guid + "\n";
    if (!WaitFor(players, browser, withGuid.c_str(), deadline))
        return Fail(players, "the browser's row does not carry the host's GUID " + guid);
    const size_t at = browser.log.find(row) + row.size();
    if (at >= browser.log.size() || browser.log[at] < '1' || browser.log[at] > '9')
        return Fail(players, "the browser's row lists no internal address");

    kill(browser.pid, SIGTERM);
    if (WaitForExit(players, browser, deadline) != 0)
        return Fail(players, "the browser did not quit cleanly");
    kill(host.pid, SIGTERM);
    if (WaitForExit(players, host, deadline) != 0)
        return Fail(players, "the host did not quit cleanly");
    // The quit ends the game, which takes the row off the master server.
    const auto removed = [&] {
        const std::vector<NetKit::DatabaseRequest> requests = masterServer.GetRequests();
        return !requests.empty() && requests.back().identifier == NetKit::kIdDatabaseRemoveRow && requests.back().table == kGameType &&
               masterServer.GetTable(kGameType).rows.empty();
    };
    const double removalDeadline = Now() + 5.0;
    while (!removed() && Now() < removalDeadline)
        usleep(20000);
    if (!removed())
        return Fail(players, "the host's quit did not remove its row");
    printf("MasterServerTest: the host on port %s registered as %s and the browser listed it; its quit removed the row\n",
           port.c_str(), guid.c_str());
    return 0;
}
