using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

namespace UITests
{
    public static class GraphicRaycasterScenarios
    {
        static string NameOf(Object target)
        {
            return target == null ? "null" : target.name;
        }

        public static void Add(GameObject holder, bool ignoreReversedGraphics, int blockingObjects)
        {
            GraphicRaycaster raycaster = holder.AddComponent<GraphicRaycaster>();
            raycaster.ignoreReversedGraphics = ignoreReversedGraphics;
            raycaster.blockingObjects = (GraphicRaycaster.BlockingObjects)blockingObjects;
        }

        public static void Configure(GameObject holder, bool ignoreReversedGraphics, int blockingObjects)
        {
            GraphicRaycaster raycaster = holder.GetComponent<GraphicRaycaster>();
            raycaster.ignoreReversedGraphics = ignoreReversedGraphics;
            raycaster.blockingObjects = (GraphicRaycaster.BlockingObjects)blockingObjects;
        }

        // The event camera and both priorities, the render order as the canvas's own or not.
        public static string Priorities(GameObject holder)
        {
            GraphicRaycaster raycaster = holder.GetComponent<GraphicRaycaster>();
            Canvas canvas = holder.GetComponent<Canvas>();
            return "camera=" + NameOf(raycaster.eventCamera) + " sort=" + raycaster.sortOrderPriority + " render=" +
                   (raycaster.renderOrderPriority == canvas.renderOrder ? "canvas" : raycaster.renderOrderPriority.ToString());
        }

        public static string Raycast(GameObject holder, float x, float y)
        {
            return RaycasterScenarios.Hits(holder.GetComponent<GraphicRaycaster>(), x, y);
        }
    }
}
