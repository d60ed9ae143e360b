using System;
using System.Collections.Generic;

namespace ZolvaEngine.EventSystems
{
    // Finds the 3D colliders along the ray of its camera through the pointer, nearest first.
    public class PhysicsRaycaster : BaseRaycaster
    {
        protected const int kNoEventMaskSet = -1;

        protected Camera m_EventCamera;

        [SerializeField]
        protected LayerMask m_EventMask = kNoEventMaskSet;

        static Comparison<RaycastHit> s_DistanceComparison;

        // The camera of this game object, else the main camera; null without either.
        public override Camera eventCamera
        {
            get
            {
                if (m_EventCamera == null)
                    m_EventCamera = GetComponent<Camera>();
                return m_EventCamera != null ? m_EventCamera : Camera.main;
            }
        }

        public virtual int depth
        {
            get
            {
                Camera camera = eventCamera;
                return camera != null ? (int)camera.depth : 0xFFFFFF;
            }
        }

        // The layers the camera renders that the event mask lets through.
        public int finalEventMask
        {
            get
            {
                Camera camera = eventCamera;
                return camera != null ? camera.cullingMask & m_EventMask : kNoEventMaskSet;
            }
        }

        public LayerMask eventMask
        {
            get { return m_EventMask; }
            set { m_EventMask = value; }
        }

        // The event camera's ray through the pointer and the depth of its view; false without a camera.
        protected bool ComputeRayAndDistance(PointerEventData eventData, out Camera camera, out Ray ray, out float distance)
        {
            camera = eventCamera;
            ray = new Ray();
            distance = 0.0f;
            if (camera == null)
                return false;
            ray = camera.ScreenPointToRay(eventData.position);
            distance = camera.farClipPlane - camera.nearClipPlane;
            return true;
        }

        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
            Camera camera;
            Ray ray;
            float distance;
            if (!ComputeRayAndDistance(eventData, out camera, out ray, out distance))
                return;
            RaycastHit[] hits = Physics.RaycastAll(ray, distance, finalEventMask);
            if (hits.Length > 1)
            {
                if (s_DistanceComparison == null)
                    s_DistanceComparison = (a, b) => a.distance.CompareTo(b.distance);
                Array.Sort(hits, s_DistanceComparison);
            }
            for (int b = 0; b < hits.Length; ++b)
            {
                var result = new RaycastResult
                {
                    gameObject = hits[b].collider.gameObject,
                    module = this,
                    distance = hits[b].distance,
                    worldPosition = hits[b].point,
                    worldNormal = hits[b].normal,
                    index = resultAppendList.Count,
                    sortingLayer = 0,
                    sortingOrder = 0
                };
                resultAppendList.Add(result);
            }
        }
    }
}
