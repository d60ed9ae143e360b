using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // Draws a copy of the graphic's vertices under them, offset and in one colour.
    public class Shadow : BaseVertexEffect
    {
        const float k_MaxEffectDistance = 600f;

        [SerializeField] Color m_EffectColor = new Color(0f, 0f, 0f, 0.5f);
        [SerializeField] Vector2 m_EffectDistance = new Vector2(1f, -1f);
        [SerializeField] bool m_UseGraphicAlpha = true;

        public Color effectColor
        {
            get { return m_EffectColor; }
            set
            {
                m_EffectColor = value;
                SetGraphicVerticesDirty();
            }
        }

        // Each component is kept within ±600.
        public Vector2 effectDistance
        {
            get { return m_EffectDistance; }
            set
            {
                value.x = Mathf.Clamp(value.x, -k_MaxEffectDistance, k_MaxEffectDistance);
                value.y = Mathf.Clamp(value.y, -k_MaxEffectDistance, k_MaxEffectDistance);
                if (m_EffectDistance == value)
                    return;
                m_EffectDistance = value;
                SetGraphicVerticesDirty();
            }
        }

        // The shadow's alpha is scaled by each vertex's own alpha.
        public bool useGraphicAlpha
        {
            get { return m_UseGraphicAlpha; }
            set
            {
                m_UseGraphicAlpha = value;
                SetGraphicVerticesDirty();
            }
        }

        // Turns the vertices in [start, end) into the shadow and appends unchanged copies of them,
        // which are drawn after it, on top. The list grows once, so the appends never reallocate.
        protected void ApplyShadow(List<UIVertex> verts, Color32 color, int start, int end, float x, float y)
        {
            int neededCapacity = verts.Count * 2;
            if (verts.Capacity < neededCapacity)
                verts.Capacity = neededCapacity;
            for (int i = start; i < end; ++i)
            {
                UIVertex vt = verts[i];
                verts.Add(vt);
                Vector3 v = vt.position;
                v.x += x;
                v.y += y;
                vt.position = v;
                Color32 newColor = color;
                if (m_UseGraphicAlpha)
                    newColor.a = (byte)((newColor.a * verts[i].color.a) / 255);
                vt.color = newColor;
                verts[i] = vt;
            }
        }

        public override void ModifyVertices(List<UIVertex> verts)
        {
            if (!IsActive())
                return;
            ApplyShadow(verts, effectColor, 0, verts.Count, effectDistance.x, effectDistance.y);
        }
    }
}
