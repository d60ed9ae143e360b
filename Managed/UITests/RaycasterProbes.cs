using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    // A raycaster whose camera, priorities and hits the scenario sets; it counts its raycasts.
    public class TestRaycaster : BaseRaycaster
    {
        public Camera camera;
        public int sortPriority = int.MinValue;
        public int renderPriority = int.MinValue;
        public int raycasts;
        // Each appended as a hit of the given sorting layer.
        public readonly List<GameObject> hitObjects = new List<GameObject>();
        public readonly List<int> hitLayers = new List<int>();

        public override Camera eventCamera
        {
            get { return camera; }
        }

        public override int sortOrderPriority
        {
            get { return sortPriority; }
        }

        public override int renderOrderPriority
        {
            get { return renderPriority; }
        }

        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
            raycasts++;
            for (int i = 0; i < hitObjects.Count; i++)
                resultAppendList.Add(new RaycastResult { gameObject = hitObjects[i], module = this, index = resultAppendList.Count, sortingLayer = hitLayers[i] });
        }

        public void EnableAgain()
        {
            OnEnable();
        }
    }

    // A raycaster that keeps the base's priorities.
    public class PlainRaycaster : BaseRaycaster
    {
        public override Camera eventCamera
        {
            get { return null; }
        }

        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
        }
    }
}
