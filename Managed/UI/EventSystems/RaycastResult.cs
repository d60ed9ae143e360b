namespace ZolvaEngine.EventSystems
{
    // One hit of a raycaster. The index is the length of the result list when the hit was
    // appended, which keeps the hit order total.
    public struct RaycastResult
    {
        GameObject m_GameObject;

        public BaseRaycaster module;
        public float distance;
        public float index;
        public int depth;
        public int sortingLayer;
        public int sortingOrder;
        public Vector3 worldPosition;
        public Vector3 worldNormal;

        public GameObject gameObject
        {
            get { return m_GameObject; }
            set { m_GameObject = value; }
        }

        public bool isValid
        {
            get { return module != null && gameObject != null; }
        }

        public void Clear()
        {
            gameObject = null;
            module = null;
            distance = 0.0f;
            index = 0.0f;
            depth = 0;
            sortingLayer = 0;
            sortingOrder = 0;
            worldNormal = Vector3.up;
            worldPosition = Vector3.zero;
        }

        public override string ToString()
        {
            if (!isValid)
                return "";
            return "Name: " + gameObject + "\n" +
                   "module: " + module + "\n" +
                   "module camera: " + module.GetComponent<Camera>() + "\n" +
                   "distance: " + distance + "\n" +
                   "index : " + index + "\n" +
                   "depth: " + depth + "\n" +
                   "worldNormal: " + worldNormal + "\n" +
                   "worldPosition: " + worldPosition + "\n" +
                   "module.sortOrderPriority: " + module.sortOrderPriority + "\n" +
                   "module.renderOrderPriority: " + module.renderOrderPriority + "\n" +
                   "sortingLayer: " + sortingLayer + "\n" +
                   "sortingOrder: " + sortingOrder;
        }
    }
}
