using System;
using ZolvaEngine.Events;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // Moves a content rectangle inside its own rectangle (the view) by dragging and by the scroll
    // wheel. From the view and content boxes in view space it restricts the movement at the edges
    // (not at all, elastically or hard), lets the content coast after a drag, couples two optional
    // scrollbars and reports every change of its normalized position. The boxes are recomputed at
    // each step that needs them, never kept across frames. Main thread only.
    public class ScrollRect : UIBehaviour, IInitializePotentialDragHandler, IBeginDragHandler, IEndDragHandler, IDragHandler, IScrollHandler,
        ICanvasElement
    {
        public enum MovementType
        {
            Unrestricted = 0,
            Elastic = 1,
            Clamped = 2
        }

        [Serializable]
        public class ScrollRectEvent : ZolvaEvent<Vector2>
        {
        }

        // How far a normalized position set may miss the content's place before it moves.
        const float kPositionTolerance = 0.01f;
        // The rubber band's stiffness: an overstretch of one view size shows as 1 - 1/1.55 of it.
        const float kRubberBandStiffness = 0.55f;
        // How fast the measured velocity follows the drag (a tenth of a second to catch up).
        const float kVelocityFollowRate = 10f;
        // Below this many units per second a coasting content stops.
        const float kStopSpeed = 1f;

        [SerializeField] RectTransform m_Content;
        [SerializeField] bool m_Horizontal = true;
        [SerializeField] bool m_Vertical = true;
        [SerializeField] MovementType m_MovementType = MovementType.Elastic;
        [SerializeField] float m_Elasticity = 0.1f;
        [SerializeField] bool m_Inertia = true;
        [SerializeField] float m_DecelerationRate = 0.135f;
        [SerializeField] float m_ScrollSensitivity = 1f;
        [SerializeField] Scrollbar m_HorizontalScrollbar;
        [SerializeField] Scrollbar m_VerticalScrollbar;
        [SerializeField] ScrollRectEvent m_OnValueChanged = new ScrollRectEvent();

        Vector2 m_PointerStartLocalCursor = Vector2.zero;
        Vector2 m_ContentStartPosition = Vector2.zero;
        RectTransform m_ViewRect;
        Bounds m_ContentBounds;
        Bounds m_ViewBounds;
        Vector2 m_Velocity;
        bool m_Dragging;
        Vector2 m_PrevPosition = Vector2.zero;
        Bounds m_PrevContentBounds;
        Bounds m_PrevViewBounds;
        bool m_HasRebuiltLayout;
        readonly Vector3[] m_Corners = new Vector3[4];

        protected ScrollRect()
        {
        }

        public RectTransform content
        {
            get { return m_Content; }
            set { m_Content = value; }
        }

        public bool horizontal
        {
            get { return m_Horizontal; }
            set { m_Horizontal = value; }
        }

        public bool vertical
        {
            get { return m_Vertical; }
            set { m_Vertical = value; }
        }

        public MovementType movementType
        {
            get { return m_MovementType; }
            set { m_MovementType = value; }
        }

        public float elasticity
        {
            get { return m_Elasticity; }
            set { m_Elasticity = value; }
        }

        public bool inertia
        {
            get { return m_Inertia; }
            set { m_Inertia = value; }
        }

        public float decelerationRate
        {
            get { return m_DecelerationRate; }
            set { m_DecelerationRate = value; }
        }

        public float scrollSensitivity
        {
            get { return m_ScrollSensitivity; }
            set { m_ScrollSensitivity = value; }
        }

        public Scrollbar horizontalScrollbar
        {
            get { return m_HorizontalScrollbar; }
            set
            {
                if (m_HorizontalScrollbar != null)
                    m_HorizontalScrollbar.onValueChanged.RemoveListener(SetHorizontalNormalizedPosition);
                m_HorizontalScrollbar = value;
                if (m_HorizontalScrollbar != null)
                    m_HorizontalScrollbar.onValueChanged.AddListener(SetHorizontalNormalizedPosition);
            }
        }

        public Scrollbar verticalScrollbar
        {
            get { return m_VerticalScrollbar; }
            set
            {
                if (m_VerticalScrollbar != null)
                    m_VerticalScrollbar.onValueChanged.RemoveListener(SetVerticalNormalizedPosition);
                m_VerticalScrollbar = value;
                if (m_VerticalScrollbar != null)
                    m_VerticalScrollbar.onValueChanged.AddListener(SetVerticalNormalizedPosition);
            }
        }

        public ScrollRectEvent onValueChanged
        {
            get { return m_OnValueChanged; }
            set { m_OnValueChanged = value; }
        }

        protected RectTransform viewRect
        {
            get
            {
                if (m_ViewRect == null)
                    m_ViewRect = transform as RectTransform;
                return m_ViewRect;
            }
        }

        public Vector2 velocity
        {
            get { return m_Velocity; }
            set { m_Velocity = value; }
        }

        public virtual void Rebuild(CanvasUpdate executing)
        {
            if (executing != CanvasUpdate.PostLayout)
                return;
            UpdateBounds();
            UpdateScrollbars(Vector2.zero);
            StorePreviousState();
            m_HasRebuiltLayout = true;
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
            if (m_HorizontalScrollbar != null)
                m_HorizontalScrollbar.onValueChanged.AddListener(SetHorizontalNormalizedPosition);
            if (m_VerticalScrollbar != null)
                m_VerticalScrollbar.onValueChanged.AddListener(SetVerticalNormalizedPosition);
            CanvasUpdateRegistry.RegisterForLayoutRebuild(this);
        }

        protected override void OnDisable()
        {
            CanvasUpdateRegistry.UnregisterFromRebuild(this);
            if (m_HorizontalScrollbar != null)
                m_HorizontalScrollbar.onValueChanged.RemoveListener(SetHorizontalNormalizedPosition);
            if (m_VerticalScrollbar != null)
                m_VerticalScrollbar.onValueChanged.RemoveListener(SetVerticalNormalizedPosition);
            m_HasRebuiltLayout = false;
            base.OnDisable();
        }

        public override bool IsActive()
        {
            return base.IsActive() && m_Content != null;
        }

        // Before the first post-layout rebuild since enable the boxes would be measured on a layout
        // that has not run: run the canvas update now, unless it is already running.
        void EnsureLayoutRebuilt()
        {
            if (!m_HasRebuiltLayout && !CanvasUpdateRegistry.IsRebuildingLayout())
                Canvas.ForceUpdateCanvases();
        }

        public virtual void StopMovement()
        {
            m_Velocity = Vector2.zero;
        }

        public virtual void OnScroll(PointerEventData data)
        {
            if (!IsActive())
                return;
            EnsureLayoutRebuilt();
            UpdateBounds();
            Vector2 delta = data.scrollDelta;
            // Wheels report down as positive; content moves up for that.
            delta.y *= -1f;
            if (m_Vertical && !m_Horizontal)
            {
                if (Mathf.Abs(delta.x) > Mathf.Abs(delta.y))
                    delta.y = delta.x;
                delta.x = 0f;
            }
            if (m_Horizontal && !m_Vertical)
            {
                if (Mathf.Abs(delta.y) > Mathf.Abs(delta.x))
                    delta.x = delta.y;
                delta.y = 0f;
            }
            Vector2 position = m_Content.anchoredPosition;
            position += delta * m_ScrollSensitivity;
            if (m_MovementType == MovementType.Clamped)
                position += ComputeOffset(position - m_Content.anchoredPosition);
            SetContentAnchoredPosition(position);
            UpdateBounds();
        }

        public virtual void OnInitializePotentialDrag(PointerEventData eventData)
        {
            m_Velocity = Vector2.zero;
        }

        public virtual void OnBeginDrag(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left || !IsActive())
                return;
            UpdateBounds();
            m_PointerStartLocalCursor = Vector2.zero;
            RectTransformUtility.ScreenPointToLocalPointInRectangle(viewRect, eventData.position, eventData.pressEventCamera,
                                                                    out m_PointerStartLocalCursor);
            m_ContentStartPosition = m_Content.anchoredPosition;
            m_Dragging = true;
        }

        public virtual void OnEndDrag(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            m_Dragging = false;
        }

        // Past an edge of an elastic view the content follows the pointer only by the rubber
        // band's share of the overstretch.
        public virtual void OnDrag(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left || !IsActive())
                return;
            Vector2 localCursor;
            if (!RectTransformUtility.ScreenPointToLocalPointInRectangle(viewRect, eventData.position, eventData.pressEventCamera, out localCursor))
                return;
            UpdateBounds();
            Vector2 pointerDelta = localCursor - m_PointerStartLocalCursor;
            Vector2 position = m_ContentStartPosition + pointerDelta;
            Vector2 offset = ComputeOffset(position - m_Content.anchoredPosition);
            position += offset;
            if (m_MovementType == MovementType.Elastic)
            {
                if (offset.x != 0f)
                    position.x = position.x - RubberBandOffset(offset.x, m_ViewBounds.size.x);
                if (offset.y != 0f)
                    position.y = position.y - RubberBandOffset(offset.y, m_ViewBounds.size.y);
            }
            SetContentAnchoredPosition(position);
        }

        protected virtual void SetContentAnchoredPosition(Vector2 position)
        {
            if (!m_Horizontal)
                position.x = m_Content.anchoredPosition.x;
            if (!m_Vertical)
                position.y = m_Content.anchoredPosition.y;
            if (position != m_Content.anchoredPosition)
            {
                m_Content.anchoredPosition = position;
                UpdateBounds();
            }
        }

        // After a release the content springs back inside the edges, or coasts with its velocity
        // decaying by the rate per second; while dragging only the velocity is measured. Any change
        // of the boxes or the position since the last notification is reported.
        protected virtual void LateUpdate()
        {
            if (m_Content == null)
                return;
            EnsureLayoutRebuilt();
            UpdateBounds();
            float deltaTime = Time.unscaledDeltaTime;
            Vector2 offset = ComputeOffset(Vector2.zero);
            if (!m_Dragging && (offset != Vector2.zero || m_Velocity != Vector2.zero))
            {
                Vector2 position = m_Content.anchoredPosition;
                for (int axis = 0; axis < 2; axis++)
                {
                    if (m_MovementType == MovementType.Elastic && offset[axis] != 0f)
                    {
                        float speed = m_Velocity[axis];
                        position[axis] = Mathf.SmoothDamp(m_Content.anchoredPosition[axis], m_Content.anchoredPosition[axis] + offset[axis], ref speed,
                                                          m_Elasticity, float.PositiveInfinity, deltaTime);
                        m_Velocity[axis] = speed;
                    }
                    else if (m_Inertia)
                    {
                        m_Velocity[axis] *= Mathf.Pow(m_DecelerationRate, deltaTime);
                        if (Mathf.Abs(m_Velocity[axis]) < kStopSpeed)
                            m_Velocity[axis] = 0f;
                        position[axis] += m_Velocity[axis] * deltaTime;
                    }
                    else
                        m_Velocity[axis] = 0f;
                }
                if (m_Velocity != Vector2.zero)
                {
                    if (m_MovementType == MovementType.Clamped)
                    {
                        offset = ComputeOffset(position - m_Content.anchoredPosition);
                        position += offset;
                    }
                    SetContentAnchoredPosition(position);
                }
            }
            // A frame of no time measures nothing: the velocity of a zero step is not a number.
            if (m_Dragging && m_Inertia && deltaTime > 0f)
            {
                Vector3 newVelocity = (m_Content.anchoredPosition - m_PrevPosition) / deltaTime;
                m_Velocity = Vector3.Lerp(m_Velocity, newVelocity, deltaTime * kVelocityFollowRate);
            }
            if (m_ViewBounds != m_PrevViewBounds || m_ContentBounds != m_PrevContentBounds || m_Content.anchoredPosition != m_PrevPosition)
            {
                UpdateScrollbars(offset);
                m_OnValueChanged.Invoke(normalizedPosition);
                StorePreviousState();
            }
        }

        void StorePreviousState()
        {
            if (m_Content == null)
                m_PrevPosition = Vector2.zero;
            else
                m_PrevPosition = m_Content.anchoredPosition;
            m_PrevViewBounds = m_ViewBounds;
            m_PrevContentBounds = m_ContentBounds;
        }

        // A scrollbar's handle shows the visible share of the content, less what is overstretched.
        void UpdateScrollbars(Vector2 offset)
        {
            if (m_HorizontalScrollbar != null)
            {
                if (m_ContentBounds.size.x > 0f)
                    m_HorizontalScrollbar.size = Mathf.Clamp01((m_ViewBounds.size.x - Mathf.Abs(offset.x)) / m_ContentBounds.size.x);
                else
                    m_HorizontalScrollbar.size = 1f;
                m_HorizontalScrollbar.Set(horizontalNormalizedPosition, true);
            }
            if (m_VerticalScrollbar != null)
            {
                if (m_ContentBounds.size.y > 0f)
                    m_VerticalScrollbar.size = Mathf.Clamp01((m_ViewBounds.size.y - Mathf.Abs(offset.y)) / m_ContentBounds.size.y);
                else
                    m_VerticalScrollbar.size = 1f;
                m_VerticalScrollbar.Set(verticalNormalizedPosition, true);
            }
        }

        public Vector2 normalizedPosition
        {
            get { return new Vector2(horizontalNormalizedPosition, verticalNormalizedPosition); }
            set
            {
                SetNormalizedPosition(value.x, 0);
                SetNormalizedPosition(value.y, 1);
            }
        }

        public float horizontalNormalizedPosition
        {
            get { return GetNormalizedPosition(0); }
            set { SetNormalizedPosition(value, 0); }
        }

        public float verticalNormalizedPosition
        {
            get { return GetNormalizedPosition(1); }
            set { SetNormalizedPosition(value, 1); }
        }

        // 0 with the content's minimum edge at the view's, 1 with the maximum edges aligned; a
        // content no larger than the view reads whichever end it sits at, never a fraction.
        float GetNormalizedPosition(int axis)
        {
            UpdateBounds();
            float hiddenLength = m_ContentBounds.size[axis] - m_ViewBounds.size[axis];
            if (hiddenLength <= 0f)
                return m_ViewBounds.min[axis] > m_ContentBounds.min[axis] ? 1f : 0f;
            return (m_ViewBounds.min[axis] - m_ContentBounds.min[axis]) / hiddenLength;
        }

        void SetHorizontalNormalizedPosition(float value)
        {
            SetNormalizedPosition(value, 0);
        }

        void SetVerticalNormalizedPosition(float value)
        {
            SetNormalizedPosition(value, 1);
        }

        void SetNormalizedPosition(float value, int axis)
        {
            EnsureLayoutRebuilt();
            UpdateBounds();
            float hiddenLength = m_ContentBounds.size[axis] - m_ViewBounds.size[axis];
            float contentBoundsMinPosition = m_ViewBounds.min[axis] - value * hiddenLength;
            Vector3 localPosition = m_Content.localPosition;
            float newLocalPosition = localPosition[axis] + contentBoundsMinPosition - m_ContentBounds.min[axis];
            if (Mathf.Abs(localPosition[axis] - newLocalPosition) > kPositionTolerance)
            {
                localPosition[axis] = newLocalPosition;
                m_Content.localPosition = localPosition;
                m_Velocity[axis] = 0f;
                UpdateBounds();
            }
        }

        static float RubberBandOffset(float overStretching, float viewSize)
        {
            return (1f - 1f / (Mathf.Abs(overStretching) * kRubberBandStiffness / viewSize + 1f)) * viewSize * Mathf.Sign(overStretching);
        }

        // A content smaller than the view on an axis counts as filling it, placed by its pivot.
        void UpdateBounds()
        {
            m_ViewBounds = new Bounds(viewRect.rect.center, viewRect.rect.size);
            m_ContentBounds = ComputeContentBounds();
            if (m_Content == null)
                return;
            Vector3 contentSize = m_ContentBounds.size;
            Vector3 contentPos = m_ContentBounds.center;
            Vector3 excess = m_ViewBounds.size - contentSize;
            if (excess.x > 0f)
            {
                contentPos.x -= excess.x * (m_Content.pivot.x - 0.5f);
                contentSize.x = m_ViewBounds.size.x;
            }
            if (excess.y > 0f)
            {
                contentPos.y -= excess.y * (m_Content.pivot.y - 0.5f);
                contentSize.y = m_ViewBounds.size.y;
            }
            m_ContentBounds.size = contentSize;
            m_ContentBounds.center = contentPos;
        }

        // The content's corners in view space.
        Bounds ComputeContentBounds()
        {
            if (m_Content == null)
                return new Bounds();
            Vector3 vMin = new Vector3(float.MaxValue, float.MaxValue, float.MaxValue);
            Vector3 vMax = new Vector3(float.MinValue, float.MinValue, float.MinValue);
            Matrix4x4 toLocal = viewRect.worldToLocalMatrix;
            m_Content.GetWorldCorners(m_Corners);
            for (int j = 0; j < 4; j++)
            {
                Vector3 v = toLocal.MultiplyPoint3x4(m_Corners[j]);
                vMin = Vector3.Min(v, vMin);
                vMax = Vector3.Max(v, vMax);
            }
            Bounds bounds = new Bounds(vMin, Vector3.zero);
            bounds.Encapsulate(vMax);
            return bounds;
        }

        // How far the content, moved by delta, would have to move back to respect the view.
        Vector2 ComputeOffset(Vector2 delta)
        {
            Vector2 offset = Vector2.zero;
            if (m_MovementType == MovementType.Unrestricted)
                return offset;
            Vector2 min = m_ContentBounds.min;
            Vector2 max = m_ContentBounds.max;
            if (m_Horizontal)
            {
                min.x += delta.x;
                max.x += delta.x;
                if (min.x > m_ViewBounds.min.x)
                    offset.x = m_ViewBounds.min.x - min.x;
                else if (max.x < m_ViewBounds.max.x)
                    offset.x = m_ViewBounds.max.x - max.x;
            }
            if (m_Vertical)
            {
                min.y += delta.y;
                max.y += delta.y;
                if (max.y < m_ViewBounds.max.y)
                    offset.y = m_ViewBounds.max.y - max.y;
                else if (min.y > m_ViewBounds.min.y)
                    offset.y = m_ViewBounds.min.y - min.y;
            }
            return offset;
        }
    }
}
