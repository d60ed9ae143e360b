namespace ZolvaEngine.UI
{
    // A component told whenever a graphic on its game object is enabled or disabled.
    public interface IGraphicEnabledDisabled
    {
        void OnSiblingGraphicEnabledDisabled();
    }
}
