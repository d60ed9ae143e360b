using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // A mask: a component that clips what is drawn below it.
    public interface IMask
    {
        bool MaskEnabled();
    }

    // Something below a mask that must recompute its masking when a mask above it changes.
    public interface IMaskable
    {
        void ParentMaskStateChanged();
    }

    // A graphic that takes part in stencil masking: below n enabled masks it draws with a shared
    // stencil copy of its material whose reference is (1 << n) - 1, so only pixels inside all of
    // them pass. The mask state is recomputed on the first material read after enable, a parent
    // change or a parent mask change.
    public abstract class MaskableGraphic : Graphic, IMaskable
    {
        const int k_MaxStencilDepth = 8;

        [SerializeField] bool m_Maskable = true;

        [System.NonSerialized] protected Material m_MaskMaterial;
        [System.NonSerialized] protected bool m_IncludeForMasking;
        [System.NonSerialized] protected int m_StencilValue;
        [System.NonSerialized] protected bool m_ShouldRecalculate = true;

        public bool maskable
        {
            get { return m_Maskable; }
            set
            {
                if (value == m_Maskable)
                    return;
                m_Maskable = value;
                SetMaterialDirty();
            }
        }

        // Masked: the stencil copy, taken again whenever it was released; a base material that
        // cannot be masked draws unmasked.
        public override Material material
        {
            get
            {
                RefreshMaskState();
                if (m_IncludeForMasking)
                {
                    if (m_MaskMaterial == null)
                        m_MaskMaterial = StencilMaterial.Add(base.material, (1 << m_StencilValue) - 1);
                    if (m_MaskMaterial != null)
                        return m_MaskMaterial;
                }
                return base.material;
            }
            set { base.material = value; }
        }

        // Every material change releases the stencil copy; the next read takes it again.
        public override void SetMaterialDirty()
        {
            base.SetMaterialDirty();
            ClearMaskMaterial();
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            m_ShouldRecalculate = true;
        }

        protected override void OnDisable()
        {
            base.OnDisable();
            ClearMaskMaterial();
        }

        protected override void OnTransformParentChanged()
        {
            base.OnTransformParentChanged();
            m_ShouldRecalculate = true;
        }

        public virtual void ParentMaskStateChanged()
        {
            m_ShouldRecalculate = true;
            SetMaterialDirty();
        }

        void ClearMaskMaterial()
        {
            StencilMaterial.Remove(m_MaskMaterial);
            m_MaskMaterial = null;
        }

        void RefreshMaskState()
        {
            if (!m_ShouldRecalculate)
                return;
            m_StencilValue = ComputeStencilDepth();
            m_IncludeForMasking = false;
            List<Component> components = ComponentListPool.Get();
            for (Transform t = transform.parent; m_Maskable && t != null; t = t.parent)
            {
                t.GetComponents(typeof(IMask), components);
                if (components.Count > 0)
                {
                    m_IncludeForMasking = true;
                    break;
                }
            }
            ComponentListPool.Release(components);
            m_ShouldRecalculate = false;
        }

        // One per ancestor with an enabled mask, at most eight.
        int ComputeStencilDepth()
        {
            int depth = 0;
            List<Component> components = ComponentListPool.Get();
            for (Transform t = transform.parent; t != null; t = t.parent)
            {
                t.GetComponents(typeof(IMask), components);
                for (int i = 0; i < components.Count; i++)
                {
                    if ((components[i] as IMask).MaskEnabled())
                    {
                        depth = Mathf.Clamp(depth + 1, 0, k_MaxStencilDepth);
                        break;
                    }
                }
            }
            ComponentListPool.Release(components);
            return depth;
        }
    }
}
