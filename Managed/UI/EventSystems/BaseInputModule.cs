namespace ZolvaEngine.EventSystems
{
    // The contract between an input module and the event system of its game object, which keeps
    // the enabled modules in a list, ticks them all and processes the one it made current.
    public abstract class BaseInputModule : UIBehaviour
    {
        EventSystem m_EventSystem;

        protected EventSystem eventSystem
        {
            get { return m_EventSystem; }
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            m_EventSystem = GetComponent<EventSystem>();
            m_EventSystem.UpdateModules();
        }

        protected override void OnDisable()
        {
            m_EventSystem.UpdateModules();
            base.OnDisable();
        }

        // Reads this frame's input and sends its events; only the current module is processed.
        public abstract void Process();

        public virtual bool IsPointerOverGameObject(int pointerId)
        {
            return false;
        }

        public virtual bool ShouldActivateModule()
        {
            return enabled && gameObject.activeInHierarchy;
        }

        public virtual void DeactivateModule()
        {
        }

        public virtual void ActivateModule()
        {
        }

        // Called on every module of the event system each frame, current or not.
        public virtual void UpdateModule()
        {
        }

        public virtual bool IsModuleSupported()
        {
            return true;
        }
    }
}
