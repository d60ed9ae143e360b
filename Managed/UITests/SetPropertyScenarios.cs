using System;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    public static class SetPropertyScenarios
    {
        // Two names for one number, as renamed enumeration members have.
        enum FillKind
        {
            Horizontal = 0,
            Sideways = 0,
            Vertical = 1
        }

        static string Result(bool changed, string stored)
        {
            return "changed=" + changed + " stored=" + stored;
        }

        static string FloatText(float value)
        {
            if (float.IsNaN(value))
                return "NaN";
            if (value == 0f)
                return BitConverter.ToInt32(BitConverter.GetBytes(value), 0) < 0 ? "-0" : "+0";
            return value.ToString("R");
        }

        static string Float(float stored, float assigned)
        {
            bool changed = SetPropertyUtility.SetStruct(ref stored, assigned);
            return Result(changed, FloatText(stored));
        }

        static string ColorText(Color c)
        {
            return FloatText(c.r) + "," + FloatText(c.g) + "," + FloatText(c.b) + "," + FloatText(c.a);
        }

        static string Colour(Color stored, Color assigned)
        {
            bool changed = SetPropertyUtility.SetColor(ref stored, assigned);
            return Result(changed, ColorText(stored));
        }

        static string Reference(object stored, object assigned)
        {
            object field = stored;
            bool changed = SetPropertyUtility.SetClass(ref field, assigned);
            string text = field == null ? "null" : ReferenceEquals(field, stored) ? "old" : ReferenceEquals(field, assigned) ? "new" : "other";
            return Result(changed, text);
        }

        static string Kind(FillKind stored, FillKind assigned)
        {
            bool changed = SetPropertyUtility.SetStruct(ref stored, assigned);
            return Result(changed, ((int)stored).ToString());
        }

        // An engine object destroyed at once: its wrapper lives on and compares equal to null.
        static GameObject Destroyed()
        {
            var gameObject = new GameObject("Destroyed");
            ZolvaEngine.Object.DestroyImmediate(gameObject);
            return gameObject;
        }

        public static string Run(string name)
        {
            float nan = float.NaN;
            switch (name)
            {
                case "float same": return Float(1.5f, 1.5f);
                case "float changed": return Float(1.5f, 2f);
                case "float NaN over NaN": return Float(nan, nan);
                case "float NaN over number": return Float(1f, nan);
                case "float -0 over +0": return Float(0f, -0f);
                case "colour same": return Colour(new Color(0.1f, 0.2f, 0.3f, 1f), new Color(0.1f, 0.2f, 0.3f, 1f));
                case "colour changed": return Colour(new Color(0.1f, 0.2f, 0.3f, 1f), new Color(0.1f, 0.2f, 0.3f, 0.5f));
                case "colour NaN over same NaN": return Colour(new Color(0.1f, nan, 0.3f, 1f), new Color(0.1f, nan, 0.3f, 1f));
                case "colour -0 over +0": return Colour(new Color(0f, 0f, 0f, 0f), new Color(-0f, 0f, 0f, 0f));
                case "enum same number other name": return Kind(FillKind.Horizontal, FillKind.Sideways);
                case "enum other number": return Kind(FillKind.Horizontal, FillKind.Vertical);
                case "null over null": return Reference(null, null);
                case "object over null": return Reference(null, new object());
                case "null over object": return Reference(new object(), null);
                case "equal string over string": return Reference("label", string.Copy("label"));
                case "null over destroyed engine object": return Reference(Destroyed(), null);
                case "live engine object over destroyed one":
                {
                    var live = new GameObject("Live");
                    string result = Reference(Destroyed(), live);
                    ZolvaEngine.Object.DestroyImmediate(live);
                    return result;
                }
            }
            throw new ArgumentException("no setter case " + name);
        }
    }
}
