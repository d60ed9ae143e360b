using System.Collections.Generic;
using ZolvaEngine.Networking.Types;

namespace ZolvaEngine.Networking
{
    // The process-wide identity sent with every matchmaking request.
    public class Utility
    {
        static int s_RandomSourceComponent = 0;
        static AppID s_ProgramAppID = AppID.Invalid;
        static Dictionary<NetworkID, NetworkAccessToken> s_AccessTokens = new Dictionary<NetworkID, NetworkAccessToken>();

        Utility()
        {
        }

        // A 31-based hash of the device identifier followed by the random component, sign-extended.
        public static SourceID GetSourceID()
        {
            string text = SystemInfo.deviceUniqueIdentifier + s_RandomSourceComponent;
            int hash = 0;
            foreach (char unit in text)
                hash = unchecked(hash * 31 + unit);
            return (SourceID)(ulong)(long)hash;
        }

        public static void SetAppID(AppID newAppID)
        {
            s_ProgramAppID = newAppID;
        }

        public static AppID GetAppID()
        {
            return s_ProgramAppID;
        }

        // The stored token of the match, or a new zero token (not stored).
        public static NetworkAccessToken GetAccessTokenForNetwork(NetworkID netId)
        {
            NetworkAccessToken token;
            if (!s_AccessTokens.TryGetValue(netId, out token))
                token = new NetworkAccessToken();
            return token;
        }
    }
}
