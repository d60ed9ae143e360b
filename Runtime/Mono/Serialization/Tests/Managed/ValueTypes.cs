using System;

// Stand-ins for the engine's managed value types and serialization attributes, with their layouts.
// The tests point the field rules at these classes, so the fixtures do not depend on which of them
// the engine assembly declares.
namespace SerializationFixtures
{
    public struct Vector2 { public float x, y; }
    public struct Vector3 { public float x, y, z; }
    public struct Vector4 { public float x, y, z, w; }
    public struct Quaternion { public float x, y, z, w; }
    public struct Rect { public float x, y, width, height; }
    public struct Bounds { public Vector3 center, extents; }
    public struct Color { public float r, g, b, a; }
    public struct Color32 { public byte r, g, b, a; }
    public struct LayerMask { public int value; }

    // Column by column, as the engine's matrix.
    public struct Matrix4x4
    {
        public float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
    }

    [AttributeUsage(AttributeTargets.Field)]
    public sealed class SerializeField : Attribute {}

    [AttributeUsage(AttributeTargets.Class)]
    public sealed class SerializePrivateVariables : Attribute {}

    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }
}
