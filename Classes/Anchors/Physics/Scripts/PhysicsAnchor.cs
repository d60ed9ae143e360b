using System;
using ZolvaEngine;

// Drops ANCHOR_N circles (500 when unset) into the box at the anchors' start positions: 25 to a
// row, 20 pixels apart, odd rows half a column to the right. The player times the physics steps
// that follow and prints the result.
public class PhysicsAnchor : MonoBehaviour
{
    const float PixelsPerMetre = 30f;
    const float BoxHeightPixels = 960f;

    public GameObject ball;

    static int BodyCount()
    {
        int count;
        string text = Environment.GetEnvironmentVariable("ANCHOR_N");
        return text != null && int.TryParse(text, out count) && count > 0 ? count : 500;
    }

    void Start()
    {
        int count = BodyCount();
        for (int i = 0; i < count; ++i)
        {
            int row = i / 25;
            float x = 80f + 20f * (i % 25) + (row % 2 == 1 ? 10f : 0f);
            float y = 40f + 20f * row;
            GameObject body = Instantiate(ball);
            body.transform.position = new Vector3(x / PixelsPerMetre, (BoxHeightPixels - y) / PixelsPerMetre, 0f);
        }
        DestroyImmediate(ball);
    }
}
