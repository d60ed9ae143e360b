using System;
using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // Size queries over the layout elements of one game object. Axis 0 is horizontal, 1 vertical.
    public static class LayoutUtility
    {
        static readonly Func<ILayoutElement, float> s_MinWidth = e => e.minWidth;
        static readonly Func<ILayoutElement, float> s_PreferredWidth = e => e.preferredWidth;
        static readonly Func<ILayoutElement, float> s_FlexibleWidth = e => e.flexibleWidth;
        static readonly Func<ILayoutElement, float> s_MinHeight = e => e.minHeight;
        static readonly Func<ILayoutElement, float> s_PreferredHeight = e => e.preferredHeight;
        static readonly Func<ILayoutElement, float> s_FlexibleHeight = e => e.flexibleHeight;

        public static float GetMinSize(RectTransform rect, int axis)
        {
            return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
        }

        public static float GetPreferredSize(RectTransform rect, int axis)
        {
            return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
        }

        public static float GetFlexibleSize(RectTransform rect, int axis)
        {
            return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
        }

        public static float GetMinWidth(RectTransform rect)
        {
            return GetLayoutProperty(rect, s_MinWidth, 0);
        }

        // Never below the minimum.
        public static float GetPreferredWidth(RectTransform rect)
        {
            return Mathf.Max(GetLayoutProperty(rect, s_MinWidth, 0), GetLayoutProperty(rect, s_PreferredWidth, 0));
        }

        public static float GetFlexibleWidth(RectTransform rect)
        {
            return GetLayoutProperty(rect, s_FlexibleWidth, 0);
        }

        public static float GetMinHeight(RectTransform rect)
        {
            return GetLayoutProperty(rect, s_MinHeight, 0);
        }

        public static float GetPreferredHeight(RectTransform rect)
        {
            return Mathf.Max(GetLayoutProperty(rect, s_MinHeight, 0), GetLayoutProperty(rect, s_PreferredHeight, 0));
        }

        public static float GetFlexibleHeight(RectTransform rect)
        {
            return GetLayoutProperty(rect, s_FlexibleHeight, 0);
        }

        // GetMinSize, GetPreferredSize and GetFlexibleSize of one axis from a single pass over the
        // rect's layout elements, for the groups that ask all three of every child.
        internal static void GetLayoutSizes(RectTransform rect, int axis, out float min, out float preferred, out float flexible)
        {
            min = preferred = flexible = 0;
            if (rect == null)
                return;
            int minPriority = int.MinValue, preferredPriority = int.MinValue, flexiblePriority = int.MinValue;
            List<Component> components = GetActiveLayoutElements(rect);
            for (int i = 0; i < components.Count; i++)
            {
                ILayoutElement element = (ILayoutElement)components[i];
                int priority = element.layoutPriority;
                if (priority >= minPriority)
                    Consider(axis == 0 ? element.minWidth : element.minHeight, priority, ref min, ref minPriority);
                if (priority >= preferredPriority)
                    Consider(axis == 0 ? element.preferredWidth : element.preferredHeight, priority, ref preferred, ref preferredPriority);
                if (priority >= flexiblePriority)
                    Consider(axis == 0 ? element.flexibleWidth : element.flexibleHeight, priority, ref flexible, ref flexiblePriority);
            }
            ComponentListPool.Release(components);
            preferred = Mathf.Max(min, preferred);
        }

        // The layout elements of rect that are not switched off, in a pooled list the caller releases.
        static List<Component> GetActiveLayoutElements(RectTransform rect)
        {
            List<Component> components = ComponentListPool.Get();
            rect.GetComponents(typeof(ILayoutElement), components);
            LayoutRebuilder.RemoveInactiveBehaviours(components);
            return components;
        }

        // One element's candidate under the rule of GetLayoutProperty.
        static bool Consider(float candidate, int priority, ref float value, ref int bestPriority)
        {
            if (candidate < 0)
                return false;
            if (priority > bestPriority)
            {
                value = candidate;
                bestPriority = priority;
                return true;
            }
            if (candidate > value)
            {
                value = candidate;
                return true;
            }
            return false;
        }

        public static float GetLayoutProperty(RectTransform rect, Func<ILayoutElement, float> property, float defaultValue)
        {
            ILayoutElement source;
            return GetLayoutProperty(rect, property, defaultValue, out source);
        }

        // The highest priority that supplies a non-negative value decides, the largest value within
        // it; defaultValue stands only when no active element supplies one. A null or destroyed rect
        // gives 0 whatever the default. source is the element that supplied the value, null if none.
        public static float GetLayoutProperty(RectTransform rect, Func<ILayoutElement, float> property, float defaultValue, out ILayoutElement source)
        {
            source = null;
            if (rect == null)
                return 0;
            float value = defaultValue;
            int bestPriority = int.MinValue;
            List<Component> components = GetActiveLayoutElements(rect);
            for (int i = 0; i < components.Count; i++)
            {
                ILayoutElement element = (ILayoutElement)components[i];
                int priority = element.layoutPriority;
                if (priority < bestPriority)
                    continue;
                if (Consider(property(element), priority, ref value, ref bestPriority))
                    source = element;
            }
            ComponentListPool.Release(components);
            return value;
        }
    }
}
