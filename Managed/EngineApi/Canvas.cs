using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The root of a UI tree. The engine calls SendWillRenderCanvases by name once per frame before
    // the canvases render; the UI library subscribes to rebuild its layouts and graphics then.
    // The render settings are the engine canvas's; a nested canvas reports its root's mode, camera,
    // scale factor and reference pixels per unit.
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

        public extern RenderMode renderMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool isRootCanvas
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern Camera worldCamera
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float scaleFactor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float referencePixelsPerUnit
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool pixelPerfect
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The canvas's place in the engine's drawing order.
        public extern int renderOrder
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int sortingOrder
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int cachedSortingLayerValue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The engine's one shared material of UI graphics ("UI/Default").
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Material GetDefaultCanvasMaterial();

        // The engine's one shared material of UI texts ("UI/Default Font").
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Material GetDefaultCanvasTextMaterial();
    }
}
