using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

// The fuzz scene's agent on a UI control: the event system's pointer events (kind 25), its select
// and drag events (26), the controls' own events through their stored calls (27) and a raycast of
// the raycaster beside it (28, 29 for the raycast of a touch that presses).
public class UIAgent : Agent, IPointerEnterHandler, IPointerExitHandler, IPointerDownHandler, IPointerUpHandler,
                       IPointerClickHandler, ISelectHandler, IDeselectHandler, IBeginDragHandler, IDragHandler, IEndDragHandler
{
    public void OnPointerEnter(PointerEventData eventData) { Hear(25, null); }
    public void OnPointerExit(PointerEventData eventData) { Hear(25, null); }
    public void OnPointerDown(PointerEventData eventData) { Hear(25, eventData.pointerPress); }
    public void OnPointerUp(PointerEventData eventData) { Hear(25, eventData.pointerPress); }
    public void OnPointerClick(PointerEventData eventData) { Hear(25, eventData.pointerPress); }
    public void OnSelect(BaseEventData eventData) { Hear(26, null); }
    public void OnDeselect(BaseEventData eventData) { Hear(26, null); }
    public void OnBeginDrag(PointerEventData eventData) { Hear(26, eventData.pointerDrag); }
    public void OnDrag(PointerEventData eventData) { Hear(26, eventData.pointerDrag); }
    public void OnEndDrag(PointerEventData eventData) { Hear(26, eventData.pointerDrag); }

    public void OnClicked() { Hear(27, null); }
    public void OnToggled(bool on) { Hear(27, null); }
    public void OnValue(float value) { Hear(27, null); }
    public void OnScrolled(Vector2 position) { Hear(27, null); }
    public void OnText(string text) { Hear(27, null); }

    public void Raycasted(bool pressing) { Hear(pressing ? 29 : 28, null); }
}

// A raycaster of a script's own: the UI agent beside it hears each raycast.
public class AgentRaycaster : BaseRaycaster
{
    public override Camera eventCamera
    {
        get { return null; }
    }

    public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
    {
        UIAgent agent = GetComponent<UIAgent>();
        if (agent != null)
            agent.Raycasted(eventData.eligibleForClick);
    }
}

// Stands in for fingers in the fuzz scene, where no touch comes: one pointer per spot, each pressed
// on the spot's centre in the first frame, dragged 40 pixels right in the next two and let go in
// the fourth, through the pointer module's own press, move, drag and release rules. A spot
// destroyed meanwhile keeps the pointer where it was.
public class SweepingPointer : PointerInputModule
{
    public RectTransform[] spots;
    int frame;

    public override void Process()
    {
        int step = frame++ % 4;
        if (spots == null)
            return;
        for (int i = 0; i < spots.Length; ++i)
        {
            PointerEventData pointer;
            bool created = GetPointerData(i, out pointer, true);
            pointer.Reset();
            Vector2 previous = pointer.position;
            RectTransform spot = spots[i];
            if (step == 0 && spot != null)
            {
                Vector3[] corners = new Vector3[4];
                spot.GetWorldCorners(corners);
                pointer.position = (Vector2)((corners[0] + corners[2]) * 0.5f);
            }
            else if (step == 1 || step == 2)
            {
                pointer.position = previous + new Vector2(20f, 0f);
            }
            pointer.delta = created || step == 0 ? Vector2.zero : pointer.position - previous;
            pointer.button = PointerEventData.InputButton.Left;
            eventSystem.RaycastAll(pointer, m_RaycastResultCache);
            pointer.pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
            m_RaycastResultCache.Clear();
            GameObject over = pointer.pointerCurrentRaycast.gameObject;
            if (step == 0)
            {
                BeginPress(pointer, over);
                HandlePointerExitAndEnter(pointer, over);
                DeliverPress(pointer, over);
            }
            else if (step == 3)
            {
                DeliverRelease(pointer, over);
                HandlePointerExitAndEnter(pointer, null);
            }
            else
            {
                ProcessMove(pointer);
                ProcessDrag(pointer);
            }
        }
    }
}
