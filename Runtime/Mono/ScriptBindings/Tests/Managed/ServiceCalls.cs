using System;
using System.Reflection;
using ZolvaEngine;

namespace BindingsTests
{
    [RequireComponent(typeof(Transform))]
    public class NeedsTransform : MonoBehaviour
    {
    }

    public class BetweenBase : MonoBehaviour
    {
    }

    [RequireComponent(typeof(Transform))]
    public class TwoLevelsDown : BetweenBase
    {
    }

    [RequireComponent(typeof(Transform))]
    [RequireComponent(typeof(RectTransform), typeof(Transform))]
    public class TwoAttributes : MonoBehaviour
    {
    }

    [DisallowMultipleComponent]
    public class SingleBase : MonoBehaviour
    {
    }

    [DisallowMultipleComponent]
    public class SingleDerived : SingleBase
    {
    }

    [ExecuteInEditMode]
    public class EditBase : MonoBehaviour
    {
    }

    public class EditDerived : EditBase
    {
    }

    public class Handle : TrackedReference
    {
        public Handle(long pointer)
        {
            m_PtrAccess = new IntPtr(pointer);
        }

        IntPtr m_PtrAccess
        {
            set { typeof(TrackedReference).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(this, value); }
        }
    }

    public static class ServiceCalls
    {
        static object CallHelper(string method, Type argument)
        {
            Type helper = typeof(ZolvaEngine.Object).Assembly.GetType("ZolvaEngine.AttributeHelperEngine");
            return helper.GetMethod(method, BindingFlags.NonPublic | BindingFlags.Static).Invoke(null, new object[] { argument });
        }

        static string Names(Type[] types)
        {
            if (types == null)
                return "null";
            string[] names = new string[types.Length];
            for (int i = 0; i < types.Length; ++i)
                names[i] = types[i] == null ? "-" : types[i].Name;
            return string.Join(",", names);
        }

        public static string Required()
        {
            return Names((Type[])CallHelper("GetRequiredComponents", typeof(NeedsTransform))) + "|" +
                   Names((Type[])CallHelper("GetRequiredComponents", typeof(TwoLevelsDown))) + "|" +
                   Names((Type[])CallHelper("GetRequiredComponents", typeof(TwoAttributes))) + "|" +
                   Names((Type[])CallHelper("GetRequiredComponents", typeof(BetweenBase)));
        }

        public static string Disallowing()
        {
            Type found = (Type)CallHelper("GetParentTypeDisallowingMultipleInclusion", typeof(SingleDerived));
            Type none = (Type)CallHelper("GetParentTypeDisallowingMultipleInclusion", typeof(BetweenBase));
            return found.Name + "|" + (none == null ? "null" : none.Name) + "|" +
                   CallHelper("CheckIsEditorScript", typeof(EditDerived)) + "|" + CallHelper("CheckIsEditorScript", typeof(BetweenBase));
        }

        static string Extract(Exception exception)
        {
            MethodInfo extract = typeof(StackTraceUtility).GetMethod("ExtractStringFromExceptionInternal", BindingFlags.NonPublic | BindingFlags.Static);
            object[] arguments = new object[] { exception, null, null };
            extract.Invoke(null, arguments);
            return (string)arguments[1] + "\n" + (string)arguments[2];
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        static void ThrowInner()
        {
            throw new InvalidOperationException("inner failure");
        }

        public static string Exceptions()
        {
            string blank;
            try
            {
                throw new ArgumentException("   ");
            }
            catch (Exception e)
            {
                blank = Extract(e);
            }
            string nested = "";
            try
            {
                try
                {
                    ThrowInner();
                }
                catch (Exception inner)
                {
                    throw new ZolvaException("outer failure", inner);
                }
            }
            catch (Exception e)
            {
                nested = Extract(e);
            }
            return blank + "\n====\n" + nested;
        }

        public static string Postprocess(string text)
        {
            MethodInfo post = typeof(StackTraceUtility).GetMethod("PostprocessStacktrace", BindingFlags.NonPublic | BindingFlags.Static);
            return (string)post.Invoke(null, new object[] { text, true });
        }

        public static int ExceptionResult()
        {
            return new ZolvaException().HResult;
        }

        public static string TrackedEquality()
        {
            Handle zero = new Handle(0);
            Handle one = new Handle(16);
            Handle same = new Handle(16);
            TrackedReference none = null;
            TrackedReference other = null;
            return (none == zero) + "," + (none == other) + "," + zero.Equals(null) + "," + zero.Equals("text") + "," +
                   one.Equals(null) + "," + one.Equals("text") + "," + one.Equals(same) + "," + (one == zero);
        }

        public static string DefaultValues()
        {
            ZolvaEngine.Internal.DefaultValueAttribute a = new ZolvaEngine.Internal.DefaultValueAttribute(null);
            ZolvaEngine.Internal.DefaultValueAttribute b = new ZolvaEngine.Internal.DefaultValueAttribute(null);
            ZolvaEngine.Internal.DefaultValueAttribute c = new ZolvaEngine.Internal.DefaultValueAttribute("text");
            return a.Equals(b) + "," + a.Equals(c) + "," + c.Equals(new ZolvaEngine.Internal.DefaultValueAttribute("text"));
        }
    }
}
