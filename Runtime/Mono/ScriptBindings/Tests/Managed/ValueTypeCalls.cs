using System;
using ZolvaEngine;

namespace BindingsTests
{
    // Comparison results as bits: 1 ==, 2 !=, 4 Equals, 8 equal hashes.
    public static class ComparisonCalls
    {
        static int Bits(bool equal, bool notEqual, bool equals, bool sameHash)
        {
            return (equal ? 1 : 0) | (notEqual ? 2 : 0) | (equals ? 4 : 0) | (sameHash ? 8 : 0);
        }

        public static int Vector2s(Vector2 a, Vector2 b)
        {
            return Bits(a == b, a != b, a.Equals(b), a.GetHashCode() == b.GetHashCode());
        }

        public static int Vector3s(Vector3 a, Vector3 b)
        {
            return Bits(a == b, a != b, a.Equals(b), a.GetHashCode() == b.GetHashCode());
        }

        public static int Vector4s(Vector4 a, Vector4 b)
        {
            return Bits(a == b, a != b, a.Equals(b), a.GetHashCode() == b.GetHashCode());
        }

        public static int Quaternions(Quaternion a, Quaternion b)
        {
            return Bits(a == b, a != b, a.Equals(b), a.GetHashCode() == b.GetHashCode());
        }

        public static int Rects(Rect a, Rect b)
        {
            return Bits(a == b, a != b, a.Equals(b), a.GetHashCode() == b.GetHashCode());
        }

        public static int BoundsPair(Bounds a, Bounds b)
        {
            return Bits(a == b, a != b, a.Equals(b), a.GetHashCode() == b.GetHashCode());
        }

        public static int Matrices(Matrix4x4 a, Matrix4x4 b)
        {
            return Bits(a == b, a != b, a.Equals(b), a.GetHashCode() == b.GetHashCode());
        }

        public static int Colors(Color a, Color b)
        {
            return Bits(false, false, a.Equals(b), a.GetHashCode() == b.GetHashCode());
        }

        public static bool OtherTypes()
        {
            object boxedVector3 = new Vector3(1f, 2f, 0f);
            return new Vector2(1f, 2f).Equals(boxedVector3) || new Vector3(1f, 2f, 0f).Equals(null)
                || new Quaternion(1f, 2f, 3f, 4f).Equals(new Vector4(1f, 2f, 3f, 4f))
                || new Color(1f, 2f, 3f, 4f).Equals(new Vector4(1f, 2f, 3f, 4f));
        }

        public static int Hash2(Vector2 v) { return v.GetHashCode(); }
        public static int Hash3(Vector3 v) { return v.GetHashCode(); }
        public static int Hash4(Vector4 v) { return v.GetHashCode(); }
        public static int HashRect(Rect r) { return r.GetHashCode(); }
        public static int HashMatrix(Matrix4x4 m) { return m.GetHashCode(); }
    }

    public static class MathfCalls
    {
        public static float Round(float f) { return Mathf.Round(f); }
        public static int RoundToInt(float f) { return Mathf.RoundToInt(f); }
        public static int CeilToInt(float f) { return Mathf.CeilToInt(f); }
        public static int FloorToInt(float f) { return Mathf.FloorToInt(f); }
        public static float Repeat(float t, float length) { return Mathf.Repeat(t, length); }
        public static float DeltaAngle(float a, float b) { return Mathf.DeltaAngle(a, b); }
        public static float LerpAngle(float a, float b, float t) { return Mathf.LerpAngle(a, b, t); }
        public static float InverseLerp(float a, float b, float v) { return Mathf.InverseLerp(a, b, v); }
        public static bool Approximately(float a, float b) { return Mathf.Approximately(a, b); }
        public static float Lerp(float a, float b, float t) { return Mathf.Lerp(a, b, t); }
        public static float Sin(float f) { return Mathf.Sin(f); }
        public static float Cos(float f) { return Mathf.Cos(f); }
        public static float Asin(float f) { return Mathf.Asin(f); }
        public static float Atan2(float y, float x) { return Mathf.Atan2(y, x); }
        public static float Sqrt(float f) { return Mathf.Sqrt(f); }
        public static float Pow(float f, float p) { return Mathf.Pow(f, p); }
        public static float Log(float f, float p) { return Mathf.Log(f, p); }
        public static float Sign(float f) { return Mathf.Sign(f); }
        public static float Clamp01(float f) { return Mathf.Clamp01(f); }
        public static float Epsilon() { return Mathf.Epsilon; }

        public static float MinOf(float[] values)
        {
            return Mathf.Min(values);
        }

        public static float SmoothDamp(float current, float target, ref float velocity, float smoothTime, float maxSpeed, float deltaTime)
        {
            return Mathf.SmoothDamp(current, target, ref velocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float SmoothDampShort(float current, float target, ref float velocity, float smoothTime)
        {
            return Mathf.SmoothDamp(current, target, ref velocity, smoothTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float velocity, float smoothTime, float maxSpeed, float deltaTime)
        {
            return Mathf.SmoothDampAngle(current, target, ref velocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float SmoothDampAngleShort(float current, float target, ref float velocity, float smoothTime)
        {
            return Mathf.SmoothDampAngle(current, target, ref velocity, smoothTime);
        }

        public static Vector3 SmoothDampVector(Vector3 current, Vector3 target, ref Vector3 velocity, float smoothTime, float maxSpeed, float deltaTime)
        {
            return Vector3.SmoothDamp(current, target, ref velocity, smoothTime, maxSpeed, deltaTime);
        }

        public static Vector3 SmoothDampVectorShort(Vector3 current, Vector3 target, ref Vector3 velocity, float smoothTime)
        {
            return Vector3.SmoothDamp(current, target, ref velocity, smoothTime);
        }
    }

    public static class VectorCalls
    {
        public static Vector2 Normalized2(Vector2 v) { return v.normalized; }

        public static Vector2 Normalize2InPlace(Vector2 v)
        {
            v.Normalize();
            return v;
        }

        public static Vector3 Normalize3(Vector3 v) { return Vector3.Normalize(v); }

        public static Vector3 Normalize3InPlace(Vector3 v)
        {
            v.Normalize();
            return v;
        }

        public static Vector3 ClampMagnitude(Vector3 v, float length) { return Vector3.ClampMagnitude(v, length); }
        public static float Distance3(Vector3 a, Vector3 b) { return Vector3.Distance(a, b); }
        public static float Dot4(Vector4 a, Vector4 b) { return Vector4.Dot(a, b); }
        public static Vector3 Lerp3(Vector3 a, Vector3 b, float t) { return Vector3.Lerp(a, b, t); }

        // Indexes every vector type with index; the first failure's message, or the components read.
        public static string Index(int index)
        {
            Vector2 v2 = new Vector2(1f, 2f);
            Vector3 v3 = new Vector3(1f, 2f, 3f);
            Vector4 v4 = new Vector4(1f, 2f, 3f, 4f);
            Matrix4x4 m = Matrix4x4.identity;
            string result = "";
            try { v2[index] = 9f; result += v2[index] + " "; } catch (IndexOutOfRangeException e) { result += e.Message + "|"; }
            try { v3[index] = 9f; result += v3[index] + " "; } catch (IndexOutOfRangeException e) { result += e.Message + "|"; }
            try { v4[index] = 9f; result += v4[index] + " "; } catch (IndexOutOfRangeException e) { result += e.Message + "|"; }
            try { m[index] = 9f; result += m[index]; } catch (IndexOutOfRangeException e) { result += e.Message; }
            return result + " " + v2 + v3 + v4;
        }

        public static string Texts()
        {
            return new Vector2(1.25f, -2f) + " " + new Vector3(1f, 2.5f, -3f) + " " + new Vector3(1f, 2.5f, -3f).ToString("F3") + " "
                + new Vector4(1f, 2f, 3f, 4f) + " " + new Quaternion(0f, 0f, 0f, 1f) + " " + new Color(1f, 0.5f, 0f) + " "
                + new Color32(1, 2, 3, 255) + " " + new Rect(1f, 2f, 3f, 4f) + " " + new Bounds(Vector3.one, Vector3.one) + " "
                + new Bounds(Vector3.one, Vector3.one).ToString("F2") + " " + new Ray(Vector3.zero, Vector3.up) + "\n"
                + Matrix4x4.identity + Matrix4x4.identity.ToString("F0");
        }

        public static Vector3 FromVector2(Vector2 v) { return v; }
        public static Vector2 ToVector2(Vector3 v) { return v; }
    }

    public static class RotationCalls
    {
        public static Quaternion Multiply(Quaternion a, Quaternion b) { return a * b; }
        public static Vector3 Rotate(Quaternion q, Vector3 v) { return q * v; }
        public static float Dot(Quaternion a, Quaternion b) { return Quaternion.Dot(a, b); }
        public static Quaternion Euler(float x, float y, float z) { return Quaternion.Euler(x, y, z); }
        public static Vector3 EulerAngles(Quaternion q) { return q.eulerAngles; }

        public static Matrix4x4 MultiplyMatrices(Matrix4x4 a, Matrix4x4 b) { return a * b; }
        public static Vector4 MultiplyVector4(Matrix4x4 m, Vector4 v) { return m * v; }
        public static Vector3 MultiplyPoint(Matrix4x4 m, Vector3 v) { return m.MultiplyPoint(v); }
        public static Vector3 MultiplyPoint3x4(Matrix4x4 m, Vector3 v) { return m.MultiplyPoint3x4(v); }
        public static Vector3 MultiplyVector(Matrix4x4 m, Vector3 v) { return m.MultiplyVector(v); }
        public static Matrix4x4 Scale(Vector3 v) { return Matrix4x4.Scale(v); }
        public static Matrix4x4 Identity() { return Matrix4x4.identity; }
        public static bool IsIdentity(Matrix4x4 m) { return m.isIdentity; }

        public static bool Invert(Matrix4x4 m, out Matrix4x4 result)
        {
            return Matrix4x4.Invert(m, out result);
        }

        public static Matrix4x4 SetTRS(Vector3 position, Quaternion rotation, Vector3 scale)
        {
            Matrix4x4 m = Matrix4x4.zero;
            m.SetTRS(position, rotation, scale);
            return m;
        }

        public static float Element(Matrix4x4 m, int row, int column) { return m[row, column]; }

        public static Matrix4x4 SetElement(int row, int column, float value)
        {
            Matrix4x4 m = Matrix4x4.zero;
            m[row, column] = value;
            return m;
        }

        public static Matrix4x4 SetRowAndColumn(Vector4 row, Vector4 column)
        {
            Matrix4x4 m = Matrix4x4.zero;
            m.SetRow(1, row);
            m.SetColumn(3, column);
            return m;
        }

        public static Vector4 GetRow(Matrix4x4 m, int i) { return m.GetRow(i); }
        public static Vector4 GetColumn(Matrix4x4 m, int i) { return m.GetColumn(i); }
    }

    public static class ShapeCalls
    {
        public static Color32 ToColor32(Color c) { return c; }
        public static Color ToColor(Color32 c) { return c; }
        public static Color Lerp(Color a, Color b, float t) { return Color.Lerp(a, b, t); }
        public static Color Scaled(Color c, float d) { return c * d; }
        public static Color ThreeChannels(float r, float g, float b) { return new Color(r, g, b); }
        public static Color Yellow() { return Color.yellow; }

        public static bool RectContains(Rect r, Vector2 point) { return r.Contains(point); }
        public static bool RectContains3(Rect r, Vector3 point) { return r.Contains(point); }
        public static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return Rect.MinMaxRect(xmin, ymin, xmax, ymax); }
        public static Vector2 RectCenter(Rect r) { return r.center; }
        public static Vector4 RectMaxima(Rect r) { return new Vector4(r.xMax, r.yMax, r.size.x, r.position.y); }

        public static Bounds SetMin(Bounds b, Vector3 min)
        {
            b.min = min;
            return b;
        }

        public static Bounds SetMax(Bounds b, Vector3 max)
        {
            b.max = max;
            return b;
        }

        public static Bounds EncapsulatePoint(Bounds b, Vector3 point)
        {
            b.Encapsulate(point);
            return b;
        }

        public static Bounds EncapsulateBounds(Bounds b, Bounds other)
        {
            b.Encapsulate(other);
            return b;
        }

        public static Bounds Expand(Bounds b, float amount)
        {
            b.Expand(amount);
            return b;
        }

        public static bool Intersects(Bounds a, Bounds b) { return a.Intersects(b); }
        public static bool IntersectRay(Bounds b, Ray ray) { return b.IntersectRay(ray); }

        public static Ray MakeRay(Vector3 origin, Vector3 direction) { return new Ray(origin, direction); }
        public static Vector3 RayPoint(Ray ray, float distance) { return ray.GetPoint(distance); }

        public static Plane MakePlane(Vector3 normal, Vector3 point) { return new Plane(normal, point); }

        public static bool Raycast(Plane plane, Ray ray, out float enter)
        {
            return plane.Raycast(ray, out enter);
        }
    }
}
