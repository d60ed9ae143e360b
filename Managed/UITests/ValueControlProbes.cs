using System.Globalization;
using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

namespace UITests
{
    // Value controls whose events land in the log as "v=<value>"; "down" marks the moment their
    // pointer-down handler returns.
    public class LoggedScrollbar : Scrollbar
    {
        protected override void Awake()
        {
            base.Awake();
            onValueChanged.AddListener(ValueLog.Add);
        }

        public override void OnPointerDown(PointerEventData eventData)
        {
            base.OnPointerDown(eventData);
            EventLog.Add("down");
        }
    }

    public class LoggedSlider : Slider
    {
        protected override void Awake()
        {
            base.Awake();
            onValueChanged.AddListener(ValueLog.Add);
        }

        public override void OnPointerDown(PointerEventData eventData)
        {
            base.OnPointerDown(eventData);
            EventLog.Add("down");
        }
    }

    // A scroll rect whose normalized position events land in the log as "n=(x, y)".
    public class LoggedScrollRect : ScrollRect
    {
        protected override void Awake()
        {
            base.Awake();
            onValueChanged.AddListener(position => EventLog.Add("n=(" + ValueLog.F(position.x) + ", " + ValueLog.F(position.y) + ")"));
        }
    }

    // An item that moves the scroll rect to its top while the layout asks for its sizes; "layout"
    // lands in the log each time.
    public class ScrollingLayoutElement : MonoBehaviour, ILayoutElement
    {
        public ScrollRect scroll;

        public void CalculateLayoutInputHorizontal() { }

        public void CalculateLayoutInputVertical()
        {
            EventLog.Add("layout");
            scroll.verticalNormalizedPosition = 1f;
        }

        public float minWidth { get { return -1f; } }
        public float preferredWidth { get { return -1f; } }
        public float flexibleWidth { get { return -1f; } }
        public float minHeight { get { return -1f; } }
        public float preferredHeight { get { return 60f; } }
        public float flexibleHeight { get { return -1f; } }
        public int layoutPriority { get { return 1; } }
    }

    public static class ValueLog
    {
        public static string F(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }

        public static void Add(float value)
        {
            EventLog.Add("v=" + F(value));
        }
    }

    public static class ValueControlScenarios
    {
        static string F(float value)
        {
            return ValueLog.F(value);
        }

        // "(minX, minY)-(maxX, maxY)" of the rect's anchors.
        public static string Anchors(RectTransform rect)
        {
            return "(" + F(rect.anchorMin.x) + ", " + F(rect.anchorMin.y) + ")-(" + F(rect.anchorMax.x) + ", " + F(rect.anchorMax.y) + ")";
        }

        // Touches or the standalone module (mouse, wheel and keys) on the event system, and a
        // raycaster on the canvas for the pointer.
        public static void AddInput(GameObject eventSystem, GameObject canvas, bool touch)
        {
            if (touch)
                eventSystem.AddComponent<TouchInputModule>();
            else
                eventSystem.AddComponent<StandaloneInputModule>().allowActivationOnMobileDevice = true;
            canvas.AddComponent<GraphicRaycaster>();
        }

        public static void Select(GameObject target)
        {
            EventSystem.current.SetSelectedGameObject(target);
        }
    }
}
