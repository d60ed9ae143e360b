namespace ZolvaEngine.UI
{
    // Children side by side, left to right.
    public class HorizontalLayoutGroup : HorizontalOrVerticalLayoutGroup
    {
        protected HorizontalLayoutGroup()
        {
        }

        public override void CalculateLayoutInputHorizontal()
        {
            base.CalculateLayoutInputHorizontal();
            ComputeTotalsAlongAxis(0, false);
        }

        public override void CalculateLayoutInputVertical()
        {
            ComputeTotalsAlongAxis(1, false);
        }

        public override void SetLayoutHorizontal()
        {
            PlaceChildrenAlongAxis(0, false);
        }

        public override void SetLayoutVertical()
        {
            PlaceChildrenAlongAxis(1, false);
        }
    }
}
