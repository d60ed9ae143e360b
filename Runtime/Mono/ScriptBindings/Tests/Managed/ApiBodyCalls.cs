using System;
using System.Collections;
using System.Reflection;
using ZolvaEngine;
using Object = ZolvaEngine.Object;

namespace BindingsTests
{
    // The managed bodies of the scripting API, one selector per case; each answers what the call gave:
    // "null", the result's type name (or its value), or the name of the exception it raised.
    public static class ApiBodyCalls
    {
        static string Outcome(Func<object> call)
        {
            try
            {
                object result = call();
                return result == null ? "null" : result.GetType().Name;
            }
            catch (Exception exception)
            {
                return exception.GetType().Name;
            }
        }

        public static string Components(GameObject gameObject, string which)
        {
            Transform transform = gameObject.transform;
            switch (which)
            {
                case "GetComponent<RectTransform>": return Outcome(() => gameObject.GetComponent<RectTransform>());
                case "Component.GetComponent<Transform>": return Outcome(() => transform.GetComponent<Transform>());
                case "Component.GetComponent(type)": return Outcome(() => transform.GetComponent(typeof(Transform)));
                case "GetComponentInChildren<RectTransform>": return Outcome(() => gameObject.GetComponentInChildren<RectTransform>());
                case "GetComponentInChildren<NeedsTransform>": return Outcome(() => gameObject.GetComponentInChildren<NeedsTransform>());
                case "GetComponentInChildren<IEnumerable>": return Outcome(() => gameObject.GetComponentInChildren<IEnumerable>());
                case "GetComponents<Transform>": return Outcome(() => gameObject.GetComponents<Transform>());
                case "GetComponents(type)": return Outcome(() => gameObject.GetComponents(typeof(Transform)));
                case "Component.GetComponents<Transform>": return Outcome(() => transform.GetComponents<Transform>());
                case "AddComponent<Transform>": return Outcome(() => gameObject.AddComponent<Transform>());
                case "AddComponent(type)": return Outcome(() => gameObject.AddComponent(typeof(Transform)));
                case "gameObject": return gameObject.gameObject == gameObject ? "self" : "other";
            }
            return "unknown case";
        }

        // The names of the children the walk visits, detaching each visited child when asked.
        public static string WalkChildren(Transform transform, bool detachVisited)
        {
            string names = "";
            foreach (Transform child in transform)
            {
                names += child.name + ";";
                if (detachVisited)
                    child.parent = null;
            }
            return names;
        }

        public static string CurrentBeforeMoveNext(Transform transform)
        {
            IEnumerator walk = transform.GetEnumerator();
            return Outcome(() => walk.Current);
        }

        public static Quaternion Rotate(Transform transform, Vector3 angles, int space)
        {
            transform.Rotate(angles, (Space)space);
            return transform.rotation;
        }

        public static Quaternion RotateByDefault(Transform transform, Vector3 angles)
        {
            transform.Rotate(angles);
            return transform.rotation;
        }

        public static Vector3 TranslateByDefault(Transform transform, Vector3 step)
        {
            transform.Translate(step);
            return transform.position;
        }

        static void SetHandler(string field, Application.LogCallback handler)
        {
            typeof(Application).GetField(field, BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, handler);
        }

        // Which handlers ran, in order, for one message handed to scripts.
        public static string LogHandlers(bool mainSet, bool threadedSet, bool onMainThread)
        {
            string ran = "";
            SetHandler("s_LogCallbackHandler", mainSet ? (Application.LogCallback)((text, trace, type) => ran += "main(" + text + "," + type + ");") : null);
            SetHandler("s_LogCallbackHandlerThreaded", threadedSet ? (Application.LogCallback)((text, trace, type) => ran += "any(" + text + "," + type + ");") : null);
            try
            {
                MethodInfo call = typeof(Application).GetMethod("CallLogCallback", BindingFlags.NonPublic | BindingFlags.Static);
                call.Invoke(null, new object[] { "message", "trace", LogType.Warning, onMainThread });
            }
            finally
            {
                SetHandler("s_LogCallbackHandler", null);
                SetHandler("s_LogCallbackHandlerThreaded", null);
            }
            return ran;
        }

        public static string BundleRequest(AssetBundle bundle, string name, Type type, bool all)
        {
            AssetBundleRequest request = new AssetBundleRequest();
            request.GetType().GetField("m_AssetBundle", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(request, bundle);
            request.GetType().GetField("m_Path", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(request, name);
            request.GetType().GetField("m_Type", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(request, type);
            if (!all)
                return Outcome(() => request.asset);
            try
            {
                Object[] assets = request.allAssets;
                string names = "";
                foreach (Object asset in assets)
                    names += asset.GetType().Name + ";";
                return names;
            }
            catch (Exception exception)
            {
                return exception.GetType().Name;
            }
        }

        public static string BundleLoad(AssetBundle bundle, string name, Type type)
        {
            return Outcome(() => bundle.LoadAsset(name, type));
        }

        // The names joined by "|"; "<null>" passes no array at all.
        public static string GetMask(string names)
        {
            string[] array = names == "<null>" ? null : names.Length == 0 ? new string[0] : names.Split('|');
            try
            {
                return LayerMask.GetMask(array).ToString();
            }
            catch (Exception exception)
            {
                return exception.GetType().Name;
            }
        }

        public static int MaskRoundTrip(int value)
        {
            LayerMask mask = value;
            mask.value = mask.value | 1;
            return mask;
        }

        public static WaitForSeconds Wait(float seconds)
        {
            return new WaitForSeconds(seconds);
        }

        public static string CreateInstance(string className)
        {
            return Outcome(() => ScriptableObject.CreateInstance(className));
        }

        public static string DeviceIdentifier()
        {
            return SystemInfo.deviceUniqueIdentifier;
        }
    }

    public static class ResourceCalls
    {
        public static Object Load(string path, Type type)
        {
            return Resources.Load(path, type);
        }

        public static Object LoadAny(string path)
        {
            return Resources.Load(path);
        }

        public static string Text(TextAsset asset)
        {
            return asset.text + "|" + asset.ToString();
        }

        public static AssetBundleCreateRequest MakeCreateRequest()
        {
            return new AssetBundleCreateRequest();
        }

        public static AssetBundle CreatedBundle(AssetBundleCreateRequest request)
        {
            return request.assetBundle;
        }

        public static void DisableChecks(AssetBundleCreateRequest request)
        {
            request.DisableCompatibilityChecks();
        }

        public static AsyncOperation UnloadUnused()
        {
            return Resources.UnloadUnusedAssets();
        }
    }
}
