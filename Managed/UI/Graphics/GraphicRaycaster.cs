using System;
using System.Collections.Generic;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // The raycaster of a canvas: the graphics of its canvas under the pointer, front-most first.
    // Colliders in front of a camera or world canvas may block the hit, and graphics facing away
    // from the viewer may be skipped. Overlay canvases sort by their own sorting and render order.
    public class GraphicRaycaster : BaseRaycaster
    {
        public enum BlockingObjects
        {
            None = 0,
            Colliders2D = 1,
            Colliders3D = 2,
            AllColliders = 3
        }

        [SerializeField] bool m_IgnoreReversedGraphics = true;
        [SerializeField] BlockingObjects m_BlockingObjects = BlockingObjects.None;
        [SerializeField] protected LayerMask m_BlockingMask = -1;

        Canvas m_Canvas;
        [NonSerialized] readonly List<Graphic> m_RaycastResults = new List<Graphic>();

        // One scratch list shared by every graphic raycaster: raycasts never overlap.
        static readonly List<Graphic> s_SortedGraphics = new List<Graphic>();
        static Comparison<Graphic> s_DepthComparison;
        static readonly Predicate<Graphic> s_IsDestroyed = graphic => graphic == null;
        static readonly ObjectPool<List<Graphic>> s_GraphicListPool = new ObjectPool<List<Graphic>>(null, l => l.Clear());

        protected GraphicRaycaster()
        {
        }

        public bool ignoreReversedGraphics
        {
            get { return m_IgnoreReversedGraphics; }
            set { m_IgnoreReversedGraphics = value; }
        }

        public BlockingObjects blockingObjects
        {
            get { return m_BlockingObjects; }
            set { m_BlockingObjects = value; }
        }

        Canvas canvas
        {
            get
            {
                if (m_Canvas == null)
                    m_Canvas = GetComponent<Canvas>();
                return m_Canvas;
            }
        }

        public override int sortOrderPriority
        {
            get { return canvas.renderMode == RenderMode.ScreenSpaceOverlay ? canvas.sortingOrder : base.sortOrderPriority; }
        }

        public override int renderOrderPriority
        {
            get { return canvas.renderMode == RenderMode.ScreenSpaceOverlay ? canvas.renderOrder : base.renderOrderPriority; }
        }

        public override Camera eventCamera
        {
            get
            {
                Canvas c = canvas;
                if (c.renderMode == RenderMode.ScreenSpaceOverlay || (c.renderMode == RenderMode.ScreenSpaceCamera && c.worldCamera == null))
                    return null;
                return c.worldCamera != null ? c.worldCamera : Camera.main;
            }
        }

        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
            Canvas c = canvas;
            if (c == null)
                return;

            Camera camera = eventCamera;
            Vector2 position = eventData.position;
            Vector2 viewport;
            if (camera == null)
                viewport = new Vector2(position.x / Screen.width, position.y / Screen.height);
            else
                viewport = camera.ScreenToViewportPoint(new Vector3(position.x, position.y, 0f));
            if (viewport.x < 0f || viewport.x > 1f || viewport.y < 0f || viewport.y > 1f)
                return;

            float hitDistance = float.MaxValue;
            Ray ray = new Ray();
            if (camera != null)
                ray = camera.ScreenPointToRay(position);

            // Without an event camera there is no ray to block: the test is skipped rather than
            // failing every frame, which would drop the frame's input on every canvas.
            bool overlay = c.renderMode == RenderMode.ScreenSpaceOverlay;
            if (!overlay && m_BlockingObjects != BlockingObjects.None && camera != null)
                hitDistance = BlockingDistance(camera, ray);

            m_RaycastResults.Clear();
            Raycast(c, camera, position, m_RaycastResults);

            for (int i = 0; i < m_RaycastResults.Count; i++)
            {
                Graphic graphic = m_RaycastResults[i];
                if (graphic == null)
                    continue;
                Transform graphicTransform = graphic.gameObject.transform;
                if (m_IgnoreReversedGraphics)
                {
                    Vector3 viewerForward = camera == null ? Vector3.forward : camera.transform.rotation * Vector3.forward;
                    if (Vector3.Dot(viewerForward, graphicTransform.rotation * Vector3.forward) <= 0f)
                        continue;
                }

                float distance = 0f;
                if (camera != null && !overlay)
                {
                    Vector3 normal = graphicTransform.forward;
                    distance = Vector3.Dot(normal, graphicTransform.position - ray.origin) / Vector3.Dot(normal, ray.direction);
                    if (distance < 0f)
                        continue;
                }
                if (distance >= hitDistance)
                    continue;

                resultAppendList.Add(new RaycastResult
                {
                    gameObject = graphic.gameObject,
                    module = this,
                    distance = distance,
                    index = resultAppendList.Count,
                    depth = graphic.depth,
                    sortingLayer = c.cachedSortingLayerValue,
                    sortingOrder = c.sortingOrder
                });
            }
        }

        // The distance to the first blocking collider along the ray; 2D hits decide over 3D ones.
        float BlockingDistance(Camera camera, Ray ray)
        {
            float hitDistance = float.MaxValue;
            float distance = camera.farClipPlane - camera.nearClipPlane;
            if (m_BlockingObjects == BlockingObjects.Colliders3D || m_BlockingObjects == BlockingObjects.AllColliders)
            {
                RaycastHit hit;
                if (Physics.Raycast(ray, out hit, distance, m_BlockingMask))
                    hitDistance = hit.distance;
            }
            if (m_BlockingObjects == BlockingObjects.Colliders2D || m_BlockingObjects == BlockingObjects.AllColliders)
            {
                RaycastHit2D hit = Physics2D.Raycast(ray.origin, ray.direction, distance, m_BlockingMask);
                if (hit.collider != null)
                    hitDistance = hit.fraction * distance;
            }
            return hitDistance;
        }

        // The canvas's drawn graphics whose rect holds the point and whose filters accept it,
        // greatest depth first; equal depths come in no defined order. The filters are scripts
        // that may destroy graphics, which leave the canvas's set: the set is copied first, and a
        // graphic destroyed before its turn is passed over.
        static void Raycast(Canvas canvas, Camera eventCamera, Vector2 pointerPosition, List<Graphic> results)
        {
            IList<Graphic> registered = GraphicRegistry.GetGraphicsForCanvas(canvas);
            List<Graphic> foundGraphics = s_GraphicListPool.Get();
            for (int i = 0; i < registered.Count; ++i)
                foundGraphics.Add(registered[i]);
            s_SortedGraphics.Clear();
            for (int i = 0; i < foundGraphics.Count; ++i)
            {
                Graphic graphic = foundGraphics[i];
                if (graphic == null || graphic.depth == -1)
                    continue;
                if (!RectTransformUtility.RectangleContainsScreenPoint(graphic.rectTransform, pointerPosition, eventCamera))
                    continue;
                if (graphic.Raycast(pointerPosition, eventCamera))
                    s_SortedGraphics.Add(graphic);
            }
            s_GraphicListPool.Release(foundGraphics);
            s_SortedGraphics.RemoveAll(s_IsDestroyed);
            if (s_DepthComparison == null)
                s_DepthComparison = (g1, g2) => g2.depth.CompareTo(g1.depth);
            s_SortedGraphics.Sort(s_DepthComparison);
            for (int i = 0; i < s_SortedGraphics.Count; ++i)
                results.Add(s_SortedGraphics[i]);
        }
    }
}
