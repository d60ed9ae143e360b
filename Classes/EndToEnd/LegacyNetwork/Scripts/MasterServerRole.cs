using System;
using ZolvaEngine;

// ZOLVA_NETWORK_ROLE "host" serves a game and lists it on the master server at 127.0.0.1 and
// ZOLVA_MASTER_SERVER_PORT; "browser" asks that master server for the hosts of the game type and
// logs each row it gets. Other roles leave the master server alone.
public class MasterServerRole : MonoBehaviour
{
    const string GameType = "ZolvaLoopback";
    string role;

    void Start()
    {
        role = Environment.GetEnvironmentVariable("ZOLVA_NETWORK_ROLE");
        if (role != "host" && role != "browser")
            return;
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = int.Parse(Environment.GetEnvironmentVariable("ZOLVA_MASTER_SERVER_PORT"));
        if (role == "host")
        {
            NetworkConnectionError result = Network.InitializeServer(3, 0);
            Debug.Log("MasterServerRole: host " + result + " listening on port " + Network.player.port);
        }
        else
        {
            MasterServer.RequestHostList(GameType);
            Debug.Log("MasterServerRole: asked for the " + GameType + " hosts");
        }
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        if (role == "host")
            MasterServer.RegisterHost(GameType, "Loopback game", "hosted by a player");
    }

    void OnMasterServerEvent(MasterServerEvent happened)
    {
        if (role != "host" && role != "browser")
            return;
        Debug.Log("MasterServerRole: " + happened);
        if (happened != MasterServerEvent.HostListReceived)
            return;
        HostData[] hosts = MasterServer.PollHostList();
        Debug.Log("MasterServerRole: " + hosts.Length + " hosts");
        foreach (HostData host in hosts)
        {
            Debug.Log("MasterServerRole: host \"" + host.gameName + "\" of " + host.gameType + ", " + host.connectedPlayers + " of " +
                      host.playerLimit + " players, port " + host.port + ", NAT " + host.useNat + ", password " + host.passwordProtected +
                      ", comment \"" + host.comment + "\", " + host.ip.Length + " addresses, GUID " + host.guid);
        }
    }

    void OnFailedToConnectToMasterServer(NetworkConnectionError error)
    {
        Debug.Log("MasterServerRole: OnFailedToConnectToMasterServer " + error);
    }
}
