using System;
using System.Collections.Generic;
using System.Globalization;
using SimpleJson.Reflection;

namespace SimpleJson
{
    // Writes dates, GUIDs, URIs and enumerations by their text or number, and any other object as
    // a JSON object of its public readable members.
    public class PocoJsonSerializerStrategy : IJsonSerializerStrategy
    {
        static readonly string[] s_DateFormats = { "yyyy-MM-dd\\THH:mm:ss.FFFFFFF\\Z", "yyyy-MM-dd\\THH:mm:ss\\Z", "yyyy-MM-dd\\THH:mm:ssK" };

        // Member readers by type, collected once per type.
        readonly Dictionary<Type, IDictionary<string, ReflectionUtils.GetDelegate>> m_GetCache =
            new Dictionary<Type, IDictionary<string, ReflectionUtils.GetDelegate>>();

        protected virtual string MapClrMemberNameToJsonFieldName(string clrPropertyName)
        {
            return clrPropertyName;
        }

        public virtual bool TryConvertNonPrimitive(object input, out object output)
        {
            return TryConvertKnownType(input, out output) || TryConvertByMembers(input, out output);
        }

        protected virtual bool TryConvertKnownType(object input, out object output)
        {
            CultureInfo invariant = CultureInfo.InvariantCulture;
            output = null;
            if (input is DateTime)
                output = ((DateTime)input).ToUniversalTime().ToString(s_DateFormats[0], invariant);
            else if (input is DateTimeOffset)
                output = ((DateTimeOffset)input).ToUniversalTime().ToString(s_DateFormats[0], invariant);
            else if (input is Guid)
                output = ((Guid)input).ToString("D");
            else if (input is Uri)
                output = input.ToString();
            else if (input is Enum)
                output = Convert.ToDouble(input, invariant);
            return output != null;
        }

        protected virtual bool TryConvertByMembers(object input, out object output)
        {
            if (input == null)
                throw new ArgumentNullException("input");
            Type type = input.GetType();
            output = null;
            if (type.FullName == null)
                return false;
            IDictionary<string, ReflectionUtils.GetDelegate> getters;
            if (!m_GetCache.TryGetValue(type, out getters))
            {
                getters = ReflectionUtils.CollectGetters(type);
                m_GetCache.Add(type, getters);
            }
            JsonObject members = new JsonObject();
            foreach (KeyValuePair<string, ReflectionUtils.GetDelegate> getter in getters)
                members[MapClrMemberNameToJsonFieldName(getter.Key)] = getter.Value(input);
            output = members;
            return true;
        }
    }
}
