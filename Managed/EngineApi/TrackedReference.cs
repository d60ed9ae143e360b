using System;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A managed handle of an engine-side object that has no instance ID; its identity is the native
    // pointer, and a handle whose pointer is zero equals null.
    [StructLayout(LayoutKind.Sequential)]
    public class TrackedReference
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        protected TrackedReference()
        {
        }

        public static bool operator==(TrackedReference x, TrackedReference y)
        {
            object xo = x;
            object yo = y;
            if (yo == null && xo == null)
                return true;
            if (yo == null)
                return x.m_Ptr == IntPtr.Zero;
            if (xo == null)
                return y.m_Ptr == IntPtr.Zero;
            return x.m_Ptr == y.m_Ptr;
        }

        public static bool operator!=(TrackedReference x, TrackedReference y)
        {
            return !(x == y);
        }

        public override bool Equals(object o)
        {
            return (o as TrackedReference) == this;
        }

        public override int GetHashCode()
        {
            return unchecked((int)m_Ptr.ToInt64());
        }
    }

    // Hosts the user-authorisation dialog; it does nothing on this platform.
    public class UserAuthorizationDialog : MonoBehaviour
    {
#pragma warning disable 169, 414
        Rect windowRect;
        Object warningIcon;
        int dialogWidth = 385;
        int dialogHeight = 155;
#pragma warning restore 169, 414

        void Start()
        {
        }

        void OnGUI()
        {
        }

        void DoUserAuthorizationDialog(int index)
        {
        }
    }
}

namespace ZolvaEngine.Internal
{
    // A default value given as text, for tools that show the defaults of API parameters.
    [AttributeUsage(AttributeTargets.Parameter | AttributeTargets.GenericParameter)]
    public class DefaultValueAttribute : Attribute
    {
        object DefaultValue;

        public DefaultValueAttribute(string value)
        {
            DefaultValue = value;
        }

        public object Value
        {
            get { return DefaultValue; }
        }

        public override bool Equals(object obj)
        {
            DefaultValueAttribute other = obj as DefaultValueAttribute;
            if (other == null)
                return false;
            if (DefaultValue == null)
                return other.Value == null;
            return DefaultValue.Equals(other.Value);
        }

        public override int GetHashCode()
        {
            return DefaultValue == null ? base.GetHashCode() : DefaultValue.GetHashCode();
        }
    }

    [Serializable]
    public class ExcludeFromDocsAttribute : Attribute
    {
    }
}

namespace ZolvaEngine.Serialization
{
    // A former name of a serialized field, so data saved under it still loads.
    [AttributeUsage(AttributeTargets.Field, AllowMultiple = true, Inherited = false)]
    public class FormerlySerializedAsAttribute : Attribute
    {
        string m_oldName;

        public FormerlySerializedAsAttribute(string oldName)
        {
            m_oldName = oldName;
        }

        public string oldName
        {
            get { return m_oldName; }
        }
    }
}

namespace ZolvaEngineInternal
{
    public enum TypeInferenceRules
    {
        TypeReferencedByFirstArgument = 0,
        TypeReferencedBySecondArgument = 1,
        ArrayOfTypeReferencedByFirstArgument = 2,
        TypeOfFirstArgument = 3
    }

    [AttributeUsage(AttributeTargets.Method)]
    public class TypeInferenceRuleAttribute : Attribute
    {
        readonly string _rule;

        public TypeInferenceRuleAttribute(TypeInferenceRules rule) : this(rule.ToString())
        {
        }

        public TypeInferenceRuleAttribute(string rule)
        {
            _rule = rule;
        }

        public override string ToString()
        {
            return _rule;
        }
    }

    public class GenericStack : System.Collections.Stack
    {
    }
}
