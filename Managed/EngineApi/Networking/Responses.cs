using System;
using System.Collections.Generic;
using ZolvaEngine.Networking.Types;

namespace ZolvaEngine.Networking.Match
{
    // A record read from the service's JSON answer. A missing key or a refused request raises a
    // FormatException after the fields read so far are stored.
    public abstract class ResponseBase
    {
        internal const string k_NotAnObject = "The answer is not a JSON object: ";
        const string k_MissingKey = " is missing from the answer";

        public abstract void Parse(object obj);

        // The value under the key, which must be present.
        static object Find(string name, IDictionary<string, object> dictJsonObj)
        {
            object value;
            if (!dictJsonObj.TryGetValue(name, out value))
                throw new FormatException(name + k_MissingKey);
            return value;
        }

        // Null for a value that is not a string.
        public static string ReadStringField(string name, object obj, IDictionary<string, object> dictJsonObj)
        {
            return Find(name, dictJsonObj) as string;
        }

        public static int ReadInt32Field(string name, object obj, IDictionary<string, object> dictJsonObj)
        {
            return Convert.ToInt32(Find(name, dictJsonObj));
        }

        public static ushort ReadUInt16Field(string name, object obj, IDictionary<string, object> dictJsonObj)
        {
            return Convert.ToUInt16(Find(name, dictJsonObj));
        }

        public static ulong ReadUInt64Field(string name, object obj, IDictionary<string, object> dictJsonObj)
        {
            return Convert.ToUInt64(Find(name, dictJsonObj));
        }

        public static bool ReadBoolField(string name, object obj, IDictionary<string, object> dictJsonObj)
        {
            return Convert.ToBoolean(Find(name, dictJsonObj));
        }

        // Each element parsed into a new record; an element that is not an object raises.
        public static List<T> ReadListField<T>(string name, object obj, IDictionary<string, object> dictJsonObj) where T : ResponseBase, new()
        {
            List<object> elements = Find(name, dictJsonObj) as List<object>;
            if (elements == null)
                throw new FormatException(name + k_MissingKey);
            List<T> records = new List<T>();
            foreach (object element in elements)
            {
                T record = new T();
                record.Parse(element as IDictionary<string, object>);
                records.Add(record);
            }
            return records;
        }

        // The value as an object, or a FormatException naming what it is.
        internal static IDictionary<string, object> AsObject(object obj)
        {
            IDictionary<string, object> members = obj as IDictionary<string, object>;
            if (members == null)
                throw new FormatException(k_NotAnObject + obj.ToString());
            return members;
        }
    }

    // The outcome every answer carries.
    public abstract class Response : ResponseBase
    {
        const string k_Refused = "The service refused the request: ";

        public bool success { get; set; }
        public string extendedInfo { get; set; }

        public override string ToString()
        {
            return "[" + GetType().Name + "] success: " + success + ", extendedInfo: " + extendedInfo;
        }

        // A refusal stores both fields before it raises.
        public override void Parse(object obj)
        {
            IDictionary<string, object> members = obj as IDictionary<string, object>;
            if (members == null)
                return;
            success = ReadBoolField(MatchKeys.Success, obj, members);
            extendedInfo = ReadStringField(MatchKeys.Info, obj, members);
            if (!success)
                throw new FormatException(k_Refused + extendedInfo);
        }
    }

    public class BasicResponse : Response
    {
    }

    // What creating or joining a match answers; the access token is never shown in the text form.
    public class CreateMatchResponse : Response
    {
        public string address { get; set; }
        public int port { get; set; }
        public NetworkID networkId { get; set; }
        public string accessTokenString { get; set; }
        public NodeID nodeId { get; set; }
        public bool usingRelay { get; set; }

        public override string ToString()
        {
            return base.ToString() + ", address: " + address + ", port: " + port + ", networkId: 0x" + ((ulong)networkId).ToString("X") +
                   ", nodeId: 0x" + ((ushort)nodeId).ToString("X") + ", usingRelay: " + usingRelay;
        }

        public override void Parse(object obj)
        {
            base.Parse(obj);
            IDictionary<string, object> members = AsObject(obj);
            address = ReadStringField(MatchKeys.Address, obj, members);
            port = ReadInt32Field(MatchKeys.Port, obj, members);
            networkId = (NetworkID)ReadUInt64Field(MatchKeys.Network, obj, members);
            accessTokenString = ReadStringField(MatchKeys.Token, obj, members);
            nodeId = (NodeID)ReadUInt16Field(MatchKeys.Node, obj, members);
            usingRelay = ReadBoolField(MatchKeys.Relay, obj, members);
        }
    }

    public class JoinMatchResponse : CreateMatchResponse
    {
    }

    public class MatchDirectConnectInfo : ResponseBase
    {
        public NodeID nodeId { get; set; }
        public string publicAddress { get; set; }
        public string privateAddress { get; set; }

        public override string ToString()
        {
            return "[" + GetType().Name + "] nodeId: 0x" + ((ushort)nodeId).ToString("X") + ", publicAddress: " + publicAddress + ", privateAddress: " +
                   privateAddress;
        }

        public override void Parse(object obj)
        {
            IDictionary<string, object> members = AsObject(obj);
            nodeId = (NodeID)ReadUInt16Field(MatchKeys.Node, obj, members);
            publicAddress = ReadStringField(MatchKeys.PublicAddress, obj, members);
            privateAddress = ReadStringField(MatchKeys.PrivateAddress, obj, members);
        }
    }

    public class MatchDesc : ResponseBase
    {
        public NetworkID networkId { get; set; }
        public string name { get; set; }
        public int averageScore { get; set; }
        public int maxSize { get; set; }
        public int currentSize { get; set; }
        public bool isPrivate { get; set; }
        public Dictionary<string, long> attributes { get; set; }
        public NodeID hostNodeId { get; set; }
        public List<MatchDirectConnectInfo> directConnectInfos { get; set; }

        public override string ToString()
        {
            return "[" + GetType().Name + "] networkId: 0x" + ((ulong)networkId).ToString("X") + ", name: " + name + ", averageScore: " + averageScore +
                   ", maxSize: " + maxSize + ", currentSize: " + currentSize + ", isPrivate: " + isPrivate + ", hostNodeId: 0x" +
                   ((ushort)hostNodeId).ToString("X") + ", directConnectInfos: " + (directConnectInfos != null ? directConnectInfos.Count : 0);
        }

        public override void Parse(object obj)
        {
            IDictionary<string, object> members = AsObject(obj);
            networkId = (NetworkID)ReadUInt64Field(MatchKeys.Network, obj, members);
            name = ReadStringField(MatchKeys.Name, obj, members);
            maxSize = ReadInt32Field(MatchKeys.MaxSize, obj, members);
            currentSize = ReadInt32Field(MatchKeys.CurrentSize, obj, members);
            isPrivate = ReadBoolField(MatchKeys.IsPrivate, obj, members);
            directConnectInfos = ReadListField<MatchDirectConnectInfo>(MatchKeys.DirectConnectInfos, obj, members);
        }
    }

    public class ListMatchResponse : Response
    {
        public List<MatchDesc> matches { get; set; }

        public override string ToString()
        {
            return base.ToString() + ", matches: " + (matches != null ? matches.Count : 0);
        }

        public override void Parse(object obj)
        {
            base.Parse(obj);
            IDictionary<string, object> members = AsObject(obj);
            matches = ReadListField<MatchDesc>(MatchKeys.Matches, obj, members);
        }
    }

    // The names of the service's JSON members and form fields.
    static class MatchKeys
    {
        public const string Success = "success";
        public const string Info = "extendedInfo";
        public const string Address = "address";
        public const string Port = "port";
        public const string Network = "networkId";
        public const string Token = "accessTokenString";
        public const string Node = "nodeId";
        public const string Relay = "usingRelay";
        public const string PublicAddress = "publicAddress";
        public const string PrivateAddress = "privateAddress";
        public const string Name = "name";
        public const string MaxSize = "maxSize";
        public const string CurrentSize = "currentSize";
        public const string IsPrivate = "isPrivate";
        public const string DirectConnectInfos = "directConnectInfos";
        public const string Matches = "matches";

        public const string Project = "projectId";
        public const string Source = "sourceId";
        public const string App = "appId";
        public const string Domain = "domain";
        public const string Size = "size";
        public const string Listed = "listed";
        public const string Password = "password";
        public const string IncludePrivate = "includePrivate";
        public const string PageSize = "pageSize";
        public const string PageNumber = "pageNumber";
        public const string NameFilter = "nameFilter";
    }
}
