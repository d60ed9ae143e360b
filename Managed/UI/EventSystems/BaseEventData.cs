namespace ZolvaEngine.EventSystems
{
    // The data of selection, update-selected, submit and cancel events, and the base of the others.
    // Modules reuse one object and reset it before each use.
    public class BaseEventData
    {
        readonly EventSystem m_EventSystem;
        bool m_Used;

        public BaseEventData(EventSystem eventSystem)
        {
            m_EventSystem = eventSystem;
        }

        public void Reset()
        {
            m_Used = false;
        }

        // Marks the event consumed by a receiver.
        public void Use()
        {
            m_Used = true;
        }

        public bool used
        {
            get { return m_Used; }
        }

        public BaseInputModule currentInputModule
        {
            get { return m_EventSystem.currentInputModule; }
        }

        public GameObject selectedObject
        {
            get { return m_EventSystem.currentSelectedGameObject; }
            set { m_EventSystem.SetSelectedGameObject(value, this); }
        }
    }
}
