#pragma warning disable 0169, 0414, 0649
using System;
using System.Collections.Generic;
using ZolvaEngine;

namespace SerializationFixtures
{
    [Serializable]
    public struct Pair { public int x; public int y; }

    public class Described : MonoBehaviour
    {
        public int a;
        public bool b;
        public Vector3 c;
        public string s;
        public byte[] bytes;
        public short[] shorts;
        public Pair pair;
        public Pair[] pairs;
        public MonoBehaviour target;
        public Described[] targets;
        public Rect rect;
        public Color32 color32;
        public LayerMask mask;
        public Inner inner;

        public static void Fill(Described d)
        {
            d.a = 3; d.b = true; d.c = new Vector3 { x = 1, y = 2, z = 3 }; d.s = "abc";
            d.bytes = new byte[] { 9, 8 }; d.shorts = new short[] { 5 };
            d.pair = new Pair { x = 4, y = 5 }; d.pairs = new Pair[] { new Pair { x = 6, y = 7 }, new Pair { x = 8, y = 9 } };
            d.rect = new Rect { x = 1, y = 2, width = 3, height = 4 }; d.color32 = new Color32 { r = 1, g = 2, b = 3, a = 4 };
            d.mask = new LayerMask { value = 5 }; d.inner = new Inner { value = 6, label = "in" };
        }
    }

    // An older build's version of NewLayout.
    public class OldLayout : MonoBehaviour
    {
        public float b;
        public int oldName;
        public string c;
        public int retyped;
        public string wrongType;
        public Inner inner;
        public int[] numbers;
    }

    public class NewLayout : MonoBehaviour
    {
        public int a = 11;
        public float b;
        public int newName;
        public float retyped;
        public int wrongType = 5;
        public Inner inner;
        public List<int> numbers;
        public string added = "kept";
    }
}
