namespace ZolvaEngine
{
    // Where a canvas draws its UI: over the screen after every camera, in front of one camera, or
    // in the world like any other object. The engine's values.
    public enum RenderMode
    {
        ScreenSpaceOverlay = 0,
        ScreenSpaceCamera = 1,
        WorldSpace = 2
    }
}
