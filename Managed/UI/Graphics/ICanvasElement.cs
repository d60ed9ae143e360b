namespace ZolvaEngine.UI
{
    // The stages of the once-per-frame rebuild, in the order the registry runs them: the first
    // three over the layout queue, the next two over the graphic queue.
    public enum CanvasUpdate
    {
        PreLayout = 0,
        Layout = 1,
        PostLayout = 2,
        PreRender = 3,
        LatePreRender = 4,
        // One past the last stage; no pass runs it.
        MaxUpdateValue = 5
    }

    // Anything that can queue with the canvas update registry.
    public interface ICanvasElement
    {
        // The element's work for one stage; stages it has nothing to do in are ignored.
        void Rebuild(CanvasUpdate executing);

        // Sorts the layout queue (parents first) and is the context of a logged rebuild failure.
        Transform transform { get; }

        // True once the engine object behind the element is gone; the registry then drops it.
        bool IsDestroyed();
    }
}
