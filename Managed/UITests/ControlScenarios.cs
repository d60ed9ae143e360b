using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

namespace UITests
{
    public static class ControlScenarios
    {
        // One pointer for every step a scenario drives, kept from step to step as a module keeps it.
        static PointerEventData s_Pointer;

        static string NameOf(Object target)
        {
            return target == null ? "null" : target.name;
        }

        public static void AddEventSystem(GameObject holder)
        {
            holder.AddComponent<EventSystem>();
        }

        // Touches become pointer events on the canvas's graphics.
        public static void AddTouchInput(GameObject eventSystem, GameObject canvas)
        {
            eventSystem.AddComponent<TouchInputModule>();
            canvas.AddComponent<GraphicRaycaster>();
        }

        // The colour the target graphic's renderer draws with.
        public static string Look(Graphic graphic)
        {
            return graphic.canvasRenderer.GetColor().ToString();
        }

        public static void SetFade(Selectable selectable, float seconds)
        {
            ColorBlock colors = selectable.colors;
            colors.fadeDuration = seconds;
            selectable.colors = colors;
        }

        public static void SetInteractable(Selectable selectable, bool interactable)
        {
            selectable.interactable = interactable;
        }

        public static void SetNavigation(Selectable selectable, int mode)
        {
            Navigation navigation = selectable.navigation;
            navigation.mode = (Navigation.Mode)mode;
            selectable.navigation = navigation;
        }

        public static void SetTransition(Selectable selectable, int transition)
        {
            selectable.transition = (Selectable.Transition)transition;
        }

        public static void SetTriggers(Selectable selectable, string name)
        {
            AnimationTriggers triggers = selectable.animationTriggers;
            triggers.normalTrigger = name;
            triggers.highlightedTrigger = name;
            triggers.pressedTrigger = name;
            triggers.disabledTrigger = name;
        }

        public static void LogTransitions(TestSelectable selectable)
        {
            selectable.logTransitions = true;
        }

        public static string State(TestSelectable selectable)
        {
            return selectable.state;
        }

        // The state and look the flags give: press 0 is no pressed object, 1 this control, 2 other;
        // without pointer data the event is a plain one.
        public static string Evaluate(TestSelectable selectable, bool inside, bool down, bool selected, int press, GameObject other,
                                      bool pointerData)
        {
            selectable.SetFlags(inside, down, selected);
            BaseEventData data;
            if (pointerData)
            {
                var pointer = new PointerEventData(EventSystem.current);
                pointer.pointerPress = press == 1 ? selectable.gameObject : press == 2 ? other : null;
                data = pointer;
            }
            else
                data = new BaseEventData(EventSystem.current);
            selectable.Evaluate(data);
            return selectable.state + " " + Look(selectable.targetGraphic);
        }

        // Pointer steps ("enter", "down", "exit", "up") through the handlers, in the order a module
        // sends them: the pressed object is set after pointer-down and cleared after pointer-up.
        // The state after each step.
        public static string Drive(TestSelectable selectable, string steps)
        {
            if (s_Pointer == null || steps.StartsWith("new "))
                s_Pointer = new PointerEventData(EventSystem.current);
            var states = new List<string>();
            foreach (string step in steps.Split(' '))
            {
                switch (step)
                {
                    case "enter":
                        selectable.OnPointerEnter(s_Pointer);
                        break;
                    case "exit":
                        selectable.OnPointerExit(s_Pointer);
                        break;
                    case "down":
                        selectable.OnPointerDown(s_Pointer);
                        s_Pointer.pointerPress = selectable.gameObject;
                        break;
                    case "up":
                        selectable.OnPointerUp(s_Pointer);
                        s_Pointer.pointerPress = null;
                        break;
                    default:
                        continue;
                }
                states.Add(selectable.state);
            }
            return string.Join(" ", states.ToArray());
        }

        public static string Selected()
        {
            return EventSystem.current == null ? "no event system" : NameOf(EventSystem.current.currentSelectedGameObject);
        }

        // A zero-sized rect at (x, y), so its centre and every edge point lie there.
        public static void Place(RectTransform rect, float x, float y)
        {
            rect.sizeDelta = Vector2.zero;
            rect.localPosition = new Vector3(x, y, 0f);
        }

        public static string FindRight(Selectable selectable)
        {
            return NameOf(selectable.FindSelectableOnRight());
        }

        public static void SetExplicitRight(Selectable selectable, Selectable right)
        {
            Navigation navigation = new Navigation();
            navigation.mode = Navigation.Mode.Explicit;
            navigation.selectOnRight = right;
            selectable.navigation = navigation;
        }

        public static void Move(Selectable selectable, int direction)
        {
            var data = new AxisEventData(EventSystem.current);
            data.moveDir = (MoveDirection)direction;
            selectable.OnMove(data);
        }

        public static void SetImage(Selectable selectable, Image image)
        {
            selectable.image = image;
        }

        public static string TargetName(Selectable selectable)
        {
            return NameOf(selectable.targetGraphic);
        }

        public static void AddClickLog(Button button, bool disables)
        {
            button.onClick.AddListener(() => {
                EventLog.Add("click");
                if (disables)
                    button.interactable = false;
            });
        }

        public static void Click(Component target, int inputButton)
        {
            var data = new PointerEventData(EventSystem.current);
            data.button = (PointerEventData.InputButton)inputButton;
            ((IPointerClickHandler)target).OnPointerClick(data);
        }

        public static void Submit(Component target)
        {
            ((ISubmitHandler)target).OnSubmit(new BaseEventData(EventSystem.current));
        }

        public static void SetGroup(Toggle toggle, ToggleGroup group)
        {
            toggle.group = group;
        }

        public static void SetOn(Toggle toggle, bool on)
        {
            toggle.isOn = on;
        }

        public static void SetAllowSwitchOff(ToggleGroup group, bool allow)
        {
            group.allowSwitchOff = allow;
        }

        // "on: <names>" of the members that are on, then whether any is and the switch-off setting.
        public static string GroupState(ToggleGroup group)
        {
            var names = new List<string>();
            foreach (Toggle toggle in group.OnToggles())
                names.Add(toggle.name);
            return "on: " + (names.Count == 0 ? "-" : string.Join(" ", names.ToArray())) + " any " + group.AnyOn() + " allow " +
                   group.allowSwitchOff;
        }

        public static void TurnAllOff(ToggleGroup group)
        {
            group.TurnAllOff();
        }

        public static void ToggleTurnedOn(ToggleGroup group, Toggle toggle)
        {
            group.ToggleTurnedOn(toggle);
        }
    }
}
