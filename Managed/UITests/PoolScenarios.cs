using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    public static class PoolScenarios
    {
        class Element
        {
        }

        static string Counts<T>(ObjectPool<T> pool) where T : class, new()
        {
            return "all=" + pool.countAll + " active=" + pool.countActive + " inactive=" + pool.countInactive;
        }

        // The counts after each step of get, release, get; then whether the second get returned the
        // released element and how often each action ran.
        public static string GetReleaseGet()
        {
            int gets = 0;
            int releases = 0;
            var pool = new ObjectPool<Element>(e => gets++, e => releases++);
            var steps = new List<string>();
            steps.Add(Counts(pool));
            Element first = pool.Get();
            steps.Add(Counts(pool));
            pool.Release(first);
            steps.Add(Counts(pool));
            Element second = pool.Get();
            steps.Add(Counts(pool));
            steps.Add("same=" + ReferenceEquals(first, second) + " gets=" + gets + " releases=" + releases);
            return string.Join(" | ", steps.ToArray());
        }

        // The element just released is released again: refused, so two gets hand out two elements.
        public static string DoubleRelease()
        {
            int releases = 0;
            var pool = new ObjectPool<Element>(null, e => releases++);
            Element element = pool.Get();
            pool.Release(element);
            pool.Release(element);
            string afterRelease = Counts(pool) + " releases=" + releases;
            Element a = pool.Get();
            Element b = pool.Get();
            return afterRelease + " | distinct=" + !ReferenceEquals(a, b) + " " + Counts(pool);
        }

        // Lists come back from the shared list pools empty, and the same list is lent again.
        public static string ListPoolsHandBackEmptyLists(Component component)
        {
            List<Component> components = ComponentListPool.Get();
            components.Add(component);
            ComponentListPool.Release(components);
            List<Component> again = ComponentListPool.Get();
            string result = "components same=" + ReferenceEquals(components, again) + " count=" + again.Count;
            ComponentListPool.Release(again);

            List<Canvas> canvases = CanvasListPool.Get();
            canvases.Add(null);
            CanvasListPool.Release(canvases);
            List<Canvas> canvasesAgain = CanvasListPool.Get();
            result += " | canvases same=" + ReferenceEquals(canvases, canvasesAgain) + " count=" + canvasesAgain.Count;
            CanvasListPool.Release(canvasesAgain);
            return result;
        }
    }
}
