using System;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    public static class LayoutScenarios
    {
        public static void Request(RectTransform rect)
        {
            LayoutRebuilder.RequestLayoutRebuild(rect);
        }

        // "width x height" of the rect.
        public static string Size(RectTransform rect)
        {
            return rect.rect.width.ToString("R") + "x" + rect.rect.height.ToString("R");
        }

        public static void SetFixed(FixedLayoutElement element, int priority, float min, float preferred, float flexible)
        {
            element.priority = priority;
            element.minW = element.minH = min;
            element.preferredW = element.preferredH = preferred;
            element.flexibleW = element.flexibleH = flexible;
        }

        public static float Query(RectTransform rect, string query)
        {
            switch (query)
            {
                case "minWidth": return LayoutUtility.GetMinWidth(rect);
                case "preferredWidth": return LayoutUtility.GetPreferredWidth(rect);
                case "flexibleWidth": return LayoutUtility.GetFlexibleWidth(rect);
                case "minHeight": return LayoutUtility.GetMinHeight(rect);
                case "preferredHeight": return LayoutUtility.GetPreferredHeight(rect);
                case "flexibleHeight": return LayoutUtility.GetFlexibleHeight(rect);
                case "minSize0": return LayoutUtility.GetMinSize(rect, 0);
                case "preferredSize1": return LayoutUtility.GetPreferredSize(rect, 1);
                case "flexibleSize1": return LayoutUtility.GetFlexibleSize(rect, 1);
            }
            throw new ArgumentException(query);
        }

        // "min preferred flexible" of both axes, "|"-separated: from the single-pass query the groups
        // use when combined is true, from the three separate queries otherwise.
        public static string Sizes(RectTransform rect, bool combined)
        {
            string text = "";
            for (int axis = 0; axis < 2; axis++)
            {
                float min, preferred, flexible;
                if (combined)
                    LayoutUtility.GetLayoutSizes(rect, axis, out min, out preferred, out flexible);
                else
                {
                    min = LayoutUtility.GetMinSize(rect, axis);
                    preferred = LayoutUtility.GetPreferredSize(rect, axis);
                    flexible = LayoutUtility.GetFlexibleSize(rect, axis);
                }
                text += (axis == 0 ? "" : "|") + min.ToString("R") + " " + preferred.ToString("R") + " " + flexible.ToString("R");
            }
            return text;
        }

        // The preferred width with a default of 7, and the name of the game object that supplied it.
        public static string PreferredWidthSource(RectTransform rect)
        {
            ILayoutElement source;
            float value = LayoutUtility.GetLayoutProperty(rect, e => e.preferredWidth, 7, out source);
            return value.ToString("R") + " from " + (source != null ? ((Component)source).name : "none");
        }

        public static string QueryDestroyed(RectTransform rect)
        {
            ZolvaEngine.Object.DestroyImmediate(rect.gameObject);
            ILayoutElement source;
            float value = LayoutUtility.GetLayoutProperty(rect, e => e.preferredWidth, 7, out source);
            return value.ToString("R") + " from " + (source == null ? "none" : "?");
        }
    }
}
