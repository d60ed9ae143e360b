using System;
using ZolvaEngine;

// ZOLVA_NETWORK_ROLE "server" serves a game on a port the system chooses and logs it;
// "client" joins the game on 127.0.0.1 at ZOLVA_NETWORK_PORT. With ZOLVA_PROXY_PORT both go
// through the proxy at 127.0.0.1 and that port: the server asks it for a relay, the client joins
// through it. With ZOLVA_FACILITATOR_PORT both use the NAT facilitator at 127.0.0.1 and that port:
// the server keeps a connection to it and logs its GUID, the client joins the server of
// ZOLVA_SERVER_GUID through it. Both log what the networking
// tells them. The server greets its first player with a buffered call to everybody and
// instantiates the ship on every machine; a client
// that joined calls the server: once as it should, then a method without the RPC attribute, one
// whose parameter cannot be carried, and one whose first taker throws.
public class NetworkRole : MonoBehaviour
{
    public GameObject ship;
    bool announced;

    NetworkView View { get { return GetComponent<NetworkView>(); } }

    [RPC]
    void Greet(int number, string text, NetworkMessageInfo info)
    {
        Debug.Log("NetworkRole: Greet " + number + " " + text + " from player " + info.sender);
    }

    [RPC]
    void Announce(string text)
    {
        Debug.Log("NetworkRole: Announce " + text);
    }

    void NotAnRPC(int number)
    {
        Debug.Log("NetworkRole: NotAnRPC ran " + number);
    }

    [RPC]
    void TakesStrings(string[] texts)
    {
        Debug.Log("NetworkRole: TakesStrings ran");
    }

    [RPC]
    void Twice(int number)
    {
        throw new InvalidOperationException("NetworkRole leaves Twice to the next script");
    }

    void Start()
    {
        Network.logLevel = NetworkLogLevel.Informational;
        Debug.Log("NetworkRole: master server at port " + MasterServer.port + ", host updates every " + MasterServer.updateRate + " s");
        string role = Environment.GetEnvironmentVariable("ZOLVA_NETWORK_ROLE");
        string proxyPort = Environment.GetEnvironmentVariable("ZOLVA_PROXY_PORT");
        if (!string.IsNullOrEmpty(proxyPort) && (role == "server" || role == "client"))
        {
            Network.useProxy = true;
            Network.proxyIP = "127.0.0.1";
            Network.proxyPort = int.Parse(proxyPort);
            Debug.Log("NetworkRole: through the proxy at " + Network.proxyIP + ":" + Network.proxyPort);
        }
        string facilitatorPort = Environment.GetEnvironmentVariable("ZOLVA_FACILITATOR_PORT");
        bool viaFacilitator = !string.IsNullOrEmpty(facilitatorPort) && (role == "server" || role == "client");
        if (viaFacilitator)
        {
            Network.natFacilitatorIP = "127.0.0.1";
            Network.natFacilitatorPort = int.Parse(facilitatorPort);
            Debug.Log("NetworkRole: NAT facilitator at " + Network.natFacilitatorIP + ":" + Network.natFacilitatorPort);
        }
        if (role == "server")
        {
            Network.useNat = viaFacilitator;
            NetworkConnectionError result = Network.InitializeServer(4, 0);
            if (viaFacilitator)
                Debug.Log("NetworkRole: server GUID " + Network.player.guid);
            Debug.Log("NetworkRole: server " + result + " listening on port " + Network.player.port);
        }
        else if (role == "client" && viaFacilitator)
        {
            string guid = Environment.GetEnvironmentVariable("ZOLVA_SERVER_GUID");
            NetworkConnectionError result = Network.Connect(guid);
            Debug.Log("NetworkRole: client " + result + " joining the server of GUID " + guid);
        }
        else if (role == "client")
        {
            int port = int.Parse(Environment.GetEnvironmentVariable("ZOLVA_NETWORK_PORT"));
            NetworkConnectionError result = Network.Connect("127.0.0.1", port);
            Debug.Log("NetworkRole: client " + result + " connecting to port " + port);
        }
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        Debug.Log("NetworkRole: OnServerInitialized as player " + player + ", peer type " + Network.peerType);
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Debug.Log("NetworkRole: OnPlayerConnected " + player + " from " + player.ipAddress + ", " + Network.connections.Length + " connected");
        if (!announced)
        {
            announced = true;
            View.RPC("Announce", RPCMode.AllBuffered, "welcome");
            Network.Instantiate(ship, new Vector3(0, 2, 0), Quaternion.identity, 0);
        }
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Debug.Log("NetworkRole: OnPlayerDisconnected " + player + ", " + Network.connections.Length + " connected");
    }

    void OnConnectedToServer()
    {
        NetworkPlayer[] connections = Network.connections;
        Debug.Log("NetworkRole: OnConnectedToServer as player " + Network.player + ", peer type " + Network.peerType +
                  ", server " + connections[0] + " on port " + connections[0].port);
        View.RPC("Greet", RPCMode.Server, 7, "hello");
        View.RPC("NotAnRPC", RPCMode.Server, 1);
        View.RPC("TakesStrings", RPCMode.Server, 5);
        View.RPC("Twice", RPCMode.Server, 3);
    }

    void OnDisconnectedFromServer(NetworkDisconnection reason)
    {
        Debug.Log("NetworkRole: OnDisconnectedFromServer " + reason);
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        Debug.Log("NetworkRole: OnFailedToConnect " + error);
    }
}
