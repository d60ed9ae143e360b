namespace ZolvaEngine.UI
{
    // A component that reports, per axis, the size it must have, would like and the share of extra
    // room it takes. A negative value leaves that value to the other elements of its game object.
    // Widths are computed and placed before any height is asked.
    public interface ILayoutElement
    {
        void CalculateLayoutInputHorizontal();
        void CalculateLayoutInputVertical();
        float minWidth { get; }
        float preferredWidth { get; }
        float flexibleWidth { get; }
        float minHeight { get; }
        float preferredHeight { get; }
        float flexibleHeight { get; }
        // On one game object the highest priority that sets a value decides.
        int layoutPriority { get; }
    }

    // A component that sets sizes and positions during the layout stage, widths first.
    public interface ILayoutController
    {
        void SetLayoutHorizontal();
        void SetLayoutVertical();
    }

    // A controller of its children's rect transforms.
    public interface ILayoutGroup : ILayoutController
    {
    }

    // A controller of its own rect transform; it runs before the other controllers of its game object.
    public interface ILayoutSelfController : ILayoutController
    {
    }

    // A rect transform that its parent layout group leaves out while ignoreLayout is true.
    public interface ILayoutIgnorer
    {
        bool ignoreLayout { get; }
    }
}
