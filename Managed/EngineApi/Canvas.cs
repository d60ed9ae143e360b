using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The root of a UI tree. The engine calls SendWillRenderCanvases by name once per frame before
    // the canvases render; the UI library subscribes to rebuild its layouts and graphics then.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Canvas : Behaviour
    {
        public delegate void WillRenderCanvases();

        public static event WillRenderCanvases willRenderCanvases;

        static void SendWillRenderCanvases()
        {
            WillRenderCanvases handlers = willRenderCanvases;
            if (handlers != null)
                handlers();
        }

        public static void ForceUpdateCanvases()
        {
            SendWillRenderCanvases();
        }
    }
}
