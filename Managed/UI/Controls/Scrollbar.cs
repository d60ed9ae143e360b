using System;
using System.Collections;
using ZolvaEngine.Events;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // A position within a range shown as a handle inside a track (the handle's parent): the value
    // (0 to 1) follows a drag of the handle, pages by the handle's size while the track is pressed,
    // steps with navigation moves along the bar, and is reported through the event. The bar drives
    // only its handle's anchors; the handle's offsets decide how far it reaches beyond them.
    public class Scrollbar : Selectable, IBeginDragHandler, IDragHandler, IInitializePotentialDragHandler, ICanvasElement
    {
        public enum Direction
        {
            LeftToRight = 0,
            RightToLeft = 1,
            BottomToTop = 2,
            TopToBottom = 3
        }

        [Serializable]
        public class ScrollEvent : ZolvaEvent<float>
        {
        }

        enum Axis
        {
            Horizontal = 0,
            Vertical = 1
        }

        [SerializeField] RectTransform m_HandleRect;
        [SerializeField] Direction m_Direction = Direction.LeftToRight;
        [Range(0f, 1f)] [SerializeField] float m_Value = 1f;
        [Range(0f, 1f)] [SerializeField] float m_Size = 0.2f;
        [SerializeField] int m_NumberOfSteps = 0;
        [SerializeField] ScrollEvent m_OnValueChanged = new ScrollEvent();

        RectTransform m_ContainerRect;
        Vector2 m_DragOffset = Vector2.zero;
        DrivenRectTransformTracker m_Tracker;
        Coroutine m_ClickRepeatRoutine;
        bool m_PressedNotDragging;

        protected Scrollbar()
        {
        }

        public RectTransform handleRect
        {
            get { return m_HandleRect; }
            set
            {
                if (SetPropertyUtility.SetClass(ref m_HandleRect, value))
                {
                    UpdateCachedReferences();
                    UpdateVisuals();
                }
            }
        }

        public Direction direction
        {
            get { return m_Direction; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_Direction, value))
                    UpdateVisuals();
            }
        }

        // The stored value read on the nearest step when the bar has steps.
        public float value
        {
            get
            {
                float stored = m_Value;
                if (m_NumberOfSteps > 1)
                    stored = Mathf.Round(stored * (m_NumberOfSteps - 1)) / (m_NumberOfSteps - 1);
                return stored;
            }
            set { Set(value); }
        }

        public float size
        {
            get { return m_Size; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_Size, Mathf.Clamp01(value)))
                    UpdateVisuals();
            }
        }

        public int numberOfSteps
        {
            get { return m_NumberOfSteps; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_NumberOfSteps, value))
                {
                    Set(m_Value);
                    UpdateVisuals();
                }
            }
        }

        public ScrollEvent onValueChanged
        {
            get { return m_OnValueChanged; }
            set { m_OnValueChanged = value; }
        }

        // 0 or 1 steps mean a continuous bar, moved a tenth at a time.
        public float stepSize
        {
            get { return m_NumberOfSteps > 1 ? 1f / (m_NumberOfSteps - 1) : 0.1f; }
        }

        Axis axis
        {
            get { return m_Direction == Direction.LeftToRight || m_Direction == Direction.RightToLeft ? Axis.Horizontal : Axis.Vertical; }
        }

        bool reverseValue
        {
            get { return m_Direction == Direction.RightToLeft || m_Direction == Direction.TopToBottom; }
        }

        public virtual void Rebuild(CanvasUpdate executing)
        {
        }

        Transform ICanvasElement.transform
        {
            get { return transform; }
        }

        bool ICanvasElement.IsDestroyed()
        {
            return IsDestroyed();
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            UpdateCachedReferences();
            Set(m_Value, false);
            UpdateVisuals();
        }

        protected override void OnDisable()
        {
            m_Tracker.Clear();
            base.OnDisable();
        }

        void UpdateCachedReferences()
        {
            if (m_HandleRect != null && m_HandleRect.parent != null)
                m_ContainerRect = m_HandleRect.parent.GetComponent<RectTransform>();
            else
                m_ContainerRect = null;
        }

        public void Set(float input)
        {
            Set(input, true);
        }

        // The raw value is stored; the event fires when the stepped reading differs from the old
        // raw value, so on a stepped bar setting an unchanged off-step value fires again.
        public void Set(float input, bool sendCallback)
        {
            float currentValue = m_Value;
            m_Value = Mathf.Clamp01(input);
            if (currentValue == value)
                return;
            UpdateVisuals();
            if (sendCallback)
                m_OnValueChanged.Invoke(value);
        }

        protected override void OnRectTransformDimensionsChange()
        {
            base.OnRectTransformDimensionsChange();
            if (!IsActive())
                return;
            UpdateVisuals();
        }

        void UpdateVisuals()
        {
            m_Tracker.Clear();
            if (m_ContainerRect == null)
                return;
            m_Tracker.Add(this, m_HandleRect, DrivenTransformProperties.Anchors);
            Vector2 anchorMin = Vector2.zero;
            Vector2 anchorMax = Vector2.one;
            float movement = value * (1f - m_Size);
            int a = (int)axis;
            if (reverseValue)
            {
                anchorMin[a] = 1f - movement - m_Size;
                anchorMax[a] = 1f - movement;
            }
            else
            {
                anchorMin[a] = movement;
                anchorMax[a] = movement + m_Size;
            }
            m_HandleRect.anchorMin = anchorMin;
            m_HandleRect.anchorMax = anchorMax;
        }

        void UpdateDrag(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left || m_ContainerRect == null)
                return;
            Vector2 localCursor;
            if (!RectTransformUtility.ScreenPointToLocalPointInRectangle(m_ContainerRect, eventData.position, eventData.pressEventCamera,
                                                                         out localCursor))
                return;
            Vector2 handleCenterRelativeToContainerCorner = localCursor - m_DragOffset - m_ContainerRect.rect.position;
            Vector2 handleCorner = handleCenterRelativeToContainerCorner - (m_HandleRect.rect.size - m_HandleRect.sizeDelta) * 0.5f;
            float parentSize = axis == Axis.Horizontal ? m_ContainerRect.rect.width : m_ContainerRect.rect.height;
            float remainingSize = parentSize * (1f - m_Size);
            if (remainingSize <= 0f)
                return;
            switch (m_Direction)
            {
                case Direction.LeftToRight:
                    Set(handleCorner.x / remainingSize);
                    break;
                case Direction.RightToLeft:
                    Set(1f - handleCorner.x / remainingSize);
                    break;
                case Direction.BottomToTop:
                    Set(handleCorner.y / remainingSize);
                    break;
                case Direction.TopToBottom:
                    Set(1f - handleCorner.y / remainingSize);
                    break;
            }
        }

        bool CanDrag(PointerEventData eventData)
        {
            return IsActive() && IsInteractable() && eventData.button == PointerEventData.InputButton.Left;
        }

        // A drag ends paging; a drag pressed on the handle keeps the press point's offset from the
        // handle's centre, so the handle does not jump to the pointer. The drag begins at the first
        // movement, already away from the press: the press position decides.
        public virtual void OnBeginDrag(PointerEventData eventData)
        {
            m_PressedNotDragging = false;
            if (!CanDrag(eventData) || m_ContainerRect == null)
                return;
            m_DragOffset = Vector2.zero;
            Vector2 localMousePos;
            if (RectTransformUtility.RectangleContainsScreenPoint(m_HandleRect, eventData.pressPosition, eventData.enterEventCamera) &&
                RectTransformUtility.ScreenPointToLocalPointInRectangle(m_HandleRect, eventData.pressPosition, eventData.pressEventCamera,
                                                                        out localMousePos))
                m_DragOffset = localMousePos - m_HandleRect.rect.center;
        }

        public virtual void OnDrag(PointerEventData eventData)
        {
            if (!CanDrag(eventData) || m_ContainerRect == null)
                return;
            UpdateDrag(eventData);
        }

        public override void OnPointerDown(PointerEventData eventData)
        {
            if (!CanDrag(eventData))
                return;
            base.OnPointerDown(eventData);
            m_PressedNotDragging = true;
            m_ClickRepeatRoutine = StartCoroutine(ClickRepeat(eventData));
        }

        // Pages towards the pointer by the handle's size, the first step at once inside the press,
        // then once a frame while the track stays pressed outside the handle.
        protected IEnumerator ClickRepeat(PointerEventData eventData)
        {
            while (m_PressedNotDragging)
            {
                Vector2 localMousePos;
                if (!RectTransformUtility.RectangleContainsScreenPoint(m_HandleRect, eventData.position, eventData.enterEventCamera) &&
                    RectTransformUtility.ScreenPointToLocalPointInRectangle(m_HandleRect, eventData.position, eventData.pressEventCamera,
                                                                            out localMousePos))
                {
                    float axisCoordinate = axis == Axis.Horizontal ? localMousePos.x : localMousePos.y;
                    if (axisCoordinate < 0f)
                        value -= m_Size;
                    else
                        value += m_Size;
                }
                yield return new WaitForEndOfFrame();
            }
            StopCoroutine(m_ClickRepeatRoutine);
        }

        public override void OnPointerUp(PointerEventData eventData)
        {
            base.OnPointerUp(eventData);
            m_PressedNotDragging = false;
        }

        public override void OnMove(AxisEventData eventData)
        {
            int step = AxisControl.StepForMove(this, eventData.moveDir, axis == Axis.Vertical, reverseValue);
            if (step != 0)
                Set(value + step * stepSize);
            else
                base.OnMove(eventData);
        }

        public override Selectable FindSelectableOnLeft()
        {
            return AxisControl.KeepsMovesAlong(this, axis == Axis.Vertical, false) ? null : base.FindSelectableOnLeft();
        }

        public override Selectable FindSelectableOnRight()
        {
            return AxisControl.KeepsMovesAlong(this, axis == Axis.Vertical, false) ? null : base.FindSelectableOnRight();
        }

        public override Selectable FindSelectableOnUp()
        {
            return AxisControl.KeepsMovesAlong(this, axis == Axis.Vertical, true) ? null : base.FindSelectableOnUp();
        }

        public override Selectable FindSelectableOnDown()
        {
            return AxisControl.KeepsMovesAlong(this, axis == Axis.Vertical, true) ? null : base.FindSelectableOnDown();
        }

        public virtual void OnInitializePotentialDrag(PointerEventData eventData)
        {
            eventData.useDragThreshold = false;
        }

        public void SetDirection(Direction direction, bool includeRectLayouts)
        {
            Axis oldAxis = axis;
            bool oldReverse = reverseValue;
            this.direction = direction;
            if (includeRectLayouts)
                AxisControl.FlipLayout(this, oldAxis == Axis.Vertical, oldReverse, axis == Axis.Vertical, reverseValue);
        }
    }
}
