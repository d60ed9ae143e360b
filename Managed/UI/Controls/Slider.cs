using System;
using ZolvaEngine.Events;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // A number between a minimum and a maximum, chosen by dragging the handle, pressing the track
    // or navigating along the slider. It drives the anchors of two optional rects: a fill stretched
    // from the start of its parent to the value (or left full when it carries a filled image, whose
    // fill amount shows the value) and a handle placed at the value on its parent's axis.
    public class Slider : Selectable, IDragHandler, IInitializePotentialDragHandler, ICanvasElement
    {
        public enum Direction
        {
            LeftToRight = 0,
            RightToLeft = 1,
            BottomToTop = 2,
            TopToBottom = 3
        }

        [Serializable]
        public class SliderEvent : ZolvaEvent<float>
        {
        }

        enum Axis
        {
            Horizontal = 0,
            Vertical = 1
        }

        [SerializeField] RectTransform m_FillRect;
        [SerializeField] RectTransform m_HandleRect;
        [SerializeField] Direction m_Direction = Direction.LeftToRight;
        [SerializeField] float m_MinValue = 0f;
        [SerializeField] float m_MaxValue = 1f;
        [SerializeField] bool m_WholeNumbers = false;
        [SerializeField] float m_Value = 1f;
        [SerializeField] SliderEvent m_OnValueChanged = new SliderEvent();

        Image m_FillImage;
        Transform m_FillTransform;
        RectTransform m_FillContainerRect;
        Transform m_HandleTransform;
        RectTransform m_HandleContainerRect;
        Vector2 m_DragOffset = Vector2.zero;
        DrivenRectTransformTracker m_Tracker;

        protected Slider()
        {
        }

        public RectTransform fillRect
        {
            get { return m_FillRect; }
            set
            {
                if (SetPropertyUtility.SetClass(ref m_FillRect, value))
                {
                    UpdateCachedReferences();
                    UpdateVisuals();
                }
            }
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

        public float minValue
        {
            get { return m_MinValue; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_MinValue, value))
                {
                    Set(m_Value);
                    UpdateVisuals();
                }
            }
        }

        public float maxValue
        {
            get { return m_MaxValue; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_MaxValue, value))
                {
                    Set(m_Value);
                    UpdateVisuals();
                }
            }
        }

        public bool wholeNumbers
        {
            get { return m_WholeNumbers; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_WholeNumbers, value))
                {
                    Set(m_Value);
                    UpdateVisuals();
                }
            }
        }

        public float value
        {
            get { return m_WholeNumbers ? Mathf.Round(m_Value) : m_Value; }
            set { Set(value); }
        }

        // Equal limits leave no range to be a fraction of: 0. The lerp keeps a set within 0..1.
        public float normalizedValue
        {
            get
            {
                if (Mathf.Approximately(m_MinValue, m_MaxValue))
                    return 0f;
                return Mathf.InverseLerp(m_MinValue, m_MaxValue, value);
            }
            set { this.value = Mathf.Lerp(m_MinValue, m_MaxValue, value); }
        }

        public SliderEvent onValueChanged
        {
            get { return m_OnValueChanged; }
            set { m_OnValueChanged = value; }
        }

        // A navigation move steps by one with whole numbers, else by a tenth of the range.
        public float stepSize
        {
            get { return m_WholeNumbers ? 1f : (m_MaxValue - m_MinValue) * 0.1f; }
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

        // A fill or handle without a parent keeps the container it had.
        void UpdateCachedReferences()
        {
            if (m_FillRect != null)
            {
                m_FillTransform = m_FillRect.transform;
                m_FillImage = m_FillRect.GetComponent<Image>();
                if (m_FillTransform.parent != null)
                    m_FillContainerRect = m_FillTransform.parent.GetComponent<RectTransform>();
            }
            else
            {
                m_FillContainerRect = null;
                m_FillImage = null;
            }
            if (m_HandleRect != null)
            {
                m_HandleTransform = m_HandleRect.transform;
                if (m_HandleTransform.parent != null)
                    m_HandleContainerRect = m_HandleTransform.parent.GetComponent<RectTransform>();
            }
            else
                m_HandleContainerRect = null;
        }

        public void Set(float input)
        {
            Set(input, true);
        }

        public void Set(float input, bool sendCallback)
        {
            float newValue = Mathf.Clamp(input, m_MinValue, m_MaxValue);
            if (m_WholeNumbers)
                newValue = Mathf.Round(newValue);
            if (m_Value == newValue)
                return;
            m_Value = newValue;
            UpdateVisuals();
            if (sendCallback)
                m_OnValueChanged.Invoke(newValue);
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
            int a = (int)axis;
            if (m_FillContainerRect != null)
            {
                m_Tracker.Add(this, m_FillRect, DrivenTransformProperties.Anchors);
                Vector2 anchorMin = Vector2.zero;
                Vector2 anchorMax = Vector2.one;
                if (m_FillImage != null && m_FillImage.type == Image.Type.Filled)
                    m_FillImage.fillAmount = normalizedValue;
                else if (reverseValue)
                    anchorMin[a] = 1f - normalizedValue;
                else
                    anchorMax[a] = normalizedValue;
                m_FillRect.anchorMin = anchorMin;
                m_FillRect.anchorMax = anchorMax;
            }
            if (m_HandleContainerRect != null)
            {
                m_Tracker.Add(this, m_HandleRect, DrivenTransformProperties.Anchors);
                Vector2 anchorMin = Vector2.zero;
                Vector2 anchorMax = Vector2.one;
                anchorMin[a] = anchorMax[a] = reverseValue ? 1f - normalizedValue : normalizedValue;
                m_HandleRect.anchorMin = anchorMin;
                m_HandleRect.anchorMax = anchorMax;
            }
        }

        // The value at the pointer, less the press's offset on the handle, along the handle's
        // container (or the fill's when the slider has no handle).
        void UpdateDrag(PointerEventData eventData, Camera cam)
        {
            RectTransform clickRect = !ReferenceEquals(m_HandleContainerRect, null) ? m_HandleContainerRect : m_FillContainerRect;
            if (clickRect == null)
                return;
            int a = (int)axis;
            if (clickRect.rect.size[a] <= 0f)
                return;
            Vector2 localCursor;
            if (!RectTransformUtility.ScreenPointToLocalPointInRectangle(clickRect, eventData.position, cam, out localCursor))
                return;
            localCursor -= clickRect.rect.position;
            float along = Mathf.Clamp01((localCursor - m_DragOffset)[a] / clickRect.rect.size[a]);
            normalizedValue = reverseValue ? 1f - along : along;
        }

        bool CanDrag(PointerEventData eventData)
        {
            return IsActive() && IsInteractable() && eventData.button == PointerEventData.InputButton.Left;
        }

        // A press on the handle keeps the value and remembers where on the handle it fell; a press
        // anywhere else on the slider jumps the value there.
        public override void OnPointerDown(PointerEventData eventData)
        {
            if (!CanDrag(eventData))
                return;
            base.OnPointerDown(eventData);
            m_DragOffset = Vector2.zero;
            if (m_HandleContainerRect != null &&
                RectTransformUtility.RectangleContainsScreenPoint(m_HandleRect, eventData.position, eventData.enterEventCamera))
            {
                Vector2 localMousePos;
                if (RectTransformUtility.ScreenPointToLocalPointInRectangle(m_HandleRect, eventData.position, eventData.pressEventCamera,
                                                                            out localMousePos))
                    m_DragOffset = localMousePos;
                return;
            }
            UpdateDrag(eventData, eventData.pressEventCamera);
        }

        public virtual void OnDrag(PointerEventData eventData)
        {
            if (!CanDrag(eventData))
                return;
            UpdateDrag(eventData, eventData.pressEventCamera);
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
