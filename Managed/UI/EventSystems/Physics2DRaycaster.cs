using System.Collections.Generic;

namespace ZolvaEngine.EventSystems
{
    // Finds the 2D colliders along its camera's ray through the pointer, over all depths, in the
    // order the query returns them; a hit on a sprite carries its renderer's sorting.
    public class Physics2DRaycaster : PhysicsRaycaster
    {
        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
            Camera camera;
            Ray ray;
            float distance;
            if (!ComputeRayAndDistance(eventData, out camera, out ray, out distance))
                return;
            RaycastHit2D[] hits = Physics2D.RaycastAll(ray.origin, ray.direction, distance, finalEventMask);
            for (int b = 0; b < hits.Length; ++b)
            {
                GameObject hitObject = hits[b].collider.gameObject;
                SpriteRenderer spriteRenderer = hitObject.GetComponent<SpriteRenderer>();
                var result = new RaycastResult
                {
                    gameObject = hitObject,
                    module = this,
                    distance = Vector3.Distance(camera.transform.position, hits[b].transform.position),
                    worldPosition = hits[b].point,
                    worldNormal = hits[b].normal,
                    index = resultAppendList.Count,
                    depth = 0,
                    sortingLayer = spriteRenderer != null ? spriteRenderer.sortingLayerID : 0,
                    sortingOrder = spriteRenderer != null ? spriteRenderer.sortingOrder : 0
                };
                resultAppendList.Add(result);
            }
        }
    }
}
