using System;
using System.Collections;
using System.Collections.Generic;

namespace ZolvaEngine.UI.Collections
{
    // A set with stable indices: membership, lookup and removal in constant time. Removal moves
    // the last element into the freed index, so order is not kept. It is walked by index only;
    // enumeration would not survive the removals its users make while walking.
    public class IndexedSet<T> : IList<T>
    {
        readonly List<T> m_List = new List<T>();
        readonly Dictionary<T, int> m_Dictionary = new Dictionary<T, int>();

        const string k_InsertNotSupported = "Random Insertion is semantically invalid, since this structure does not guarantee ordering.";

        public void Add(T item)
        {
            if (m_Dictionary.ContainsKey(item))
                return;
            m_List.Add(item);
            m_Dictionary.Add(item, m_List.Count - 1);
        }

        public bool Remove(T item)
        {
            int index;
            if (!m_Dictionary.TryGetValue(item, out index))
                return false;
            RemoveAt(index);
            return true;
        }

        public void RemoveAt(int index)
        {
            T item = m_List[index];
            bool mapped = m_Dictionary.Remove(item);
            int last = m_List.Count - 1;
            if (index != last)
            {
                T moved = m_List[last];
                m_List[index] = moved;
                m_Dictionary[moved] = index;
            }
            m_List.RemoveAt(last);
            // A key whose hash changed after it was added (a destroyed engine object hashes to 0)
            // is not found by the map; rebuilding the map from the list leaves no stale entry.
            if (!mapped)
                RebuildMap();
        }

        void RebuildMap()
        {
            m_Dictionary.Clear();
            for (int i = 0; i < m_List.Count; ++i)
                m_Dictionary[m_List[i]] = i;
        }

        public bool Contains(T item)
        {
            return m_Dictionary.ContainsKey(item);
        }

        public int IndexOf(T item)
        {
            int index;
            return m_Dictionary.TryGetValue(item, out index) ? index : -1;
        }

        public int Count { get { return m_List.Count; } }

        public bool IsReadOnly { get { return false; } }

        public void Clear()
        {
            m_List.Clear();
            m_Dictionary.Clear();
        }

        public void CopyTo(T[] array, int arrayIndex)
        {
            m_List.CopyTo(array, arrayIndex);
        }

        public T this[int index]
        {
            get { return m_List[index]; }
            set
            {
                m_Dictionary.Remove(m_List[index]);
                m_List[index] = value;
                m_Dictionary[value] = index;
            }
        }

        public void Insert(int index, T item)
        {
            throw new NotSupportedException(k_InsertNotSupported);
        }

        public IEnumerator<T> GetEnumerator()
        {
            throw new NotImplementedException();
        }

        IEnumerator IEnumerable.GetEnumerator()
        {
            return GetEnumerator();
        }

        // A removal moves the last element into index i, which is tested next. Removal goes by
        // index, so an element the map no longer finds is removed all the same.
        public void RemoveAll(Predicate<T> match)
        {
            int i = 0;
            while (i < m_List.Count)
            {
                if (match(m_List[i]))
                    RemoveAt(i);
                else
                    i++;
            }
        }

        public void Sort(Comparison<T> sortLayoutFunction)
        {
            m_List.Sort(sortLayoutFunction);
            for (int i = 0; i < m_List.Count; ++i)
                m_Dictionary[m_List[i]] = i;
        }
    }
}
