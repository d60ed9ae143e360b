using System.Collections.Generic;
using System.Reflection;
using ZolvaEngine;

// Answers the canvases' will-render event as the UI library's graphics do: a red quad filling the
// quad renderer's rectangle, and the text laid out with the font in the label's rectangle, each
// with the engine's default UI material.
public class CanvasPainter : MonoBehaviour
{
    public CanvasRenderer quad;
    public CanvasRenderer label;
    public Font font;
    public string text;

    static readonly Color32 s_QuadColor = new Color32(255, 0, 0, 255);
    static readonly Color s_TextColor = new Color(1f, 1f, 0f, 1f);

    readonly List<UIVertex> m_Vertices = new List<UIVertex>();
    TextGenerator m_Generator;
    bool m_Logged;

    void OnEnable()
    {
        m_Generator = new TextGenerator();
        Canvas.willRenderCanvases += Paint;
    }

    void OnDisable()
    {
        Canvas.willRenderCanvases -= Paint;
    }

    void Paint()
    {
        PaintQuad();
        int glyphVertices = PaintLabel();
        if (!m_Logged)
        {
            m_Logged = true;
            Debug.Log("CanvasPainter: quad of " + m_Vertices.Count + " vertices, label of " + glyphVertices + " vertices");
        }
    }

    void PaintQuad()
    {
        Rect r = quad.GetComponent<RectTransform>().rect;
        m_Vertices.Clear();
        AddCorner(r.xMin, r.yMin);
        AddCorner(r.xMin, r.yMax);
        AddCorner(r.xMax, r.yMax);
        AddCorner(r.xMax, r.yMin);
        quad.SetMaterial(Canvas.GetDefaultCanvasMaterial(), null);
        quad.SetVertices(m_Vertices);
    }

    void AddCorner(float x, float y)
    {
        UIVertex vertex = UIVertex.simpleVert;
        vertex.position = new Vector3(x, y, 0f);
        vertex.color = s_QuadColor;
        m_Vertices.Add(vertex);
    }

    // The generator's vertices are placed around the rect transform's pivot, which is the
    // renderer's own origin.
    int PaintLabel()
    {
        RectTransform rect = label.GetComponent<RectTransform>();
        Vector2 size = rect.rect.size;
        Populate(text, size, rect.pivot);
        List<UIVertex> glyphs = new List<UIVertex>();
        m_Generator.GetVertices(glyphs);
        label.SetMaterial(Canvas.GetDefaultCanvasTextMaterial(), font.material.mainTexture);
        label.SetVertices(glyphs);
        return glyphs.Count;
    }

    // The generator's settings-taking front belongs to the UI library; its engine-facing entry
    // is reached here by name.
    void Populate(string value, Vector2 extents, Vector2 pivot)
    {
        MethodInfo populate = typeof(TextGenerator).GetMethod("Populate_Internal", BindingFlags.Instance | BindingFlags.NonPublic);
        populate.Invoke(m_Generator, new object[] {
            value, font, s_TextColor, 64, 1f, 1f, FontStyle.Normal, false, false, 0, 0, 0, 0, false,
            TextAnchor.MiddleCenter, extents.x, extents.y, pivot.x, pivot.y, false });
    }
}
