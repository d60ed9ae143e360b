using System.Collections.Generic;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // A component beside a graphic that edits the graphic's generated vertices. Enabling, disabling
    // and every change of a setting make the graphic generate its vertices again.
    public abstract class BaseVertexEffect : UIBehaviour, IVertexModifier
    {
        [System.NonSerialized] Graphic m_Graphic;

        protected Graphic graphic
        {
            get
            {
                if (m_Graphic == null)
                    m_Graphic = GetComponent<Graphic>();
                return m_Graphic;
            }
        }

        // Marks the graphic's vertices dirty when it is alive.
        protected void SetGraphicVerticesDirty()
        {
            if (graphic != null)
                graphic.SetVerticesDirty();
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            SetGraphicVerticesDirty();
        }

        protected override void OnDisable()
        {
            SetGraphicVerticesDirty();
            base.OnDisable();
        }

        public abstract void ModifyVertices(List<UIVertex> verts);
    }
}
