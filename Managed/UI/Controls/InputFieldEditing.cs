using System.Collections;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // How an input field starts and ends editing and follows the event system: select, deselect,
    // click and submit request editing, which begins in the next late update; the on-screen
    // keyboard, where the platform has one, owns the text while editing and is mirrored once a
    // frame; elsewhere the key events of the frame edit the text in place (InputFieldKeys.cs).
    public partial class InputField
    {
        // Exactly where the platform has no on-screen keyboard.
        static bool editsInPlace
        {
            get { return !TouchScreenKeyboard.isSupported; }
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            if (m_Text == null)
                m_Text = string.Empty;
            m_VisibleStart = 0;
            m_VisibleEnd = m_Text.Length;
            if (m_TextComponent != null)
            {
                m_TextComponent.RegisterDirtyVerticesCallback(RequestCaretRebuild);
                m_TextComponent.RegisterDirtyVerticesCallback(RefreshDisplay);
                RefreshDisplay();
            }
        }

        // The component's coroutines stop with it; the caret renderer is left empty.
        protected override void OnDisable()
        {
            m_BlinkRoutine = null;
            DeactivateEditing();
            if (m_TextComponent != null)
            {
                m_TextComponent.UnregisterDirtyVerticesCallback(RequestCaretRebuild);
                m_TextComponent.UnregisterDirtyVerticesCallback(RefreshDisplay);
            }
            CanvasUpdateRegistry.UnregisterFromRebuild(this);
            if (m_CaretRenderer != null)
            {
                m_CaretMesh.Clear();
                m_CaretRenderer.SetVertices(m_CaretMesh);
            }
            base.OnDisable();
        }

        // Editing begins in the next late update. A field already editing whose keyboard was
        // dismissed brings it back with the field's text.
        public void ActivateEditing()
        {
            if (m_TextComponent == null || m_TextComponent.font == null || !IsActive() || !IsInteractable())
                return;
            if (m_Editing && s_ActiveKeyboard != null && !s_ActiveKeyboard.active)
            {
                s_ActiveKeyboard.active = true;
                s_ActiveKeyboard.text = m_Text;
            }
            m_ActivateNextFrame = true;
        }

        void ActivateEditingNow()
        {
            EventSystem system = EventSystem.current;
            if (system != null && system.currentSelectedGameObject != gameObject)
                system.SetSelectedGameObject(gameObject, system.baseEventDataCache);
            if (TouchScreenKeyboard.isSupported)
            {
                if (Input.touchSupported)
                    TouchScreenKeyboard.hideInput = hideKeyboardInput;
                bool secure = m_InputType == InputType.Password;
                bool autocorrection = !secure && m_InputType == InputType.AutoCorrect;
                s_ActiveKeyboard = TouchScreenKeyboard.Open(m_Text, m_KeyboardType, autocorrection, isMultiLine, secure, false, string.Empty);
            }
            else
            {
                Input.imeCompositionMode = IMECompositionMode.On;
                SelectAll();
            }
            m_Editing = true;
            m_TextBeforeEdit = text;
            m_WasCanceled = false;
            ShowCaret();
            RefreshDisplay();
        }

        // A cancelled edit restores the text from before it (through the setter, so a change is
        // reported) before the edit-end event.
        public void DeactivateEditing()
        {
            if (!m_Editing)
                return;
            m_PressTransitionDone = false;
            m_Editing = false;
            if (m_TextComponent != null && IsInteractable())
            {
                if (m_WasCanceled)
                    text = m_TextBeforeEdit;
                if (s_ActiveKeyboard != null)
                {
                    s_ActiveKeyboard.active = false;
                    s_ActiveKeyboard = null;
                }
                m_AnchorIndex = m_FocusIndex = 0;
                SendOnEditEnd();
                Input.imeCompositionMode = IMECompositionMode.Auto;
            }
            RequestCaretRebuild();
        }

        public override void OnSelect(BaseEventData eventData)
        {
            base.OnSelect(eventData);
            ActivateEditing();
        }

        public override void OnDeselect(BaseEventData eventData)
        {
            DeactivateEditing();
            base.OnDeselect(eventData);
        }

        public virtual void OnPointerClick(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            ActivateEditing();
        }

        public virtual void OnSubmit(BaseEventData eventData)
        {
            if (!IsActive() || !IsInteractable() || m_Editing)
                return;
            m_ActivateNextFrame = true;
        }

        // After the first press the field keeps the highlighted look until editing ends.
        protected override void DoStateTransition(SelectionState state, bool instant)
        {
            if (m_PressTransitionDone)
                state = SelectionState.Highlighted;
            else if (state == SelectionState.Pressed)
                m_PressTransitionDone = true;
            base.DoStateTransition(state, instant);
        }

        protected virtual void LateUpdate()
        {
            if (m_ActivateNextFrame)
            {
                m_ActivateNextFrame = false;
                if (!m_Editing)
                {
                    ActivateEditingNow();
                    return;
                }
            }
            if (!TouchScreenKeyboard.isSupported || !m_Editing)
                return;
            SyncCaretTransform();
            if (s_ActiveKeyboard == null || !s_ActiveKeyboard.active)
            {
                if (s_ActiveKeyboard != null && s_ActiveKeyboard.wasCanceled)
                    m_WasCanceled = true;
                // A keyboard closed by its own Done may still hold text typed since the last
                // frame; taking it first keeps those characters instead of ending without them.
                else if (s_ActiveKeyboard != null && s_ActiveKeyboard.done && !MirrorKeyboardText())
                    return;
                OnDeselect(null);
                return;
            }
            if (!MirrorKeyboardText())
                return;
            if (s_ActiveKeyboard.done)
            {
                if (s_ActiveKeyboard.wasCanceled)
                    m_WasCanceled = true;
                OnDeselect(null);
            }
        }

        // Takes the keyboard's text through validation and the limit, and hands back what was
        // changed. False when a line break ended editing on a submit field.
        bool MirrorKeyboardText()
        {
            string typed = s_ActiveKeyboard.text;
            if (m_Text == typed)
                return true;
            m_Text = string.Empty;
            for (int i = 0; i < typed.Length; ++i)
            {
                char c = typed[i];
                if (c == '\r' || c == (char)3)
                    c = '\n';
                if (m_OnValidateInput != null)
                    c = m_OnValidateInput(m_Text, m_Text.Length, c);
                else if (m_CharacterValidation != CharacterValidation.None)
                    c = Validate(m_Text, m_Text.Length, c);
                if (c == '\n' && m_LineType == LineType.MultiLineSubmit)
                {
                    s_ActiveKeyboard.text = m_Text;
                    OnDeselect(null);
                    return false;
                }
                if (c != 0)
                    m_Text += c;
            }
            if (m_CharacterLimit > 0 && m_Text.Length > m_CharacterLimit)
                m_Text = m_Text.Substring(0, m_CharacterLimit);
            caretPositionInternal = m_Text.Length;
            caretSelectPositionInternal = m_Text.Length;
            if (m_Text != typed)
                s_ActiveKeyboard.text = m_Text;
            SendOnTextChanged();
            RefreshDisplay();
            return true;
        }

        public virtual void Rebuild(CanvasUpdate update)
        {
            if (update == CanvasUpdate.LatePreRender)
                UpdateCaretGeometry();
        }

        Transform ICanvasElement.transform
        {
            get { return transform; }
        }

        bool ICanvasElement.IsDestroyed()
        {
            return IsDestroyed();
        }

        bool CanDrag(PointerEventData eventData)
        {
            return IsActive() && IsInteractable() && eventData.button == PointerEventData.InputButton.Left && m_TextComponent != null &&
                   s_ActiveKeyboard == null;
        }

        // While editing in place a press puts the caret at the pressed character; on a keyboard
        // platform it (re)opens the keyboard through the selection.
        public override void OnPointerDown(PointerEventData eventData)
        {
            if (!CanDrag(eventData))
                return;
            EventSystem.current.SetSelectedGameObject(gameObject, eventData);
            bool wasEditing = m_Editing;
            base.OnPointerDown(eventData);
            if (TouchScreenKeyboard.isSupported && (s_ActiveKeyboard == null || !s_ActiveKeyboard.active))
            {
                OnSelect(eventData);
                return;
            }
            if (wasEditing)
            {
                Vector2 local = ScreenToTextLocal(eventData.position);
                int index = IndexAtLocalPoint(local) + m_VisibleStart;
                caretSelectPositionInternal = index;
                caretPositionInternal = index;
            }
            RefreshDisplay();
            eventData.Use();
        }

        public virtual void OnBeginDrag(PointerEventData eventData)
        {
            if (CanDrag(eventData))
                m_DragActive = true;
        }

        public virtual void OnEndDrag(PointerEventData eventData)
        {
            if (CanDrag(eventData))
                m_DragActive = false;
        }

        public virtual void OnDrag(PointerEventData eventData)
        {
            if (!CanDrag(eventData))
                return;
            Vector2 local;
            RectTransform textRect = m_TextComponent.rectTransform;
            RectTransformUtility.ScreenPointToLocalPointInRectangle(textRect, eventData.position, eventData.pressEventCamera, out local);
            caretPositionInternal = IndexAtLocalPoint(local) + m_VisibleStart;
            RequestCaretRebuild();
            m_DragOutside = !RectTransformUtility.RectangleContainsScreenPoint(textRect, eventData.position, eventData.pressEventCamera);
            if (m_DragOutside && m_DragRoutine == null)
                m_DragRoutine = StartCoroutine(MouseDragOutsideRect(eventData));
            eventData.Use();
        }

        // While the drag stays outside the text, the selection's moving end steps towards it: a
        // line every 0.1 s, or a character every 0.05 s on a single line.
        IEnumerator MouseDragOutsideRect(PointerEventData eventData)
        {
            while (m_DragActive && m_DragOutside)
            {
                Vector2 local;
                RectTransform textRect = m_TextComponent.rectTransform;
                RectTransformUtility.ScreenPointToLocalPointInRectangle(textRect, eventData.position, eventData.pressEventCamera, out local);
                Rect r = textRect.rect;
                if (isMultiLine)
                {
                    if (local.y > r.yMax)
                        MoveUp(true, true);
                    else if (local.y < r.yMin)
                        MoveDown(true, true);
                }
                else
                {
                    if (local.x < r.xMin)
                        MoveLeft(true, false);
                    else if (local.x > r.xMax)
                        MoveRight(true, false);
                }
                RefreshDisplay();
                yield return new WaitForSeconds(isMultiLine ? 0.1f : 0.05f);
            }
            m_DragRoutine = null;
        }
    }
}
