using ZolvaEngine;

// Logs a filter's first call: its source and where it writes.
static class FilterLog
{
    public static void First(ref bool logged, string filter, RenderTexture source, RenderTexture destination)
    {
        if (logged)
            return;
        logged = true;
        Debug.Log("ImageFilters: " + filter + " from " + source.width + "x" + source.height + " into "
                  + (destination == null ? "the screen" : "a texture"));
    }
}

// After the opaque objects: exchanges red and green through pass 0 of its material.
public class SwapOpaque : MonoBehaviour
{
    public Material material;
    bool logged;

    [ImageEffectOpaque]
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        FilterLog.First(ref logged, "swap", source, destination);
        Graphics.Blit(source, destination, material, 0);
    }
}

// After the transparent objects: copies the picture on unchanged.
public class CopyFinal : MonoBehaviour
{
    bool logged;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        FilterLog.First(ref logged, "copy", source, destination);
        Graphics.Blit(source, destination);
    }
}

// Last: halves the picture's colour with every pass of its material.
public class HalveFinal : MonoBehaviour
{
    public Material material;
    bool logged;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        FilterLog.First(ref logged, "halve", source, destination);
        Graphics.Blit(source, destination, material);
    }
}
