using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // A machine of a networked game by its player number; the server is 0.
    public struct NetworkPlayer
    {
        internal int index;

        public NetworkPlayer(int index) { this.index = index; }

        // Where the player is reached; empty and 0 for a player not in the game.
        public string ipAddress { get { return Internal_GetIPAddress(index); } }
        public int port { get { return Internal_GetPort(index); } }
        // The kit's GUID of the player's machine, what Network.Connect takes to join it through
        // the facilitator; empty for a player not in the game.
        public string guid { get { return Internal_GetGuid(index); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetIPAddress(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetPort(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetGuid(int index);

        public override string ToString() { return index.ToString(); }
        public override int GetHashCode() { return index.GetHashCode(); }
        public override bool Equals(object other) { return other is NetworkPlayer && ((NetworkPlayer)other).index == index; }

        public static bool operator ==(NetworkPlayer a, NetworkPlayer b) { return a.index == b.index; }
        public static bool operator !=(NetworkPlayer a, NetworkPlayer b) { return a.index != b.index; }
    }
}
