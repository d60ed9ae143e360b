using System.Collections.Generic;
using System.Reflection;

namespace ZolvaEngine.Events
{
    // The built listeners of one event: the stored ones in stored order, then the runtime ones in order
    // of addition.
    public class InvokableCallList
    {
        readonly List<BaseInvokableCall> m_PersistentCalls = new List<BaseInvokableCall>();
        readonly List<BaseInvokableCall> m_RuntimeCalls = new List<BaseInvokableCall>();
        // Snapshots of the invocations in progress, each behind the one that raised it.
        readonly List<BaseInvokableCall> m_ExecutingCalls = new List<BaseInvokableCall>();

        public void AddPersistentCall(BaseInvokableCall call)
        {
            m_PersistentCalls.Add(call);
        }

        public void AddRuntimeCall(BaseInvokableCall call)
        {
            m_RuntimeCalls.Add(call);
        }

        // Every runtime call of that method on that object, however often it was added; stored
        // listeners stay.
        public void RemoveRuntimeCalls(object targetObj, MethodInfo method)
        {
            for (int i = m_RuntimeCalls.Count - 1; i >= 0; --i)
            {
                if (m_RuntimeCalls[i].Matches(targetObj, method))
                    m_RuntimeCalls.RemoveAt(i);
            }
        }

        public void ClearPersistentCalls()
        {
            m_PersistentCalls.Clear();
        }

        // Calls the listeners as they are when the invocation starts: listeners added or removed by a
        // listener take effect from the next invocation. An invocation raised from inside a listener
        // walks its own snapshot, appended behind the outer one and removed when it ends, so the
        // outer invocation goes on with the listeners after the one that raised it. An exception
        // from a listener ends the invocation and drops its snapshot.
        public void Invoke(object[] parameters)
        {
            int start = m_ExecutingCalls.Count;
            // Element by element: a list's AddRange may copy through a temporary array.
            for (int i = 0; i < m_PersistentCalls.Count; ++i)
                m_ExecutingCalls.Add(m_PersistentCalls[i]);
            for (int i = 0; i < m_RuntimeCalls.Count; ++i)
                m_ExecutingCalls.Add(m_RuntimeCalls[i]);
            int end = m_ExecutingCalls.Count;
            try
            {
                for (int i = start; i < end; ++i)
                    m_ExecutingCalls[i].Invoke(parameters);
            }
            finally
            {
                m_ExecutingCalls.RemoveRange(start, m_ExecutingCalls.Count - start);
            }
        }
    }
}
