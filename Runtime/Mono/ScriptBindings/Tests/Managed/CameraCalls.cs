using System;
using System.Reflection;
using System.Text;
using ZolvaEngine;

namespace BindingsTests
{
    public static class CameraCalls
    {
        static StringBuilder s_Fired = new StringBuilder();
        static Display s_KeptDisplay;

        static void Note(string stage, Camera cam)
        {
            s_Fired.Append(stage).Append(':').Append(cam.name).Append(' ');
        }

        public static void InstallHandlers()
        {
            s_Fired.Length = 0;
            Camera.onPreCull = cam => Note("PreCull", cam);
            Camera.onPreRender = cam => Note("PreRender", cam);
            Camera.onPostRender = cam => Note("PostRender", cam);
        }

        public static void RemoveHandlers()
        {
            Camera.onPreCull = null;
            Camera.onPreRender = null;
            Camera.onPostRender = null;
        }

        public static string Fired()
        {
            return s_Fired.ToString().TrimEnd();
        }

        public static string Describe(Camera cam)
        {
            Rect rect = cam.pixelRect;
            return cam.fieldOfView + "/" + cam.nearClipPlane + "/" + cam.farClipPlane + "/" + cam.orthographicSize + "/" +
                   (cam.orthographic ? "ortho" : "persp") + "/" + cam.depth + "/" + cam.cullingMask + "/" + cam.eventMask +
                   "/" + cam.clearFlags + "/" + rect.x + "," + rect.y + "," + rect.width + "," + rect.height + "/" +
                   (cam.targetTexture == null ? "screen" : "texture");
        }

        public static void SetProjection(Camera cam, float fieldOfView, float orthographicSize)
        {
            cam.fieldOfView = fieldOfView;
            cam.orthographicSize = orthographicSize;
        }

        public static Ray RayThrough(Camera cam, float x, float y)
        {
            return cam.ScreenPointToRay(new Vector3(x, y, 0f));
        }

        public static Vector3 ToViewport(Camera cam, float x, float y)
        {
            return cam.ScreenToViewportPoint(new Vector3(x, y, 7f));
        }

        public static Camera Main()
        {
            return Camera.main;
        }

        // "count:written:name,name,-" with "-" for a null element.
        public static string AllCameras(int length)
        {
            Camera[] cameras = new Camera[length];
            for (int i = 0; i < length; ++i)
                cameras[i] = Camera.main;
            int written = Camera.GetAllCameras(cameras);
            StringBuilder text = new StringBuilder();
            text.Append(Camera.allCamerasCount).Append(':').Append(written).Append(':');
            for (int i = 0; i < length; ++i)
                text.Append(i > 0 ? "," : "").Append(cameras[i] == null ? "-" : cameras[i].name);
            return text.ToString();
        }

        static long Handle(Display display)
        {
            FieldInfo field = typeof(Display).GetField("nativeDisplay", BindingFlags.NonPublic | BindingFlags.Instance);
            return ((IntPtr)field.GetValue(display)).ToInt64();
        }

        public static void KeepMainDisplay()
        {
            s_KeptDisplay = Display.main;
        }

        // The handles of the display list, then whether the main display is its first element, then
        // the handle of the display kept before.
        public static string Displays()
        {
            StringBuilder text = new StringBuilder();
            foreach (Display display in Display.displays)
                text.Append(Handle(display)).Append(',');
            text.Append(object.ReferenceEquals(Display.main, Display.displays[0]) ? "main first" : "main elsewhere");
            text.Append('/').Append(s_KeptDisplay == null ? "none" : Handle(s_KeptDisplay).ToString());
            return text.ToString();
        }

        public static void ActivateMain()
        {
            Display.main.Activate();
        }

        public static void ActivateMain(int width, int height, int refreshRate)
        {
            Display.main.Activate(width, height, refreshRate);
        }
    }
}
