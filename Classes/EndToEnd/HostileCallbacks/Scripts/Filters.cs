using ZolvaEngine;

// A hostile handler that is one of its camera's image filters: it passes the picture on, then
// hears "OnRenderImage" (so every action it takes comes after its own drawing).
public class HostileFilter : Hostile
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Graphics.Blit(source, destination);
        Hear("OnRenderImage", null);
    }
}

// The same, in the opaque-only chain, which runs before the transparent objects and the final chain.
public class HostileOpaqueFilter : Hostile
{
    [ImageEffectOpaque]
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Graphics.Blit(source, destination);
        Hear("OnRenderImage", null);
    }
}

// A witness filter: passes the picture on and notes "<name>: OnRenderImage <label>".
public class Lens : MonoBehaviour
{
    public string label = "";

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Graphics.Blit(source, destination);
        Director.Note(name + ": OnRenderImage " + label);
    }
}
