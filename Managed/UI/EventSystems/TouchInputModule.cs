using System.Text;

namespace ZolvaEngine.EventSystems
{
    // Touch screens: one pointer per finger, each living from its first frame to the frame its
    // touch ends. Where the input reports no touch support, the left mouse button poses as a
    // single touch.
    public class TouchInputModule : PointerInputModule
    {
        Vector2 m_LastMousePosition;
        Vector2 m_MousePosition;

        [SerializeField]
        bool m_AllowActivationOnStandalone;

        public bool allowActivationOnStandalone
        {
            get { return m_AllowActivationOnStandalone; }
            set { m_AllowActivationOnStandalone = value; }
        }

        public override void UpdateModule()
        {
            m_LastMousePosition = m_MousePosition;
            m_MousePosition = Input.mousePosition;
        }

        public override bool IsModuleSupported()
        {
            return m_AllowActivationOnStandalone || Input.touchSupported;
        }

        public override bool ShouldActivateModule()
        {
            if (!base.ShouldActivateModule())
                return false;

            if (UseFakeInput())
            {
                bool wantsEnable = Input.GetMouseButtonDown(0);
                wantsEnable |= (m_MousePosition - m_LastMousePosition).sqrMagnitude > 0.0f;
                return wantsEnable;
            }

            int touchCount = Input.touchCount;
            for (int i = 0; i < touchCount; ++i)
            {
                TouchPhase phase = Input.GetTouch(i).phase;
                if (phase == TouchPhase.Began || phase == TouchPhase.Moved || phase == TouchPhase.Stationary)
                    return true;
            }
            return false;
        }

        protected bool UseFakeInput()
        {
            return !Input.touchSupported;
        }

        public override void Process()
        {
            if (UseFakeInput())
                FakeTouches();
            else
                ProcessTouchEvents();
        }

        // The left mouse button as one touch: moves and drags only while it is held.
        protected void FakeTouches()
        {
            MouseState pointerData = GetMousePointerEventData();
            MouseButtonEventData leftPressData = pointerData.GetButtonState(PointerEventData.InputButton.Left).eventData;

            if (leftPressData.PressedThisFrame())
                leftPressData.buttonData.delta = Vector2.zero;

            ProcessTouchPress(leftPressData.buttonData, leftPressData.PressedThisFrame(), leftPressData.ReleasedThisFrame());

            if (Input.GetMouseButton(0))
            {
                ProcessMove(leftPressData.buttonData);
                ProcessDrag(leftPressData.buttonData);
            }
        }

        // The touches by index; a touch read by index costs no array, unlike the touches list.
        protected void ProcessTouchEvents()
        {
            int touchCount = Input.touchCount;
            for (int i = 0; i < touchCount; ++i)
            {
                Touch input = Input.GetTouch(i);
                bool released;
                bool pressed;
                PointerEventData pointer = GetTouchPointerEventData(input, out pressed, out released);

                ProcessTouchPress(pointer, pressed, released);

                if (!released)
                {
                    ProcessMove(pointer);
                    ProcessDrag(pointer);
                }
                else
                {
                    RemovePointerData(pointer);
                }
            }
        }

        // A finger enters what it lands on before the press, and on release the exit bubbles from
        // what it was over.
        protected void ProcessTouchPress(PointerEventData pointerEvent, bool pressed, bool released)
        {
            GameObject currentOverGo = pointerEvent.pointerCurrentRaycast.gameObject;

            if (pressed)
            {
                BeginPress(pointerEvent, currentOverGo);
                if (pointerEvent.pointerEnter != currentOverGo)
                {
                    HandlePointerExitAndEnter(pointerEvent, currentOverGo);
                    pointerEvent.pointerEnter = currentOverGo;
                }
                DeliverPress(pointerEvent, currentOverGo);
            }

            if (released)
            {
                DeliverRelease(pointerEvent, currentOverGo);
                ExecuteEvents.ExecuteHierarchy(pointerEvent.pointerEnter, pointerEvent, ExecuteEvents.pointerExitHandler);
                pointerEvent.pointerEnter = null;
            }
        }

        public override void DeactivateModule()
        {
            base.DeactivateModule();
            ClearSelection();
        }

        public override string ToString()
        {
            var text = new StringBuilder();
            text.AppendLine(UseFakeInput() ? "Input: simulated touch" : "Input: real touch");
            if (UseFakeInput())
            {
                PointerEventData pointerData = GetLastPointerEventData(kMouseLeftId);
                if (pointerData != null)
                    text.AppendLine(pointerData.ToString());
            }
            else
            {
                foreach (PointerEventData pointerData in m_PointerData.Values)
                    text.AppendLine(pointerData.ToString());
            }
            return text.ToString();
        }
    }
}
