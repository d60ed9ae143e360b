#pragma warning disable 0169, 0414, 0649
using System;
using System.Collections.Generic;
using ZolvaEngine;

namespace SerializationFixtures
{
    public enum ByteEnum : byte { A = 1, B = 200 }
    public enum IntEnum { X = 7, Y = -3 }
    public enum LongEnum : long { Big = 1L << 40 }

    public class MixedSmall : MonoBehaviour
    {
        public bool a;
        public int b;
        public byte c;
        public short d;
    }

    public class Text : MonoBehaviour
    {
        public string text;
    }

    public class MatrixHolder : MonoBehaviour
    {
        public Matrix4x4 matrix;
    }

    public class Selection : MonoBehaviour
    {
        public int publicField;
        private int privateField;
        [SerializeField] private int serializedPrivate;
        protected int protectedField;
        public static int staticField;
        public readonly int readonlyField = 0;
        [NonSerialized] public int nonSerialized;
        public Action callback;
        public Selection sameClassReference;
        public ByteEnum byteEnum;
        public IntEnum intEnum;
        public LongEnum longEnum;
        public int[][] jagged;
        public List<List<int>> listOfLists;
        public List<int> intList;
        public int[] intArray;
        public Dictionary<int, int> dictionary;
        public object anything;
    }

    [SerializePrivateVariables]
    public class PrivateByDefault : MonoBehaviour
    {
        private int hidden;
        public static int staticHidden;
    }

    public class BaseScript : MonoBehaviour
    {
        public int baseValue;
    }

    public class DerivedScript : BaseScript
    {
        public int derivedValue;
    }

    public class Values : MonoBehaviour
    {
        public bool flag;
        public char letter;
        public sbyte tiny;
        public byte small;
        public short shortValue;
        public ushort ushortValue;
        public int intValue;
        public uint uintValue;
        public long longValue;
        public ulong ulongValue;
        public float floatValue;
        public double doubleValue;
        public string label;
        public ByteEnum byteEnum;
        public IntEnum intEnum;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Rect rect;
        public Quaternion rotation;
        public Matrix4x4 matrix;
        public Bounds bounds;
        public Color color;
        public Color32 color32;
        public LayerMask mask;

        public static void Fill(Values v)
        {
            v.flag = true; v.letter = 'Z'; v.tiny = -5; v.small = 250; v.shortValue = -300; v.ushortValue = 60000;
            v.intValue = -123456; v.uintValue = 4000000000; v.longValue = -(1L << 50); v.ulongValue = ulong.MaxValue - 1;
            v.floatValue = 1.5f; v.doubleValue = -2.25; v.label = "h\u00e9llo"; v.byteEnum = ByteEnum.B; v.intEnum = IntEnum.Y;
            v.v2 = new Vector2 { x = 1, y = 2 }; v.v3 = new Vector3 { x = 3, y = 4, z = 5 };
            v.v4 = new Vector4 { x = 6, y = 7, z = 8, w = 9 }; v.rect = new Rect { x = 10, y = 11, width = 12, height = 13 };
            v.rotation = new Quaternion { x = 0, y = 0, z = 0, w = 1 };
            v.matrix = new Matrix4x4 { m00 = 1, m11 = 2, m22 = 3, m33 = 4, m03 = 7 };
            v.bounds = new Bounds { center = new Vector3 { x = 1 }, extents = new Vector3 { y = 2 } };
            v.color = new Color { r = 0.25f, g = 0.5f, b = 0.75f, a = 1 };
            v.color32 = new Color32 { r = 1, g = 2, b = 3, a = 4 }; v.mask = new LayerMask { value = 0x21 };
        }

        public static bool SameAs(Values a, Values b)
        {
            return a.flag == b.flag && a.letter == b.letter && a.tiny == b.tiny && a.small == b.small && a.shortValue == b.shortValue &&
                   a.ushortValue == b.ushortValue && a.intValue == b.intValue && a.uintValue == b.uintValue && a.longValue == b.longValue &&
                   a.ulongValue == b.ulongValue && a.floatValue == b.floatValue && a.doubleValue == b.doubleValue && a.label == b.label &&
                   a.byteEnum == b.byteEnum && a.intEnum == b.intEnum && a.v2.Equals(b.v2) && a.v3.Equals(b.v3) && a.v4.Equals(b.v4) &&
                   a.rect.Equals(b.rect) && a.rotation.Equals(b.rotation) && a.matrix.Equals(b.matrix) && a.bounds.Equals(b.bounds) &&
                   a.color.Equals(b.color) && a.color32.Equals(b.color32) && a.mask.Equals(b.mask);
        }
    }

    public class Arrays : MonoBehaviour
    {
        public byte[] bytes;
        public bool[] bools;
        public int[] ints;
        public short[] shorts;
        public string[] strings;
        public Vector3[] vectors;
        public Matrix4x4[] matrices;
        public List<int> intList;
        public List<string> names;
        public IntEnum[] enums;

        public static void Fill(Arrays a)
        {
            a.bytes = new byte[] { 1, 2, 3, 4, 5 };
            a.bools = new bool[] { true };
            a.ints = new int[0];
            a.shorts = new short[] { -1, 2, -3 };
            a.strings = new string[] { "one", null, "three" };
            a.vectors = new Vector3[] { new Vector3 { x = 1, y = 2, z = 3 }, new Vector3 { x = -1 } };
            a.matrices = new Matrix4x4[] { new Matrix4x4 { m01 = 5 } };
            a.intList = new List<int>(8);
            a.intList.Add(10);
            a.intList.Add(20);
            a.names = new List<string> { "a", "bc" };
            a.enums = new IntEnum[] { IntEnum.X, IntEnum.Y };
        }
    }

    public class ListHolder : MonoBehaviour
    {
        public List<int> list;
        public int[] array;

        public static void Fill(ListHolder holder, int count, int capacity)
        {
            holder.list = new List<int>(capacity);
            for (int i = 0; i < count; ++i)
                holder.list.Add(i + 1);
        }

        public static int Capacity(ListHolder holder) { return holder.list.Capacity; }
    }

    [Serializable]
    public class Inner
    {
        public int value = 42;
        public string label;
    }

    [Serializable]
    public struct InnerStruct
    {
        public short s;
        public Vector3 v;
    }

    public abstract class AbstractInner { public int x; }

    public class NotSerializable { public int x; }

    public class Nested : MonoBehaviour
    {
        public Inner inner;
        public InnerStruct innerStruct;
        public Inner[] inners;
        public List<InnerStruct> structs;
        public NotSerializable skipped;
        public AbstractInner abstractSkipped;
    }

    [Serializable]
    public class CycleA { public CycleB b; public int depthValue; }

    [Serializable]
    public class CycleB { public CycleA a; }

    public class Cycle : MonoBehaviour
    {
        public CycleA start;
    }

    [Serializable]
    public class WithReference
    {
        public int number;
        public MonoBehaviour target;
    }

    [Serializable]
    public class OnlyNumbers { public int number; }

    public class References : MonoBehaviour
    {
        public MonoBehaviour target;
        public References typed;
        public MonoBehaviour[] targets;
        public List<MonoBehaviour> targetList;
        public WithReference holder;
        public OnlyNumbers numbers;
        public int plain;
        public string text;
    }

    public class Callbacks : MonoBehaviour, ISerializationCallbackReceiver
    {
        public int value;
        public static string log = "";

        public void OnBeforeSerialize() { log += "before(" + value + ");"; }
        public void OnAfterDeserialize() { log += "after(" + value + ");"; }

        public static string Drain() { string result = log; log = ""; return result; }
    }
}
