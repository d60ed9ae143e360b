using System.Collections.Generic;
using System.Globalization;
using ZolvaEngine;

namespace GameTests
{
    // A number display on "Numbers" with its container "Digits", over the digit sprites the test
    // stores as the resources "digits/0" to "digits/9" and "popup/0" to "popup/9".
    public static class NumberCalls
    {
        static NumberTool Tool
        {
            get { return GameObject.Find("Numbers").GetComponent<NumberTool>(); }
        }

        static Sprite[] Sprites(string folder)
        {
            Sprite[] sprites = new Sprite[10];
            for (int d = 0; d < 10; ++d)
                sprites[d] = (Sprite)Resources.Load(folder + "/" + d.ToString(CultureInfo.InvariantCulture), typeof(Sprite));
            return sprites;
        }

        public static void Create(float originX)
        {
            GameObject owner = new GameObject("Numbers");
            NumberTool tool = owner.AddComponent<NumberTool>();
            tool.m_Digits = Sprites("digits");
            tool.m_PopupDigits = Sprites("popup");
            tool.m_Container = new GameObject("Digits").transform;
            tool.m_Container.parent = owner.transform;
            tool.m_Origin = new Vector3(originX, 0.5f, 0f);
        }

        public static void Destroy()
        {
            foreach (string name in new[] { "Numbers", "NumberPopup1", "NumberPopup2" })
            {
                GameObject found = GameObject.Find(name);
                if (found != null)
                    Object.DestroyImmediate(found);
            }
        }

        public static void SetSlots(int n) { Tool.SetSlots(n); }
        public static void ShowPadded(int value) { Tool.ShowPadded(value); }
        public static void SetAlpha(float alpha) { Tool.SetAlpha(alpha); }
        public static void ShowPopup(int value, float x, float y) { Tool.ShowPopup(value, x, y); }

        public static Transform Container()
        {
            return Tool.m_Container;
        }

        static string Text(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }

        // Each digit child in name order: "name:sprite@x" .
        public static string Digits()
        {
            List<string> digits = new List<string>();
            for (int i = 0; ; ++i)
            {
                Transform digit = Tool.m_Container.Find(GameSettings.DigitPrefix + i.ToString(CultureInfo.InvariantCulture));
                if (digit == null)
                    break;
                digits.Add(digit.name + ":" + digit.GetComponent<SpriteRenderer>().sprite.name + "@" + Text(digit.localPosition.x) + "," +
                           Text(digit.localPosition.y));
            }
            return string.Join(" ", digits.ToArray());
        }

        // "absent", or the popup's position and its digits' sprites and local x.
        public static string Popup(string name)
        {
            GameObject popup = GameObject.Find(name);
            if (popup == null)
                return "absent";
            string text = Text(popup.transform.position.x) + "," + Text(popup.transform.position.y);
            foreach (Transform digit in popup.transform)
                text += " " + digit.GetComponent<SpriteRenderer>().sprite.name + "@" + Text(digit.localPosition.x);
            return text;
        }
    }
}
