// Runs a player of the LegacyNetwork bundle against a connection tester of ours on loopback: the
// player's script asks for the NAT type (the tester answers port-restricted cone), then, serving a
// game, whether its public address is reachable (the tester connects back to the player's port),
// and pings 127.0.0.1. The ping must be answered where this machine lets a process open an ICMP
// socket, and must end without an answer elsewhere.
//
//   NetworkProbeTest PLAYER DATA_DIR
#include <netinet/in.h>
#include <sys/socket.h>

#include "../PlayerProcesses.h"
#include "Platform/NetKit/Tests/Support/TestNatServers.h"

using namespace PlayerProcesses;

namespace
{
const double kSecondsToWait = 60.0;

int Fail(const std::vector<Player*>& players, const std::string& what)
{
    return PlayerProcesses::Fail("NetworkProbeTest", players, what.c_str());
}

bool IcmpSocketOpens()
{
    for (const int type : {SOCK_DGRAM, SOCK_RAW})
    {
        const int socket = ::socket(AF_INET, type, IPPROTO_ICMP);
        if (socket >= 0)
        {
            close(socket);
            return true;
        }
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "Usage: %s PLAYER DATA_DIR\n", argv[0]);
        return 2;
    }
    NetKit::TestConnectionTester tester(NetKit::LoopbackTestServer::Limits{100, std::chrono::milliseconds(int(kSecondsToWait * 1000))});
    if (tester.Port() == 0)
    {
        fprintf(stderr, "NetworkProbeTest: the connection tester could not start\n");
        return 1;
    }
    tester.ScriptNatType(3);
    Player probe;
    probe.name = "probe";
    const std::vector<Player*> players = {&probe};
    const double deadline = Now() + kSecondsToWait;
    if (!Start(probe, argv[1], argv[2], {{"ZOLVA_NETWORK_ROLE", "probe"}, {"ZOLVA_CONNECTION_TESTER_PORT", std::to_string(tester.Port())}},
               nullptr))
        return Fail(players, "the player could not be started");
    const char* const lines[] = {
        "NetworkProbe: NAT test Undetermined",
        "NetworkProbe: NAT type PortRestrictedConeNat",
        "NetworkProbe: public address test Undetermined",
        "NetworkProbe: public address PublicAddressReachable",
    };
    // The script names the tester "localhost": the setting holds the address the name resolved to.
    const std::string testerAt = ", tester at 127.0.0.1:" + std::to_string(tester.Port());
    if (!WaitFor(players, probe, testerAt.c_str(), deadline))
        return Fail(players, "the tester's host name did not resolve to 127.0.0.1");
    for (const char* line : lines)
    {
        if (!WaitFor(players, probe, line, deadline))
            return Fail(players, std::string("the player never logged: ") + line);
    }
    const std::string pinged = std::string("NetworkProbe: ping to 127.0.0.1 done, ") + (IcmpSocketOpens() ? "answered" : "no answer");
    if (!WaitFor(players, probe, pinged.c_str(), deadline))
        return Fail(players, "the ping did not end as it should: " + pinged);
    if (tester.ConnectBackCount() != 1 || tester.TestRequestCount() != 1)
        return Fail(players, "the tester was not asked once to connect back");
    kill(probe.pid, SIGTERM);
    if (WaitForExit(players, probe, deadline) != 0)
        return Fail(players, "the player did not quit cleanly");
    printf("NetworkProbeTest: the tests read port-restricted cone NAT and a reachable public address; %s\n", pinged.c_str());
    return 0;
}
