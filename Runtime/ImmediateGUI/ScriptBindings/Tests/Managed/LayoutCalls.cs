using System;
using System.Text;
using ZolvaEngine;

namespace GUIBindingsTests
{
    // The layout engine's cases, each answering a text the native test compares.
    public static class LayoutCalls
    {
        static GUIStyle Margins(int left, int right, int top, int bottom)
        {
            GUIStyle style = new GUIStyle();
            style.margin.left = left;
            style.margin.right = right;
            style.margin.top = top;
            style.margin.bottom = bottom;
            return style;
        }

        // An entry of a fixed size that does not stretch.
        static GUILayoutEntry Fixed(float width, float height, GUIStyle style)
        {
            GUILayoutEntry entry = new GUILayoutEntry(width, width, height, height, style);
            entry.m_StretchWidth = 0;
            entry.m_StretchHeight = 0;
            return entry;
        }

        static GUILayoutGroup Group(bool vertical, GUIStyle style, params GUILayoutEntry[] children)
        {
            GUILayoutGroup group = new GUILayoutGroup();
            group.style = style;
            group.m_Vertical = vertical;
            foreach (GUILayoutEntry child in children)
                group.Add(child);
            return group;
        }

        static string Placed(GUILayoutGroup group)
        {
            StringBuilder text = new StringBuilder();
            foreach (GUILayoutEntry entry in group.m_Entries)
                text.Append(text.Length != 0 ? "|" : string.Empty).Append(entry.m_Rect.x).Append(',').Append(entry.m_Rect.width);
            return text.ToString();
        }

        static string Row(GUILayoutGroup group, float x, float width)
        {
            group.CalcWidth();
            group.SetHorizontal(x, width);
            return Placed(group);
        }

        public static string LayoutCase(int which)
        {
            switch (which)
            {
                case 0: // a row of three fixed children
                    return Row(Group(false, GUIStyle.none, Fixed(10, 5, GUIStyle.none), Fixed(20, 5, GUIStyle.none), Fixed(30, 5, GUIStyle.none)), 0, 100);
                case 1: // the middle child stretches
                {
                    GUILayoutEntry middle = Fixed(20, 5, GUIStyle.none);
                    middle.m_StretchWidth = 1;
                    return Row(Group(false, GUIStyle.none, Fixed(10, 5, GUIStyle.none), middle, Fixed(30, 5, GUIStyle.none)), 0, 100);
                }
                case 2: // halves round away from zero
                    return Row(Group(false, GUIStyle.none, Fixed(10.5f, 5, GUIStyle.none)), -0.5f, 100);
                case 3: // a column's minimum width with margins
                {
                    GUILayoutGroup column = Group(true, GUIStyle.none, Fixed(10, 5, Margins(2, 3, 0, 0)), Fixed(20, 5, Margins(4, 1, 0, 0)));
                    column.CalcWidth();
                    return column.m_MinWidth + " margin " + column.margin.left + "," + column.margin.right;
                }
                case 4: // a row's minimum height leaves the margins out
                {
                    GUILayoutGroup row = Group(false, GUIStyle.none, Fixed(5, 10, Margins(0, 0, 5, 5)), Fixed(5, 20, Margins(0, 0, 5, 5)));
                    row.CalcHeight();
                    return row.m_MinHeight + " margin " + row.margin.top + "," + row.margin.bottom;
                }
                case 5: // a space adds its size but neither a gap nor spacing
                {
                    GUILayoutGroup row = Group(false, GUIStyle.none, Fixed(10, 5, Margins(0, 5, 0, 0)), Fixed(7, 0, GUILayoutUtility.spaceStyle),
                                               Fixed(10, 5, Margins(3, 0, 0, 0)));
                    row.m_Spacing = 2;
                    row.CalcWidth();
                    float minimum = row.m_MinWidth;
                    row.SetHorizontal(0, minimum);
                    return minimum + ": " + Placed(row);
                }
                case 6: // a group with a height option keeps its children's margins as padding
                case 7: // without one it takes them as its own margin
                {
                    GUILayoutGroup column = new GUILayoutGroup();
                    if (which == 6)
                        column.ApplyOptions(new GUILayoutOption[] { GUILayout.Height(50) });
                    column.Add(Fixed(10, 5, Margins(4, 6, 0, 0)));
                    column.CalcWidth();
                    return column.m_MinWidth + " margin " + column.margin.left + "," + column.margin.right;
                }
                case 8: // an empty group measures to its style's padding and keeps its stretch
                {
                    GUIStyle padded = new GUIStyle();
                    padded.padding.left = 3;
                    padded.padding.right = 4;
                    GUILayoutGroup empty = Group(true, padded);
                    empty.CalcWidth();
                    return empty.m_MinWidth + "," + empty.m_MaxWidth + " stretch " + empty.m_StretchWidth;
                }
                case 9: // a maximum below an earlier minimum lowers the minimum
                {
                    GUILayoutEntry entry = new GUILayoutEntry(0, 0, 0, 0, GUIStyle.none, new GUILayoutOption[] {
                        new GUILayoutOption(GUILayoutOption.Type.minWidth, 50f), new GUILayoutOption(GUILayoutOption.Type.maxWidth, 30f) });
                    return entry.m_MinWidth + "," + entry.m_MaxWidth + " stretch " + entry.m_StretchWidth;
                }
                default: // a scroll group fitting 500 into 300
                {
                    GUIScrollGroup scroll = new GUIScrollGroup();
                    scroll.m_HorizontalScrollbar = new GUIStyle();
                    scroll.m_VerticalScrollbar = new GUIStyle();
                    scroll.Add(Fixed(500, 20, GUIStyle.none));
                    scroll.CalcWidth();
                    float minimum = scroll.m_MinWidth;
                    scroll.SetHorizontal(0, 300);
                    return "scrollbar " + scroll.m_NeedsHorizontalScrollbar + " min " + minimum + " own " + scroll.m_Rect.width + " client " +
                           scroll.m_ClientWidth + " child " + scroll.m_Entries[0].m_Rect.width;
                }
            }
        }

        // The class of the group made for a class, or the exception that refused it.
        public static string CreateGroupOf(int which)
        {
            Type[] classes = { typeof(GUILayoutGroup), typeof(GUIScrollGroup), typeof(GUILayoutEntry), typeof(string) };
            try
            {
                return GUILayoutUtility.CreateGroup(classes[which]).GetType().Name;
            }
            catch (ArgumentException e)
            {
                return e.GetType().Name;
            }
        }

        // A style whose controls keep their own size, whatever room the screen gives.
        internal static GUIStyle Unstretched()
        {
            GUIStyle style = new GUIStyle();
            style.stretchWidth = false;
            style.stretchHeight = false;
            return style;
        }

        // The layout event records one control of the owner; the current event's type is the test's.
        public static void RecordControl(int owner)
        {
            GUILayoutUtility.Begin(owner);
            GUILayoutUtility.GetRect(30, 20, Unstretched());
            GUILayoutUtility.Layout();
        }

        // "<first rect> <what asking once more raised>" in an event after the layout event.
        public static string AskTwice(int owner)
        {
            GUILayoutUtility.Begin(owner);
            GUIStyle style = Unstretched();
            Rect first = GUILayoutUtility.GetRect(30, 20, style);
            string outcome;
            try
            {
                GUILayoutUtility.GetRect(30, 20, style);
                outcome = "none";
            }
            catch (ArgumentException)
            {
                outcome = "ArgumentException";
            }
            return first.x + "," + first.y + "," + first.width + "," + first.height + " " + outcome;
        }
    }
}
