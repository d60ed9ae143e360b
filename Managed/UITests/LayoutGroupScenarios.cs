using System.Globalization;
using System.Text;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    // A grid whose stored constraint count the scenario may set below 1, as a damaged file could.
    public class RawCountGrid : GridLayoutGroup
    {
        public void SetStoredConstraintCount(int count)
        {
            m_ConstraintCount = count;
        }
    }

    public static class LayoutGroupScenarios
    {
        static string F(float value)
        {
            return value.ToString("0.##", CultureInfo.InvariantCulture);
        }

        public static HorizontalOrVerticalLayoutGroup AddStack(GameObject holder, bool vertical)
        {
            if (vertical)
                return holder.AddComponent<VerticalLayoutGroup>();
            return holder.AddComponent<HorizontalLayoutGroup>();
        }

        public static void ConfigureStack(HorizontalOrVerticalLayoutGroup group, int left, int right, int top, int bottom, float spacing,
                                          int alignment, bool forceExpandWidth, bool forceExpandHeight)
        {
            group.padding = new RectOffset(left, right, top, bottom);
            group.spacing = spacing;
            group.childAlignment = (TextAnchor)alignment;
            group.childForceExpandWidth = forceExpandWidth;
            group.childForceExpandHeight = forceExpandHeight;
        }

        public static GridLayoutGroup AddGrid(GameObject holder)
        {
            return holder.AddComponent<GridLayoutGroup>();
        }

        public static RawCountGrid AddRawCountGrid(GameObject holder)
        {
            return holder.AddComponent<RawCountGrid>();
        }

        public static void StoreConstraintCount(RawCountGrid grid, int count)
        {
            grid.SetStoredConstraintCount(count);
        }

        public static void ConfigureGrid(GridLayoutGroup grid, int constraint, int count, float cellWidth, float cellHeight, float spacingX,
                                         float spacingY, int paddingLeft, int paddingRight)
        {
            grid.constraint = (GridLayoutGroup.Constraint)constraint;
            grid.constraintCount = count;
            grid.cellSize = new Vector2(cellWidth, cellHeight);
            grid.spacing = new Vector2(spacingX, spacingY);
            grid.padding = new RectOffset(paddingLeft, paddingRight, 0, 0);
        }

        public static void SetFill(GridLayoutGroup grid, int corner, int axis)
        {
            grid.startCorner = (GridLayoutGroup.Corner)corner;
            grid.startAxis = (GridLayoutGroup.Axis)axis;
        }

        public static int SetConstraintCount(GridLayoutGroup grid, int count)
        {
            grid.constraintCount = count;
            return grid.constraintCount;
        }

        public static void SetSizes(FixedLayoutElement element, float minW, float preferredW, float flexibleW, float minH, float preferredH,
                                    float flexibleH)
        {
            element.minW = minW;
            element.preferredW = preferredW;
            element.flexibleW = flexibleW;
            element.minH = minH;
            element.preferredH = preferredH;
            element.flexibleH = flexibleH;
        }

        public static void SetAlignment(LayoutGroup group, int alignment)
        {
            group.childAlignment = (TextAnchor)alignment;
        }

        public static void SetPadding(LayoutGroup group, int left, int right, int top, int bottom)
        {
            group.padding = new RectOffset(left, right, top, bottom);
        }

        public static void SetSamePadding(LayoutGroup group)
        {
            group.padding = group.padding;
        }

        public static void IgnoreLayout(GameObject holder)
        {
            holder.AddComponent<LayoutElement>().ignoreLayout = true;
        }

        // "x,y wxh" of the child's rect, x from the parent's left edge and y down from its top edge.
        public static string Place(RectTransform child)
        {
            return Place(child, true);
        }

        static string Place(RectTransform child, bool withSize)
        {
            Rect parent = ((RectTransform)child.parent).rect;
            Rect own = child.rect;
            Vector3 local = child.localPosition;
            string position = F(local.x + own.xMin - parent.xMin) + "," + F(parent.yMax - (local.y + own.yMax));
            return withSize ? position + " " + F(own.width) + "x" + F(own.height) : position;
        }

        // Every child's placement, in child order.
        public static string Placement(RectTransform group)
        {
            return PlaceChildren(group, true);
        }

        // Every child's "x,y" only.
        public static string Positions(RectTransform group)
        {
            return PlaceChildren(group, false);
        }

        static string PlaceChildren(RectTransform group, bool withSize)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < group.childCount; i++)
            {
                if (i > 0)
                    text.Append(' ');
                text.Append(Place((RectTransform)group.GetChild(i), withSize));
            }
            return text.ToString();
        }

        // "min,preferred,flexible x min,preferred,flexible" as the group reports them.
        public static string Totals(LayoutGroup group)
        {
            return F(group.minWidth) + "," + F(group.preferredWidth) + "," + F(group.flexibleWidth) + " x " + F(group.minHeight) + ","
                   + F(group.preferredHeight) + "," + F(group.flexibleHeight);
        }
    }
}
