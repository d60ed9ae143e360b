using System;
using System.Reflection;

namespace ZolvaEngine.Events
{
    // An event with stored listeners (scene data, turned into calls on the first invocation after the
    // event was made or loaded) and runtime listeners added by code.
    [Serializable]
    public abstract class ZolvaEventBase : ISerializationCallbackReceiver
    {
        InvokableCallList m_Calls;
        [SerializeField] PersistentCallGroup m_PersistentCalls;
        // Stored with the scene for tools that read the data; the game itself never reads it.
#pragma warning disable 414
        [SerializeField] string m_TypeName;
#pragma warning restore 414
        bool m_CallsDirty;
        int m_InvocationDepth;

        protected ZolvaEventBase()
        {
            m_CallsDirty = true;
            m_Calls = new InvokableCallList();
            m_PersistentCalls = new PersistentCallGroup();
            m_TypeName = GetType().AssemblyQualifiedName;
        }

        public void OnBeforeSerialize()
        {
        }

        public void OnAfterDeserialize()
        {
            MarkPersistentCallsDirty();
            m_TypeName = GetType().AssemblyQualifiedName;
        }

        protected abstract MethodInfo FindMethodWithEventArguments(string name, object targetObj);

        protected internal abstract BaseInvokableCall CreateInvokableCall(object target, MethodInfo theFunction);

        internal MethodInfo FindMethod(PersistentCall call)
        {
            return FindMethod(call.methodName, call.target, call.mode, call.arguments.ObjectArgumentType());
        }

        internal MethodInfo FindMethod(string name, object listener, PersistentListenerMode mode, Type argumentType)
        {
            switch (mode)
            {
                case PersistentListenerMode.EventArguments:
                    return FindMethodWithEventArguments(name, listener);
                case PersistentListenerMode.NoArgument:
                    return FindValidMethod(listener, name, new Type[0]);
                case PersistentListenerMode.ObjectArgument:
                    return FindValidMethod(listener, name, new Type[] { argumentType ?? typeof(Object) });
                case PersistentListenerMode.IntArgument:
                    return FindValidMethod(listener, name, new Type[] { typeof(int) });
                case PersistentListenerMode.FloatArgument:
                    return FindValidMethod(listener, name, new Type[] { typeof(float) });
                case PersistentListenerMode.StringArgument:
                    return FindValidMethod(listener, name, new Type[] { typeof(string) });
                case PersistentListenerMode.BoolArgument:
                    return FindValidMethod(listener, name, new Type[] { typeof(bool) });
                default:
                    return null;
            }
        }

        // The instance method of that name and exactly those parameter types, public or not, nearest
        // the target's own class; the root object class is never searched.
        public static MethodInfo FindValidMethod(object obj, string functionName, Type[] argumentTypes)
        {
            Type type = obj.GetType();
            while (type != typeof(object) && type != null)
            {
                MethodInfo method = type.GetMethod(functionName, BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic,
                    null, argumentTypes, null);
                if (method != null && ParametersAgree(method.GetParameters(), argumentTypes))
                    return method;
                type = type.BaseType;
            }
            return null;
        }

        // Each asked type and its parameter agree on being primitive.
        static bool ParametersAgree(ParameterInfo[] parameters, Type[] argumentTypes)
        {
            for (int i = 0; i < parameters.Length; ++i)
            {
                if (argumentTypes[i].IsPrimitive != parameters[i].ParameterType.IsPrimitive)
                    return false;
            }
            return true;
        }

        protected void MarkPersistentCallsDirty()
        {
            m_Calls.ClearPersistentCalls();
            m_CallsDirty = true;
        }

        void RebuildPersistentCallsIfDirty()
        {
            if (!m_CallsDirty)
                return;
            m_PersistentCalls.BuildRuntimeCalls(m_Calls, this);
            m_CallsDirty = false;
        }

        internal void AddCall(BaseInvokableCall call)
        {
            m_Calls.AddRuntimeCall(call);
        }

        protected void RemoveListener(object targetObj, MethodInfo method)
        {
            m_Calls.RemoveRuntimeCalls(targetObj, method);
        }

        protected void Invoke(object[] parameters)
        {
            RebuildPersistentCallsIfDirty();
            ++m_InvocationDepth;
            try
            {
                m_Calls.Invoke(parameters);
            }
            finally
            {
                --m_InvocationDepth;
            }
        }

        // The event's own argument array, or a new one for an invocation raised from inside one of
        // its listeners, so the outer invocation goes on passing its own arguments.
        protected object[] ArgumentArray(object[] reused)
        {
            return m_InvocationDepth == 0 ? reused : new object[reused.Length];
        }

        public override string ToString()
        {
            return base.ToString() + " " + GetType().FullName;
        }
    }
}
