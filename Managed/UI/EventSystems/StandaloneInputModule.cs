namespace ZolvaEngine.EventSystems
{
    // Mouse, keyboard and controller input: navigation (move, submit, cancel, update-selected) goes
    // to the selected object, and the three mouse buttons are pointers. Where no mouse is present
    // it runs only when allowed to.
    public class StandaloneInputModule : PointerInputModule
    {
        float m_PrevActionTime;
        Vector2 m_LastMoveVector;
        int m_ConsecutiveMoveCount;
        Vector2 m_LastMousePosition;
        Vector2 m_MousePosition;

        [SerializeField]
        string m_HorizontalAxis = "Horizontal";

        [SerializeField]
        string m_VerticalAxis = "Vertical";

        [SerializeField]
        string m_SubmitButton = "Submit";

        [SerializeField]
        string m_CancelButton = "Cancel";

        [SerializeField]
        float m_InputActionsPerSecond = 10;

        [SerializeField]
        float m_RepeatDelay = 0.5f;

        [SerializeField]
        bool m_AllowActivationOnMobileDevice;

        public string horizontalAxis
        {
            get { return m_HorizontalAxis; }
            set { m_HorizontalAxis = value; }
        }

        public string verticalAxis
        {
            get { return m_VerticalAxis; }
            set { m_VerticalAxis = value; }
        }

        public string submitButton
        {
            get { return m_SubmitButton; }
            set { m_SubmitButton = value; }
        }

        public string cancelButton
        {
            get { return m_CancelButton; }
            set { m_CancelButton = value; }
        }

        public float inputActionsPerSecond
        {
            get { return m_InputActionsPerSecond; }
            set { m_InputActionsPerSecond = value; }
        }

        public float repeatDelay
        {
            get { return m_RepeatDelay; }
            set { m_RepeatDelay = value; }
        }

        public bool allowActivationOnMobileDevice
        {
            get { return m_AllowActivationOnMobileDevice; }
            set { m_AllowActivationOnMobileDevice = value; }
        }

        public override void UpdateModule()
        {
            m_LastMousePosition = m_MousePosition;
            m_MousePosition = Input.mousePosition;
        }

        public override bool IsModuleSupported()
        {
            return m_AllowActivationOnMobileDevice || Input.mousePresent;
        }

        // Any navigation input, mouse movement or left press asks for this module. Every test is
        // made, so the input queries run in the same order whatever the answer.
        public override bool ShouldActivateModule()
        {
            if (!base.ShouldActivateModule())
                return false;
            bool shouldActivate = Input.GetButtonDown(m_SubmitButton);
            shouldActivate |= Input.GetButtonDown(m_CancelButton);
            shouldActivate |= !Mathf.Approximately(Input.GetAxisRaw(m_HorizontalAxis), 0.0f);
            shouldActivate |= !Mathf.Approximately(Input.GetAxisRaw(m_VerticalAxis), 0.0f);
            shouldActivate |= (m_MousePosition - m_LastMousePosition).sqrMagnitude > 0.0f;
            shouldActivate |= Input.GetMouseButtonDown(0);
            return shouldActivate;
        }

        public override void ActivateModule()
        {
            base.ActivateModule();
            m_MousePosition = Input.mousePosition;
            m_LastMousePosition = Input.mousePosition;

            GameObject toSelect = eventSystem.currentSelectedGameObject;
            if (toSelect == null)
                toSelect = eventSystem.firstSelectedGameObject;
            eventSystem.SetSelectedGameObject(toSelect, GetBaseEventData());
        }

        public override void DeactivateModule()
        {
            base.DeactivateModule();
            ClearSelection();
        }

        // Navigation the selection used this frame (an update or a move) keeps the submit and
        // cancel buttons from acting on it in the same frame.
        public override void Process()
        {
            bool usedEvent = SendUpdateEventToSelectedObject();
            if (eventSystem.sendNavigationEvents)
            {
                if (!usedEvent)
                    usedEvent |= SendMoveEventToSelectedObject();
                if (!usedEvent)
                    SendSubmitEventToSelectedObject();
            }
            ProcessMouseEvent();
        }

        protected bool SendSubmitEventToSelectedObject()
        {
            if (eventSystem.currentSelectedGameObject == null)
                return false;
            BaseEventData data = GetBaseEventData();
            if (Input.GetButtonDown(m_SubmitButton))
                ExecuteEvents.Execute(eventSystem.currentSelectedGameObject, data, ExecuteEvents.submitHandler);
            if (Input.GetButtonDown(m_CancelButton))
                ExecuteEvents.Execute(eventSystem.currentSelectedGameObject, data, ExecuteEvents.cancelHandler);
            return data.used;
        }

        // A press of an axis's key counts as a full step in its direction, whatever the axis's
        // value has ramped to.
        protected Vector2 GetRawMoveVector()
        {
            Vector2 move = Vector2.zero;
            move.x = Input.GetAxisRaw(m_HorizontalAxis);
            move.y = Input.GetAxisRaw(m_VerticalAxis);
            if (Input.GetButtonDown(m_HorizontalAxis))
            {
                if (move.x < 0)
                    move.x = -1f;
                if (move.x > 0)
                    move.x = 1f;
            }
            if (Input.GetButtonDown(m_VerticalAxis))
            {
                if (move.y < 0)
                    move.y = -1f;
                if (move.y > 0)
                    move.y = 1f;
            }
            return move;
        }

        // A held direction moves at once, again after the repeat delay and then at the action
        // rate; a new direction waits only for the rate, and a fresh press of an axis not at all.
        protected bool SendMoveEventToSelectedObject()
        {
            float time = Time.unscaledTime;

            Vector2 movement = GetRawMoveVector();
            if (Mathf.Approximately(movement.x, 0f) && Mathf.Approximately(movement.y, 0f))
            {
                m_ConsecutiveMoveCount = 0;
                return false;
            }

            bool allow = Input.GetButtonDown(m_HorizontalAxis) || Input.GetButtonDown(m_VerticalAxis);
            bool similarDir = Vector2.Dot(movement, m_LastMoveVector) > 0;
            if (!allow)
            {
                if (similarDir && m_ConsecutiveMoveCount == 1)
                    allow = time > m_PrevActionTime + m_RepeatDelay;
                else
                    allow = time > m_PrevActionTime + 1f / m_InputActionsPerSecond;
            }
            if (!allow)
                return false;

            AxisEventData axisEventData = GetAxisEventData(movement.x, movement.y, 0.6f);
            if (axisEventData.moveDir != MoveDirection.None)
            {
                ExecuteEvents.Execute(eventSystem.currentSelectedGameObject, axisEventData, ExecuteEvents.moveHandler);
                if (!similarDir)
                    m_ConsecutiveMoveCount = 0;
                m_ConsecutiveMoveCount++;
                m_PrevActionTime = time;
                m_LastMoveVector = movement;
            }
            else
            {
                m_ConsecutiveMoveCount = 0;
            }
            return axisEventData.used;
        }

        protected bool SendUpdateEventToSelectedObject()
        {
            if (eventSystem.currentSelectedGameObject == null)
                return false;
            BaseEventData data = GetBaseEventData();
            ExecuteEvents.Execute(eventSystem.currentSelectedGameObject, data, ExecuteEvents.updateSelectedHandler);
            return data.used;
        }

        // The left button also moves the hover; the scroll wheel bubbles from what the left
        // pointer is over.
        protected void ProcessMouseEvent()
        {
            MouseState mouseData = GetMousePointerEventData();
            MouseButtonEventData leftButtonData = mouseData.GetButtonState(PointerEventData.InputButton.Left).eventData;

            ProcessMousePress(leftButtonData);
            ProcessMove(leftButtonData.buttonData);
            ProcessDrag(leftButtonData.buttonData);

            ProcessFollowerButton(mouseData.GetButtonState(PointerEventData.InputButton.Right).eventData);
            ProcessFollowerButton(mouseData.GetButtonState(PointerEventData.InputButton.Middle).eventData);

            if (!Mathf.Approximately(leftButtonData.buttonData.scrollDelta.sqrMagnitude, 0.0f))
            {
                GameObject scrollHandler = ExecuteEvents.GetEventHandler<IScrollHandler>(leftButtonData.buttonData.pointerCurrentRaycast.gameObject);
                ExecuteEvents.ExecuteHierarchy(scrollHandler, leftButtonData.buttonData, ExecuteEvents.scrollHandler);
            }
        }

        void ProcessFollowerButton(MouseButtonEventData buttonData)
        {
            ProcessMousePress(buttonData);
            ProcessDrag(buttonData.buttonData);
        }

        // After a release the hover starts afresh: everything hovered gets exit, then the chain
        // under the pointer gets enter.
        protected void ProcessMousePress(MouseButtonEventData data)
        {
            PointerEventData pointerEvent = data.buttonData;
            GameObject currentOverGo = pointerEvent.pointerCurrentRaycast.gameObject;

            if (data.PressedThisFrame())
            {
                BeginPress(pointerEvent, currentOverGo);
                DeliverPress(pointerEvent, currentOverGo);
            }

            if (data.ReleasedThisFrame())
            {
                DeliverRelease(pointerEvent, currentOverGo);
                if (currentOverGo != pointerEvent.pointerEnter)
                {
                    HandlePointerExitAndEnter(pointerEvent, null);
                    HandlePointerExitAndEnter(pointerEvent, currentOverGo);
                }
            }
        }
    }
}
