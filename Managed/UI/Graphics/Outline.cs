using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // Four shadows, one towards each diagonal, under the graphic: 5 times its vertices, the shadow
    // blocks first and the unchanged vertices last.
    public class Outline : Shadow
    {
        public override void ModifyVertices(List<UIVertex> verts)
        {
            if (!IsActive())
                return;
            int count = verts.Count;
            Vector2 distance = effectDistance;
            // Each pass turns the previous pass's appended copies into the next shadow.
            ApplyShadow(verts, effectColor, 0, count, distance.x, distance.y);
            ApplyShadow(verts, effectColor, count, count * 2, distance.x, -distance.y);
            ApplyShadow(verts, effectColor, count * 2, count * 3, -distance.x, distance.y);
            ApplyShadow(verts, effectColor, count * 3, count * 4, -distance.x, -distance.y);
        }
    }
}
