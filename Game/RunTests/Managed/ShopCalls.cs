using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using ChainTweenKit;
using GestureKit;
using HashTweenKit;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace GameRunTests
{
    // The store panel over a shop listener, and the animal shop's strip of pages, made in code.
    public static class ShopCalls
    {
        static readonly string[] k_Buttons = { "Button1", "Button2", "Button3", "Button4", "Button5" };
        // Found by name only while active.
        static GameObject s_Loading;
        static GameObject s_Panel;

        // The shop object with its listener, given a product text unless it is null, and the
        // manager object with the bridge, in test mode so that nothing reaches the native side.
        public static void BuildShop(string products)
        {
            GameData.Instance.m_TestMode = true;
            PanelParts.Make(GameSettings.ManagerObjectName).AddComponent<ExternalManager>();
            ShopListener listener = PanelParts.Make(GameSettings.ShopObjectName).AddComponent<ShopListener>();
            s_Loading = PanelParts.Make("Loading");
            s_Loading.SetActive(false);
            listener.m_Loading = s_Loading;
            if (products != null)
                listener.Products(products);
            GameData.Instance.m_Language.m_Table["RemoveAds"] = "remove ads";
        }

        // The panel, inactive while its references are set, then opened.
        public static void OpenPanel()
        {
            GameObject panel = PanelParts.Make("StorePanel");
            s_Panel = panel;
            panel.SetActive(false);
            ShopManager shop = panel.AddComponent<ShopManager>();
            Button[] buttons = new Button[k_Buttons.Length];
            for (int i = 0; i < buttons.Length; ++i)
            {
                buttons[i] = PanelParts.MakeButton(k_Buttons[i], panel.transform);
                if (i < 4)
                    PanelParts.MakeText(GameSettings.StorePriceLabelName, buttons[i].transform, "-");
            }
            PanelParts.MakeText(GameSettings.StoreTitleLabelName, buttons[3].transform, "-");
            shop.m_Button1 = buttons[0];
            shop.m_Button2 = buttons[1];
            shop.m_Button3 = buttons[2];
            shop.m_Button4 = buttons[3];
            shop.m_Button5 = buttons[4];
            shop.m_Element6 = PanelParts.Make("Element6", panel.transform).transform;
            shop.m_StatusText = PanelParts.MakeText("Status", panel.transform, "");
            shop.m_StatusText.gameObject.SetActive(false);
            shop.m_Loading = s_Loading;
            panel.SetActive(true);
        }

        static ShopManager Shop
        {
            get { return s_Panel.GetComponent<ShopManager>(); }
        }

        static string LabelText(Transform button, string name)
        {
            Transform label = button.Find(name);
            return label != null ? label.GetComponent<Text>().text : null;
        }

        // Per button: its price (and button 4's title) and whether it can be pressed; then the status
        // text when it shows.
        public static string Panel()
        {
            List<string> parts = new List<string>();
            Transform panel = s_Panel.transform;
            foreach (string name in k_Buttons)
            {
                Transform button = panel.Find(name);
                string part = name;
                string price = LabelText(button, GameSettings.StorePriceLabelName);
                if (price != null)
                    part += " " + price;
                string title = LabelText(button, GameSettings.StoreTitleLabelName);
                if (title != null)
                    part += " '" + title + "'";
                part += button.GetComponent<Button>().interactable ? " on" : " off";
                parts.Add(part);
            }
            Text status = panel.Find("Status").GetComponent<Text>();
            parts.Add(status.gameObject.activeSelf ? "status '" + status.text + "'" : "no status");
            return string.Join(", ", parts.ToArray());
        }

        // The objects the running chained tweens scale, in the order they were started.
        public static string PopIns()
        {
            FieldInfo running = typeof(ChainTween).GetField("s_Running", BindingFlags.Static | BindingFlags.NonPublic);
            FieldInfo target = typeof(ChainTween).GetField("m_Target", BindingFlags.Instance | BindingFlags.NonPublic);
            List<string> names = new List<string>();
            foreach (ChainTween tween in (IList)running.GetValue(null))
            {
                Transform scaled = (Transform)target.GetValue(tween);
                if (scaled != null && !tween.IsComplete)
                    names.Add(scaled.name);
            }
            return string.Join(" ", names.ToArray());
        }

        public static string Scale(string name)
        {
            return RunWorld.Text(s_Panel.transform.Find(name).localScale);
        }

        public static void Buy(string productId)
        {
            Shop.Buy(productId);
        }

        public static void Restore()
        {
            Shop.Restore();
        }

        public static void Close()
        {
            Shop.Close();
        }

        public static bool LoadingShown()
        {
            return s_Loading.activeSelf;
        }

        public static bool PanelShown()
        {
            return s_Panel.activeSelf;
        }

        public static int Locked(int animal)
        {
            return GameData.Instance.m_PlayerData.m_Locks[animal];
        }

        // The strip of a 25-page shop on the given page, its label beside it.
        public static void BuildStrip(int page)
        {
            GameObject strip = PanelParts.Make("Strip");
            strip.transform.localPosition = new Vector3(0f, 7f, 3f);
            PageView view = strip.AddComponent<PageView>();
            view.m_PageLabel = PanelParts.MakeText("PageLabel", null, "");
            view.SetPages(25, page);
        }

        static PageView Strip
        {
            get { return PanelParts.Find("Strip").GetComponent<PageView>(); }
        }

        static DragGesture Drag(int phase, float dx)
        {
            DragGesture drag = new DragGesture();
            drag.Phase = phase;
            drag.TotalMove = new Vector2(dx, 0f);
            return drag;
        }

        // A drag by dx in three steps: started, moved, ended; with a swipe of the same finger before
        // the end when swipe is not 0.
        public static void DragStrip(float dx, int swipe)
        {
            PageView view = Strip;
            view.OnDrag(Drag(DragGesture.Started, 0f));
            view.OnDrag(Drag(DragGesture.Updated, dx));
            if (swipe != 0)
                SwipeStrip(swipe);
            view.OnDrag(Drag(DragGesture.Ended, dx));
        }

        public static void SwipeStrip(int direction)
        {
            SwipeGesture swipe = new SwipeGesture();
            swipe.Direction = (SwipeDirection)direction;
            Strip.OnSwipe(swipe);
        }

        // "page label x=... tween" of the strip; the tween is the running page move.
        public static string StripState()
        {
            PageView view = Strip;
            string tweens = RunWorld.Tweens(view.gameObject);
            return view.m_Page + " '" + view.m_PageLabel.text + "' x=" + RunWorld.Text(view.transform.localPosition.x) +
                   (tweens.Length > 0 ? " tween " + tweens : "") + (view.m_Dragging ? " dragging" : "");
        }

        public static string StripPosition()
        {
            return RunWorld.Text(Strip.transform.localPosition);
        }

        public static void Destroy()
        {
            GameData.Instance.m_TestMode = false;
            GameData.Instance.m_Language.m_Table.Clear();
        }
    }
}
