using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The sink of one UI graphic: its vertices (quads of four), colour, material and mask flag go
    // to the engine, which copies them into the graphic's canvas.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class CanvasRenderer : Component
    {
        // The canvas batches an element's vertices with 16-bit indices.
        const int k_MaxVertices = 65535;
        const string k_TooManyVertices = "A canvas renderer takes at most {0} vertices; the element is drawn without any.";

        public void SetColor(Color color)
        {
            INTERNAL_CALL_SetColor(this, ref color);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetColor(CanvasRenderer self, ref Color color);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color GetColor();

        public extern bool isMask
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetMaterial(Material material, Texture texture);

        // Over the limit the list is emptied and the element has no vertices until it sends a valid list.
        public void SetVertices(List<UIVertex> vertices)
        {
            if (vertices != null && vertices.Count > k_MaxVertices)
            {
                WarnTooManyVertices();
                vertices.Clear();
            }
            SetVerticesInternal(vertices);
        }

        // The first size vertices of the array.
        public void SetVertices(UIVertex[] vertices, int size)
        {
            if (size > k_MaxVertices)
            {
                WarnTooManyVertices();
                size = 0;
            }
            SetVerticesInternalArray(vertices, size);
        }

        void WarnTooManyVertices()
        {
            Debug.LogWarning(string.Format(k_TooManyVertices, (ushort)k_MaxVertices), this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetVerticesInternal(List<UIVertex> vertices);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetVerticesInternalArray(UIVertex[] vertices, int size);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear();

        // The element's place in the drawing order under its sorting canvas; -1 before the canvas placed it.
        public extern int absoluteDepth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
