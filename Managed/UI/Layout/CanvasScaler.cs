using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // Decides, each frame, how large its root canvas is drawn on the current screen: a constant
    // factor, a factor following the screen size against a reference resolution, or one keeping
    // physical sizes from the screen's dots per inch. A world-space canvas gets a fixed factor.
    // Only changed values reach the canvas.
    public class CanvasScaler : UIBehaviour
    {
        public enum ScaleMode
        {
            ConstantFactor = 0,
            MatchScreenSize = 1,
            MatchPhysicalSize = 2
        }

        public enum ScreenMatchMode
        {
            BlendWidthAndHeight = 0,
            UseSmallerRatio = 1,
            UseLargerRatio = 2
        }

        public enum Unit
        {
            Centimeters = 0,
            Millimeters = 1,
            Inches = 2,
            Points = 3,
            Picas = 4
        }

        // What a fresh canvas holds, and what a disabled scaler gives back.
        const float k_CanvasScaleFactor = 1;
        const float k_CanvasReferencePixelsPerUnit = 100;

        [SerializeField] protected ScaleMode m_ScaleMode = ScaleMode.ConstantFactor;
        [SerializeField] protected float m_ReferencePixelsPerUnit = 100;
        [SerializeField] protected float m_ScaleFactor = 1;
        [SerializeField] protected Vector2 m_ReferenceResolution = new Vector2(800, 600);
        [SerializeField] protected ScreenMatchMode m_ScreenMatchMode = ScreenMatchMode.BlendWidthAndHeight;
        [SerializeField] protected float m_WidthHeightBlend = 0;
        [SerializeField] protected Unit m_PhysicalUnit = Unit.Points;
        [SerializeField] protected float m_FallbackScreenDPI = 96;
        [SerializeField] protected float m_DefaultSpriteDPI = 96;
        [SerializeField] protected float m_DynamicPixelsPerUnit = 1;

        Canvas m_Canvas;
        // Start at a fresh canvas's values, so an unchanged factor never reaches the canvas.
        float m_PrevScaleFactor = k_CanvasScaleFactor;
        float m_PrevReferencePixelsPerUnit = k_CanvasReferencePixelsPerUnit;

        protected CanvasScaler()
        {
        }

        public ScaleMode scaleMode
        {
            get { return m_ScaleMode; }
            set { m_ScaleMode = value; }
        }

        // Sprite pixels per UI unit at factor 1.
        public float referencePixelsPerUnit
        {
            get { return m_ReferencePixelsPerUnit; }
            set { m_ReferencePixelsPerUnit = value; }
        }

        public float scaleFactor
        {
            get { return m_ScaleFactor; }
            set { m_ScaleFactor = value; }
        }

        public Vector2 referenceResolution
        {
            get { return m_ReferenceResolution; }
            set { m_ReferenceResolution = value; }
        }

        public ScreenMatchMode screenMatchMode
        {
            get { return m_ScreenMatchMode; }
            set { m_ScreenMatchMode = value; }
        }

        // 0 follows the width, 1 the height.
        public float widthHeightBlend
        {
            get { return m_WidthHeightBlend; }
            set { m_WidthHeightBlend = value; }
        }

        public Unit physicalUnit
        {
            get { return m_PhysicalUnit; }
            set { m_PhysicalUnit = value; }
        }

        // Used when the screen reports 0 dots per inch.
        public float fallbackScreenDPI
        {
            get { return m_FallbackScreenDPI; }
            set { m_FallbackScreenDPI = value; }
        }

        public float defaultSpriteDPI
        {
            get { return m_DefaultSpriteDPI; }
            set { m_DefaultSpriteDPI = value; }
        }

        // The factor of a world-space canvas.
        public float dynamicPixelsPerUnit
        {
            get { return m_DynamicPixelsPerUnit; }
            set { m_DynamicPixelsPerUnit = value; }
        }

        protected override void OnEnable()
        {
            m_Canvas = GetComponent<Canvas>();
            ApplyScaling();
        }

        protected override void OnDisable()
        {
            SetCanvasScaleFactor(k_CanvasScaleFactor);
            SetCanvasReferencePixelsPerUnit(k_CanvasReferencePixelsPerUnit);
        }

        protected virtual void Update()
        {
            ApplyScaling();
        }

        // A nested canvas takes its root's values, so only a root canvas is scaled.
        protected virtual void ApplyScaling()
        {
            if (m_Canvas == null || !m_Canvas.isRootCanvas)
                return;
            if (m_Canvas.renderMode == RenderMode.WorldSpace)
            {
                ApplyWorldCanvas();
                return;
            }
            switch (m_ScaleMode)
            {
                case ScaleMode.ConstantFactor:
                    ApplyConstantFactor();
                    break;
                case ScaleMode.MatchScreenSize:
                    ApplyScreenSizeMatch();
                    break;
                case ScaleMode.MatchPhysicalSize:
                    ApplyPhysicalSize();
                    break;
            }
        }

        protected virtual void ApplyWorldCanvas()
        {
            SetCanvasScaleFactor(m_DynamicPixelsPerUnit);
            SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
        }

        protected virtual void ApplyConstantFactor()
        {
            SetCanvasScaleFactor(m_ScaleFactor);
            SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
        }

        // The width and height blend works on logarithms, so a screen twice as wide and half as high
        // as the reference comes out at factor 1 with a blend of 0.5.
        protected virtual void ApplyScreenSizeMatch()
        {
            Vector2 screenSize = new Vector2(Screen.width, Screen.height);
            float factor = 0;
            switch (m_ScreenMatchMode)
            {
                case ScreenMatchMode.BlendWidthAndHeight:
                {
                    float logWidth = Mathf.Log(screenSize.x / m_ReferenceResolution.x, 2);
                    float logHeight = Mathf.Log(screenSize.y / m_ReferenceResolution.y, 2);
                    float blend = Mathf.Lerp(logWidth, logHeight, m_WidthHeightBlend);
                    factor = Mathf.Pow(2, blend);
                    break;
                }
                case ScreenMatchMode.UseSmallerRatio:
                    factor = Mathf.Min(screenSize.x / m_ReferenceResolution.x, screenSize.y / m_ReferenceResolution.y);
                    break;
                case ScreenMatchMode.UseLargerRatio:
                    factor = Mathf.Max(screenSize.x / m_ReferenceResolution.x, screenSize.y / m_ReferenceResolution.y);
                    break;
            }
            SetCanvasScaleFactor(factor);
            SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
        }

        // A screen of unknown density reports 0 or, from the device table, -1: either would give
        // the canvas a factor of 0 or below, so both take the fallback.
        protected virtual void ApplyPhysicalSize()
        {
            float dpi = Screen.dpi;
            if (dpi <= 0)
                dpi = m_FallbackScreenDPI;
            float unitsPerInch = UnitsPerInch(m_PhysicalUnit);
            SetCanvasScaleFactor(dpi / unitsPerInch);
            SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit * unitsPerInch / m_DefaultSpriteDPI);
        }

        static float UnitsPerInch(Unit unit)
        {
            switch (unit)
            {
                case Unit.Centimeters: return 2.54f;
                case Unit.Millimeters: return 25.4f;
                case Unit.Inches: return 1;
                case Unit.Points: return 72;
                case Unit.Picas: return 6;
            }
            return 1;
        }

        // Without a canvas, a value that has to change raises the null-reference error.
        protected void SetCanvasScaleFactor(float factor)
        {
            if (factor == m_PrevScaleFactor)
                return;
            m_Canvas.scaleFactor = factor;
            m_PrevScaleFactor = factor;
        }

        protected void SetCanvasReferencePixelsPerUnit(float value)
        {
            if (value == m_PrevReferencePixelsPerUnit)
                return;
            m_Canvas.referencePixelsPerUnit = value;
            m_PrevReferencePixelsPerUnit = value;
        }
    }
}
