using System.Collections.Generic;
using System.Text;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    public static class VertexEffectScenarios
    {
        public static BaseVertexEffect Add(GameObject holder, string kind)
        {
            switch (kind)
            {
                case "Shadow":
                    return holder.AddComponent<Shadow>();
                case "Outline":
                    return holder.AddComponent<Outline>();
                default:
                    return holder.AddComponent<PositionAsUV1>();
            }
        }

        // One quad of width 10 at the origin whose vertices have the given alpha, run through the
        // effect: "count: x,y a; ..." with one entry per block of four.
        public static string Apply(BaseVertexEffect effect, int alpha)
        {
            var verts = new List<UIVertex>(4);
            for (int i = 0; i < 4; i++)
            {
                UIVertex v = UIVertex.simpleVert;
                v.position = new Vector3(i < 2 ? 0f : 10f, i == 1 || i == 2 ? 10f : 0f, 0f);
                v.color = new Color32(255, 255, 255, (byte)alpha);
                verts.Add(v);
            }
            effect.ModifyVertices(verts);
            var text = new StringBuilder(verts.Count + ":");
            for (int i = 0; i < verts.Count; i += 4)
            {
                UIVertex v = verts[i];
                text.Append(" " + v.position.x + "," + v.position.y + " " + v.color.r + "/" + v.color.a);
            }
            return text.ToString();
        }

        // The second UVs of the same quad after the effect.
        public static string SecondUVs(BaseVertexEffect effect)
        {
            var verts = new List<UIVertex>();
            UIVertex v = UIVertex.simpleVert;
            v.position = new Vector3(3f, -4f, 0f);
            verts.Add(v);
            effect.ModifyVertices(verts);
            return verts[0].uv1.x + "," + verts[0].uv1.y;
        }

        public static void SetColor(Shadow shadow, float r, float g, float b, float a)
        {
            shadow.effectColor = new Color(r, g, b, a);
        }

        public static string SetDistance(Shadow shadow, float x, float y)
        {
            shadow.effectDistance = new Vector2(x, y);
            return shadow.effectDistance.x + "," + shadow.effectDistance.y;
        }

        public static void SetUseGraphicAlpha(Shadow shadow, bool use)
        {
            shadow.useGraphicAlpha = use;
        }
    }
}
