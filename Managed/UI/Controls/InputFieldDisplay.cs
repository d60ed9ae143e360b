using System.Collections;
using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // How an input field shows its text: the window of the text handed to the text component,
    // which scrolls with the caret; the caret and selection highlight, drawn by a renderer of their
    // own beneath the text; the caret's blinking; and the character under a screen point. All
    // geometry is in the local space of the text component's rect transform.
    public partial class InputField
    {
        const string k_CaretSuffix = " Input Caret";

        // The display generator: laid out over the whole shown text to choose the window and to
        // move between lines.
        protected TextGenerator cachedInputTextGenerator
        {
            get
            {
                if (m_DisplayGenerator == null)
                    m_DisplayGenerator = new TextGenerator();
                return m_DisplayGenerator;
            }
        }

        // Runs after every edit and when the text component's vertices go dirty. The flag keeps
        // the text component's callback, which comes back here, from recursing while the display
        // generator lays out.
        protected void RefreshDisplay()
        {
            if (m_TextComponent == null || m_TextComponent.font == null || m_GeneratingDisplay)
                return;
            string full = text;
            string composition = Input.compositionString;
            if (!string.IsNullOrEmpty(composition))
                full = full.Substring(0, m_AnchorIndex) + composition + full.Substring(m_AnchorIndex);
            string shown = m_InputType == InputType.Password ? new string(m_MaskCharacter, full.Length) : full;
            bool empty = string.IsNullOrEmpty(full);
            if (m_Placeholder != null)
                m_Placeholder.enabled = empty;
            if (!m_Editing)
            {
                m_VisibleStart = 0;
                m_VisibleEnd = m_Text.Length;
            }
            if (!empty)
            {
                Vector2 extents = m_TextComponent.rectTransform.rect.size;
                TextGenerationSettings settings = m_TextComponent.MakeGenerationSettings(extents);
                settings.generateOutOfBounds = true;
                m_GeneratingDisplay = true;
                try
                {
                    cachedInputTextGenerator.Populate(shown, settings);
                }
                finally
                {
                    m_GeneratingDisplay = false;
                }
                FitVisibleWindow(cachedInputTextGenerator, caretPositionInternal, ref m_VisibleStart, ref m_VisibleEnd);
                shown = shown.Substring(m_VisibleStart, Mathf.Min(m_VisibleEnd, shown.Length) - m_VisibleStart);
                ShowCaret();
            }
            m_TextComponent.text = shown;
            RequestCaretRebuild();
        }

        // The window [start, end) of the generated text that fits the box with the caret inside:
        // one line scrolled sideways, or several lines scrolled by whole lines.
        void FitVisibleWindow(TextGenerator gen, int caret, ref int start, ref int end)
        {
            Vector2 size = gen.rectExtents.size;
            if (isMultiLine)
                FitVisibleLines(gen, caret, size, ref start, ref end);
            else
                FitVisibleCharacters(gen, caret, size, ref start, ref end);
        }

        static void FitVisibleCharacters(TextGenerator gen, int caret, Vector2 size, ref int start, ref int end)
        {
            IList<UICharInfo> characters = gen.characters;
            int visible = gen.visibleCharacterCount;
            float budget = size.x;
            if (caret >= end)
            {
                end = Mathf.Min(caret, visible);
                start = 0;
                for (int n = end - 1; n >= 0; --n)
                {
                    budget -= characters[n].charWidth;
                    if (budget < 0)
                    {
                        start = n + 1;
                        break;
                    }
                }
                return;
            }
            if (caret < start)
                start = caret;
            end = visible;
            for (int i = start; i < visible; ++i)
            {
                budget -= characters[i].charWidth;
                if (budget < 0)
                {
                    end = i;
                    break;
                }
            }
        }

        // Downwards first; upwards only once the last line is in the window. A line joins only
        // while the remaining height holds it whole.
        void FitVisibleLines(TextGenerator gen, int caret, Vector2 size, ref int start, ref int end)
        {
            IList<UILineInfo> lines = gen.lines;
            int height = (int)size.y;
            int line = LineOfIndex(gen, caret);
            if (caret >= end)
            {
                end = LineEndIndex(gen, line);
                for (int k = line; k >= 0 && k < lines.Count; --k)
                {
                    height -= lines[k].height;
                    if (height < 0)
                        break;
                    start = LineStartIndex(gen, k);
                }
                return;
            }
            if (caret < start)
                start = LineStartIndex(gen, line);
            int top = LineOfIndex(gen, start);
            int bottom = top;
            end = LineEndIndex(gen, bottom);
            height -= lines[bottom].height;
            while (true)
            {
                if (bottom + 1 < lines.Count)
                {
                    if (height < lines[bottom + 1].height)
                        break;
                    ++bottom;
                    end = LineEndIndex(gen, bottom);
                    height -= lines[bottom].height;
                }
                else if (top > 0)
                {
                    if (height < lines[top - 1].height)
                        break;
                    --top;
                    start = LineStartIndex(gen, top);
                    height -= lines[top].height;
                }
                else
                    break;
            }
        }

        // The first line whose successor starts after index; the last line otherwise.
        int LineOfIndex(TextGenerator gen, int index)
        {
            if (!isMultiLine)
                return 0;
            IList<UILineInfo> lines = gen.lines;
            for (int l = 0; l < lines.Count - 1; ++l)
            {
                if (lines[l + 1].startCharIndex > index)
                    return l;
            }
            return lines.Count - 1;
        }

        static int LineStartIndex(TextGenerator gen, int line)
        {
            IList<UILineInfo> lines = gen.lines;
            return lines[Mathf.Clamp(line, 0, lines.Count - 1)].startCharIndex;
        }

        static int LineEndIndex(TextGenerator gen, int line)
        {
            line = Mathf.Max(line, 0);
            IList<UILineInfo> lines = gen.lines;
            if (line + 1 < lines.Count)
                return lines[line + 1].startCharIndex;
            return gen.visibleCharacterCount;
        }

        // The caret is rebuilt at LatePreRender, after the text's own vertices.
        void RequestCaretRebuild()
        {
            CanvasUpdateRegistry.RegisterForGraphicRebuild(this);
        }

        // A keyboard that shows its own input line (hideKeyboardInput false) leaves the field
        // without caret or highlight.
        void UpdateCaretGeometry()
        {
            if (!hideKeyboardInput)
                return;
            if (m_CaretRenderer == null && m_TextComponent != null)
                CreateCaretObject();
            if (m_CaretRenderer == null)
                return;
            FillCaretMesh(m_CaretMesh);
            m_CaretRenderer.SetVertices(m_CaretMesh);
            m_CaretMesh.Clear();
        }

        // The caret's own object, the text's first sibling so that it draws beneath the text. It is
        // never saved and goes with its parent.
        void CreateCaretObject()
        {
            GameObject caret = new GameObject(transform.name + k_CaretSuffix);
            caret.hideFlags = HideFlags.DontSave;
            caret.transform.parent = m_TextComponent.transform.parent;
            caret.transform.SetAsFirstSibling();
            caret.layer = gameObject.layer;
            m_CaretRect = caret.AddComponent<RectTransform>();
            m_CaretRenderer = caret.AddComponent<CanvasRenderer>();
            m_CaretRenderer.SetMaterial(Graphic.defaultGraphicMaterial, null);
            caret.AddComponent<LayoutElement>().ignoreLayout = true;
            SyncCaretTransform();
        }

        // The caret object follows the text's rect transform.
        void SyncCaretTransform()
        {
            if (m_TextComponent == null || m_CaretRect == null)
                return;
            RectTransform source = m_TextComponent.rectTransform;
            if (source.localPosition == m_CaretRect.localPosition && source.localRotation == m_CaretRect.localRotation &&
                source.localScale == m_CaretRect.localScale && source.anchorMin == m_CaretRect.anchorMin &&
                source.anchorMax == m_CaretRect.anchorMax && source.anchoredPosition == m_CaretRect.anchoredPosition &&
                source.sizeDelta == m_CaretRect.sizeDelta && source.pivot == m_CaretRect.pivot)
                return;
            m_CaretRect.localPosition = source.localPosition;
            m_CaretRect.localRotation = source.localRotation;
            m_CaretRect.localScale = source.localScale;
            m_CaretRect.anchorMin = source.anchorMin;
            m_CaretRect.anchorMax = source.anchorMax;
            m_CaretRect.anchoredPosition = source.anchoredPosition;
            m_CaretRect.sizeDelta = source.sizeDelta;
            m_CaretRect.pivot = source.pivot;
        }

        // The caret while nothing is selected, else the highlight; nothing while not editing. Both
        // keep the sub-pixel part of the text's alignment rounding, as the text's vertices do.
        protected void FillCaretMesh(List<UIVertex> vbo)
        {
            if (!m_Editing)
                return;
            Rect r = m_TextComponent.rectTransform.rect;
            Vector2 size = r.size;
            Vector2 pivot = Text.AnchorToPivot(m_TextComponent.alignment);
            Vector2 reference = new Vector2(Mathf.Lerp(r.xMin, r.xMax, pivot.x), Mathf.Lerp(r.yMin, r.yMax, pivot.y));
            Vector2 rounded = m_TextComponent.PixelAdjustPoint(reference);
            Vector2 offset = rounded - reference + new Vector2(size.x * pivot.x, size.y * pivot.y);
            offset.x -= Mathf.Floor(0.5f + offset.x);
            offset.y -= Mathf.Floor(0.5f + offset.y);
            if (!hasTextSelection)
                BuildCaretQuad(vbo, offset);
            else
                BuildSelectionQuads(vbo, offset);
        }

        // A caret one unit wide and a font size high, at the anchor. Without a record for the
        // anchor's character it stands at (0, 0).
        void BuildCaretQuad(List<UIVertex> vbo, Vector2 offset)
        {
            if (!m_CaretShown)
                return;
            if (m_CaretVertices == null)
                CreateCaretVertices();
            float height = m_TextComponent.fontSize;
            int index = Mathf.Max(0, caretSelectPositionInternal - m_VisibleStart);
            TextGenerator gen = m_TextComponent.textGenerator;
            if (gen == null)
                return;
            if (m_TextComponent.bestFit)
                height = gen.fontSizeUsedForBestFit / m_TextComponent.pixelsPerUnit;
            Vector2 position = Vector2.zero;
            IList<UICharInfo> characters = gen.characters;
            if ((gen.visibleCharacterCount >= index || index == 0) && index < characters.Count)
                position = characters[index].cursorPosition;
            position.x /= m_TextComponent.pixelsPerUnit;
            Rect r = m_TextComponent.rectTransform.rect;
            if (position.x > r.xMax)
                position.x = r.xMax;
            m_CaretVertices[0].position = new Vector3(position.x, position.y - height, 0f);
            m_CaretVertices[1].position = new Vector3(position.x + 1f, position.y - height, 0f);
            m_CaretVertices[2].position = new Vector3(position.x + 1f, position.y, 0f);
            m_CaretVertices[3].position = new Vector3(position.x, position.y, 0f);
            for (int i = 0; i < m_CaretVertices.Length; ++i)
            {
                UIVertex vertex = m_CaretVertices[i];
                if (offset != Vector2.zero)
                {
                    vertex.position.x += offset.x;
                    vertex.position.y += offset.y;
                }
                vbo.Add(vertex);
            }
            Input.compositionCursorPos = new Vector2(position.x, Screen.height - position.y);
        }

        void CreateCaretVertices()
        {
            m_CaretVertices = new UIVertex[4];
            for (int i = 0; i < m_CaretVertices.Length; ++i)
            {
                m_CaretVertices[i] = UIVertex.simpleVert;
                m_CaretVertices[i].color = m_TextComponent.color;
                m_CaretVertices[i].uv0 = Vector2.zero;
            }
        }

        // One quad for each displayed line the selection touches, from its first selected
        // character to the end of its last one.
        void BuildSelectionQuads(List<UIVertex> vbo, Vector2 offset)
        {
            int anchor = Mathf.Max(0, caretSelectPositionInternal - m_VisibleStart);
            int focus = Mathf.Max(0, caretPositionInternal - m_VisibleStart);
            int start = Mathf.Min(anchor, focus);
            int last = Mathf.Max(anchor, focus) - 1;
            TextGenerator gen = m_TextComponent.textGenerator;
            int line = LineOfIndex(gen, start);
            float pixelsPerUnit = m_TextComponent.pixelsPerUnit;
            float height = m_TextComponent.bestFit ? gen.fontSizeUsedForBestFit / pixelsPerUnit : m_TextComponent.fontSize;
            TextGenerator display = cachedInputTextGenerator;
            if (display.lineCount > 0)
                height = display.lines[0].height;
            if (m_TextComponent.bestFit)
                height = display.fontSizeUsedForBestFit;
            int next = LineEndIndex(gen, line);
            UIVertex vertex = UIVertex.simpleVert;
            vertex.uv0 = Vector2.zero;
            vertex.color = m_SelectionColor;
            Rect r = m_TextComponent.rectTransform.rect;
            IList<UICharInfo> characters = gen.characters;
            int visible = gen.visibleCharacterCount;
            for (int i = start; i <= last && i < visible; ++i)
            {
                if (i + 1 != next && i != last)
                    continue;
                UICharInfo first = characters[start];
                UICharInfo end = characters[i];
                Vector2 s = new Vector2(first.cursorPosition.x / pixelsPerUnit, first.cursorPosition.y);
                Vector2 e = new Vector2((end.cursorPosition.x + end.charWidth) / pixelsPerUnit, s.y - height / pixelsPerUnit);
                if (e.x > r.xMax || e.x < r.xMin)
                    e.x = r.xMax;
                AddSelectionVertex(vbo, vertex, s.x, e.y, offset);
                AddSelectionVertex(vbo, vertex, e.x, e.y, offset);
                AddSelectionVertex(vbo, vertex, e.x, s.y, offset);
                AddSelectionVertex(vbo, vertex, s.x, s.y, offset);
                start = i + 1;
                ++line;
                next = LineEndIndex(gen, line);
            }
        }

        static void AddSelectionVertex(List<UIVertex> vbo, UIVertex vertex, float x, float y, Vector2 offset)
        {
            vertex.position = new Vector3(x + offset.x, y + offset.y, 0f);
            vbo.Add(vertex);
        }

        // Each edit restarts the phase with the caret shown.
        void ShowCaret()
        {
            if (!m_Editing)
                return;
            m_CaretShown = true;
            m_BlinkStartTime = Time.unscaledTime;
            StartCaretBlink();
        }

        void StartCaretBlink()
        {
            if (!m_Editing)
                return;
            if (m_CaretBlinkRate > 0)
            {
                if (m_BlinkRoutine == null)
                    m_BlinkRoutine = StartCoroutine(CaretBlink());
            }
            else
                m_CaretShown = true;
        }

        // Shown for the first half of each period, hidden for the second, on unscaled time; the
        // geometry is redrawn only when the phase flips.
        IEnumerator CaretBlink()
        {
            m_CaretShown = true;
            yield return null;
            while (m_Editing && m_CaretBlinkRate > 0)
            {
                float period = 1f / m_CaretBlinkRate;
                bool shown = (Time.unscaledTime - m_BlinkStartTime) % period < period / 2;
                if (shown != m_CaretShown)
                {
                    m_CaretShown = shown;
                    UpdateCaretGeometry();
                }
                yield return null;
            }
            m_BlinkRoutine = null;
        }

        // A screen point in the text's local space. An overlay canvas maps it straight through the
        // transform; any other canvas casts its camera's ray onto the text's plane, and without a
        // camera every point maps to (0, 0).
        protected Vector2 ScreenToTextLocal(Vector2 screen)
        {
            Canvas c = m_TextComponent.canvas;
            if (c == null)
                return screen;
            Transform textTransform = m_TextComponent.transform;
            if (c.renderMode == RenderMode.ScreenSpaceOverlay)
                return textTransform.InverseTransformPoint(new Vector3(screen.x, screen.y, 0f));
            Camera camera = c.worldCamera;
            if (camera == null)
                return Vector2.zero;
            Ray ray = camera.ScreenPointToRay(screen);
            Plane plane = new Plane(textTransform.forward, textTransform.position);
            float distance;
            plane.Raycast(ray, out distance);
            return textTransform.InverseTransformPoint(ray.GetPoint(distance));
        }

        // -1 above the first line, the line count below the last; 0 on a single line.
        protected int LineAtLocalY(Vector2 point, TextGenerator gen)
        {
            if (!isMultiLine)
                return 0;
            float top = m_TextComponent.rectTransform.rect.yMax;
            if (point.y > top)
                return -1;
            IList<UILineInfo> lines = gen.lines;
            float pixelsPerUnit = m_TextComponent.pixelsPerUnit;
            for (int k = 0; k < lines.Count; ++k)
            {
                float bottom = top - lines[k].height / pixelsPerUnit;
                if (point.y <= top && point.y > bottom)
                    return k;
                top = bottom;
            }
            return lines.Count;
        }

        // The drawn character whose nearer edge the point lies by; relative to the window start.
        protected int IndexAtLocalPoint(Vector2 point)
        {
            TextGenerator gen = m_TextComponent.textGenerator;
            if (gen.lineCount == 0)
                return 0;
            int line = LineAtLocalY(point, gen);
            if (line < 0)
                return 0;
            if (line >= gen.lineCount)
                return gen.visibleCharacterCount;
            IList<UICharInfo> characters = gen.characters;
            float pixelsPerUnit = m_TextComponent.pixelsPerUnit;
            int lineEnd = LineEndIndex(gen, line);
            for (int i = LineStartIndex(gen, line); i < lineEnd && i < gen.visibleCharacterCount; ++i)
            {
                float x = characters[i].cursorPosition.x / pixelsPerUnit;
                float w = characters[i].charWidth / pixelsPerUnit;
                if (point.x - x < x + w - point.x)
                    return i;
            }
            return lineEnd;
        }
    }
}
