using System;
using System.Reflection;

namespace ZolvaEngine.Events
{
    // A callable an event invokes: built from a stored listener or wrapping a runtime one.
    public abstract class BaseInvokableCall
    {
        protected BaseInvokableCall()
        {
        }

        protected BaseInvokableCall(object target, MethodInfo function)
        {
            if (target == null)
                throw new ArgumentNullException("target", "A call needs a target object");
            if (function == null)
                throw new ArgumentNullException("function", "A call needs a method");
        }

        public abstract void Invoke(object[] args);

        // True when this call wraps exactly that method on exactly that object.
        public abstract bool Matches(object targetObj, MethodInfo method);

        protected static void CheckArgumentType<T>(object arg)
        {
            if (arg == null)
                return;
            if (!(arg is T))
                throw new ArgumentException(string.Format("An argument of type {0} was passed where {1} is expected", arg.GetType(), typeof(T)));
        }

        // An instance method whose target reference is gone is not called; a destroyed engine object
        // still is, since only the reference is tested.
        protected static bool CanInvoke(Delegate @delegate)
        {
            return @delegate.Method.IsStatic || @delegate.Target != null;
        }

        internal static bool Wraps(Delegate @delegate, object targetObj, MethodInfo method)
        {
            return @delegate != null && ReferenceEquals(@delegate.Target, targetObj) && @delegate.Method.Equals(method);
        }

        internal static void CheckArgumentCount(object[] args, int count)
        {
            if (args.Length != count)
                throw new ArgumentException("The call takes " + count + (count == 1 ? " argument" : " arguments"));
        }
    }

    public class InvokableCall : BaseInvokableCall
    {
        ZolvaAction Delegate;

        public InvokableCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            Delegate = (ZolvaAction)System.Delegate.CreateDelegate(typeof(ZolvaAction), target, theFunction);
        }

        public InvokableCall(ZolvaAction action)
        {
            Delegate = action;
        }

        public override void Invoke(object[] args)
        {
            if (CanInvoke(Delegate))
                Delegate();
        }

        public override bool Matches(object targetObj, MethodInfo method)
        {
            return Wraps(Delegate, targetObj, method);
        }
    }

    public class InvokableCall<T0> : BaseInvokableCall
    {
        ZolvaAction<T0> Delegate;

        public InvokableCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            Delegate = (ZolvaAction<T0>)System.Delegate.CreateDelegate(typeof(ZolvaAction<T0>), target, theFunction);
        }

        // A runtime listener, wrapped as given.
        public InvokableCall(ZolvaAction<T0> action)
        {
            Delegate = action;
        }

        public override void Invoke(object[] args)
        {
            CheckArgumentCount(args, 1);
            CheckArgumentType<T0>(args[0]);
            if (CanInvoke(Delegate))
                Delegate((T0)args[0]);
        }

        public override bool Matches(object targetObj, MethodInfo method)
        {
            return Wraps(Delegate, targetObj, method);
        }
    }

    public class InvokableCall<T0, T1> : BaseInvokableCall
    {
        ZolvaAction<T0, T1> Delegate;

        public InvokableCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            Delegate = (ZolvaAction<T0, T1>)System.Delegate.CreateDelegate(typeof(ZolvaAction<T0, T1>), target, theFunction);
        }

        public override void Invoke(object[] args)
        {
            CheckArgumentCount(args, 2);
            CheckArgumentType<T0>(args[0]);
            CheckArgumentType<T1>(args[1]);
            if (CanInvoke(Delegate))
                Delegate((T0)args[0], (T1)args[1]);
        }

        public override bool Matches(object targetObj, MethodInfo method)
        {
            return Wraps(Delegate, targetObj, method);
        }
    }

    public class InvokableCall<T0, T1, T2> : BaseInvokableCall
    {
        ZolvaAction<T0, T1, T2> Delegate;

        public InvokableCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            Delegate = (ZolvaAction<T0, T1, T2>)System.Delegate.CreateDelegate(typeof(ZolvaAction<T0, T1, T2>), target, theFunction);
        }

        public override void Invoke(object[] args)
        {
            CheckArgumentCount(args, 3);
            CheckArgumentType<T0>(args[0]);
            CheckArgumentType<T1>(args[1]);
            CheckArgumentType<T2>(args[2]);
            if (CanInvoke(Delegate))
                Delegate((T0)args[0], (T1)args[1], (T2)args[2]);
        }

        public override bool Matches(object targetObj, MethodInfo method)
        {
            return Wraps(Delegate, targetObj, method);
        }
    }

    public class InvokableCall<T0, T1, T2, T3> : BaseInvokableCall
    {
        ZolvaAction<T0, T1, T2, T3> Delegate;

        public InvokableCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            Delegate = (ZolvaAction<T0, T1, T2, T3>)System.Delegate.CreateDelegate(typeof(ZolvaAction<T0, T1, T2, T3>), target, theFunction);
        }

        public override void Invoke(object[] args)
        {
            CheckArgumentCount(args, 4);
            CheckArgumentType<T0>(args[0]);
            CheckArgumentType<T1>(args[1]);
            CheckArgumentType<T2>(args[2]);
            CheckArgumentType<T3>(args[3]);
            if (CanInvoke(Delegate))
                Delegate((T0)args[0], (T1)args[1], (T2)args[2], (T3)args[3]);
        }

        public override bool Matches(object targetObj, MethodInfo method)
        {
            return Wraps(Delegate, targetObj, method);
        }
    }

    // A stored listener with its stored argument: the event's own arguments are ignored.
    public class CachedInvokableCall<T> : InvokableCall<T>
    {
        readonly object[] m_Arg1 = new object[1];

        public CachedInvokableCall(Object target, MethodInfo theFunction, T argument) : base(target, theFunction)
        {
            m_Arg1[0] = argument;
        }

        public override void Invoke(object[] args)
        {
            base.Invoke(m_Arg1);
        }
    }
}
