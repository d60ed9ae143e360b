using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

// Beside the input field on its object: logs each submit the event system sends it, with whether
// the field was editing then, and each start and end of the field's editing.
public class SubmitWatch : MonoBehaviour, ISubmitHandler
{
    public InputField field;

    bool m_Editing;

    public void OnSubmit(BaseEventData eventData)
    {
        Debug.Log("SubmitWatch: submitted while " + (field.isEditing ? "editing" : "not editing") + " at frame " + Time.frameCount + ".");
    }

    void Update()
    {
        if (field.isEditing == m_Editing)
            return;
        m_Editing = field.isEditing;
        Debug.Log("SubmitWatch: editing " + (m_Editing ? "began" : "ended") + " at frame " + Time.frameCount + ".");
    }
}
