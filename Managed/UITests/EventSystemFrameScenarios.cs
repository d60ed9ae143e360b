using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

namespace UITests
{
    // The scene of the event-system frame benchmark: an event system with the touch module, and
    // the rect transforms of the canvas's graphics for the direct rectangle tests it compares with.
    public static class EventSystemFrameScenarios
    {
        static readonly List<RectTransform> s_Rects = new List<RectTransform>();

        public static EventSystem AddEventSystem(GameObject holder)
        {
            EventSystem eventSystem = holder.AddComponent<EventSystem>();
            holder.AddComponent<TouchInputModule>();
            return eventSystem;
        }

        public static int CollectRects(GameObject canvas)
        {
            s_Rects.Clear();
            var graphics = new List<Graphic>();
            canvas.GetComponentsInChildren(false, graphics);
            for (int i = 0; i < graphics.Count; i++)
                s_Rects.Add(graphics[i].rectTransform);
            return s_Rects.Count;
        }

        // One rectangle test per collected rect, as an overlay canvas's raycaster makes them.
        public static int ContainsAll(float x, float y)
        {
            var point = new Vector2(x, y);
            int inside = 0;
            for (int i = 0; i < s_Rects.Count; i++)
            {
                if (RectTransformUtility.RectangleContainsScreenPoint(s_Rects[i], point, null))
                    inside++;
            }
            return inside;
        }
    }
}
