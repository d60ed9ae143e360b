using System;
using System.Text;
using ZolvaEngine;
using ZolvaEngine.Networking;
using ZolvaEngine.Networking.Match;
using ZolvaEngine.Networking.Types;

namespace BindingsTests
{
    // The matchmaking client as a game would call it; the last callback's record is kept.
    public static class MatchCalls
    {
        static bool s_Called;
        static object s_Response;

        static void Keep(object response)
        {
            s_Called = true;
            s_Response = response;
        }

        public static void Reset()
        {
            s_Called = false;
            s_Response = null;
            Utility.SetAppID(AppID.Invalid);
        }

        public static bool Called()
        {
            return s_Called;
        }

        // "(not called)", "null" or the record's text form.
        public static string Result()
        {
            if (!s_Called)
                return "(not called)";
            return s_Response != null ? s_Response.ToString() : "null";
        }

        public static void Create(NetworkMatch match, string baseUri)
        {
            match.baseUri = new Uri(baseUri);
            match.CreateMatch("room one", 4, true, "secret", delegate(CreateMatchResponse response) { Keep(response); });
        }

        public static void Destroy(NetworkMatch match, string baseUri)
        {
            match.baseUri = new Uri(baseUri);
            match.DestroyMatch((NetworkID)77, delegate(BasicResponse response) { Keep(response); });
        }

        public static void List(NetworkMatch match, string baseUri)
        {
            match.baseUri = new Uri(baseUri);
            match.ListMatches(2, 10, "room", delegate(ListMatchResponse response) { Keep(response); });
        }

        // The listed matches of the last answer, every field, defaults included.
        public static string Matches()
        {
            ListMatchResponse response = s_Response as ListMatchResponse;
            if (response == null || response.matches == null)
                return "(none)";
            StringBuilder text = new StringBuilder();
            foreach (MatchDesc match in response.matches)
            {
                text.Append((ulong)match.networkId).Append('|').Append(match.name).Append('|').Append(match.averageScore).Append('|')
                    .Append(match.maxSize).Append('|').Append(match.currentSize).Append('|').Append(match.isPrivate).Append('|')
                    .Append(match.attributes == null).Append('|').Append((ushort)match.hostNodeId);
                foreach (MatchDirectConnectInfo info in match.directConnectInfos)
                    text.Append('|').Append((ushort)info.nodeId).Append(',').Append(info.publicAddress).Append(',').Append(info.privateAddress);
                text.Append(';');
            }
            return text.ToString();
        }

        public static string SourceId()
        {
            return Utility.GetSourceID().ToString();
        }

        public static string AppId()
        {
            return Utility.GetAppID().ToString();
        }

        public static string ProjectId()
        {
            return Application.cloudProjectId;
        }
    }
}
