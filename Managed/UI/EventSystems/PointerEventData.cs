using System.Collections.Generic;
using System.Text;

namespace ZolvaEngine.EventSystems
{
    // Everything one pointer (a mouse button or a touch) does. It lives as long as its pointer:
    // the press, drag and click fields carry over from frame to frame, the module overwrites the
    // position, deltas, button and current raycast every frame.
    public class PointerEventData : BaseEventData
    {
        public enum InputButton
        {
            Left = 0,
            Right = 1,
            Middle = 2
        }

        public enum FramePressState
        {
            Pressed = 0,
            Released = 1,
            PressedAndReleased = 2,
            NotChanged = 3
        }

        GameObject m_PointerPress;

        // The objects that got pointer-enter and not yet pointer-exit, in the order they got it.
        public List<GameObject> hovered = new List<GameObject>();

        public PointerEventData(EventSystem eventSystem) : base(eventSystem)
        {
            eligibleForClick = false;
            pointerId = -1;
            position = Vector2.zero;
            delta = Vector2.zero;
            pressPosition = Vector2.zero;
            clickTime = 0.0f;
            clickCount = 0;
            scrollDelta = Vector2.zero;
            useDragThreshold = true;
            dragging = false;
            button = InputButton.Left;
        }

        public GameObject pointerEnter { get; set; }
        // The previous pointer press, written whenever the pointer press changes.
        public GameObject lastPress { get; set; }
        public GameObject rawPointerPress { get; set; }
        public GameObject pointerDrag { get; set; }
        public RaycastResult pointerCurrentRaycast { get; set; }
        public RaycastResult pointerPressRaycast { get; set; }
        public bool eligibleForClick { get; set; }
        public int pointerId { get; set; }
        public Vector2 position { get; set; }
        public Vector2 delta { get; set; }
        public Vector2 pressPosition { get; set; }
        public Vector3 worldPosition { get; set; }
        public Vector3 worldNormal { get; set; }
        // Unscaled time of the last press.
        public float clickTime { get; set; }
        public int clickCount { get; set; }
        public Vector2 scrollDelta { get; set; }
        public bool useDragThreshold { get; set; }
        public bool dragging { get; set; }
        public InputButton button { get; set; }

        public GameObject pointerPress
        {
            get { return m_PointerPress; }
            set
            {
                if (m_PointerPress == value)
                    return;
                lastPress = m_PointerPress;
                m_PointerPress = value;
            }
        }

        public bool IsPointerMoving()
        {
            return delta.sqrMagnitude > 0.0f;
        }

        public bool IsScrolling()
        {
            return scrollDelta.sqrMagnitude > 0.0f;
        }

        public Camera enterEventCamera
        {
            get { return EventCameraOf(pointerCurrentRaycast); }
        }

        public Camera pressEventCamera
        {
            get { return EventCameraOf(pointerPressRaycast); }
        }

        static Camera EventCameraOf(RaycastResult hit)
        {
            return hit.module == null ? null : hit.module.eventCamera;
        }

        public override string ToString()
        {
            var text = new StringBuilder();
            text.AppendLine("Position: " + position);
            text.AppendLine("delta: " + delta);
            text.AppendLine("eligibleForClick: " + eligibleForClick);
            text.AppendLine("pointerEnter: " + pointerEnter);
            text.AppendLine("pointerPress: " + pointerPress);
            text.AppendLine("lastPointerPress: " + lastPress);
            text.AppendLine("pointerDrag: " + pointerDrag);
            text.AppendLine("Use Drag Threshold: " + useDragThreshold);
            text.AppendLine("Current Raycast:");
            text.AppendLine(pointerCurrentRaycast.ToString());
            return text.ToString();
        }
    }
}
