using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // The shared scratch lists of canvases; a list comes back empty.
    public static class CanvasListPool
    {
        static readonly ObjectPool<List<Canvas>> s_CanvasListPool = new ObjectPool<List<Canvas>>(null, l => l.Clear());

        public static List<Canvas> Get()
        {
            return s_CanvasListPool.Get();
        }

        public static void Release(List<Canvas> toRelease)
        {
            s_CanvasListPool.Release(toRelease);
        }
    }

    // The shared scratch lists of components; a list comes back empty.
    public static class ComponentListPool
    {
        static readonly ObjectPool<List<Component>> s_ComponentListPool = new ObjectPool<List<Component>>(null, l => l.Clear());

        public static List<Component> Get()
        {
            return s_ComponentListPool.Get();
        }

        public static void Release(List<Component> toRelease)
        {
            s_ComponentListPool.Release(toRelease);
        }
    }
}
