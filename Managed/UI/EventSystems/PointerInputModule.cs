using System.Collections.Generic;
using System.Text;

namespace ZolvaEngine.EventSystems
{
    // A module of pointers: one event-data object per live pointer (the three mouse buttons and
    // every touch), raycast each frame through the event system, and the rules for moving and
    // dragging a pointer. The concrete modules add the press and release rules. The table, the
    // event data and the mouse state are reused, so a frame allocates nothing once its pointers
    // exist.
    public abstract class PointerInputModule : BaseInputModule
    {
        public const int kMouseLeftId = -1;
        public const int kMouseRightId = -2;
        public const int kMouseMiddleId = -3;

        // Presses on one object closer together than this, in seconds of unscaled time, count up.
        const float kDoubleClickTime = 0.3f;

        protected Dictionary<int, PointerEventData> m_PointerData = new Dictionary<int, PointerEventData>();

        readonly MouseState m_MouseState = new MouseState();

        // Whether the data was created by this call: only then with the create flag, and added to
        // the table.
        protected bool GetPointerData(int id, out PointerEventData data, bool create)
        {
            if (m_PointerData.TryGetValue(id, out data) || !create)
                return false;
            data = new PointerEventData(eventSystem) { pointerId = id };
            m_PointerData.Add(id, data);
            return true;
        }

        protected void RemovePointerData(PointerEventData data)
        {
            m_PointerData.Remove(data.pointerId);
        }

        protected PointerEventData GetLastPointerEventData(int id)
        {
            PointerEventData data;
            GetPointerData(id, out data, false);
            return data;
        }

        protected static void CopyFromTo(PointerEventData from, PointerEventData to)
        {
            to.position = from.position;
            to.delta = from.delta;
            to.scrollDelta = from.scrollDelta;
            to.pointerCurrentRaycast = from.pointerCurrentRaycast;
            to.pointerPressRaycast = from.pointerPressRaycast;
            to.pointerEnter = from.pointerEnter;
        }

        protected static PointerEventData.FramePressState StateForMouseButton(int buttonId)
        {
            bool pressed = Input.GetMouseButtonDown(buttonId);
            bool released = Input.GetMouseButtonUp(buttonId);
            if (pressed && released)
                return PointerEventData.FramePressState.PressedAndReleased;
            if (pressed)
                return PointerEventData.FramePressState.Pressed;
            if (released)
                return PointerEventData.FramePressState.Released;
            return PointerEventData.FramePressState.NotChanged;
        }

        // A touch's data for this frame: a finger seen for the first time counts as pressed, so a
        // touch that began while the module was not processing still presses.
        protected PointerEventData GetTouchPointerEventData(Touch input, out bool pressed, out bool released)
        {
            PointerEventData data;
            bool created = GetPointerData(input.fingerId, out data, true);
            data.Reset();

            pressed = created || input.phase == TouchPhase.Began;
            released = input.phase == TouchPhase.Canceled || input.phase == TouchPhase.Ended;

            if (created)
                data.position = input.position;
            data.delta = pressed ? Vector2.zero : input.position - data.position;
            data.position = input.position;
            data.button = PointerEventData.InputButton.Left;

            RaycastFirst(data);
            return data;
        }

        void RaycastFirst(PointerEventData data)
        {
            eventSystem.RaycastAll(data, m_RaycastResultCache);
            data.pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
            m_RaycastResultCache.Clear();
        }

        // The three mouse buttons of this frame. Only the left button is raycast; the right and
        // middle share its position, raycast and pointer enter.
        protected virtual MouseState GetMousePointerEventData()
        {
            PointerEventData leftData;
            bool created = GetPointerData(kMouseLeftId, out leftData, true);
            leftData.Reset();

            Vector2 position = Input.mousePosition;
            if (created)
                leftData.position = position;
            leftData.delta = position - leftData.position;
            leftData.position = position;
            leftData.scrollDelta = Input.mouseScrollDelta;
            leftData.button = PointerEventData.InputButton.Left;
            RaycastFirst(leftData);

            PointerEventData rightData = FollowerOf(leftData, kMouseRightId, PointerEventData.InputButton.Right);
            PointerEventData middleData = FollowerOf(leftData, kMouseMiddleId, PointerEventData.InputButton.Middle);

            m_MouseState.SetButtonState(PointerEventData.InputButton.Left, StateForMouseButton(0), leftData);
            m_MouseState.SetButtonState(PointerEventData.InputButton.Right, StateForMouseButton(1), rightData);
            m_MouseState.SetButtonState(PointerEventData.InputButton.Middle, StateForMouseButton(2), middleData);
            return m_MouseState;
        }

        PointerEventData FollowerOf(PointerEventData leftData, int id, PointerEventData.InputButton button)
        {
            PointerEventData data;
            GetPointerData(id, out data, true);
            CopyFromTo(leftData, data);
            data.button = button;
            return data;
        }

        protected static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
        {
            if (!useDragThreshold)
                return true;
            return (pressPos - currentPos).sqrMagnitude >= threshold * threshold;
        }

        protected virtual void ProcessMove(PointerEventData pointerEvent)
        {
            HandlePointerExitAndEnter(pointerEvent, pointerEvent.pointerCurrentRaycast.gameObject);
        }

        // A drag starts once the pointer has moved the threshold from its press and continues on
        // every frame the pointer moves; a still frame neither starts nor continues one. A drag
        // that begins away from the pressed object ends that press without a click.
        protected virtual void ProcessDrag(PointerEventData pointerEvent)
        {
            if (!pointerEvent.IsPointerMoving())
                return;

            if (pointerEvent.pointerDrag != null && !pointerEvent.dragging &&
                ShouldStartDrag(pointerEvent.pressPosition, pointerEvent.position, eventSystem.pixelDragThreshold, pointerEvent.useDragThreshold))
            {
                ExecuteEvents.Execute(pointerEvent.pointerDrag, pointerEvent, ExecuteEvents.beginDragHandler);
                pointerEvent.dragging = true;
            }

            if (pointerEvent.dragging && pointerEvent.pointerDrag != null)
            {
                if (pointerEvent.pointerPress != pointerEvent.pointerDrag)
                {
                    ExecuteEvents.Execute(pointerEvent.pointerPress, pointerEvent, ExecuteEvents.pointerUpHandler);
                    pointerEvent.eligibleForClick = false;
                    pointerEvent.pointerPress = null;
                    pointerEvent.rawPointerPress = null;
                }
                ExecuteEvents.Execute(pointerEvent.pointerDrag, pointerEvent, ExecuteEvents.dragHandler);
            }
        }

        // The press and release rules both concrete modules share; each adds its own enter and exit
        // handling around them.

        // A press starts from a clean slate at the pointer's position and deselects unless it
        // lands on what handles selection.
        protected void BeginPress(PointerEventData pointerEvent, GameObject currentOverGo)
        {
            pointerEvent.eligibleForClick = true;
            pointerEvent.delta = Vector2.zero;
            pointerEvent.dragging = false;
            pointerEvent.useDragThreshold = true;
            pointerEvent.pressPosition = pointerEvent.position;
            pointerEvent.pointerPressRaycast = pointerEvent.pointerCurrentRaycast;
            DeselectIfSelectionChanged(currentOverGo, pointerEvent);
        }

        // Pointer-down bubbles from the object under the pointer; an object that handles clicks
        // but not presses still becomes the pressed object. Presses on the same object within the
        // double-click window count up.
        protected void DeliverPress(PointerEventData pointerEvent, GameObject currentOverGo)
        {
            GameObject newPressed = ExecuteEvents.ExecuteHierarchy(currentOverGo, pointerEvent, ExecuteEvents.pointerDownHandler);
            if (newPressed == null)
                newPressed = ExecuteEvents.GetEventHandler<IPointerClickHandler>(currentOverGo);

            float time = Time.unscaledTime;
            if (newPressed == pointerEvent.lastPress)
            {
                float diffTime = time - pointerEvent.clickTime;
                if (diffTime < kDoubleClickTime)
                    ++pointerEvent.clickCount;
                else
                    pointerEvent.clickCount = 1;
                pointerEvent.clickTime = time;
            }
            else
            {
                pointerEvent.clickCount = 1;
            }

            pointerEvent.pointerPress = newPressed;
            pointerEvent.rawPointerPress = currentOverGo;
            pointerEvent.clickTime = time;

            pointerEvent.pointerDrag = ExecuteEvents.GetEventHandler<IDragHandler>(currentOverGo);
            if (pointerEvent.pointerDrag != null)
                ExecuteEvents.Execute(pointerEvent.pointerDrag, pointerEvent, ExecuteEvents.initializePotentialDragHandler);
        }

        // The pressed object gets pointer-up, and the click when the release is over what handles
        // its clicks; a release elsewhere drops what was draggable onto the object under it.
        protected void DeliverRelease(PointerEventData pointerEvent, GameObject currentOverGo)
        {
            ExecuteEvents.Execute(pointerEvent.pointerPress, pointerEvent, ExecuteEvents.pointerUpHandler);

            GameObject pointerUpHandler = ExecuteEvents.GetEventHandler<IPointerClickHandler>(currentOverGo);
            if (pointerEvent.pointerPress == pointerUpHandler && pointerEvent.eligibleForClick)
                ExecuteEvents.Execute(pointerEvent.pointerPress, pointerEvent, ExecuteEvents.pointerClickHandler);
            else if (pointerEvent.pointerDrag != null)
                ExecuteEvents.ExecuteHierarchy(currentOverGo, pointerEvent, ExecuteEvents.dropHandler);

            pointerEvent.eligibleForClick = false;
            pointerEvent.pointerPress = null;
            pointerEvent.rawPointerPress = null;

            if (pointerEvent.pointerDrag != null && pointerEvent.dragging)
                ExecuteEvents.Execute(pointerEvent.pointerDrag, pointerEvent, ExecuteEvents.endDragHandler);
            pointerEvent.dragging = false;
            pointerEvent.pointerDrag = null;
        }

        public override bool IsPointerOverGameObject(int pointerId)
        {
            PointerEventData lastPointer = GetLastPointerEventData(pointerId);
            return lastPointer != null && lastPointer.pointerEnter != null;
        }

        // Every pointer leaves what it hovers and is forgotten, and the selection is cleared.
        protected void ClearSelection()
        {
            BaseEventData baseEventData = GetBaseEventData();
            foreach (PointerEventData pointer in m_PointerData.Values)
                HandlePointerExitAndEnter(pointer, null);
            m_PointerData.Clear();
            eventSystem.SetSelectedGameObject(null, baseEventData);
        }

        // A press outside whatever handles selection for the current selection deselects it; a
        // press on a selectable leaves the change to the selectable's own press handling.
        protected void DeselectIfSelectionChanged(GameObject currentOverGo, BaseEventData pointerEvent)
        {
            GameObject selectHandlerGO = ExecuteEvents.GetEventHandler<ISelectHandler>(currentOverGo);
            if (selectHandlerGO != eventSystem.currentSelectedGameObject)
                eventSystem.SetSelectedGameObject(null, pointerEvent);
        }

        public override string ToString()
        {
            var text = new StringBuilder();
            text.AppendLine("Pointer input module of type: " + GetType());
            foreach (KeyValuePair<int, PointerEventData> pointer in m_PointerData)
            {
                if (pointer.Value == null)
                    continue;
                text.AppendLine("Pointer: " + pointer.Key);
                text.AppendLine(pointer.Value.ToString());
            }
            return text.ToString();
        }

        // One mouse button of a frame: how it changed and its pointer data.
        public class ButtonState
        {
            PointerEventData.InputButton m_Button = PointerEventData.InputButton.Left;
            MouseButtonEventData m_EventData;

            public MouseButtonEventData eventData
            {
                get { return m_EventData; }
                set { m_EventData = value; }
            }

            public PointerEventData.InputButton button
            {
                get { return m_Button; }
                set { m_Button = value; }
            }
        }

        // The mouse buttons of a frame, one entry per button ever asked for.
        public class MouseState
        {
            readonly List<ButtonState> m_TrackedButtons = new List<ButtonState>();

            public bool AnyPressesThisFrame()
            {
                for (int i = 0; i < m_TrackedButtons.Count; i++)
                {
                    if (m_TrackedButtons[i].eventData.PressedThisFrame())
                        return true;
                }
                return false;
            }

            public bool AnyReleasesThisFrame()
            {
                for (int i = 0; i < m_TrackedButtons.Count; i++)
                {
                    if (m_TrackedButtons[i].eventData.ReleasedThisFrame())
                        return true;
                }
                return false;
            }

            public ButtonState GetButtonState(PointerEventData.InputButton button)
            {
                for (int i = 0; i < m_TrackedButtons.Count; i++)
                {
                    if (m_TrackedButtons[i].button == button)
                        return m_TrackedButtons[i];
                }
                var tracked = new ButtonState { button = button, eventData = new MouseButtonEventData() };
                m_TrackedButtons.Add(tracked);
                return tracked;
            }

            public void SetButtonState(PointerEventData.InputButton button, PointerEventData.FramePressState stateForMouseButton, PointerEventData data)
            {
                ButtonState toModify = GetButtonState(button);
                toModify.eventData.buttonState = stateForMouseButton;
                toModify.eventData.buttonData = data;
            }
        }

        public class MouseButtonEventData
        {
            public PointerEventData.FramePressState buttonState;
            public PointerEventData buttonData;

            public bool PressedThisFrame()
            {
                return buttonState == PointerEventData.FramePressState.Pressed || buttonState == PointerEventData.FramePressState.PressedAndReleased;
            }

            public bool ReleasedThisFrame()
            {
                return buttonState == PointerEventData.FramePressState.Released || buttonState == PointerEventData.FramePressState.PressedAndReleased;
            }
        }
    }
}
