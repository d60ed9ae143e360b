using System;

namespace ZolvaEngine.Networking.Types
{
    // The program's application ID at the matchmaking service.
    public enum AppID : ulong
    {
        Invalid = ulong.MaxValue,
    }

    // The sending device.
    public enum SourceID : ulong
    {
        Invalid = ulong.MaxValue,
    }

    // A match (network) at the service.
    public enum NetworkID : ulong
    {
        Invalid = ulong.MaxValue,
    }

    // A participant within a match.
    public enum NodeID : ushort
    {
        Invalid = 0,
    }

    // The service's proof of a match's ownership: 64 bytes, zero until the service hands one out.
    public class NetworkAccessToken
    {
        const int k_Length = 64;

        public byte[] array;

        public NetworkAccessToken()
        {
            array = new byte[k_Length];
        }

        public string GetByteString()
        {
            return Convert.ToBase64String(array);
        }
    }
}
