using System.Collections.Generic;
using ZolvaEngine.Events;

namespace ZolvaEngine.UI
{
    // Scratch objects lent to per-frame UI code and given back, so a warm frame allocates nothing.
    // Elements are never freed; the pool lives as long as the managed runtime. Main thread only.
    public class ObjectPool<T> where T : class, new()
    {
        readonly Stack<T> m_Stack = new Stack<T>();
        readonly ZolvaAction<T> m_ActionOnGet;
        readonly ZolvaAction<T> m_ActionOnRelease;
        int m_CountAll;

        const string k_AlreadyReleased = "Internal error. Trying to release an object that is already released to the pool.";

        public ObjectPool(ZolvaAction<T> actionOnGet, ZolvaAction<T> actionOnRelease)
        {
            m_ActionOnGet = actionOnGet;
            m_ActionOnRelease = actionOnRelease;
        }

        public int countAll { get { return m_CountAll; } }
        public int countActive { get { return countAll - countInactive; } }
        public int countInactive { get { return m_Stack.Count; } }

        public T Get()
        {
            T element;
            if (m_Stack.Count == 0)
            {
                element = new T();
                m_CountAll++;
            }
            else
            {
                element = m_Stack.Pop();
            }
            if (m_ActionOnGet != null)
                m_ActionOnGet(element);
            return element;
        }

        // Only the top of the stack is checked: a second release of the element just given back
        // is refused, since pushing it twice would hand the one element to two borrowers.
        public void Release(T element)
        {
            if (m_Stack.Count > 0 && ReferenceEquals(m_Stack.Peek(), element))
            {
                Debug.LogError(k_AlreadyReleased);
                return;
            }
            if (m_ActionOnRelease != null)
                m_ActionOnRelease(element);
            m_Stack.Push(element);
        }
    }
}
