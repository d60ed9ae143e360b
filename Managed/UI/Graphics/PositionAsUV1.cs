using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // Gives each vertex its position as its second texture coordinate, for shaders that shade by
    // place in the rect.
    public class PositionAsUV1 : BaseVertexEffect
    {
        public override void ModifyVertices(List<UIVertex> verts)
        {
            if (!IsActive())
                return;
            for (int i = 0; i < verts.Count; i++)
            {
                UIVertex vert = verts[i];
                vert.uv1 = new Vector2(vert.position.x, vert.position.y);
                verts[i] = vert;
            }
        }
    }
}
