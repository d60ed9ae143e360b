using System.Collections.Generic;

namespace SimpleJson
{
    // A JSON array: the reader's list of values, written back as compact JSON by ToString.
    public class JsonArray : List<object>
    {
        public JsonArray()
        {
        }

        // The writer's text with the current strategy, or "" when a value cannot be written.
        public override string ToString()
        {
            return SimpleJson.Write(this) ?? "";
        }
    }
}
