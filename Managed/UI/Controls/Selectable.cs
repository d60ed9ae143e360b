using System;
using System.Collections.Generic;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // Base of every interactive control. It tracks whether the pointer is inside, whether it is
    // pressed and whether the control holds the UI selection, derives one look from that (normal,
    // highlighted, pressed or disabled) and shows it by tinting, swapping sprites or firing
    // animator triggers. A move event on the selected control hands the selection to its
    // neighbour in that direction. Canvas groups above the control can switch its interaction off.
    // Main thread only.
    public class Selectable : UIBehaviour, IMoveHandler, IPointerDownHandler, IPointerUpHandler, IPointerEnterHandler,
        IPointerExitHandler, ISelectHandler, IDeselectHandler
    {
        // Exactly the enabled selectables, in the order they were enabled.
        static List<Selectable> s_List = new List<Selectable>();

        [SerializeField] Navigation m_Navigation = Navigation.defaultNavigation;
        [SerializeField] Transition m_Transition = Transition.ColorTint;
        [SerializeField] ColorBlock m_Colors = ColorBlock.defaultColorBlock;
        [SerializeField] SpriteState m_SpriteState;
        [SerializeField] AnimationTriggers m_AnimationTriggers = new AnimationTriggers();
        [SerializeField] bool m_Interactable = true;
        [SerializeField] Graphic m_TargetGraphic;

        bool m_GroupsAllowInteraction = true;
        SelectionState m_CurrentSelectionState;
        readonly List<CanvasGroup> m_CanvasGroupCache = new List<CanvasGroup>();

        public enum Transition
        {
            None = 0,
            ColorTint = 1,
            SpriteSwap = 2,
            Animation = 3
        }

        // Disabled is never stored: it replaces the stored state while the control is not
        // interactable.
        protected enum SelectionState
        {
            Normal = 0,
            Highlighted = 1,
            Pressed = 2,
            Disabled = 3
        }

        protected Selectable()
        {
        }

        public static List<Selectable> allSelectables
        {
            get { return s_List; }
        }

        public Navigation navigation
        {
            get { return m_Navigation; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_Navigation, value))
                    OnSetProperty();
            }
        }

        public Transition transition
        {
            get { return m_Transition; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_Transition, value))
                    OnSetProperty();
            }
        }

        public ColorBlock colors
        {
            get { return m_Colors; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_Colors, value))
                    OnSetProperty();
            }
        }

        public SpriteState spriteState
        {
            get { return m_SpriteState; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_SpriteState, value))
                    OnSetProperty();
            }
        }

        public AnimationTriggers animationTriggers
        {
            get { return m_AnimationTriggers; }
            set
            {
                if (SetPropertyUtility.SetClass(ref m_AnimationTriggers, value))
                    OnSetProperty();
            }
        }

        public Graphic targetGraphic
        {
            get { return m_TargetGraphic; }
            set
            {
                if (SetPropertyUtility.SetClass(ref m_TargetGraphic, value))
                    OnSetProperty();
            }
        }

        public bool interactable
        {
            get { return m_Interactable; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_Interactable, value))
                    OnSetProperty();
            }
        }

        // The target graphic as an image. Setting it stores the target directly: the look changes
        // only at the next evaluation.
        public Image image
        {
            get { return m_TargetGraphic as Image; }
            set { m_TargetGraphic = value; }
        }

        public Animator animator
        {
            get { return GetComponent<Animator>(); }
        }

        protected SelectionState currentSelectionState
        {
            get { return m_CurrentSelectionState; }
        }

        protected bool isPointerInside { get; set; }
        protected bool isPointerDown { get; set; }
        protected bool hasSelection { get; set; }

        public virtual bool IsInteractable()
        {
            return m_GroupsAllowInteraction && m_Interactable;
        }

        protected override void Awake()
        {
            if (m_TargetGraphic == null)
                m_TargetGraphic = GetComponent<Graphic>();
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            s_List.Add(this);
            m_CurrentSelectionState = hasSelection ? SelectionState.Highlighted : SelectionState.Normal;
            InternalEvaluateAndTransitionToSelectionState(true);
        }

        protected override void OnDisable()
        {
            s_List.Remove(this);
            InstantClearState();
            base.OnDisable();
        }

        protected override void OnDidApplyAnimationProperties()
        {
            OnSetProperty();
        }

        // A group that disallows interaction ends the walk up, as does one that ignores its
        // parents; an interactable group that does not lets it go on.
        protected override void OnCanvasGroupChanged()
        {
            bool allow = true;
            for (Transform t = transform; t != null; t = t.parent)
            {
                t.GetComponents(m_CanvasGroupCache);
                bool stop = false;
                for (int i = 0; i < m_CanvasGroupCache.Count; i++)
                {
                    if (!m_CanvasGroupCache[i].interactable)
                    {
                        allow = false;
                        stop = true;
                    }
                    if (m_CanvasGroupCache[i].ignoreParentGroups)
                        stop = true;
                }
                if (stop)
                    break;
            }
            if (allow != m_GroupsAllowInteraction)
            {
                m_GroupsAllowInteraction = allow;
                OnSetProperty();
            }
        }

        void OnSetProperty()
        {
            InternalEvaluateAndTransitionToSelectionState(false);
        }

        protected virtual void InstantClearState()
        {
            string triggerName = m_AnimationTriggers.normalTrigger;
            isPointerInside = false;
            isPointerDown = false;
            hasSelection = false;
            switch (m_Transition)
            {
                case Transition.ColorTint:
                    StartColorTween(Color.white, true);
                    break;
                case Transition.SpriteSwap:
                    DoSpriteSwap(null);
                    break;
                case Transition.Animation:
                    TriggerAnimation(triggerName);
                    break;
            }
        }

        protected virtual void DoStateTransition(SelectionState state, bool instant)
        {
            Color tintColor;
            Sprite transitionSprite;
            string triggerName;
            switch (state)
            {
                case SelectionState.Normal:
                    tintColor = m_Colors.normalColor;
                    transitionSprite = null;
                    triggerName = m_AnimationTriggers.normalTrigger;
                    break;
                case SelectionState.Highlighted:
                    tintColor = m_Colors.highlightedColor;
                    transitionSprite = m_SpriteState.highlightedSprite;
                    triggerName = m_AnimationTriggers.highlightedTrigger;
                    break;
                case SelectionState.Pressed:
                    tintColor = m_Colors.pressedColor;
                    transitionSprite = m_SpriteState.pressedSprite;
                    triggerName = m_AnimationTriggers.pressedTrigger;
                    break;
                case SelectionState.Disabled:
                    tintColor = m_Colors.disabledColor;
                    transitionSprite = m_SpriteState.disabledSprite;
                    triggerName = m_AnimationTriggers.disabledTrigger;
                    break;
                default:
                    tintColor = Color.black;
                    transitionSprite = null;
                    triggerName = string.Empty;
                    break;
            }
            if (!gameObject.activeInHierarchy)
                return;
            switch (m_Transition)
            {
                case Transition.ColorTint:
                    StartColorTween(tintColor * m_Colors.colorMultiplier, instant);
                    break;
                case Transition.SpriteSwap:
                    DoSpriteSwap(transitionSprite);
                    break;
                case Transition.Animation:
                    TriggerAnimation(triggerName);
                    break;
            }
        }

        void StartColorTween(Color targetColor, bool instant)
        {
            if (m_TargetGraphic == null)
                return;
            m_TargetGraphic.CrossFadeColor(targetColor, instant ? 0f : m_Colors.fadeDuration, true, true);
        }

        // Null restores the image's own sprite.
        void DoSpriteSwap(Sprite newSprite)
        {
            Image targetImage = image;
            if (targetImage == null)
                return;
            targetImage.overrideSprite = newSprite;
        }

        void TriggerAnimation(string triggerName)
        {
            Animator target = animator;
            if (target == null || !target.enabled || !target.isActiveAndEnabled || target.runtimeAnimatorController == null ||
                string.IsNullOrEmpty(triggerName))
                return;
            target.ResetTrigger(m_AnimationTriggers.normalTrigger);
            target.ResetTrigger(m_AnimationTriggers.pressedTrigger);
            target.ResetTrigger(m_AnimationTriggers.highlightedTrigger);
            target.ResetTrigger(m_AnimationTriggers.disabledTrigger);
            target.SetTrigger(triggerName);
        }

        protected bool IsPressed()
        {
            return IsActive() && isPointerInside && isPointerDown;
        }

        protected bool IsPressed(BaseEventData eventData)
        {
            return IsPressed();
        }

        // A control stays highlighted while its own press is dragged outside it, and hovering does
        // not highlight it while another object holds the pointer's press.
        protected bool IsHighlighted(BaseEventData eventData)
        {
            if (!IsActive() || IsPressed())
                return false;
            bool selected = hasSelection;
            PointerEventData pointerData = eventData as PointerEventData;
            if (pointerData != null)
            {
                GameObject press = pointerData.pointerPress;
                selected |= (isPointerDown && !isPointerInside && press == gameObject)
                            || (!isPointerDown && isPointerInside && press == gameObject)
                            || (!isPointerDown && isPointerInside && press == null);
            }
            else
                selected |= isPointerInside;
            return selected;
        }

        protected void UpdateSelectionState(BaseEventData eventData)
        {
            if (IsPressed(eventData))
                m_CurrentSelectionState = SelectionState.Pressed;
            else if (IsHighlighted(eventData))
                m_CurrentSelectionState = SelectionState.Highlighted;
            else
                m_CurrentSelectionState = SelectionState.Normal;
        }

        protected void EvaluateAndTransitionToSelectionState(BaseEventData eventData)
        {
            if (!IsActive())
                return;
            UpdateSelectionState(eventData);
            InternalEvaluateAndTransitionToSelectionState(false);
        }

        void InternalEvaluateAndTransitionToSelectionState(bool instant)
        {
            SelectionState state = m_CurrentSelectionState;
            if (IsActive() && !IsInteractable())
                state = SelectionState.Disabled;
            DoStateTransition(state, instant);
        }

        // In explicit mode the neighbour named for that side (which may be none); otherwise a
        // search in the direction, turned with the control, when the mode searches along the axis.
        Selectable FindNeighbour(Selectable explicitTarget, Navigation.Mode axis, Vector3 direction)
        {
            if (m_Navigation.mode == Navigation.Mode.Explicit)
                return explicitTarget;
            if ((m_Navigation.mode & axis) != 0)
                return FindSelectable(transform.rotation * direction);
            return null;
        }

        public virtual Selectable FindSelectableOnLeft()
        {
            return FindNeighbour(m_Navigation.selectOnLeft, Navigation.Mode.Horizontal, Vector3.left);
        }

        public virtual Selectable FindSelectableOnRight()
        {
            return FindNeighbour(m_Navigation.selectOnRight, Navigation.Mode.Horizontal, Vector3.right);
        }

        public virtual Selectable FindSelectableOnUp()
        {
            return FindNeighbour(m_Navigation.selectOnUp, Navigation.Mode.Vertical, Vector3.up);
        }

        public virtual Selectable FindSelectableOnDown()
        {
            return FindNeighbour(m_Navigation.selectOnDown, Navigation.Mode.Vertical, Vector3.down);
        }

        // The best candidate lies ahead, near the line of movement and close: a candidate straight
        // ahead at distance r scores 1/r. Equal scores keep the one found first, and one exactly
        // beside the direction is never taken.
        public Selectable FindSelectable(Vector3 dir)
        {
            dir = dir.normalized;
            Vector3 localDir = Quaternion.Inverse(transform.rotation) * dir;
            Vector3 origin = transform.TransformPoint(GetPointOnRectEdge(transform as RectTransform, localDir));
            float bestScore = float.NegativeInfinity;
            Selectable best = null;
            for (int i = 0; i < s_List.Count; ++i)
            {
                Selectable candidate = s_List[i];
                if (candidate == this || candidate == null)
                    continue;
                if (!candidate.IsInteractable() || candidate.navigation.mode == Navigation.Mode.None)
                    continue;
                RectTransform candidateRect = candidate.transform as RectTransform;
                Vector3 centre = candidateRect != null ? (Vector3)candidateRect.rect.center : Vector3.zero;
                Vector3 offset = candidate.transform.TransformPoint(centre) - origin;
                float dot = Vector3.Dot(dir, offset);
                if (dot <= 0)
                    continue;
                float score = dot / offset.sqrMagnitude;
                if (score > bestScore)
                {
                    bestScore = score;
                    best = candidate;
                }
            }
            return best;
        }

        // Where the ray from the rect's centre along dir leaves the rect.
        static Vector3 GetPointOnRectEdge(RectTransform rect, Vector2 dir)
        {
            if (rect == null)
                return Vector3.zero;
            if (dir != Vector2.zero)
                dir /= Mathf.Max(Mathf.Abs(dir.x), Mathf.Abs(dir.y));
            Rect r = rect.rect;
            dir = r.center + Vector2.Scale(r.size, dir * 0.5f);
            return dir;
        }

        static void Navigate(AxisEventData eventData, Selectable target)
        {
            if (target != null && target.IsActive())
                eventData.selectedObject = target.gameObject;
        }

        public virtual void OnMove(AxisEventData eventData)
        {
            switch (eventData.moveDir)
            {
                case MoveDirection.Right:
                    Navigate(eventData, FindSelectableOnRight());
                    break;
                case MoveDirection.Up:
                    Navigate(eventData, FindSelectableOnUp());
                    break;
                case MoveDirection.Left:
                    Navigate(eventData, FindSelectableOnLeft());
                    break;
                case MoveDirection.Down:
                    Navigate(eventData, FindSelectableOnDown());
                    break;
            }
        }

        public virtual void OnPointerDown(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            if (IsInteractable() && m_Navigation.mode != Navigation.Mode.None && EventSystem.current != null)
                EventSystem.current.SetSelectedGameObject(gameObject, eventData);
            isPointerDown = true;
            EvaluateAndTransitionToSelectionState(eventData);
        }

        public virtual void OnPointerUp(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            isPointerDown = false;
            EvaluateAndTransitionToSelectionState(eventData);
        }

        public virtual void OnPointerEnter(PointerEventData eventData)
        {
            isPointerInside = true;
            EvaluateAndTransitionToSelectionState(eventData);
        }

        public virtual void OnPointerExit(PointerEventData eventData)
        {
            isPointerInside = false;
            EvaluateAndTransitionToSelectionState(eventData);
        }

        public virtual void OnSelect(BaseEventData eventData)
        {
            hasSelection = true;
            EvaluateAndTransitionToSelectionState(eventData);
        }

        public virtual void OnDeselect(BaseEventData eventData)
        {
            hasSelection = false;
            EvaluateAndTransitionToSelectionState(eventData);
        }

        public virtual void Select()
        {
            EventSystem system = EventSystem.current;
            if (system == null || system.alreadySelecting)
                return;
            system.SetSelectedGameObject(gameObject);
        }
    }
}
