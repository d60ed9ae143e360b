using System;
using System.Reflection;

namespace ZolvaEngine.Events
{
    // Each event keeps one argument array for its invocations; only one raised from inside a listener
    // of the same event takes a new one.

    [Serializable]
    public class ZolvaEvent : ZolvaEventBase
    {
        readonly object[] m_InvokeArray = new object[0];

        public ZolvaEvent()
        {
        }

        public void AddListener(ZolvaAction call)
        {
            AddCall(new InvokableCall(call));
        }

        public void RemoveListener(ZolvaAction call)
        {
            RemoveListener(call.Target, call.Method);
        }

        protected override MethodInfo FindMethodWithEventArguments(string name, object targetObj)
        {
            return FindValidMethod(targetObj, name, new Type[0]);
        }

        protected internal override BaseInvokableCall CreateInvokableCall(object target, MethodInfo theFunction)
        {
            return new InvokableCall(target, theFunction);
        }

        public void Invoke()
        {
            Invoke(m_InvokeArray);
        }
    }

    [Serializable]
    public abstract class ZolvaEvent<T0> : ZolvaEventBase
    {
        readonly object[] m_InvokeArray = new object[1];

        protected ZolvaEvent()
        {
        }

        public void AddListener(ZolvaAction<T0> call)
        {
            AddCall(CreateInvokableCall(call));
        }

        public void RemoveListener(ZolvaAction<T0> call)
        {
            RemoveListener(call.Target, call.Method);
        }

        protected override MethodInfo FindMethodWithEventArguments(string name, object targetObj)
        {
            return FindValidMethod(targetObj, name, new Type[] { typeof(T0) });
        }

        protected internal override BaseInvokableCall CreateInvokableCall(object target, MethodInfo theFunction)
        {
            return new InvokableCall<T0>(target, theFunction);
        }

        static BaseInvokableCall CreateInvokableCall(ZolvaAction<T0> action)
        {
            return new InvokableCall<T0>(action);
        }

        public void Invoke(T0 arg0)
        {
            object[] args = ArgumentArray(m_InvokeArray);
            args[0] = arg0;
            Invoke(args);
        }
    }

    [Serializable]
    public abstract class ZolvaEvent<T0, T1> : ZolvaEventBase
    {
        readonly object[] m_InvokeArray = new object[2];

        protected ZolvaEvent()
        {
        }

        protected override MethodInfo FindMethodWithEventArguments(string name, object targetObj)
        {
            return FindValidMethod(targetObj, name, new Type[] { typeof(T0), typeof(T1) });
        }

        protected internal override BaseInvokableCall CreateInvokableCall(object target, MethodInfo theFunction)
        {
            return new InvokableCall<T0, T1>(target, theFunction);
        }

        public void Invoke(T0 arg0, T1 arg1)
        {
            object[] args = ArgumentArray(m_InvokeArray);
            args[0] = arg0;
            args[1] = arg1;
            Invoke(args);
        }
    }

    [Serializable]
    public abstract class ZolvaEvent<T0, T1, T2> : ZolvaEventBase
    {
        readonly object[] m_InvokeArray = new object[3];

        protected ZolvaEvent()
        {
        }

        protected override MethodInfo FindMethodWithEventArguments(string name, object targetObj)
        {
            return FindValidMethod(targetObj, name, new Type[] { typeof(T0), typeof(T1), typeof(T2) });
        }

        protected internal override BaseInvokableCall CreateInvokableCall(object target, MethodInfo theFunction)
        {
            return new InvokableCall<T0, T1, T2>(target, theFunction);
        }

        public void Invoke(T0 arg0, T1 arg1, T2 arg2)
        {
            object[] args = ArgumentArray(m_InvokeArray);
            args[0] = arg0;
            args[1] = arg1;
            args[2] = arg2;
            Invoke(args);
        }
    }

    [Serializable]
    public abstract class ZolvaEvent<T0, T1, T2, T3> : ZolvaEventBase
    {
        readonly object[] m_InvokeArray = new object[4];

        protected ZolvaEvent()
        {
        }

        protected override MethodInfo FindMethodWithEventArguments(string name, object targetObj)
        {
            return FindValidMethod(targetObj, name, new Type[] { typeof(T0), typeof(T1), typeof(T2), typeof(T3) });
        }

        protected internal override BaseInvokableCall CreateInvokableCall(object target, MethodInfo theFunction)
        {
            return new InvokableCall<T0, T1, T2, T3>(target, theFunction);
        }

        public void Invoke(T0 arg0, T1 arg1, T2 arg2, T3 arg3)
        {
            object[] args = ArgumentArray(m_InvokeArray);
            args[0] = arg0;
            args[1] = arg1;
            args[2] = arg2;
            args[3] = arg3;
            Invoke(args);
        }
    }
}
