using System.Collections.Generic;
using ZolvaEngine.Networking.Types;

namespace ZolvaEngine.Networking.Match
{
    // A matchmaking request. Text forms show whether a password is set, never the password.
    public abstract class Request
    {
        public const int currentVersion = 2;

        public int version { get; set; }
        public SourceID sourceId { get; set; }
        public AppID appId { get; set; }
        public int reserved { get; set; }

        public override string ToString()
        {
            return "[" + GetType().Name + "] version: " + version + ", sourceId: 0x" + ((ulong)sourceId).ToString("X") + ", appId: 0x" +
                   ((ulong)appId).ToString("X") + ", reserved: " + reserved;
        }

        internal static string PasswordText(string password)
        {
            return string.IsNullOrEmpty(password) ? "(empty)" : "(set)";
        }
    }

    public class CreateMatchRequest : Request
    {
        public CreateMatchRequest()
        {
            version = currentVersion;
        }

        public string matchName { get; set; }
        public uint size { get; set; }
        public bool listed { get; set; }
        public string password { get; set; }
        // Not sent.
        public Dictionary<string, long> attributes { get; set; }

        public override string ToString()
        {
            return base.ToString() + ", matchName: " + matchName + ", size: " + size + ", listed: " + listed + ", password: " + PasswordText(password);
        }
    }

    public class JoinMatchRequest : Request
    {
        public JoinMatchRequest()
        {
            version = currentVersion;
        }

        public NetworkID networkId { get; set; }
        public string password { get; set; }

        public override string ToString()
        {
            return base.ToString() + ", networkId: 0x" + ((ulong)networkId).ToString("X") + ", password: " + PasswordText(password);
        }
    }

    public class DestroyMatchRequest : Request
    {
        public DestroyMatchRequest()
        {
            version = currentVersion;
        }

        public NetworkID networkId { get; set; }

        public override string ToString()
        {
            return base.ToString() + ", networkId: 0x" + ((ulong)networkId).ToString("X");
        }
    }

    public class DropConnectionRequest : Request
    {
        public DropConnectionRequest()
        {
            version = currentVersion;
        }

        public NetworkID networkId { get; set; }
        public NodeID nodeId { get; set; }

        public override string ToString()
        {
            return base.ToString() + ", networkId: 0x" + ((ulong)networkId).ToString("X") + ", nodeId: 0x" + ((ushort)nodeId).ToString("X");
        }
    }

    public class ListMatchRequest : Request
    {
        public ListMatchRequest()
        {
            version = currentVersion;
        }

        public int pageSize { get; set; }
        public int pageNumber { get; set; }
        public string nameFilter { get; set; }
        public bool includePrivate { get; set; }
        // Not sent.
        public Dictionary<string, long> lessThanFilters { get; set; }
        public Dictionary<string, long> greaterThanFilters { get; set; }

        public override string ToString()
        {
            return base.ToString() + ", pageSize: " + pageSize + ", pageNumber: " + pageNumber + ", nameFilter: " + nameFilter + ", includePrivate: " +
                   includePrivate;
        }
    }
}
