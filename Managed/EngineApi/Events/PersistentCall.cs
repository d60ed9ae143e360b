using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text.RegularExpressions;

namespace ZolvaEngine.Events
{
    // How a stored listener finds its method and what it passes.
    public enum PersistentListenerMode
    {
        EventArguments = 0,
        NoArgument = 1,
        ObjectArgument = 2,
        IntArgument = 3,
        FloatArgument = 4,
        StringArgument = 5,
        BoolArgument = 6,
    }

    // 0 switches a stored listener off; 1 and 2 both leave it on in the game.
    public enum ZolvaEventCallState
    {
        Off = 0,
        Always = 1,
        RuntimeOnly = 2,
    }

    // The stored argument of one persistent call.
    [Serializable]
    public class ArgumentCache : ISerializationCallbackReceiver
    {
        [SerializeField] Object m_ObjectArgument;
        [SerializeField] string m_ObjectArgumentTypeName;
        [SerializeField] int m_IntArgument;
        [SerializeField] float m_FloatArgument;
        [SerializeField] string m_StringArgument;
        [SerializeField] bool m_BoolArgument;

        // The version, culture and public key token of an assembly-qualified name: without them a
        // stored type still resolves against a rebuilt assembly.
        static readonly Regex s_Version = new Regex(@", Version=[0-9.]+");
        static readonly Regex s_Culture = new Regex(@", Culture=\w+");
        static readonly Regex s_PublicKeyToken = new Regex(@", PublicKeyToken=\w+");

        public Object objectArgument
        {
            get { return m_ObjectArgument; }
        }

        public string objectArgumentTypeName
        {
            get { return m_ObjectArgumentTypeName; }
        }

        public int intArgument
        {
            get { return m_IntArgument; }
        }

        public float floatArgument
        {
            get { return m_FloatArgument; }
        }

        public string stringArgument
        {
            get { return m_StringArgument; }
        }

        public bool boolArgument
        {
            get { return m_BoolArgument; }
        }

        public void CleanObjectArgumentTypeName()
        {
            if (string.IsNullOrEmpty(m_ObjectArgumentTypeName))
                return;
            string name = s_Version.Replace(m_ObjectArgumentTypeName, string.Empty);
            name = s_Culture.Replace(name, string.Empty);
            m_ObjectArgumentTypeName = s_PublicKeyToken.Replace(name, string.Empty);
        }

        public void OnBeforeSerialize()
        {
            CleanObjectArgumentTypeName();
        }

        public void OnAfterDeserialize()
        {
            CleanObjectArgumentTypeName();
        }

        // The parameter type of the object-argument call: the stored type, or Object when none is
        // stored or the name resolves to no type.
        internal Type ObjectArgumentType()
        {
            if (string.IsNullOrEmpty(m_ObjectArgumentTypeName))
                return typeof(Object);
            return Type.GetType(m_ObjectArgumentTypeName, false) ?? typeof(Object);
        }
    }

    // One stored listener: call the named method on the target with the mode's argument.
    [Serializable]
    public class PersistentCall
    {
        [SerializeField] Object m_Target;
        [SerializeField] string m_MethodName;
        [SerializeField] PersistentListenerMode m_Mode = PersistentListenerMode.EventArguments;
        [SerializeField] ArgumentCache m_Arguments = new ArgumentCache();
        [SerializeField] ZolvaEventCallState m_CallState = ZolvaEventCallState.RuntimeOnly;

        public Object target
        {
            get { return m_Target; }
        }

        public string methodName
        {
            get { return m_MethodName; }
        }

        public PersistentListenerMode mode
        {
            get { return m_Mode; }
        }

        public ArgumentCache arguments
        {
            get { return m_Arguments; }
        }

        // A destroyed target counts as missing.
        public bool IsValid()
        {
            return target != null && !string.IsNullOrEmpty(methodName);
        }

        // The callable for this stored listener on theEvent, or null when it is off or its method is
        // not found.
        public BaseInvokableCall CreateRuntimeCall(ZolvaEventBase theEvent)
        {
            if (m_CallState == ZolvaEventCallState.Off || theEvent == null)
                return null;
            MethodInfo method = theEvent.FindMethod(this);
            if (method == null)
                return null;
            switch (m_Mode)
            {
                case PersistentListenerMode.EventArguments:
                    return theEvent.CreateInvokableCall(target, method);
                case PersistentListenerMode.NoArgument:
                    return new InvokableCall(target, method);
                case PersistentListenerMode.ObjectArgument:
                    return CreateObjectArgumentCall(target, method, m_Arguments);
                case PersistentListenerMode.IntArgument:
                    return new CachedInvokableCall<int>(target, method, m_Arguments.intArgument);
                case PersistentListenerMode.FloatArgument:
                    return new CachedInvokableCall<float>(target, method, m_Arguments.floatArgument);
                case PersistentListenerMode.StringArgument:
                    return new CachedInvokableCall<string>(target, method, m_Arguments.stringArgument);
                case PersistentListenerMode.BoolArgument:
                    return new CachedInvokableCall<bool>(target, method, m_Arguments.boolArgument);
                default:
                    return null;
            }
        }

        // The object-argument call for a parameter type known only from the stored name: a stored
        // object of another type is passed as null.
        public static BaseInvokableCall CreateObjectArgumentCall(Object target, MethodInfo method, ArgumentCache arguments)
        {
            Type argumentType = arguments.ObjectArgumentType();
            Object argument = arguments.objectArgument;
            if (argument != null && !argumentType.IsAssignableFrom(argument.GetType()))
                argument = null;
            Type callType = typeof(CachedInvokableCall<>).MakeGenericType(argumentType);
            ConstructorInfo constructor = callType.GetConstructor(new Type[] { typeof(Object), typeof(MethodInfo), argumentType });
            return constructor.Invoke(new object[] { target, method, argument }) as BaseInvokableCall;
        }
    }

    // The stored listeners of an event, in firing order.
    [Serializable]
    public class PersistentCallGroup
    {
        [SerializeField] List<PersistentCall> m_Calls = new List<PersistentCall>();

        public void BuildRuntimeCalls(InvokableCallList list, ZolvaEventBase theEvent)
        {
            foreach (PersistentCall persistentCall in m_Calls)
            {
                if (!persistentCall.IsValid())
                    continue;
                BaseInvokableCall call = persistentCall.CreateRuntimeCall(theEvent);
                if (call != null)
                    list.AddPersistentCall(call);
            }
        }
    }
}
