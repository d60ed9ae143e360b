using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // The name of a network view on every machine; laid out as the engine's.
    public struct NetworkViewID
    {
        // Filled by the engine.
#pragma warning disable 649
        int m_LevelPrefix;
        int m_ID;
        int m_Type;
#pragma warning restore 649

        public static NetworkViewID unassigned { get { return new NetworkViewID(); } }

        // Whether this machine owns the view.
        public bool isMine { get { return Internal_IsMine(ref this); } }
        public NetworkPlayer owner { get { return new NetworkPlayer(Internal_GetOwner(ref this)); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Internal_IsMine(ref NetworkViewID viewID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetOwner(ref NetworkViewID viewID);

        public override string ToString()
        {
            if (m_Type == 1)
                return "SceneID: " + (uint)m_ID + " Level Prefix: " + (uint)m_LevelPrefix;
            return "AllocatedID: " + (uint)m_ID;
        }

        public override int GetHashCode() { return m_ID ^ (m_Type << 30) ^ (m_LevelPrefix << 16); }
        public override bool Equals(object other) { return other is NetworkViewID && (NetworkViewID)other == this; }

        public static bool operator ==(NetworkViewID a, NetworkViewID b)
        {
            return a.m_LevelPrefix == b.m_LevelPrefix && a.m_ID == b.m_ID && a.m_Type == b.m_Type;
        }

        public static bool operator !=(NetworkViewID a, NetworkViewID b) { return !(a == b); }
    }
}
