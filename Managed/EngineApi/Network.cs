using System;
using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // The legacy multiplayer networking: serve a game or join one. Connection events reach
    // scripts as "OnServerInitialized", "OnPlayerConnected", "OnConnectedToServer",
    // "OnPlayerDisconnected", "OnDisconnectedFromServer" and "OnFailedToConnect".
    public sealed class Network
    {
        // Serves up to connections clients on listenPort (0 lets the system choose).
        public static NetworkConnectionError InitializeServer(int connections, int listenPort)
        {
            return (NetworkConnectionError)Internal_InitializeServer(connections, listenPort);
        }

        // Starts joining the game at the address; the outcome arrives as a message.
        public static NetworkConnectionError Connect(string ip, int remotePort)
        {
            return Connect(ip, remotePort, "");
        }

        public static NetworkConnectionError Connect(string ip, int remotePort, string password)
        {
            return (NetworkConnectionError)Internal_Connect(ip, remotePort, password);
        }

        // Joins the server of the GUID (NetworkPlayer.guid) through the NAT facilitator.
        public static NetworkConnectionError Connect(string guid)
        {
            return Connect(guid, "");
        }

        public static NetworkConnectionError Connect(string guid, string password)
        {
            return (NetworkConnectionError)Internal_ConnectByGuid(guid, password);
        }

        // Joins the first of the addresses that answers a ping at the port; when none answers
        // within 5 s "OnFailedToConnect" says InternalDirectConnectFailed.
        public static NetworkConnectionError Connect(string[] ips, int remotePort)
        {
            return Connect(ips, remotePort, "");
        }

        public static NetworkConnectionError Connect(string[] ips, int remotePort, string password)
        {
            return (NetworkConnectionError)Internal_ConnectToAddresses(ips, remotePort, password);
        }

        // Starts a test of whether the public address can be reached, or with forceTest a new
        // one; call again to read how it went.
        public static ConnectionTesterStatus TestConnection() { return TestConnection(false); }

        public static ConnectionTesterStatus TestConnection(bool forceTest)
        {
            return (ConnectionTesterStatus)Internal_TestConnection(forceTest, false);
        }

        // The same for the kind of NAT this machine is behind.
        public static ConnectionTesterStatus TestConnectionNAT() { return TestConnectionNAT(false); }

        public static ConnectionTesterStatus TestConnectionNAT(bool forceTest)
        {
            return (ConnectionTesterStatus)Internal_TestConnection(forceTest, true);
        }

        // NAT punch-through: servers keep a connection to the facilitator, clients join by GUID.
        public static extern bool useNat
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern string natFacilitatorIP
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int natFacilitatorPort
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern string connectionTesterIP
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int connectionTesterPort
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The proxy relays a server to clients that cannot reach it: the server asks it for a
        // relay, its clients join through it.
        public static extern bool useProxy
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern string proxyIP
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int proxyPort
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern string proxyPassword
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Ends the game, waiting up to timeout milliseconds for the others to be told.
        public static void Disconnect() { Disconnect(200); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Disconnect(int timeout);

        public static NetworkPeerType peerType { get { return (NetworkPeerType)Internal_GetPeerType(); } }
        public static bool isServer { get { return peerType == NetworkPeerType.Server; } }
        public static bool isClient { get { return peerType == NetworkPeerType.Client; } }

        // This machine's own player; -1 before it has one.
        public static NetworkPlayer player { get { return new NetworkPlayer(Internal_GetPlayer()); } }

        // The other machines of the game: the clients on a server, the server on a client.
        public static NetworkPlayer[] connections
        {
            get
            {
                int[] indices = Internal_GetConnections();
                NetworkPlayer[] players = new NetworkPlayer[indices.Length];
                for (int i = 0; i < indices.Length; ++i)
                    players[i] = new NetworkPlayer(indices[i]);
                return players;
            }
        }

        // Clones the prefab (listed in the network manager's asset map) here and on every other
        // machine, each of its network views under a new view ID of this machine.
        public static Object Instantiate(Object prefab, Vector3 position, Quaternion rotation, int group)
        {
            return Internal_Instantiate(prefab, ref position, ref rotation, group);
        }

        // Destroys the view's game object here and on every other machine.
        public static void Destroy(NetworkViewID viewID) { Internal_Destroy(ref viewID); }

        public static void Destroy(GameObject gameObject)
        {
            NetworkView view = gameObject != null ? gameObject.GetComponent<NetworkView>() : null;
            if (view == null)
                throw new ArgumentException("Network.Destroy needs a game object with a NetworkView");
            Destroy(view.viewID);
        }

        // A view ID of this machine for a view it creates itself.
        public static NetworkViewID AllocateViewID()
        {
            NetworkViewID viewID;
            Internal_AllocateViewID(out viewID);
            return viewID;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object Internal_Instantiate(Object prefab, ref Vector3 position, ref Quaternion rotation, int group);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Destroy(ref NetworkViewID viewID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_AllocateViewID(out NetworkViewID viewID);

        // Drops the buffered calls the player sent, of every view and group, or only those of the view.
        public static void RemoveRPCs(NetworkPlayer player) { RemoveRPCs(player.index, NetworkViewID.unassigned, -1); }
        public static void RemoveRPCs(NetworkPlayer player, int group) { RemoveRPCs(player.index, NetworkViewID.unassigned, 1 << group); }
        public static void RemoveRPCs(NetworkViewID viewID) { RemoveRPCs(-1, viewID, -1); }
        public static void RemoveRPCsInGroup(int group) { RemoveRPCs(-1, NetworkViewID.unassigned, 1 << group); }

        static void RemoveRPCs(int player, NetworkViewID viewID, int groupMask) { Internal_RemoveRPCs(player, ref viewID, groupMask); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_RemoveRPCs(int player, ref NetworkViewID viewID, int groupMask);

        // State updates per second.
        public static extern float sendRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static NetworkLogLevel logLevel
        {
            get { return (NetworkLogLevel)Internal_GetLogLevel(); }
            set { Internal_SetLogLevel((int)value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_InitializeServer(int connections, int listenPort);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_Connect(string ip, int remotePort, string password);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_ConnectByGuid(string guid, string password);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_ConnectToAddresses(string[] ips, int remotePort, string password);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_TestConnection(bool forceTest, bool natTest);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetPeerType();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetPlayer();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int[] Internal_GetConnections();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetLogLevel();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetLogLevel(int level);
    }
}
