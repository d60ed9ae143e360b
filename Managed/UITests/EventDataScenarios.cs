using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    public static class EventDataScenarios
    {
        static string NameOf(GameObject gameObject)
        {
            return gameObject == null ? "null" : gameObject.name;
        }

        static string Press(PointerEventData data, GameObject press)
        {
            data.pointerPress = press;
            return "press=" + NameOf(data.pointerPress) + " last=" + NameOf(data.lastPress);
        }

        // The last press follows each change of the press, also to null, and only a change.
        public static string PressSetter(GameObject a, GameObject b)
        {
            var data = new PointerEventData(null);
            return Press(data, a) + " | " + Press(data, a) + " | " + Press(data, b) + " | " + Press(data, null) + " | " + Press(data, null) + " | " + Press(data, a);
        }

        public static string PointerDefaults()
        {
            var data = new PointerEventData(null);
            return "id=" + data.pointerId + " button=" + data.button + " threshold=" + data.useDragThreshold + " eligible=" + data.eligibleForClick +
                   " hovered=" + data.hovered.Count + " clicks=" + data.clickCount + " moving=" + data.IsPointerMoving() + " scrolling=" + data.IsScrolling() +
                   " enterCamera=" + (data.enterEventCamera == null) + " pressCamera=" + (data.pressEventCamera == null);
        }

        public static string MovingAndScrolling()
        {
            var data = new PointerEventData(null);
            data.delta = new Vector2(0.0f, -0.5f);
            data.scrollDelta = new Vector2(1.0f, 0.0f);
            return "moving=" + data.IsPointerMoving() + " scrolling=" + data.IsScrolling();
        }

        // A hit without a module or without an object is invalid; a cleared one has an up normal.
        public static string ClearedRaycastResult(GameObject hit)
        {
            var result = new RaycastResult();
            result.gameObject = hit;
            result.distance = 3.0f;
            result.index = 2.0f;
            result.depth = 4;
            result.sortingLayer = 5;
            result.sortingOrder = 6;
            result.worldPosition = new Vector3(1.0f, 2.0f, 3.0f);
            result.worldNormal = new Vector3(0.0f, 0.0f, -1.0f);
            string text = "withoutModule valid=" + result.isValid + " text='" + result + "'";
            result.Clear();
            return text + " | cleared valid=" + result.isValid + " object=" + NameOf(result.gameObject) + " module=" + (result.module == null) +
                   " keys=" + result.distance + "," + result.index + "," + result.depth + "," + result.sortingLayer + "," + result.sortingOrder +
                   " position=" + result.worldPosition + " normal=" + result.worldNormal + " text='" + result + "'";
        }

        // Used and reset, the axis defaults, and the selection reached through the event data.
        public static string BaseAndAxisData(GameObject holder, GameObject selected)
        {
            EventSystem eventSystem = holder.GetComponent<EventSystem>();
            var data = new BaseEventData(eventSystem);
            string text = "used=" + data.used;
            data.Use();
            text += "," + data.used;
            data.Reset();
            text += "," + data.used;
            data.selectedObject = selected;
            text += " selected=" + NameOf(eventSystem.currentSelectedGameObject) + "," + NameOf(data.selectedObject);
            var axis = new AxisEventData(eventSystem);
            text += " axis=" + axis.moveVector + " " + axis.moveDir;
            data.selectedObject = null;
            return text;
        }
    }
}
