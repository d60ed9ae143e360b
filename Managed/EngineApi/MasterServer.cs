using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // What the master server answered: "OnMasterServerEvent" carries one of these.
    public enum MasterServerEvent
    {
        RegistrationFailedGameType = 0,
        RegistrationFailedGameName = 1,
        RegistrationFailedNoServer = 2,
        RegistrationSucceeded = 3,
        HostListReceived = 4,
    }

    // One server of a host list.
    public sealed class HostData
    {
        public bool useNat;
        public string gameType;
        public string gameName;
        public int connectedPlayers;
        public int playerLimit;
        public string[] ip;
        public int port;
        public bool passwordProtected;
        public string comment;
        public string guid;
    }

    // The directory of running games: a server registers under a game type, and clients fetch
    // the hosts of one. Failures reach scripts as "OnFailedToConnectToMasterServer" and
    // "OnDisconnectedFromMasterServer".
    public sealed class MasterServer
    {
        public static extern string ipAddress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int port
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Seconds between host updates of a registered server; 0 or less sends none.
        public static extern int updateRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A dedicated server does not count itself among its players.
        public static extern bool dedicatedServer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static void RegisterHost(string gameTypeName, string gameName) { RegisterHost(gameTypeName, gameName, ""); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RegisterHost(string gameTypeName, string gameName, string comment);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnregisterHost();

        // Asks for the hosts of the game type; "OnMasterServerEvent" HostListReceived says they came.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RequestHostList(string gameTypeName);

        // The hosts of the last answer.
        public static HostData[] PollHostList()
        {
            HostData[] hosts = new HostData[Internal_GetHostCount()];
            for (int i = 0; i < hosts.Length; ++i)
            {
                HostData host = new HostData();
                host.gameType = Internal_GetHostText(i, 0);
                host.gameName = Internal_GetHostText(i, 1);
                host.comment = Internal_GetHostText(i, 2);
                host.guid = Internal_GetHostText(i, 3);
                host.useNat = Internal_GetHostNumber(i, 0) != 0;
                host.connectedPlayers = Internal_GetHostNumber(i, 1);
                host.playerLimit = Internal_GetHostNumber(i, 2);
                host.port = Internal_GetHostNumber(i, 3);
                host.passwordProtected = Internal_GetHostNumber(i, 4) != 0;
                host.ip = new string[Internal_GetHostNumber(i, 5)];
                for (int slot = 0; slot < host.ip.Length; ++slot)
                    host.ip[slot] = Internal_GetHostAddress(i, slot);
                hosts[i] = host;
            }
            return hosts;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearHostList();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetHostCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetHostText(int index, int field);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetHostNumber(int index, int field);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetHostAddress(int index, int slot);
    }
}
