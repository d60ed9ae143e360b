using System;
using System.Runtime.CompilerServices;

namespace ScriptingTests
{
    public struct Vec3
    {
        public float x;
        public float y;
        public float z;
    }

    // Managed callers of the engine functions the tests bind.
    public static class Calls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Add(int a, int b);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string Describe(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string Describe(string value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Replaced();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Kept();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GetVector(out Vec3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ScaleVector(ref Vec3 value, float factor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Raise(int kind, int length);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Noop(int value);

        public static int CallAdd(int a, int b)
        {
            return Add(a, b);
        }

        public static string CallDescribeInt(int value)
        {
            return Describe(value);
        }

        public static string CallDescribeString(string value)
        {
            return Describe(value);
        }

        public static int CallReplaced()
        {
            return Replaced();
        }

        public static int CallKept()
        {
            return Kept();
        }

        public static float RoundTrip(float factor)
        {
            Vec3 value;
            GetVector(out value);
            ScaleVector(ref value, factor);
            return value.x + value.y + value.z;
        }

        public static int CallRaise(int kind, int length)
        {
            return Raise(kind, length) + 1;
        }

        // Catches what an internal call raised, so the test sees managed code carry on after it.
        public static string CatchRaise(int kind)
        {
            try
            {
                Raise(kind, 3);
                return "not raised";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        public static int Loop(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += Noop(i);
            return sum;
        }

        public static void ModifyByRef(ref Vec3 value)
        {
            value.x += 1.0f;
            value.y *= 2.0f;
            value.z = -value.z;
        }

        public static Vec3 MakeVector(float x)
        {
            Vec3 value;
            value.x = x;
            value.y = x + 1.0f;
            value.z = x + 2.0f;
            return value;
        }

        public static int Throw()
        {
            throw new InvalidOperationException("managed failure");
        }

        public static int Sum(int[] values)
        {
            int sum = 0;
            foreach (int value in values)
                sum += value;
            return sum;
        }

        public static string Join(string[] values)
        {
            return string.Join("|", values);
        }

        public static int ReadInstanceID(ZolvaEngine.Object wrapper)
        {
            return wrapper.GetInstanceID();
        }
    }
}
