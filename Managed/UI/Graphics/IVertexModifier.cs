using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // A component beside a graphic that edits the graphic's generated quads in place, four
    // vertices a quad, before they reach the canvas renderer.
    public interface IVertexModifier
    {
        void ModifyVertices(List<UIVertex> verts);
    }
}
