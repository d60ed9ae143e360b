using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

namespace SimpleJson
{
    enum JsonToken
    {
        None = 0,
        CurlyOpen = 1,
        CurlyClose = 2,
        SquaredOpen = 3,
        SquaredClose = 4,
        Colon = 5,
        Comma = 6,
        String = 7,
        Number = 8,
        True = 9,
        False = 10,
        Null = 11,
    }

    // Reads JSON text into JsonObject, JsonArray, string, long, double, bool and null, and writes
    // such trees (and, through a strategy, other objects) as compact JSON. Static; any thread.
    public static class SimpleJson
    {
        // Answers come from the network: a deeper document fails the read instead of the stack.
        public const int MaxDepth = 128;

        const int kBuilderCapacity = 2000;
        const string kNumberCharacters = "0123456789+-.eE";
        const string kWhitespace = " \t\n\r";

        static IJsonSerializerStrategy s_CurrentStrategy;
        static PocoJsonSerializerStrategy s_DefaultPocoStrategy;

        public static IJsonSerializerStrategy CurrentStrategy
        {
            get { return s_CurrentStrategy ?? (s_CurrentStrategy = DefaultPocoStrategy); }
        }

        public static PocoJsonSerializerStrategy DefaultPocoStrategy
        {
            get { return s_DefaultPocoStrategy ?? (s_DefaultPocoStrategy = new PocoJsonSerializerStrategy()); }
        }

        // One JSON value from the start of the text; what follows it is not examined. A null text
        // reads as null. Malformed text gives false, never an exception.
        public static bool TryParse(string json, out object obj)
        {
            if (json == null)
            {
                obj = null;
                return true;
            }
            Reader reader = new Reader(json.ToCharArray());
            obj = reader.ParseValue(0);
            return reader.success;
        }

        public static string Write(object json)
        {
            return Write(json, CurrentStrategy);
        }

        // The text, or null when a value cannot be written.
        public static string Write(object json, IJsonSerializerStrategy strategy)
        {
            StringBuilder builder = new StringBuilder(kBuilderCapacity);
            return SerializeValue(strategy, json, builder) ? builder.ToString() : null;
        }

        struct Reader
        {
            readonly char[] m_Json;
            int m_Index;
            public bool success;

            public Reader(char[] json)
            {
                m_Json = json;
                m_Index = 0;
                success = true;
            }

            public object ParseValue(int depth)
            {
                switch (PeekToken())
                {
                    case JsonToken.String:
                        return ParseString();
                    case JsonToken.Number:
                        return ParseNumber();
                    case JsonToken.CurlyOpen:
                        return depth < MaxDepth ? ParseObject(depth + 1) : Fail();
                    case JsonToken.SquaredOpen:
                        return depth < MaxDepth ? ParseArray(depth + 1) : Fail();
                    case JsonToken.True:
                        NextToken();
                        return true;
                    case JsonToken.False:
                        NextToken();
                        return false;
                    case JsonToken.Null:
                        NextToken();
                        return null;
                }
                return Fail();
            }

            object Fail()
            {
                success = false;
                return null;
            }

            object ParseObject(int depth)
            {
                JsonObject table = new JsonObject();
                NextToken();
                while (!AtClose(JsonToken.CurlyClose))
                {
                    string name = ParseString();
                    if (!success)
                        return null;
                    if (NextToken() != JsonToken.Colon)
                        return Fail();
                    object value = ParseValue(depth);
                    if (!success)
                        return null;
                    table[name] = value;
                }
                return success ? table : null;
            }

            object ParseArray(int depth)
            {
                JsonArray array = new JsonArray();
                NextToken();
                while (!AtClose(JsonToken.SquaredClose))
                {
                    object value = ParseValue(depth);
                    if (!success)
                        return null;
                    array.Add(value);
                }
                return success ? array : null;
            }

            // Skips commas, so they are optional and may repeat; true at the closing token
            // (consumed) or at the end of the text (a failure), false before a member.
            bool AtClose(JsonToken close)
            {
                while (true)
                {
                    JsonToken token = PeekToken();
                    if (token == JsonToken.None)
                    {
                        success = false;
                        return true;
                    }
                    if (token != JsonToken.Comma && token != close)
                        return false;
                    NextToken();
                    if (token == close)
                        return true;
                }
            }

            // The first character is taken as the opening quote without a look at it.
            string ParseString()
            {
                StringBuilder builder = new StringBuilder(kBuilderCapacity);
                EatWhitespace();
                ++m_Index;
                while (m_Index < m_Json.Length)
                {
                    char c = m_Json[m_Index++];
                    if (c == '"')
                        return builder.ToString();
                    if (c != '\\')
                    {
                        builder.Append(c);
                        continue;
                    }
                    if (m_Index == m_Json.Length)
                        break;
                    c = m_Json[m_Index++];
                    switch (c)
                    {
                        case '"':
                        case '\\':
                        case '/':
                            builder.Append(c);
                            break;
                        case 'b':
                            builder.Append('\b');
                            break;
                        case 'f':
                            builder.Append('\f');
                            break;
                        case 'n':
                            builder.Append('\n');
                            break;
                        case 'r':
                            builder.Append('\r');
                            break;
                        case 't':
                            builder.Append('\t');
                            break;
                        case 'u':
                            if (!ParseUnicodeEscape(builder))
                                return null;
                            break;
                    }
                }
                success = false;
                return null;
            }

            // A lone surrogate (a high one without its low one, or a low one alone) fails the read.
            bool ParseUnicodeEscape(StringBuilder builder)
            {
                uint code;
                if (m_Json.Length - m_Index < 4 || !ParseHex(m_Index, out code) || (code >= 0xDC00 && code <= 0xDFFF))
                    return FailEscape();
                m_Index += 4;
                if (code < 0xD800 || code > 0xDBFF)
                {
                    builder.Append((char)code);
                    return true;
                }
                uint low;
                if (m_Json.Length - m_Index < 6 || m_Json[m_Index] != '\\' || m_Json[m_Index + 1] != 'u' || !ParseHex(m_Index + 2, out low) ||
                    low < 0xDC00 || low > 0xDFFF)
                    return FailEscape();
                builder.Append((char)code);
                builder.Append((char)low);
                m_Index += 6;
                return true;
            }

            bool FailEscape()
            {
                success = false;
                return false;
            }

            bool ParseHex(int start, out uint code)
            {
                return uint.TryParse(new string(m_Json, start, 4), NumberStyles.HexNumber, CultureInfo.InvariantCulture, out code);
            }

            object ParseNumber()
            {
                EatWhitespace();
                int last = m_Index;
                while (last < m_Json.Length && kNumberCharacters.IndexOf(m_Json[last]) >= 0)
                    ++last;
                string text = new string(m_Json, m_Index, last - m_Index);
                m_Index = last;
                const NumberStyles styles = NumberStyles.Float | NumberStyles.AllowThousands;
                if (text.IndexOf('.') >= 0 || text.IndexOf('e') >= 0 || text.IndexOf('E') >= 0)
                {
                    double real;
                    success = double.TryParse(text, styles, CultureInfo.InvariantCulture, out real);
                    return real;
                }
                long integer;
                success = long.TryParse(text, styles, CultureInfo.InvariantCulture, out integer);
                return integer;
            }

            void EatWhitespace()
            {
                while (m_Index < m_Json.Length && kWhitespace.IndexOf(m_Json[m_Index]) >= 0)
                    ++m_Index;
            }

            JsonToken PeekToken()
            {
                int saved = m_Index;
                JsonToken token = NextToken();
                m_Index = saved;
                return token;
            }

            // The words are matched without a look at the character after them.
            JsonToken NextToken()
            {
                EatWhitespace();
                if (m_Index == m_Json.Length)
                    return JsonToken.None;
                char c = m_Json[m_Index++];
                switch (c)
                {
                    case '{':
                        return JsonToken.CurlyOpen;
                    case '}':
                        return JsonToken.CurlyClose;
                    case '[':
                        return JsonToken.SquaredOpen;
                    case ']':
                        return JsonToken.SquaredClose;
                    case ',':
                        return JsonToken.Comma;
                    case '"':
                        return JsonToken.String;
                    case ':':
                        return JsonToken.Colon;
                    case '-':
                        return JsonToken.Number;
                }
                if (c >= '0' && c <= '9')
                    return JsonToken.Number;
                --m_Index;
                int remaining = m_Json.Length - m_Index;
                if (remaining >= 5 && Matches("false"))
                {
                    m_Index += 5;
                    return JsonToken.False;
                }
                if (remaining < 4)
                    return JsonToken.None;
                if (Matches("true"))
                {
                    m_Index += 4;
                    return JsonToken.True;
                }
                if (Matches("null"))
                {
                    m_Index += 4;
                    return JsonToken.Null;
                }
                return JsonToken.None;
            }

            bool Matches(string word)
            {
                for (int i = 0; i < word.Length; ++i)
                {
                    if (m_Json[m_Index + i] != word[i])
                        return false;
                }
                return true;
            }
        }

        static bool SerializeValue(IJsonSerializerStrategy strategy, object value, StringBuilder builder)
        {
            string text = value as string;
            if (text != null)
            {
                SerializeString(text, builder);
                return true;
            }
            IDictionary<string, object> members = value as IDictionary<string, object>;
            if (members != null)
                return SerializeObject(strategy, members.Keys, members.Values, builder);
            IDictionary<string, string> texts = value as IDictionary<string, string>;
            if (texts != null)
                return SerializeObject(strategy, texts.Keys, texts.Values, builder);
            IEnumerable sequence = value as IEnumerable;
            if (sequence != null)
                return SerializeArray(strategy, sequence, builder);
            if (IsNumeric(value))
            {
                SerializeNumber(value, builder);
                return true;
            }
            if (value is bool)
            {
                builder.Append((bool)value ? "true" : "false");
                return true;
            }
            if (value == null)
            {
                builder.Append("null");
                return true;
            }
            object converted;
            return strategy.TryConvertNonPrimitive(value, out converted) && SerializeValue(strategy, converted, builder);
        }

        static bool SerializeObject(IJsonSerializerStrategy strategy, IEnumerable keys, IEnumerable values, StringBuilder builder)
        {
            builder.Append('{');
            IEnumerator keyWalk = keys.GetEnumerator();
            IEnumerator valueWalk = values.GetEnumerator();
            bool first = true;
            while (keyWalk.MoveNext() && valueWalk.MoveNext())
            {
                if (!first)
                    builder.Append(',');
                SerializeString(keyWalk.Current.ToString(), builder);
                builder.Append(':');
                if (!SerializeValue(strategy, valueWalk.Current, builder))
                    return false;
                first = false;
            }
            builder.Append('}');
            return true;
        }

        static bool SerializeArray(IJsonSerializerStrategy strategy, IEnumerable values, StringBuilder builder)
        {
            builder.Append('[');
            bool first = true;
            foreach (object value in values)
            {
                if (!first)
                    builder.Append(',');
                if (!SerializeValue(strategy, value, builder))
                    return false;
                first = false;
            }
            builder.Append(']');
            return true;
        }

        // Other control characters, "/" and everything beyond ASCII pass unchanged.
        static void SerializeString(string text, StringBuilder builder)
        {
            builder.Append('"');
            foreach (char c in text)
            {
                switch (c)
                {
                    case '"':
                        builder.Append("\\\"");
                        break;
                    case '\\':
                        builder.Append("\\\\");
                        break;
                    case '\b':
                        builder.Append("\\b");
                        break;
                    case '\f':
                        builder.Append("\\f");
                        break;
                    case '\n':
                        builder.Append("\\n");
                        break;
                    case '\r':
                        builder.Append("\\r");
                        break;
                    case '\t':
                        builder.Append("\\t");
                        break;
                    default:
                        builder.Append(c);
                        break;
                }
            }
            builder.Append('"');
        }

        static void SerializeNumber(object number, StringBuilder builder)
        {
            CultureInfo invariant = CultureInfo.InvariantCulture;
            if (number is long)
                builder.Append(((long)number).ToString(invariant));
            else if (number is ulong)
                builder.Append(((ulong)number).ToString(invariant));
            else if (number is int)
                builder.Append(((int)number).ToString(invariant));
            else if (number is uint)
                builder.Append(((uint)number).ToString(invariant));
            else if (number is decimal)
                builder.Append(((decimal)number).ToString(invariant));
            else if (number is float)
                builder.Append(((float)number).ToString(invariant));
            else
                builder.Append(Convert.ToDouble(number, invariant).ToString("r", invariant));
        }

        static bool IsNumeric(object value)
        {
            return value is sbyte || value is byte || value is short || value is ushort || value is int || value is uint || value is long ||
                   value is ulong || value is float || value is double || value is decimal;
        }
    }
}
