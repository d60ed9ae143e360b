using System;
using System.Collections;
using System.Collections.Generic;
using ZolvaEngine.Networking.Types;

namespace ZolvaEngine.Networking.Match
{
    // Talks to the matchmaking service: each operation posts one form to a path under baseUri and
    // calls the callback with the answer's record, or with null when the request failed or the
    // answer could not be read. Destroying the component stops its requests without callbacks.
    public class NetworkMatch : MonoBehaviour
    {
        // The service address is a build setting; scripts and tests may point baseUri elsewhere.
        const string k_ServiceAddress = "https://matchmaking.zolva.invalid/";
        const string k_AppIDPreference = "ZolvaMatchmakingAppID";
        const string k_NoAppIDMessage = "Matchmaking: no app ID is stored; requests carry the invalid app ID";
        const string k_CreatePath = "match/create";
        const string k_JoinPath = "match/join";
        const string k_DestroyPath = "match/destroy";
        const string k_DropPath = "match/drop";
        const string k_ListPath = "match/list";
        const string k_AcceptHeader = "Accept";
        const string k_AcceptValue = "application/json";

        public delegate void ResponseDelegate<T>(T response);

        Uri m_BaseUri = new Uri(k_ServiceAddress);

        public Uri baseUri
        {
            get { return m_BaseUri; }
            set { m_BaseUri = value; }
        }

        public NetworkMatch()
        {
            ulong appId;
            if (ulong.TryParse(PlayerPrefs.GetString(k_AppIDPreference, ""), out appId))
                Utility.SetAppID((AppID)appId);
            else
                Debug.Log(k_NoAppIDMessage);
        }

        public void SetProgramAppID(AppID programAppID)
        {
            Utility.SetAppID(programAppID);
        }

        public Coroutine CreateMatch(string matchName, uint matchSize, bool matchAdvertise, string matchPassword, ResponseDelegate<CreateMatchResponse> callback)
        {
            CreateMatchRequest request = new CreateMatchRequest();
            request.matchName = matchName;
            request.size = matchSize;
            request.listed = matchAdvertise;
            request.password = matchPassword;
            return CreateMatch(request, callback);
        }

        public Coroutine CreateMatch(CreateMatchRequest req, ResponseDelegate<CreateMatchResponse> callback)
        {
            WWWForm form = NewForm();
            form.AddField(MatchKeys.Token, 0);
            form.AddField(MatchKeys.Domain, 0);
            form.AddField(MatchKeys.Name, req.matchName);
            form.AddField(MatchKeys.Size, req.size.ToString());
            form.AddField(MatchKeys.Listed, req.listed.ToString());
            form.AddField(MatchKeys.Password, req.password);
            return Send(k_CreatePath, "CreateMatch: ", form, callback);
        }

        public Coroutine JoinMatch(NetworkID netId, string matchPassword, ResponseDelegate<JoinMatchResponse> callback)
        {
            JoinMatchRequest request = new JoinMatchRequest();
            request.networkId = netId;
            request.password = matchPassword;
            return JoinMatch(request, callback);
        }

        public Coroutine JoinMatch(JoinMatchRequest req, ResponseDelegate<JoinMatchResponse> callback)
        {
            WWWForm form = NewForm();
            form.AddField(MatchKeys.Token, 0);
            form.AddField(MatchKeys.Domain, 0);
            form.AddField(MatchKeys.Network, req.networkId.ToString());
            form.AddField(MatchKeys.Password, req.password);
            return Send(k_JoinPath, "JoinMatch: ", form, callback);
        }

        public Coroutine DestroyMatch(NetworkID netId, ResponseDelegate<BasicResponse> callback)
        {
            DestroyMatchRequest request = new DestroyMatchRequest();
            request.networkId = netId;
            return DestroyMatch(request, callback);
        }

        public Coroutine DestroyMatch(DestroyMatchRequest req, ResponseDelegate<BasicResponse> callback)
        {
            WWWForm form = NewForm();
            form.AddField(MatchKeys.Token, Utility.GetAccessTokenForNetwork(req.networkId).GetByteString());
            form.AddField(MatchKeys.Domain, 0);
            form.AddField(MatchKeys.Network, req.networkId.ToString());
            return Send(k_DestroyPath, "DestroyMatch: ", form, callback);
        }

        public Coroutine DropConnection(NetworkID netId, NodeID dropNodeId, ResponseDelegate<BasicResponse> callback)
        {
            DropConnectionRequest request = new DropConnectionRequest();
            request.networkId = netId;
            request.nodeId = dropNodeId;
            return DropConnection(request, callback);
        }

        public Coroutine DropConnection(DropConnectionRequest req, ResponseDelegate<BasicResponse> callback)
        {
            WWWForm form = NewForm();
            form.AddField(MatchKeys.Token, Utility.GetAccessTokenForNetwork(req.networkId).GetByteString());
            form.AddField(MatchKeys.Domain, 0);
            form.AddField(MatchKeys.Network, req.networkId.ToString());
            form.AddField(MatchKeys.Node, req.nodeId.ToString());
            return Send(k_DropPath, "DropConnection: ", form, callback);
        }

        public Coroutine ListMatches(int startPageNumber, int resultPageSize, string matchNameFilter, ResponseDelegate<ListMatchResponse> callback)
        {
            ListMatchRequest request = new ListMatchRequest();
            request.pageSize = resultPageSize;
            request.pageNumber = startPageNumber;
            request.nameFilter = matchNameFilter;
            return ListMatches(request, callback);
        }

        public Coroutine ListMatches(ListMatchRequest req, ResponseDelegate<ListMatchResponse> callback)
        {
            WWWForm form = NewForm();
            form.AddField(MatchKeys.IncludePrivate, req.includePrivate.ToString());
            form.AddField(MatchKeys.Token, 0);
            form.AddField(MatchKeys.Domain, 0);
            form.AddField(MatchKeys.PageSize, req.pageSize);
            form.AddField(MatchKeys.PageNumber, req.pageNumber);
            form.AddField(MatchKeys.NameFilter, req.nameFilter);
            return Send(k_ListPath, "ListMatches: ", form, callback);
        }

        // A form with the three identity fields every request starts with.
        static WWWForm NewForm()
        {
            WWWForm form = new WWWForm();
            form.AddField(MatchKeys.Project, Application.cloudProjectId);
            form.AddField(MatchKeys.Source, Utility.GetSourceID().ToString());
            form.AddField(MatchKeys.App, Utility.GetAppID().ToString());
            return form;
        }

        Coroutine Send<T>(string path, string logPrefix, WWWForm form, ResponseDelegate<T> callback) where T : Response, new()
        {
            Uri uri = new Uri(baseUri, path);
            Debug.Log(logPrefix + uri);
            Dictionary<string, string> headers = form.headers;
            headers[k_AcceptHeader] = k_AcceptValue;
            WWW request = new WWW(uri.ToString(), form.data, headers);
            return StartCoroutine(ProcessMatchResponse(request, callback));
        }

        // Waits for the answer and calls the callback once: with the record, or with null when the
        // request failed or the answer could not be read at all. A refusal or a missing member
        // (FormatException) is logged and the record, filled so far, is still handed over.
        IEnumerator ProcessMatchResponse<T>(WWW client, ResponseDelegate<T> callback) where T : Response, new()
        {
            yield return client;
            T response = null;
            if (string.IsNullOrEmpty(client.error))
            {
                object answer;
                if (SimpleJson.SimpleJson.TryParse(client.text, out answer) && answer is IDictionary<string, object>)
                {
                    response = new T();
                    try
                    {
                        response.Parse(answer);
                    }
                    catch (FormatException exception)
                    {
                        Debug.Log("Matchmaking: " + exception.Message);
                    }
                    catch (Exception exception)
                    {
                        Debug.LogError("Matchmaking: the answer could not be read: " + exception.Message);
                        response = null;
                    }
                }
                if (response != null)
                    Debug.Log("Matchmaking response: " + response);
                else
                    Debug.LogError("Matchmaking: unusable answer: " + client.text);
            }
            else
            {
                Debug.LogError("Matchmaking request failed: " + client.error);
                Debug.LogError("Matchmaking answer: " + client.text);
            }
            callback(response);
        }
    }
}
