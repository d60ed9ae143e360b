using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace GameRunTests
{
    // Screen elements made in code for the display, shop and panel tests, destroyed after each test.
    public static class PanelParts
    {
        static readonly List<GameObject> s_Made = new List<GameObject>();

        public static GameObject Make(string name, Transform parent = null)
        {
            GameObject made = new GameObject(name);
            if (parent != null)
                made.transform.parent = parent;
            else
                s_Made.Add(made);
            return made;
        }

        public static Text MakeText(string name, Transform parent, string text)
        {
            GameObject holder = Make(name, parent);
            holder.AddComponent<CanvasRenderer>();
            Text made = holder.AddComponent<Text>();
            made.text = text;
            return made;
        }

        public static Button MakeButton(string name, Transform parent = null)
        {
            GameObject holder = Make(name, parent);
            holder.AddComponent<CanvasRenderer>();
            holder.AddComponent<Image>();
            return holder.AddComponent<Button>();
        }

        public static GameObject Find(string name)
        {
            return GameObject.Find(name);
        }

        public static void DestroyAll()
        {
            foreach (GameObject made in s_Made)
            {
                if (made != null)
                    Object.DestroyImmediate(made);
            }
            s_Made.Clear();
        }
    }
}
