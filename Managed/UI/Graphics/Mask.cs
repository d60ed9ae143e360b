using System.Collections.Generic;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // Turns the graphic of its game object into a stencil mask: the canvas writes the graphic's
    // shape into the stencil buffer, and the maskable graphics below draw only inside it. The mask
    // graphic itself draws with a private copy of its material, with or without colour writes.
    public class Mask : UIBehaviour, IGraphicEnabledDisabled, IMask, ICanvasRaycastFilter, IMaterialModifier
    {
        // The shader properties of "UI/Default" that masking writes.
        internal const string k_ColorMaskProperty = "_ColorMask";
        const int k_AllColourChannels = 15;

        const string k_CopyName = "Mask Material - {0}";
        const string k_NoColorMask = "The material {0} has no {1} property: the mask graphic cannot hide itself.";

        [SerializeField] bool m_ShowMaskGraphic = true;

        [System.NonSerialized] Material m_RenderMaterial;
        [System.NonSerialized] Graphic m_Graphic;
        [System.NonSerialized] RectTransform m_RectTransform;

        protected Mask()
        {
        }

        public Graphic graphic
        {
            get
            {
                if (m_Graphic == null)
                    m_Graphic = GetComponent<Graphic>();
                return m_Graphic;
            }
        }

        public RectTransform rectTransform
        {
            get
            {
                if (ReferenceEquals(m_RectTransform, null))
                    m_RectTransform = GetComponent<RectTransform>();
                return m_RectTransform;
            }
        }

        public bool showMaskGraphic
        {
            get { return m_ShowMaskGraphic; }
            set
            {
                if (m_ShowMaskGraphic == value)
                    return;
                m_ShowMaskGraphic = value;
                if (graphic != null)
                    graphic.SetMaterialDirty();
            }
        }

        public virtual bool MaskEnabled()
        {
            return IsActive() && graphic != null;
        }

        public virtual void OnSiblingGraphicEnabledDisabled()
        {
            NotifyMaskStateChanged();
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            NotifyMaskStateChanged();
        }

        protected override void OnDisable()
        {
            base.OnDisable();
            ClearCachedMaterial();
            NotifyMaskStateChanged();
        }

        // No activity test: a disabled mask component still clips hits.
        public virtual bool IsRaycastLocationValid(Vector2 sp, Camera eventCamera)
        {
            return RectTransformUtility.RectangleContainsScreenPoint(rectTransform, sp, eventCamera);
        }

        // Every call replaces the previous copy.
        public virtual Material GetModifiedMaterial(Material baseMaterial)
        {
            ClearCachedMaterial();
            if (!IsActive())
                return baseMaterial;
            m_RenderMaterial = new Material(baseMaterial);
            m_RenderMaterial.name = string.Format(k_CopyName, baseMaterial.name);
            m_RenderMaterial.hideFlags = HideFlags.HideAndDontSave;
            if (m_RenderMaterial.HasProperty(k_ColorMaskProperty))
                m_RenderMaterial.SetInt(k_ColorMaskProperty, m_ShowMaskGraphic ? k_AllColourChannels : 0);
            else
                Debug.LogWarning(string.Format(k_NoColorMask, baseMaterial.name, k_ColorMaskProperty), baseMaterial);
            return m_RenderMaterial;
        }

        void ClearCachedMaterial()
        {
            if (m_RenderMaterial != null)
                Misc.DestroyImmediate(m_RenderMaterial);
            m_RenderMaterial = null;
        }

        // The renderer's mask flag follows this component; every maskable graphic below, except
        // those on the mask's own game object, recomputes its masking.
        void NotifyMaskStateChanged()
        {
            if (graphic != null)
            {
                graphic.canvasRenderer.isMask = IsActive();
                graphic.SetMaterialDirty();
            }
            List<Component> components = ComponentListPool.Get();
            GetComponentsInChildren(components);
            for (int i = 0; i < components.Count; i++)
            {
                Component component = components[i];
                if (component == null || component.gameObject == gameObject)
                    continue;
                IMaskable maskable = component as IMaskable;
                if (maskable != null)
                    maskable.ParentMaskStateChanged();
            }
            ComponentListPool.Release(components);
        }
    }
}
