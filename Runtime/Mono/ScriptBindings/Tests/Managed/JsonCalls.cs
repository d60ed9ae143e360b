using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using SimpleJson;

namespace BindingsTests
{
    public enum JsonSampleKind
    {
        First = 1,
        Second = 7,
    }

    public class JsonSampleRecord
    {
        public int count = 3;
        public string name = "box";
        public JsonSampleKind kind = JsonSampleKind.Second;

        public bool empty
        {
            get { return count == 0; }
        }

        string hidden = "no";

        public string Hidden()
        {
            return hidden;
        }
    }

    // The JSON reader and writer as the matchmaking client and scripts use them.
    public static class JsonCalls
    {
        // "fail" or the tree read: L long, D double, S"string" (units above ASCII as \uXXXX), T, F,
        // null, [a,b], {name:value}.
        public static string Read(string json)
        {
            object value;
            if (!SimpleJson.SimpleJson.TryParse(json, out value))
                return "fail";
            StringBuilder builder = new StringBuilder();
            Describe(value, builder);
            return builder.ToString();
        }

        static void Describe(object value, StringBuilder builder)
        {
            if (value == null)
            {
                builder.Append("null");
            }
            else if (value is long)
            {
                builder.Append('L').Append(((long)value).ToString(CultureInfo.InvariantCulture));
            }
            else if (value is double)
            {
                builder.Append('D').Append(((double)value).ToString("r", CultureInfo.InvariantCulture));
            }
            else if (value is bool)
            {
                builder.Append((bool)value ? 'T' : 'F');
            }
            else if (value is string)
            {
                builder.Append("S\"");
                foreach (char c in (string)value)
                {
                    if (c < 0x20 || c > 0x7E)
                        builder.Append("\\u").Append(((int)c).ToString("X4"));
                    else
                        builder.Append(c);
                }
                builder.Append('"');
            }
            else if (value is JsonArray)
            {
                builder.Append('[');
                JsonArray array = (JsonArray)value;
                for (int i = 0; i < array.Count; ++i)
                {
                    if (i > 0)
                        builder.Append(',');
                    Describe(array[i], builder);
                }
                builder.Append(']');
            }
            else if (value is JsonObject)
            {
                builder.Append('{');
                bool first = true;
                foreach (KeyValuePair<string, object> member in (JsonObject)value)
                {
                    if (!first)
                        builder.Append(',');
                    builder.Append(member.Key).Append(':');
                    Describe(member.Value, builder);
                    first = false;
                }
                builder.Append('}');
            }
            else
            {
                builder.Append("?").Append(value.GetType().Name);
            }
        }

        // depth arrays, one inside the other, around the number 1.
        public static string ReadNested(int depth)
        {
            return Read(new string('[', depth) + "1" + new string(']', depth));
        }

        // The text read and written back ("fail" when it does not read).
        public static string RoundTrip(string json)
        {
            object value;
            if (!SimpleJson.SimpleJson.TryParse(json, out value))
                return "fail";
            return SimpleJson.SimpleJson.Write(value);
        }

        // One line per written value, in the order the writer tests list them; "null" for a
        // failed write.
        public static string WriteCases()
        {
            JsonObject ordered = new JsonObject();
            ordered["z"] = 1L;
            ordered["a"] = new JsonArray { true, false, null };
            ordered["z"] = "later";
            Dictionary<string, string> texts = new Dictionary<string, string>();
            texts["k"] = "v";
            object[] values = {
                new List<object> { "a\tb/c" },
                true,
                false,
                null,
                "q\"\\\b\f\n\r\u0001\u00e9",
                new object[] { 42, 42u, -5L, ulong.MaxValue, (byte)7, (short)-3, 1.5, 0.1f, 2.25m },
                ordered,
                texts,
                JsonSampleKind.Second,
                new DateTime(2024, 5, 6, 7, 8, 9, DateTimeKind.Utc),
                new JsonSampleRecord(),
                new Guid("0f8fad5b-d9cb-469f-a165-70867728950e"),
                new Uri("http://127.0.0.1:8080/a/b"),
            };
            StringBuilder lines = new StringBuilder();
            foreach (object value in values)
                lines.Append(SimpleJson.SimpleJson.Write(value) ?? "null").Append('\n');
            return lines.ToString();
        }

        // The containers' own text forms, and what JsonObject does with a repeated name or pair.
        public static string Containers()
        {
            JsonObject o = new JsonObject();
            o.Add("b", 2L);
            o.Add("a", "x");
            string added;
            try
            {
                o.Add("b", 3L);
                added = "added";
            }
            catch (ArgumentException)
            {
                added = "refused";
            }
            object stored = o["a"];
            bool samePair = o.Contains(new KeyValuePair<string, object>("a", stored));
            bool copyPair = o.Contains(new KeyValuePair<string, object>("a", new string('x', 1)));
            KeyValuePair<string, object>[] copy = new KeyValuePair<string, object>[3];
            o.CopyTo(copy, 1);
            o.Remove(new KeyValuePair<string, object>("b", null));
            string nullCopy;
            try
            {
                o.CopyTo(null, 0);
                nullCopy = "copied";
            }
            catch (ArgumentNullException)
            {
                nullCopy = "argument-null";
            }
            string refused = SimpleJson.SimpleJson.Write(new JsonArray { new UnwritableJsonValue() }, new RefusingStrategy()) ?? "null";
            return added + "|" + samePair + "|" + copyPair + "|" + copy[1].Key + copy[2].Key + "|" + o + "|" + o.Count + "|" + nullCopy + "|" +
                   new JsonArray { 1L, "s" } + "|" + refused;
        }
    }

    // A value the refusing strategy cannot convert.
    class UnwritableJsonValue
    {
    }

    class RefusingStrategy : IJsonSerializerStrategy
    {
        public bool TryConvertNonPrimitive(object input, out object output)
        {
            output = null;
            return false;
        }
    }
}
