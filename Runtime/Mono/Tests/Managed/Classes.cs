using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Threading;

namespace ScriptingTests
{
    [StructLayout(LayoutKind.Sequential)]
    public sealed class TestWrapper : ZolvaEngine.Object
    {
        public int extra;
    }

    [AttributeUsage(AttributeTargets.All)]
    public class MarkAttribute : Attribute
    {
    }

    public class DerivedMarkAttribute : MarkAttribute
    {
    }

    [Mark]
    public class Marked
    {
        [Mark]
        public int markedField;

        [DerivedMark]
        public void DerivedMarkedMethod()
        {
        }
    }

    [DerivedMark]
    public class DerivedMarked
    {
    }

    public interface ISpeaker
    {
        int Speak();
    }

    [Serializable]
    public class Base : ISpeaker
    {
        public int baseField;

        public void OnlyInBase()
        {
        }

        public static void StaticInBase()
        {
        }

        public virtual int Speak()
        {
            return 1;
        }
    }

    public abstract class AbstractThing
    {
    }

    public enum SmallEnum : short
    {
        First,
        Second
    }

    public struct Pair
    {
        public SmallEnum kind;
        public double amount;
    }

    public class Derived : Base
    {
        public string name;
        public List<int> numbers;
        public Vec3 position;
        private int hidden;
        public static int counter;

        public static void Pick<T>(T value)
        {
        }

        public static int Pick(int value)
        {
            return value;
        }

        public void Instance(int value)
        {
            hidden = value;
        }

        public static void Instance(string value)
        {
        }

        public override int Speak()
        {
            return 2 + hidden;
        }
    }

    public class Open<T>
    {
        public T value;
    }

    public class Tracked
    {
        public static int finalized;
        public int marker;

        ~Tracked()
        {
            Interlocked.Increment(ref finalized);
        }
    }

    public static class GCProbe
    {
        public static int CollectAndCountFinalized()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            return Tracked.finalized;
        }
    }
}
