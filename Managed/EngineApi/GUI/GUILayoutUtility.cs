using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // Automatic layout of GUI controls. In the layout event every control and group records an
    // entry; the entries are then measured and placed, and in every later event of the frame each
    // control takes the next recorded entry's rect. Each GUI owner and each window keeps its own
    // cache of entries for the life of the process.
    public partial class GUILayoutUtility
    {
        internal sealed class LayoutCache
        {
            internal GUILayoutGroup topLevel = new GUILayoutGroup();
            internal Stack<GUILayoutGroup> layoutGroups = new Stack<GUILayoutGroup>();
            internal GUILayoutGroup windows = new GUILayoutGroup();

            internal LayoutCache()
            {
                layoutGroups.Push(topLevel);
            }
        }

        static readonly Dictionary<int, LayoutCache> s_StoredLayouts = new Dictionary<int, LayoutCache>();
        static readonly Dictionary<int, LayoutCache> s_StoredWindows = new Dictionary<int, LayoutCache>();
        internal static LayoutCache current = new LayoutCache();
        static readonly Rect s_DummyRect = new Rect(0, 0, 1, 1);
        static GUIStyle s_SpaceStyle;

        internal static LayoutCache SelectCache(int id, bool isWindow)
        {
            Dictionary<int, LayoutCache> store = isWindow ? s_StoredWindows : s_StoredLayouts;
            LayoutCache cache;
            if (!store.TryGetValue(id, out cache))
            {
                cache = new LayoutCache();
                store[id] = cache;
            }
            current.topLevel = cache.topLevel;
            current.layoutGroups = cache.layoutGroups;
            current.windows = cache.windows;
            return cache;
        }

        static void StartFreshTree(LayoutCache cache, GUILayoutGroup topLevel)
        {
            current.topLevel = cache.topLevel = topLevel;
            current.layoutGroups.Clear();
            current.layoutGroups.Push(topLevel);
            current.windows = cache.windows = new GUILayoutGroup();
        }

        static void Reuse(LayoutCache cache)
        {
            current.topLevel = cache.topLevel;
            current.layoutGroups = cache.layoutGroups;
            current.windows = cache.windows;
        }

        internal static void Begin(int instanceID)
        {
            LayoutCache cache = SelectCache(instanceID, false);
            if (Event.current.type == EventType.Layout)
                StartFreshTree(cache, new GUILayoutGroup());
            else
                Reuse(cache);
        }

        internal static void BeginWindow(int windowID, GUIStyle style, GUILayoutOption[] options)
        {
            LayoutCache cache = SelectCache(windowID, true);
            if (Event.current.type != EventType.Layout)
            {
                Reuse(cache);
                return;
            }
            GUILayoutGroup topLevel = new GUILayoutGroup();
            topLevel.style = style;
            topLevel.m_WindowID = windowID;
            if (options != null)
                topLevel.ApplyOptions(options);
            StartFreshTree(cache, topLevel);
        }

        internal static void Layout()
        {
            if (current.topLevel.m_WindowID == -1)
                LayoutTopLevel(true);
            else
                LayoutOneGroup(current.topLevel);
            LayoutFloatingGroups(current.windows);
        }

        internal static void LayoutFullScreen()
        {
            LayoutTopLevel(false);
            LayoutFloatingGroups(current.windows);
        }

        // Widths first, since the heights of wrapped text depend on them; the top level takes the
        // screen, or no more than its own maximum when clamped.
        static void LayoutTopLevel(bool clampToMaximum)
        {
            GUILayoutGroup topLevel = current.topLevel;
            topLevel.CalcWidth();
            topLevel.SetHorizontal(0, clampToMaximum ? Mathf.Min(Screen.width, topLevel.m_MaxWidth) : Screen.width);
            topLevel.CalcHeight();
            topLevel.SetVertical(0, clampToMaximum ? Mathf.Min(Screen.height, topLevel.m_MaxHeight) : Screen.height);
        }

        internal static void LayoutFloatingGroups(GUILayoutGroup windows)
        {
            foreach (GUILayoutEntry entry in windows.m_Entries)
                LayoutOneGroup((GUILayoutGroup)entry);
            windows.ResetCursor();
        }

        internal static void LayoutOneGroup(GUILayoutGroup group)
        {
            if (!group.m_IsWindow)
            {
                float minWidth = group.m_MinWidth;
                float maxWidth = group.m_MaxWidth;
                group.CalcWidth();
                group.SetHorizontal(group.m_Rect.x, Mathf.Clamp(group.m_MaxWidth, minWidth, maxWidth));
                float minHeight = group.m_MinHeight;
                float maxHeight = group.m_MaxHeight;
                group.CalcHeight();
                group.SetVertical(group.m_Rect.y, Mathf.Clamp(group.m_MaxHeight, minHeight, maxHeight));
                return;
            }
            group.CalcWidth();
            Rect window = Internal_GetWindowRect(group.m_WindowID);
            group.SetHorizontal(window.x, Mathf.Clamp(window.width, group.m_MinWidth, group.m_MaxWidth));
            group.CalcHeight();
            group.SetVertical(window.y, Mathf.Clamp(window.height, group.m_MinHeight, group.m_MaxHeight));
            INTERNAL_CALL_Internal_MoveWindow(group.m_WindowID, ref group.m_Rect);
        }

        internal static GUILayoutGroup CreateGroup(Type groupType)
        {
            // Every layout event makes its groups anew: the plain group, which vertical groups and
            // areas ask for, is made without reflection.
            if (groupType == typeof(GUILayoutGroup))
                return new GUILayoutGroup();
            if (!groupType.IsSubclassOf(typeof(GUILayoutGroup)))
                throw new ArgumentException("A layout group must be a GUILayoutGroup or derive from it.");
            return (GUILayoutGroup)Activator.CreateInstance(groupType, true);
        }

        internal static GUILayoutGroup BeginLayoutGroup(GUIStyle style, GUILayoutOption[] options, Type layoutType)
        {
            GUILayoutGroup group = TakeGroup(current.topLevel, style, options, layoutType);
            current.layoutGroups.Push(group);
            current.topLevel = group;
            return group;
        }

        internal static void EndLayoutGroup()
        {
            current.layoutGroups.Pop();
            current.topLevel = current.layoutGroups.Peek();
        }

        internal static GUILayoutGroup BeginLayoutArea(GUIStyle style, Type layoutType)
        {
            GUILayoutGroup group = TakeGroup(current.windows, style, null, layoutType);
            current.layoutGroups.Push(group);
            current.topLevel = group;
            return group;
        }

        // A new group recorded in the parent during the layout and used events, else the parent's
        // next recorded group.
        static GUILayoutGroup TakeGroup(GUILayoutGroup parent, GUIStyle style, GUILayoutOption[] options, Type layoutType)
        {
            EventType type = Event.current.type;
            if (type == EventType.Layout || type == EventType.Used)
            {
                GUILayoutGroup created = CreateGroup(layoutType);
                created.style = style;
                if (options != null)
                    created.ApplyOptions(options);
                parent.Add(created);
                return created;
            }
            GUILayoutGroup group = parent.GetNext() as GUILayoutGroup;
            if (group == null)
                throw new ArgumentException("A layout group was begun where the layout event recorded a control, in " + Event.current.type +
                                            ": the groups of this event differ from those of the layout event.");
            group.ResetCursor();
            return group;
        }

        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUIUtility.CheckOnGUI();
            switch (Event.current.type)
            {
                case EventType.Layout:
                    if (style.wrapsToWidth)
                    {
                        current.topLevel.Add(new GUIWordWrapSizer(style, content, options));
                    }
                    else
                    {
                        Vector2 size = style.CalcSize(content);
                        current.topLevel.Add(new GUILayoutEntry(size.x, size.x, size.y, size.y, style, options));
                    }
                    return s_DummyRect;
                case EventType.Used:
                    return s_DummyRect;
                default:
                    return current.topLevel.GetNext().m_Rect;
            }
        }

        public static Rect GetRect(float width, float height, GUIStyle style, params GUILayoutOption[] options)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    current.topLevel.Add(new GUILayoutEntry(width, width, height, height, style, options));
                    return s_DummyRect;
                case EventType.Used:
                    return s_DummyRect;
                default:
                    return current.topLevel.GetNext().m_Rect;
            }
        }

        internal static GUIStyle spaceStyle
        {
            get
            {
                if (s_SpaceStyle == null)
                {
                    s_SpaceStyle = new GUIStyle();
                    s_SpaceStyle.stretchWidth = false;
                }
                return s_SpaceStyle;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Rect Internal_GetWindowRect(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_MoveWindow(int windowID, ref Rect r);
    }
}
