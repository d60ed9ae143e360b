using System;
using ZolvaEngine;
using Object = ZolvaEngine.Object;

namespace BindingsTests
{
    public static class GameObjectCalls
    {
        public static GameObject Create(string name)
        {
            return name == null ? new GameObject() : new GameObject(name);
        }

        public static Transform TransformOf(GameObject gameObject)
        {
            return gameObject.transform;
        }

        public static Transform ComponentTransform(Component component)
        {
            return component.transform;
        }

        public static GameObject ComponentGameObject(Component component)
        {
            return component.gameObject;
        }

        public static bool CompareTag(Component component, string tag)
        {
            return component.CompareTag(tag);
        }

        public static GameObject[] WithTag(string tag)
        {
            return GameObject.FindGameObjectsWithTag(tag);
        }

        public static GameObject Find(string path)
        {
            return GameObject.Find(path);
        }

        public static int SetLayer(GameObject gameObject, int layer)
        {
            gameObject.layer = layer;
            return gameObject.layer;
        }

        public static string Activity(GameObject gameObject)
        {
            return (gameObject.activeSelf ? "self" : "-") + "/" + (gameObject.activeInHierarchy ? "hierarchy" : "-");
        }

        public static void SetActive(GameObject gameObject, bool active)
        {
            gameObject.SetActive(active);
        }

        public static string LayerName(int layer)
        {
            return LayerMask.LayerToName(layer);
        }

        public static int LayerIndex(string name)
        {
            return LayerMask.NameToLayer(name);
        }

        public static void Send(GameObject gameObject, string method)
        {
            gameObject.SendMessage(method, null, SendMessageOptions.RequireReceiver);
        }
    }

    public static class TransformCalls
    {
        public static string Describe(Vector3 v)
        {
            return v.ToString();
        }

        public static Vector3 Position(Transform transform)
        {
            return transform.position;
        }

        public static void MoveTo(Transform transform, float x, float y, float z)
        {
            transform.position = new Vector3(x, y, z);
        }

        public static Vector3 LocalPosition(Transform transform)
        {
            return transform.localPosition;
        }

        public static void Reparent(Transform child, Transform parent, int mode)
        {
            if (mode == 0)
                child.SetParent(parent, false);
            else if (mode == 1)
                child.SetParent(parent, true);
            else
                child.parent = parent;
        }

        public static Transform Parent(Transform transform)
        {
            return transform.parent;
        }

        public static Transform Child(Transform transform, int index)
        {
            return transform.GetChild(index);
        }

        public static int CountByEnumeration(Transform transform)
        {
            int count = 0;
            foreach (Transform child in transform)
            {
                if (child != null)
                    ++count;
            }
            return count;
        }

        public static Transform Find(Transform transform, string path)
        {
            return transform.Find(path);
        }

        public static Quaternion LookAt(Transform transform, Vector3 target, Vector3 up)
        {
            transform.LookAt(target, up);
            return transform.rotation;
        }

        public static Vector3 TranslateAndReport(Transform transform, Vector3 step, int space)
        {
            transform.Translate(step, (Space)space);
            return transform.position;
        }

        public static Vector3 Forward(Transform transform)
        {
            return transform.forward;
        }

        public static void SetRotation(Transform transform, Quaternion rotation)
        {
            transform.rotation = rotation;
        }

        public static Vector3 TransformPoint(Transform transform, Vector3 point)
        {
            return transform.TransformPoint(point);
        }

        public static Vector3 InverseTransformPoint(Transform transform, Vector3 point)
        {
            return transform.InverseTransformPoint(point);
        }

        public static Vector2 SetAnchorMin(RectTransform rect, Vector2 value)
        {
            rect.anchorMin = value;
            return rect.anchorMin;
        }

        public static Vector2 SetSizeDelta(RectTransform rect, Vector2 value)
        {
            rect.sizeDelta = value;
            return rect.sizeDelta;
        }
    }

    public static class MathCalls
    {
        public static Quaternion AngleAxis(float angle, Vector3 axis)
        {
            return Quaternion.AngleAxis(angle, axis);
        }

        public static Quaternion LookRotation(Vector3 forward, Vector3 up)
        {
            return Quaternion.LookRotation(forward, up);
        }

        public static Quaternion Slerp(Quaternion a, Quaternion b, float t)
        {
            return Quaternion.Slerp(a, b, t);
        }

        public static Quaternion Inverse(Quaternion q)
        {
            return Quaternion.Inverse(q);
        }

        public static Vector3 EulerAngles(Quaternion q)
        {
            return q.eulerAngles;
        }

        public static Quaternion Euler(Vector3 degrees)
        {
            return Quaternion.Euler(degrees);
        }

        public static Matrix4x4 InverseMatrix(Matrix4x4 m)
        {
            return Matrix4x4.Inverse(m);
        }

        public static bool Invert(Matrix4x4 m, out Matrix4x4 result)
        {
            return Matrix4x4.Invert(m, out result);
        }

        public static Matrix4x4 Transpose(Matrix4x4 m)
        {
            return Matrix4x4.Transpose(m);
        }

        public static bool IsIdentity(Matrix4x4 m)
        {
            return m.isIdentity;
        }

        public static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale)
        {
            return Matrix4x4.TRS(position, rotation, scale);
        }

        public static Matrix4x4 Ortho(float left, float right, float bottom, float top, float near, float far)
        {
            return Matrix4x4.Ortho(left, right, bottom, top, near, far);
        }

        public static Matrix4x4 Perspective(float fov, float aspect, float near, float far)
        {
            return Matrix4x4.Perspective(fov, aspect, near, far);
        }

        public static bool Contains(Bounds bounds, Vector3 point)
        {
            return bounds.Contains(point);
        }

        public static float SqrDistance(Bounds bounds, Vector3 point)
        {
            return bounds.SqrDistance(point);
        }

        public static Vector3 ClosestPoint(Bounds bounds, Vector3 point)
        {
            return bounds.ClosestPoint(point);
        }

        public static float IntersectRay(Bounds bounds, Ray ray)
        {
            float distance;
            return bounds.IntersectRay(ray, out distance) ? distance : -1f;
        }

        public static ZolvaEngine.Rendering.SphericalHarmonicsL2 Ambient(Color color)
        {
            ZolvaEngine.Rendering.SphericalHarmonicsL2 sh = new ZolvaEngine.Rendering.SphericalHarmonicsL2();
            sh.AddAmbientLight(color);
            return sh;
        }

        public static ZolvaEngine.Rendering.SphericalHarmonicsL2 Cleared(Color color)
        {
            ZolvaEngine.Rendering.SphericalHarmonicsL2 sh = Ambient(color);
            sh.Clear();
            return sh;
        }
    }
}

namespace BindingsTests
{
    public static class InputCalls
    {
        public static bool Key(int code)
        {
            return ZolvaEngine.Input.GetKey((ZolvaEngine.KeyCode)code);
        }

        public static bool KeyDown(int code)
        {
            return ZolvaEngine.Input.GetKeyDown((ZolvaEngine.KeyCode)code);
        }

        public static string Mouse(int button)
        {
            return (ZolvaEngine.Input.GetMouseButton(button) ? "held" : "-") + "/" +
                   (ZolvaEngine.Input.GetMouseButtonDown(button) ? "down" : "-") + "/" +
                   (ZolvaEngine.Input.GetMouseButtonUp(button) ? "up" : "-");
        }

        public static ZolvaEngine.Vector3 MousePosition()
        {
            return ZolvaEngine.Input.mousePosition;
        }

        public static int TouchCount()
        {
            return ZolvaEngine.Input.touches.Length;
        }

        public static ZolvaEngine.Touch GetTouch(int index)
        {
            return ZolvaEngine.Input.GetTouch(index);
        }

        public static float Axis(string name)
        {
            return ZolvaEngine.Input.GetAxisRaw(name);
        }

        public static string Composition(int mode, float x, float y)
        {
            ZolvaEngine.Input.imeCompositionMode = (ZolvaEngine.IMECompositionMode)mode;
            ZolvaEngine.Input.compositionCursorPos = new ZolvaEngine.Vector2(x, y);
            return ZolvaEngine.Input.compositionString;
        }

        public static bool MousePresent()
        {
            return ZolvaEngine.Input.mousePresent;
        }
    }

    public static class RandomCalls
    {
        public static float Value()
        {
            return ZolvaEngine.Random.value;
        }

        public static float Range(float min, float max)
        {
            return ZolvaEngine.Random.Range(min, max);
        }

        public static int RangeInt(int min, int max)
        {
            return ZolvaEngine.Random.Range(min, max);
        }

        public static float Time()
        {
            return ZolvaEngine.Time.time + ZolvaEngine.Time.deltaTime * 1000f;
        }

        public static int FrameCount()
        {
            return ZolvaEngine.Time.frameCount;
        }
    }
}

namespace BindingsTests
{
    public static class QueryCalls
    {
        public static ZolvaEngine.Transform FastTransform(ZolvaEngine.GameObject gameObject)
        {
            return gameObject.GetComponent<ZolvaEngine.Transform>();
        }

        public static ZolvaEngine.RectTransform FastRect(ZolvaEngine.Component component)
        {
            return component.GetComponent<ZolvaEngine.RectTransform>();
        }

        public static int CountComponents(ZolvaEngine.GameObject gameObject)
        {
            return gameObject.GetComponents(typeof(ZolvaEngine.Component)).Length;
        }

        public static int CountTransformsBelow(ZolvaEngine.Component component, bool includeInactive)
        {
            System.Collections.Generic.List<ZolvaEngine.Transform> found = new System.Collections.Generic.List<ZolvaEngine.Transform>();
            component.GetComponentsInChildren<ZolvaEngine.Transform>(includeInactive, found);
            return found.Count;
        }

        public static ZolvaEngine.Component InChildren(ZolvaEngine.GameObject gameObject)
        {
            return gameObject.GetComponentInChildren(typeof(ZolvaEngine.RectTransform));
        }

        public static ZolvaEngine.Transform[] TypedArray(ZolvaEngine.GameObject gameObject)
        {
            return gameObject.GetComponents<ZolvaEngine.Transform>();
        }

        public static bool FindsTransform(ZolvaEngine.Transform transform)
        {
            foreach (ZolvaEngine.Object found in ZolvaEngine.Object.FindObjectsOfType(typeof(ZolvaEngine.Transform)))
            {
                if (found == transform)
                    return true;
            }
            return false;
        }

        public static void DestroyNull()
        {
            ZolvaEngine.Object.Destroy(null);
        }
    }
}
