using System.Collections.Generic;
using ZolvaEngine.UI.Collections;

namespace ZolvaEngine.UI
{
    // Which graphics each canvas draws, for the graphic raycasters. A canvas's set is made on its
    // first graphic and kept, even empty. Holds the canvases and graphics by reference and owns
    // none of them; lives as long as the managed runtime. Main thread only.
    public class GraphicRegistry
    {
        static GraphicRegistry s_Instance;
        static readonly List<Graphic> s_EmptyList = new List<Graphic>();

        readonly Dictionary<Canvas, IndexedSet<Graphic>> m_Graphics = new Dictionary<Canvas, IndexedSet<Graphic>>();

        protected GraphicRegistry()
        {
        }

        public static GraphicRegistry instance
        {
            get
            {
                if (s_Instance == null)
                    s_Instance = new GraphicRegistry();
                return s_Instance;
            }
        }

        // A none or destroyed canvas is ignored; a graphic already in the set stays where it is.
        public static void RegisterGraphicForCanvas(Canvas c, Graphic graphic)
        {
            if (c == null)
                return;
            IndexedSet<Graphic> graphics;
            if (!instance.m_Graphics.TryGetValue(c, out graphics))
            {
                graphics = new IndexedSet<Graphic>();
                instance.m_Graphics.Add(c, graphics);
            }
            graphics.Add(graphic);
        }

        public static void UnregisterGraphicForCanvas(Canvas c, Graphic graphic)
        {
            if (c == null)
                return;
            IndexedSet<Graphic> graphics;
            if (instance.m_Graphics.TryGetValue(c, out graphics))
                graphics.Remove(graphic);
        }

        // The live set: callers read it by index and must not change it.
        public static IList<Graphic> GetGraphicsForCanvas(Canvas canvas)
        {
            IndexedSet<Graphic> graphics;
            if (canvas != null && instance.m_Graphics.TryGetValue(canvas, out graphics))
                return graphics;
            return s_EmptyList;
        }
    }
}
