using System;
using ZolvaEngine;

// Drops ANCHOR_N boxes (1,000 when unset) at the anchors' start positions: a grid of 10 x 10
// columns 1.2 metres apart, layer after layer 1.2 metres up from 2 metres. The player times the
// physics steps that follow and prints the result.
public class Physics3DAnchor : MonoBehaviour
{
    const float Spacing = 1.2f;
    const float LowestLayer = 2f;

    public GameObject box;

    static int BodyCount()
    {
        int count;
        string text = Environment.GetEnvironmentVariable("ANCHOR_N");
        return text != null && int.TryParse(text, out count) && count > 0 ? count : 1000;
    }

    void Start()
    {
        int count = BodyCount();
        for (int i = 0; i < count; ++i)
        {
            float x = Spacing * (i % 10 - 4.5f);
            float z = Spacing * ((i / 10) % 10 - 4.5f);
            float y = LowestLayer + Spacing * (i / 100);
            GameObject body = Instantiate(box);
            body.transform.position = new Vector3(x, y, z);
        }
        DestroyImmediate(box);
    }
}
