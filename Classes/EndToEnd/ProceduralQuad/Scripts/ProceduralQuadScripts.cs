using System.Threading;
using ZolvaEngine;

// Takes the renderer's own copy of its procedural material at start. The copy shows the shared
// textures until its first rebuild, which makes and generates textures of its own. Each frame
// lasts at least 2 ms, so the blinking material's half second of real time has passed by frame 250
// however fast the frames run.
public class MaterialCopier : MonoBehaviour
{
    Material shared;
    ProceduralMaterial copy;
    int frame;
    bool ownTexture;

    void Start()
    {
        shared = GetComponent<Renderer>().sharedMaterial;
        copy = GetComponent<Renderer>().material as ProceduralMaterial;
        Debug.Log("Copier: copied " + shared.name + ", a new procedural material: " + (copy != null && copy != shared));
    }

    void Update()
    {
        frame++;
        if (frame == 1)
            Debug.Log("Copier: frame 1 own texture: " + (copy.mainTexture != shared.mainTexture));
        if (frame == 40)
            copy.RebuildTextures();
        // The copy's textures take the place of the shared ones once the procedural thread has
        // generated them, some frames after the rebuild.
        if (!ownTexture && copy.mainTexture != shared.mainTexture)
        {
            ownTexture = true;
            Debug.Log("Copier: own texture " + (frame > 40 ? "after" : "before") + " the rebuild");
        }
        Thread.Sleep(2);
    }
}

// Reads the generated pixels of the renderer's material's texture once it is on screen.
public class PixelReader : MonoBehaviour
{
    int frame;

    void Update()
    {
        if (++frame != 2)
            return;
        ProceduralTexture texture = GetComponent<Renderer>().sharedMaterial.mainTexture as ProceduralTexture;
        Color32[] pixels = texture.GetPixels32();
        if (pixels == null)
        {
            Debug.Log("Reader: " + texture.name + " unreadable");
            return;
        }
        Debug.Log("Reader: " + texture.name + " " + pixels.Length + " pixels, first " + Rgb(pixels[0]) + ", ninth " + Rgb(pixels[8]));
    }

    static string Rgb(Color32 c)
    {
        return "(" + c.r + ", " + c.g + ", " + c.b + ")";
    }
}
