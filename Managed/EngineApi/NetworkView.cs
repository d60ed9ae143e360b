using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // How a network view sends its observed component's state.
    public enum NetworkStateSynchronization
    {
        Off = 0,
        ReliableDeltaCompressed = 1,
        Unreliable = 2,
    }

    // Marks a script method that other machines may call by name through a network view.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class RPC : Attribute
    {
    }

    // Who a remote call goes to: the server, everybody else, everybody; buffered calls also reach
    // the players that join later.
    public enum RPCMode
    {
        Server = 0,
        Others = 1,
        All = 2,
        OthersBuffered = 5,
        AllBuffered = 6,
    }

    // Puts its game object on the network under its view ID; the observed component's state goes
    // out at the network's send rate.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class NetworkView : Behaviour
    {
        public extern Component observed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public NetworkStateSynchronization stateSynchronization
        {
            get { return (NetworkStateSynchronization)Internal_GetStateSynchronization(); }
            set { Internal_SetStateSynchronization((int)value); }
        }

        public NetworkViewID viewID
        {
            get { NetworkViewID value; Internal_GetViewID(out value); return value; }
            set { Internal_SetViewID(ref value); }
        }

        // The group (0 to 31) whose players' masks select this view.
        public extern int group
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public bool isMine { get { return viewID.isMine; } }
        public NetworkPlayer owner { get { return viewID.owner; } }

        // Calls the method of that name on this view's scripts on the machines of the mode; an
        // "All" call also runs here at once.
        public void RPC(string name, RPCMode mode, params object[] args)
        {
            Internal_RPC(name, (int)mode, -1, args);
        }

        // Calls the method on that player's machine only.
        public void RPC(string name, NetworkPlayer target, params object[] args)
        {
            Internal_RPC(name, 3, target.index, args);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_RPC(string name, int mode, int target, object[] args);

        // Whether the player receives this view's state; the previous setting.
        public bool SetScope(NetworkPlayer player, bool relevancy)
        {
            return Internal_SetScope(player.index, relevancy);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int Internal_GetStateSynchronization();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_SetStateSynchronization(int mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_GetViewID(out NetworkViewID viewID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_SetViewID(ref NetworkViewID viewID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_SetScope(int player, bool relevancy);
    }

    // Where a state or a call came from.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkMessageInfo
    {
        // Filled by the engine.
#pragma warning disable 649
        double m_TimeStamp;
        NetworkPlayer m_Sender;
        NetworkViewID m_ViewID;
#pragma warning restore 649

        // Seconds of the sender's clock, -1 without a time stamp.
        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }
        public NetworkViewID viewID { get { return m_ViewID; } }
    }

    // The stream "OnSerializeNetworkView" writes the state into or reads it from, the same calls
    // in both directions. It is valid only during that call.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class BitStream
    {
        internal IntPtr m_Ptr;

        public extern bool isReading
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool isWriting
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public void Serialize(ref bool value) { Serializeb(ref value); }
        public void Serialize(ref int value) { Serializei(ref value); }
        public void Serialize(ref float value) { Serialize(ref value, 0.00001f); }
        public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
        public void Serialize(ref Vector3 value) { Serialize(ref value, 0.00001f); }
        public void Serialize(ref Vector3 value, float maxDelta) { Serializev(ref value, maxDelta); }
        public void Serialize(ref Quaternion value) { Serialize(ref value, 0.00001f); }
        public void Serialize(ref Quaternion value, float maxDelta) { Serializeq(ref value, maxDelta); }
        public void Serialize(ref NetworkViewID value) { Serializen(ref value); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializeb(ref bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializei(ref int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializef(ref float value, float maxDelta);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializev(ref Vector3 value, float maxDelta);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializeq(ref Quaternion value, float maxDelta);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializen(ref NetworkViewID value);
    }
}
