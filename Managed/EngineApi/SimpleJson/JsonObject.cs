using System;
using System.Collections;
using System.Collections.Generic;

namespace SimpleJson
{
    // A JSON object: member names to values, enumerated (and written) in the order the names were
    // first added; setting an existing name keeps its place.
    public class JsonObject : IDictionary<string, object>
    {
        readonly Dictionary<string, object> m_Members = new Dictionary<string, object>();
        readonly List<string> m_Order = new List<string>();

        public JsonObject()
        {
        }

        public object this[string key]
        {
            get { return m_Members[key]; }
            set
            {
                if (!m_Members.ContainsKey(key))
                    m_Order.Add(key);
                m_Members[key] = value;
            }
        }

        public ICollection<string> Keys
        {
            get { return m_Order.ToArray(); }
        }

        public ICollection<object> Values
        {
            get
            {
                object[] values = new object[m_Order.Count];
                for (int i = 0; i < values.Length; ++i)
                    values[i] = m_Members[m_Order[i]];
                return values;
            }
        }

        public int Count
        {
            get { return m_Members.Count; }
        }

        public bool IsReadOnly
        {
            get { return false; }
        }

        // Refuses a name already present (ArgumentException).
        public void Add(string key, object value)
        {
            m_Members.Add(key, value);
            m_Order.Add(key);
        }

        public void Add(KeyValuePair<string, object> item)
        {
            Add(item.Key, item.Value);
        }

        public bool ContainsKey(string key)
        {
            return m_Members.ContainsKey(key);
        }

        // The name is present and holds this very value.
        public bool Contains(KeyValuePair<string, object> item)
        {
            object value;
            return m_Members.TryGetValue(item.Key, out value) && ReferenceEquals(value, item.Value);
        }

        public bool Remove(string key)
        {
            if (!m_Members.Remove(key))
                return false;
            m_Order.Remove(key);
            return true;
        }

        // Removes by the pair's name alone.
        public bool Remove(KeyValuePair<string, object> item)
        {
            return Remove(item.Key);
        }

        public bool TryGetValue(string key, out object value)
        {
            return m_Members.TryGetValue(key, out value);
        }

        public void Clear()
        {
            m_Members.Clear();
            m_Order.Clear();
        }

        public void CopyTo(KeyValuePair<string, object>[] array, int arrayIndex)
        {
            if (array == null)
                throw new ArgumentNullException("array");
            foreach (KeyValuePair<string, object> member in this)
                array[arrayIndex++] = member;
        }

        public IEnumerator<KeyValuePair<string, object>> GetEnumerator()
        {
            foreach (string key in m_Order)
                yield return new KeyValuePair<string, object>(key, m_Members[key]);
        }

        IEnumerator IEnumerable.GetEnumerator()
        {
            return GetEnumerator();
        }

        // The writer's text with the current strategy, or null when a value cannot be written.
        public override string ToString()
        {
            return SimpleJson.Write(this);
        }
    }
}
