namespace ZolvaEngine.UI
{
    // Children one below the other, top to bottom.
    public class VerticalLayoutGroup : HorizontalOrVerticalLayoutGroup
    {
        protected VerticalLayoutGroup()
        {
        }

        public override void CalculateLayoutInputHorizontal()
        {
            base.CalculateLayoutInputHorizontal();
            ComputeTotalsAlongAxis(0, true);
        }

        public override void CalculateLayoutInputVertical()
        {
            ComputeTotalsAlongAxis(1, true);
        }

        public override void SetLayoutHorizontal()
        {
            PlaceChildrenAlongAxis(0, true);
        }

        public override void SetLayoutVertical()
        {
            PlaceChildrenAlongAxis(1, true);
        }
    }
}
