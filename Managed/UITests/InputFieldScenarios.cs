using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

namespace UITests
{
    public static class InputFieldScenarios
    {
        static string Number(float value)
        {
            return value.ToString("0.###");
        }

        // The field shows its text through text; enabling it again registers the text's callbacks.
        public static void Attach(TestInputField field, Text text, Graphic placeholder)
        {
            field.textComponent = text;
            field.placeholder = placeholder;
            field.LogEvents();
            field.enabled = false;
            field.enabled = true;
        }

        public static void SetText(InputField field, string value)
        {
            field.text = value;
        }

        public static string Text(InputField field)
        {
            return field.text;
        }

        public static string Stored(TestInputField field)
        {
            return field.Stored();
        }

        public static void SetStoredIndices(TestInputField field, int anchor, int focus)
        {
            field.SetStoredIndices(anchor, focus);
        }

        // "anchor focus" as the effective indices read.
        public static string Indices(InputField field)
        {
            return field.selectionAnchorPosition + " " + field.selectionFocusPosition;
        }

        public static void SetCaret(InputField field, int anchor, int focus)
        {
            field.selectionAnchorPosition = anchor;
            field.selectionFocusPosition = focus;
        }

        static string Settings(InputField field)
        {
            return field.contentType + ": " + field.lineType + " " + field.inputType + " " + (int)field.keyboardType + " " +
                   field.characterValidation;
        }

        // Each content type written over a custom field whose four settings differ from every
        // preset; "type: line input keyboard validation" after each, one line per type.
        public static string ContentTypeTable(InputField field)
        {
            var rows = new List<string>();
            for (int type = 0; type <= (int)InputField.ContentType.Custom; ++type)
            {
                field.contentType = InputField.ContentType.Custom;
                field.lineType = InputField.LineType.MultiLineNewline;
                field.inputType = InputField.InputType.AutoCorrect;
                field.keyboardType = TouchScreenKeyboardType.URL;
                field.characterValidation = InputField.CharacterValidation.Alphanumeric;
                field.contentType = (InputField.ContentType)type;
                rows.Add(Settings(field));
            }
            return string.Join("\n", rows.ToArray());
        }

        // From the preset given, one setter writes a new value: "setting -> type: settings".
        public static string LeavePreset(InputField field, int preset, string setter)
        {
            field.contentType = (InputField.ContentType)preset;
            switch (setter)
            {
                case "line":
                    field.lineType = field.lineType == InputField.LineType.MultiLineNewline ? InputField.LineType.MultiLineSubmit
                                                                                            : InputField.LineType.MultiLineNewline;
                    break;
                case "input":
                    field.inputType = InputField.InputType.Standard == field.inputType ? InputField.InputType.AutoCorrect
                                                                                       : InputField.InputType.Standard;
                    break;
                case "keyboard":
                    field.keyboardType = TouchScreenKeyboardType.URL;
                    break;
                case "validation":
                    field.characterValidation = InputField.CharacterValidation.None == field.characterValidation
                        ? InputField.CharacterValidation.Alphanumeric
                        : InputField.CharacterValidation.None;
                    break;
            }
            return Settings(field);
        }

        // The character the validation gives, or "refused".
        public static string Validate(TestInputField field, int validation, string value, int pos, char c)
        {
            field.characterValidation = (InputField.CharacterValidation)validation;
            char result = field.DoValidate(value, pos, c);
            return result == 0 ? "refused" : result.ToString();
        }

        public static void SetEnabled(Behaviour behaviour, bool enabled)
        {
            behaviour.enabled = enabled;
        }

        public static void SetLimit(InputField field, int limit)
        {
            field.characterLimit = limit;
        }

        public static void Insert(TestInputField field, char c)
        {
            field.DoInsert(c);
        }

        public static void DeleteSelection(TestInputField field)
        {
            field.DoDeleteSelection();
        }

        public static void Append(TestInputField field, string value)
        {
            field.DoAppend(value);
        }

        public static void SetLowerCaseValidator(InputField field)
        {
            field.onValidateInput = LowerCaseValidator.Validate;
        }

        // Selecting the field requests editing, which begins in the next late update.
        public static void Select(InputField field)
        {
            EventSystem.current.SetSelectedGameObject(field.gameObject);
        }

        public static void Deselect()
        {
            EventSystem.current.SetSelectedGameObject(null);
        }

        public static bool IsEditing(InputField field)
        {
            return field.isEditing;
        }

        public static void SetHideKeyboardInput(InputField field, bool hide)
        {
            field.hideKeyboardInput = hide;
        }

        public static void SetBlinkRate(InputField field, float rate)
        {
            field.caretBlinkRate = rate;
        }

        public static void SetContentType(InputField field, int type)
        {
            field.contentType = (InputField.ContentType)type;
        }

        public static void SetLineType(InputField field, int type)
        {
            field.lineType = (InputField.LineType)type;
        }

        // Each character typed in place and the display refreshed after it, as a frame's keys do.
        public static void Type(TestInputField field, string typed)
        {
            foreach (char c in typed)
            {
                field.DoAppend(c.ToString());
                field.DoRefresh();
            }
        }

        public static void Refresh(TestInputField field)
        {
            field.DoRefresh();
        }

        // "start end | shown text" of the visible window.
        public static string Window(TestInputField field)
        {
            return field.Window() + " | " + field.textComponent.text;
        }

        public static bool PlaceholderEnabled(InputField field)
        {
            return field.placeholder.enabled;
        }

        // "quads: xMin..xMax@yMin..yMax ..." of this frame's caret or highlight.
        public static string CaretMesh(TestInputField field)
        {
            List<UIVertex> mesh = field.CaretMesh();
            var quads = new List<string>();
            for (int q = 0; q + 3 < mesh.Count; q += 4)
            {
                float xMin = float.MaxValue, xMax = float.MinValue, yMin = float.MaxValue, yMax = float.MinValue;
                for (int v = q; v < q + 4; ++v)
                {
                    xMin = Mathf.Min(xMin, mesh[v].position.x);
                    xMax = Mathf.Max(xMax, mesh[v].position.x);
                    yMin = Mathf.Min(yMin, mesh[v].position.y);
                    yMax = Mathf.Max(yMax, mesh[v].position.y);
                }
                quads.Add(Number(xMin) + ".." + Number(xMax) + "@" + Number(yMin) + ".." + Number(yMax));
            }
            return quads.Count + (quads.Count > 0 ? ": " + string.Join(" ", quads.ToArray()) : "");
        }

        // The caret object's renderer: the text's first sibling; 0 when there is none yet.
        public static int CaretRenderer(InputField field)
        {
            Transform first = field.textComponent.transform.parent.GetChild(0);
            if (first == field.textComponent.transform)
                return 0;
            CanvasRenderer renderer = first.GetComponent<CanvasRenderer>();
            return renderer == null ? 0 : renderer.GetInstanceID();
        }

        // "name layoutIgnored hasRectTransform" of the caret object.
        public static string CaretObject(InputField field)
        {
            GameObject caret = field.textComponent.transform.parent.GetChild(0).gameObject;
            LayoutElement element = caret.GetComponent<LayoutElement>();
            return caret.name + " " + (element != null && element.ignoreLayout) + " " +
                   (caret.GetComponent<RectTransform>() != null);
        }

        public static string ToLocal(TestInputField field, float x, float y)
        {
            Vector2 local = field.ToLocal(new Vector2(x, y));
            return Number(local.x) + "," + Number(local.y);
        }

        // "index line" under a local point.
        public static string At(TestInputField field, float x, float y)
        {
            var local = new Vector2(x, y);
            return field.IndexAt(local) + " " + field.LineAt(local);
        }

        // A field of the given line type, masked or plain, holding text with the stored indices,
        // its display laid out; the event log is emptied.
        public static void Prepare(TestInputField field, int lineType, bool password, string value, int anchor, int focus)
        {
            field.contentType = password ? InputField.ContentType.Password : InputField.ContentType.Standard;
            field.lineType = (InputField.LineType)lineType;
            field.text = value;
            field.SetStoredIndices(anchor, focus);
            field.DoRefresh();
            TestInputField.events.Take();
        }

        public static string TakeEvents()
        {
            return TestInputField.events.Take();
        }

        // The oldest queued GUI event handled as a key: "[text] anchor focus Result".
        public static string Key(TestInputField field)
        {
            var evt = new Event();
            if (!Event.PopEvent(evt))
                return "no event";
            InputField.EditState result = field.DoHandleKey(evt);
            return field.Stored() + " " + result;
        }

        // The frame's queued events drained while the field is selected; whether the event data
        // was marked used.
        public static bool UpdateSelected(InputField field)
        {
            var data = new BaseEventData(EventSystem.current);
            field.OnUpdateSelected(data);
            return data.used;
        }

        public static bool WasCanceled(InputField field)
        {
            return field.wasCanceled;
        }

        static PointerEventData s_Pointer;

        static PointerEventData Pointer(float x, float y)
        {
            if (s_Pointer == null)
                s_Pointer = new PointerEventData(EventSystem.current);
            s_Pointer.Reset();
            s_Pointer.button = PointerEventData.InputButton.Left;
            s_Pointer.position = new Vector2(x, y);
            return s_Pointer;
        }

        // Pointer handlers called as the input module calls them, at a screen point; whether the
        // event data was marked used.
        public static bool PointerDown(InputField field, float x, float y)
        {
            PointerEventData data = Pointer(x, y);
            field.OnPointerDown(data);
            data.pointerPress = field.gameObject;
            return data.used;
        }

        public static void PointerUp(InputField field, float x, float y)
        {
            PointerEventData data = Pointer(x, y);
            data.pointerPress = field.gameObject;
            field.OnPointerUp(data);
        }

        public static void PointerEnter(InputField field)
        {
            field.OnPointerEnter(Pointer(0f, 0f));
        }

        public static void PointerExit(InputField field)
        {
            field.OnPointerExit(s_Pointer);
        }

        public static void Click(InputField field)
        {
            field.OnPointerClick(Pointer(0f, 0f));
        }

        public static void BeginDrag(InputField field, float x, float y)
        {
            field.OnBeginDrag(Pointer(x, y));
        }

        // The drag's pointer moves; the handler sees the same event data every time, as the
        // module's drag does.
        public static bool Drag(InputField field, float x, float y)
        {
            PointerEventData data = Pointer(x, y);
            field.OnDrag(data);
            return data.used;
        }

        public static void MovePointer(float x, float y)
        {
            s_Pointer.position = new Vector2(x, y);
        }

        public static void EndDrag(InputField field, float x, float y)
        {
            field.OnEndDrag(Pointer(x, y));
        }

        public static void Submit(InputField field)
        {
            field.OnSubmit(new BaseEventData(EventSystem.current));
        }

        // The colour the field's image draws with.
        public static string Look(InputField field)
        {
            return field.targetGraphic.canvasRenderer.GetColor().ToString();
        }

        // A standalone module that runs here without a mouse, so the selected field gets its
        // per-frame update.
        public static void AddStandaloneInput(GameObject eventSystem)
        {
            eventSystem.AddComponent<StandaloneInputModule>().allowActivationOnMobileDevice = true;
        }
    }
}
