using System;
using System.Collections.Generic;
using System.Reflection;
using ZolvaEngine;

namespace TextBindingsTests
{
    // Drives the text generator and font calls the way the UI library does.
    public static class TextCalls
    {
        public static int s_Rebuilt;
        public static Font s_LastRebuilt;

        public static TextGenerator NewGenerator()
        {
            return new TextGenerator();
        }

        public static void Dispose(TextGenerator generator)
        {
            ((IDisposable)generator).Dispose();
        }

        public static int VertexCount(TextGenerator generator)
        {
            return generator.vertexCount;
        }

        public static int CharacterCount(TextGenerator generator)
        {
            return generator.characterCount;
        }

        public static int LineCount(TextGenerator generator)
        {
            return generator.lineCount;
        }

        public static int FontSizeUsedForBestFit(TextGenerator generator)
        {
            return generator.fontSizeUsedForBestFit;
        }

        public static Rect RectExtents(TextGenerator generator)
        {
            return generator.rectExtents;
        }

        public static UIVertex[] Vertices(TextGenerator generator)
        {
            return generator.GetVerticesArray();
        }

        public static UICharInfo[] Characters(TextGenerator generator)
        {
            return generator.GetCharactersArray();
        }

        public static UILineInfo[] Lines(TextGenerator generator)
        {
            return generator.GetLinesArray();
        }

        // The list fillers' counts, read back through lists.
        public static int ListCounts(TextGenerator generator)
        {
            var vertices = new List<UIVertex>();
            var characters = new List<UICharInfo>();
            var lines = new List<UILineInfo>();
            generator.GetVertices(vertices);
            generator.GetCharacters(characters);
            generator.GetLines(lines);
            return vertices.Count * 10000 + characters.Count * 100 + lines.Count;
        }

        // A list with room for one vertex, filled with more: "count capacity version-advanced".
        public static string FillShortList(TextGenerator generator)
        {
            var list = new List<UIVertex>(1);
            list.Add(new UIVertex());
            IEnumerator<UIVertex> before = list.GetEnumerator();
            generator.GetVertices(list);
            bool advanced = false;
            try
            {
                before.MoveNext();
            }
            catch (InvalidOperationException)
            {
                advanced = true;
            }
            return list.Count + " " + (list.Capacity >= list.Count) + " " + advanced + " " + list[list.Count - 1].position.x;
        }

        public static string NullListError(TextGenerator generator)
        {
            try
            {
                generator.GetLines(null);
                return "no exception";
            }
            catch (ArgumentException e)
            {
                return e.GetType().FullName + ": " + e.Message;
            }
        }

        // The message of the exception a disposed generator's count raises.
        public static string DisposedError(TextGenerator generator)
        {
            try
            {
                return "no exception " + generator.vertexCount;
            }
            catch (NullReferenceException e)
            {
                return e.GetType().FullName + ": " + e.Message;
            }
        }

        // What a UI text asks for: a grey, upper-left text in a box of width x height units.
        static TextGenerationSettings Settings(Font font, int fontSize, float width, float height)
        {
            return new TextGenerationSettings
            {
                font = font,
                color = new Color(0.5f, 0.5f, 0.5f, 1f),
                fontSize = fontSize,
                lineSpacing = 1f,
                richText = true,
                scaleFactor = 1f,
                extents = new Vector2(width, height),
                pivot = new Vector2(0f, 1f)
            };
        }

        // Lays "abc" out, then again with one change, and answers "first second regenerated": a
        // second layout refills the generator's vertex list, which ends an enumeration begun before.
        public static string Repopulate(TextGenerator generator, Font font, string change)
        {
            TextGenerationSettings settings = Settings(font, 0, 100f, 100f);
            generator.Invalidate();
            bool first = generator.Populate("abc", settings);
            IEnumerator<UIVertex> before = generator.vertices.GetEnumerator();
            string text = "abc";
            switch (change)
            {
                case "red below a step":
                    settings.color.r += 0.001f;
                    break;
                case "red one step":
                    settings.color.r += 1f / 255f;
                    break;
                case "out of bounds":
                    settings.generateOutOfBounds = true;
                    break;
                case "pivot within tolerance":
                    settings.pivot.y += 1e-7f;
                    break;
                case "line spacing":
                    settings.lineSpacing = 2f;
                    break;
                case "text":
                    text = "abd";
                    break;
            }
            bool second = generator.Populate(text, settings);
            IList<UIVertex> after = generator.vertices;
            bool regenerated = false;
            try
            {
                before.MoveNext();
            }
            catch (InvalidOperationException)
            {
                regenerated = true;
            }
            return first + " " + second + " " + regenerated + " " + after.Count;
        }

        // "vertices visible" after laying text out in a box of width x height.
        public static string Visible(TextGenerator generator, Font font, string text, float width, float height)
        {
            generator.Populate(text, Settings(font, 0, width, height));
            return generator.vertexCount + " " + generator.visibleCharacterCount;
        }

        // A size-14, best-fit request for a font with a fixed texture; answers where the pen ended,
        // which shows the size the engine was given.
        public static float PopulateWithOverrides(TextGenerator generator, Font font)
        {
            TextGenerationSettings settings = Settings(font, 14, 100f, 100f);
            settings.bestFit = true;
            generator.Populate("abc", settings);
            IList<UIVertex> vertices = generator.vertices;
            return vertices[vertices.Count - 1].position.x;
        }

        public static void Invalidate(TextGenerator generator)
        {
            generator.Invalidate();
        }

        // "width height | the caller's overflows and bounds flag | line count of the next populate"
        // for "abc abc" in a box 22 units wide: the queries work on copies, so the populate after
        // them still wraps.
        public static string PreferredSizes(TextGenerator generator, Font font)
        {
            TextGenerationSettings settings = Settings(font, 0, 22f, 100f);
            float width = generator.GetPreferredWidth("abc abc", settings);
            float height = generator.GetPreferredHeight("abc abc", settings);
            string caller = settings.horizontalOverflow + " " + settings.verticalOverflow + " " + settings.updateBounds;
            generator.Populate("abc abc", settings);
            return width.ToString("0.###") + " " + height.ToString("0.###") + " | " + caller + " | " + generator.lineCount;
        }

        // The derived values of a glyph, unflipped then flipped.
        public static string CharacterFacts()
        {
            var info = new CharacterInfo
            {
                uv = new Rect(0.25f, 0.5f, 0.125f, 0.25f),
                vert = new Rect(2f, -1f, 10f, -12f),
                width = 7.9f,
                verticalOffset = 15
            };
            string facts = info.advance + " " + info.glyphWidth + " " + info.glyphHeight + " " + info.bearing + " " + info.minX + " " +
                info.maxX + " " + info.minY + " " + info.maxY;
            facts += " | " + Corners(info);
            info.flipped = true;
            return facts + " | " + Corners(info);
        }

        static string Corners(CharacterInfo info)
        {
            return Point(info.uvBottomLeft) + " " + Point(info.uvBottomRight) + " " + Point(info.uvTopRight) + " " + Point(info.uvTopLeft);
        }

        static string Point(Vector2 p)
        {
            return p.x.ToString("0.###") + "," + p.y.ToString("0.###");
        }

        // Runs the generator's finaliser as the finalizer thread would.
        public static void RunFinalizer(TextGenerator generator)
        {
            MethodInfo finalizer = typeof(TextGenerator).GetMethod("Finalize", BindingFlags.Instance | BindingFlags.NonPublic | BindingFlags.DeclaredOnly);
            finalizer.Invoke(generator, null);
        }

        public static void ListenForRebuilds()
        {
            s_Rebuilt = 0;
            s_LastRebuilt = null;
            Font.fontTextureRebuilt += OnRebuilt;
        }

        public static void StopListening()
        {
            Font.fontTextureRebuilt -= OnRebuilt;
        }

        static void OnRebuilt(Font font)
        {
            ++s_Rebuilt;
            s_LastRebuilt = font;
        }

        public static int Rebuilt()
        {
            return s_Rebuilt;
        }

        public static string FontFacts(Font font)
        {
            return font.dynamic + " " + font.fontSize + " " + font.HasCharacter('a') + " " + font.HasCharacter('\u00e9') + " " +
                (font.material == null ? "no material" : font.material.name);
        }
    }
}
