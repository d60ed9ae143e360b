using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    public static class ScrollRectScenarios
    {
        static string F(float value)
        {
            return value.ToString("0.##", System.Globalization.CultureInfo.InvariantCulture);
        }

        // The view's scroll rect over its content: a column hung from the view's top edge, as wide
        // as the view plus extraWidth, whose height a vertical group and a content size fitter take
        // from its items.
        public static ScrollRect Build(GameObject view, RectTransform content, float extraWidth)
        {
            content.anchorMin = new Vector2(0f, 1f);
            content.anchorMax = new Vector2(1f, 1f);
            content.pivot = new Vector2(0.5f, 1f);
            content.sizeDelta = new Vector2(extraWidth, 0f);
            content.anchoredPosition = Vector2.zero;
            VerticalLayoutGroup column = content.gameObject.AddComponent<VerticalLayoutGroup>();
            column.childForceExpandHeight = false;
            content.gameObject.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter.FitMode.FitPreferredSize;
            ScrollRect scroll = view.AddComponent<LoggedScrollRect>();
            scroll.content = content;
            return scroll;
        }

        public static void SetItemHeight(GameObject item, float height)
        {
            LayoutElement element = item.GetComponent<LayoutElement>();
            if (element == null)
                element = item.AddComponent<LayoutElement>();
            element.preferredHeight = height;
        }

        public static void AddScrollingItem(GameObject item, ScrollRect scroll)
        {
            item.AddComponent<ScrollingLayoutElement>().scroll = scroll;
        }

        public static void Configure(ScrollRect scroll, int movementType, bool horizontal, bool vertical, bool inertia)
        {
            scroll.movementType = (ScrollRect.MovementType)movementType;
            scroll.horizontal = horizontal;
            scroll.vertical = vertical;
            scroll.inertia = inertia;
        }

        public static float Position(ScrollRect scroll, int axis)
        {
            return scroll.content.anchoredPosition[axis];
        }

        public static void SetPosition(ScrollRect scroll, float x, float y)
        {
            scroll.content.anchoredPosition = new Vector2(x, y);
        }

        public static float Velocity(ScrollRect scroll, int axis)
        {
            return scroll.velocity[axis];
        }

        public static void SetVelocity(ScrollRect scroll, float x, float y)
        {
            scroll.velocity = new Vector2(x, y);
        }

        // "position (x, y) velocity (x, y) size w x h"
        public static string State(ScrollRect scroll)
        {
            RectTransform content = scroll.content;
            return "position (" + F(content.anchoredPosition.x) + ", " + F(content.anchoredPosition.y) + ") velocity (" + F(scroll.velocity.x) +
                   ", " + F(scroll.velocity.y) + ") size " + F(content.rect.width) + " x " + F(content.rect.height);
        }

        public static float Normalized(ScrollRect scroll, int axis)
        {
            return scroll.normalizedPosition[axis];
        }

        public static void SetNormalized(ScrollRect scroll, int axis, float value)
        {
            if (axis == 0)
                scroll.horizontalNormalizedPosition = value;
            else
                scroll.verticalNormalizedPosition = value;
        }

        public static void Couple(ScrollRect scroll, Scrollbar horizontal, Scrollbar vertical)
        {
            scroll.horizontalScrollbar = horizontal;
            scroll.verticalScrollbar = vertical;
        }
    }
}
