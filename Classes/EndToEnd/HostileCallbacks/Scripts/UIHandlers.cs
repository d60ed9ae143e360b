using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

// A hostile handler of the UI's events: the event system's pointer, select and drag events and the
// controls' own (a button's click, a toggle's, slider's or scroll view's value, an input field's
// text, through their stored calls) are heard as the messages named after them, with the partner
// as the message's other object.
public class HostileControl : Hostile, IPointerEnterHandler, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler,
                              ISelectHandler, IInitializePotentialDragHandler, IBeginDragHandler, IDragHandler, IEndDragHandler
{
    public void OnPointerEnter(PointerEventData eventData) { Hear("OnPointerEnter", partner); }
    public void OnPointerDown(PointerEventData eventData) { Hear("OnPointerDown", partner); }
    public void OnPointerUp(PointerEventData eventData) { Hear("OnPointerUp", partner); }
    public void OnPointerClick(PointerEventData eventData) { Hear("OnPointerClick", partner); }
    public void OnSelect(BaseEventData eventData) { Hear("OnSelect", partner); }
    public void OnInitializePotentialDrag(PointerEventData eventData) { Hear("OnInitializePotentialDrag", partner); }
    public void OnBeginDrag(PointerEventData eventData) { Hear("OnBeginDrag", partner); }
    public void OnDrag(PointerEventData eventData) { Hear("OnDrag", partner); }
    public void OnEndDrag(PointerEventData eventData) { Hear("OnEndDrag", partner); }

    public void OnClicked() { Hear("OnClick", partner); }
    public void OnToggled(bool on) { Hear("OnToggle", partner); }
    public void OnValue(float value) { Hear("OnValue", partner); }
    public void OnScrolled(Vector2 position) { Hear("OnScroll", partner); }
    public void OnText(string text) { Hear("OnText", partner); }

    public void Heard(string message) { Hear(message, partner); }
}

// A raycaster of a script's own, asked by the event system for every touch: the hostile control
// beside it hears "Raycast".
public class HostileRaycaster : BaseRaycaster
{
    public override Camera eventCamera
    {
        get { return null; }
    }

    public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
    {
        HostileControl control = GetComponent<HostileControl>();
        if (control != null && eventData.pointerId >= 0)
            control.Heard("Raycast");
    }
}

// A witness of a type of its own, so that a hostile handler can name it to remove it.
public class PressWitness : HostileControl
{
}

// A hostile character controller's script: it hears only the controller's hits, so that the
// controller, not the script, takes its animator's root motion.
public class HostileWalker : HostileActions
{
    void OnControllerColliderHit(ControllerColliderHit hit) { Hear("OnControllerColliderHit", hit.collider.gameObject); }
}
