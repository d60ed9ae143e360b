using System;
using System.Collections.Generic;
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
