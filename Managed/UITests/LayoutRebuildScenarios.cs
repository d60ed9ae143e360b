using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    // The scene of the layout rebuild benchmark: a vertical group whose children carry layout
    // elements, and the placements the group gave them, for the direct calls it compares with.
    public static class LayoutRebuildScenarios
    {
        static RectTransform s_Group;
        static readonly List<RectTransform> s_Children = new List<RectTransform>();
        static float[] s_Left;
        static float[] s_Width;
        static float[] s_Top;
        static float[] s_Height;

        // Returns the number of children given a layout element.
        public static int Build(RectTransform group)
        {
            s_Group = group;
            VerticalLayoutGroup layout = group.gameObject.AddComponent<VerticalLayoutGroup>();
            layout.padding = new RectOffset(4, 4, 4, 4);
            layout.spacing = 2;
            layout.childForceExpandHeight = false;
            s_Children.Clear();
            for (int i = 0; i < group.childCount; i++)
            {
                RectTransform child = (RectTransform)group.GetChild(i);
                LayoutElement element = child.gameObject.AddComponent<LayoutElement>();
                element.minHeight = 10;
                element.preferredHeight = 20 + i % 3;
                element.flexibleWidth = 1;
                s_Children.Add(child);
            }
            return s_Children.Count;
        }

        // Keeps where the group placed each child, once it has.
        public static void RecordPlacement()
        {
            int count = s_Children.Count;
            s_Left = new float[count];
            s_Width = new float[count];
            s_Top = new float[count];
            s_Height = new float[count];
            Rect parent = s_Group.rect;
            for (int i = 0; i < count; i++)
            {
                RectTransform child = s_Children[i];
                Rect own = child.rect;
                Vector3 local = child.localPosition;
                s_Left[i] = local.x + own.xMin - parent.xMin;
                s_Top[i] = parent.yMax - (local.y + own.yMax);
                s_Width[i] = own.width;
                s_Height[i] = own.height;
            }
        }

        public static void Dirty()
        {
            LayoutRebuilder.RequestLayoutRebuild(s_Group);
        }

        // The same placements set straight on both axes.
        public static void PlaceDirect()
        {
            for (int i = 0; i < s_Children.Count; i++)
            {
                s_Children[i].SetInsetAndSizeFromParentEdge(RectTransform.Edge.Left, s_Left[i], s_Width[i]);
                s_Children[i].SetInsetAndSizeFromParentEdge(RectTransform.Edge.Top, s_Top[i], s_Height[i]);
            }
        }
    }
}
