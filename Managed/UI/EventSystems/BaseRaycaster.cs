using System.Collections.Generic;

namespace ZolvaEngine.EventSystems
{
    // Finds what lies under a pointer for the event system; registered while enabled.
    public abstract class BaseRaycaster : UIBehaviour
    {
        // Appends the hits under the pointer, each with the list's length before it as its index.
        public abstract void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList);

        // The camera whose view the hits belong to, or null.
        public abstract Camera eventCamera { get; }

        // Keys of the hit order between raycasters: the greater comes first.
        public virtual int sortOrderPriority
        {
            get { return int.MinValue; }
        }

        public virtual int renderOrderPriority
        {
            get { return int.MinValue; }
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            RaycasterManager.AddRaycaster(this);
        }

        protected override void OnDisable()
        {
            RaycasterManager.RemoveRaycaster(this);
            base.OnDisable();
        }
    }
}
