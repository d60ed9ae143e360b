using System.Collections.Generic;
using ZolvaEngine;

// Answers the canvases' will-render event as the UI library's graphics do: each renderer gets a
// quad filling its rectangle, blue for the back one and red for the front one, with the engine's
// default UI material.
public class QuadPainter : MonoBehaviour
{
    public CanvasRenderer back;
    public CanvasRenderer front;

    readonly List<UIVertex> m_Vertices = new List<UIVertex>();

    void OnEnable()
    {
        Canvas.willRenderCanvases += Paint;
    }

    void OnDisable()
    {
        Canvas.willRenderCanvases -= Paint;
    }

    void Paint()
    {
        PaintQuad(back, new Color32(0, 0, 255, 255));
        PaintQuad(front, new Color32(255, 0, 0, 255));
    }

    void PaintQuad(CanvasRenderer renderer, Color32 color)
    {
        Rect r = renderer.GetComponent<RectTransform>().rect;
        m_Vertices.Clear();
        AddCorner(r.xMin, r.yMin, color);
        AddCorner(r.xMin, r.yMax, color);
        AddCorner(r.xMax, r.yMax, color);
        AddCorner(r.xMax, r.yMin, color);
        renderer.SetMaterial(Canvas.GetDefaultCanvasMaterial(), null);
        renderer.SetVertices(m_Vertices);
    }

    void AddCorner(float x, float y, Color32 color)
    {
        UIVertex vertex = UIVertex.simpleVert;
        vertex.position = new Vector3(x, y, 0f);
        vertex.color = color;
        m_Vertices.Add(vertex);
    }
}
