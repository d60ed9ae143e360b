using System;
using ZolvaEngine;

namespace GestureKit
{
    // Directions of a swipe, as flags.
    [Flags]
    public enum SwipeDirection
    {
        None = 0,
        Right = 1,
        Left = 2,
        Up = 4,
        Down = 8,
        UpperLeftDiagonal = 16,
        UpperRightDiagonal = 32,
        LowerRightDiagonal = 64,
        LowerLeftDiagonal = 128,
    }

    public class DragGesture
    {
        public const int Started = 1;
        public const int Updated = 2;
        public const int Ended = 3;

        public int Phase;
        // Screen pixels moved since the drag began.
        public Vector2 TotalMove;
        public Vector2 Position;
    }

    public class SwipeGesture
    {
        public SwipeDirection Direction;
        public Vector2 Move;
        // Pixels per second.
        public float Velocity;
    }

    // One finger's drags and swipes, from its positions (screen pixels) and times (seconds). A drag
    // starts once the finger has moved DragThreshold from where it went down, is updated on every
    // later move and ends at release. A release at least SwipeMinimumDistance from the press, within
    // SwipeMaximumTime, is also a swipe, reported before the drag's end, in one of eight 45-degree
    // sectors (y grows upwards).
    public class GestureTracker
    {
        public const float DragThreshold = 5f;
        public const float SwipeMinimumDistance = 50f;
        public const float SwipeMaximumTime = 0.5f;

        public event Action<DragGesture> Dragged;
        public event Action<SwipeGesture> Swiped;

        bool m_Down;
        bool m_Dragging;
        Vector2 m_Start;
        float m_StartTime;

        public void Press(Vector2 position, float time)
        {
            m_Down = true;
            m_Dragging = false;
            m_Start = position;
            m_StartTime = time;
        }

        public void Move(Vector2 position, float time)
        {
            if (!m_Down)
                return;
            Vector2 total = position - m_Start;
            if (!m_Dragging)
            {
                if (total.magnitude < DragThreshold)
                    return;
                m_Dragging = true;
                Report(DragGesture.Started, total, position);
                return;
            }
            Report(DragGesture.Updated, total, position);
        }

        public void Release(Vector2 position, float time)
        {
            if (!m_Down)
                return;
            m_Down = false;
            Vector2 total = position - m_Start;
            float duration = time - m_StartTime;
            if (total.magnitude >= SwipeMinimumDistance && duration <= SwipeMaximumTime && Swiped != null)
            {
                SwipeGesture swipe = new SwipeGesture();
                swipe.Direction = DirectionOf(total);
                swipe.Move = total;
                swipe.Velocity = duration > 0f ? total.magnitude / duration : 0f;
                Swiped(swipe);
            }
            if (m_Dragging)
                Report(DragGesture.Ended, total, position);
            m_Dragging = false;
        }

        public static SwipeDirection DirectionOf(Vector2 move)
        {
            double degrees = Math.Atan2(move.y, move.x) * 180 / Math.PI;
            int sector = ((int)Math.Round(degrees / 45) + 8) % 8;
            switch (sector)
            {
                case 0: return SwipeDirection.Right;
                case 1: return SwipeDirection.UpperRightDiagonal;
                case 2: return SwipeDirection.Up;
                case 3: return SwipeDirection.UpperLeftDiagonal;
                case 4: return SwipeDirection.Left;
                case 5: return SwipeDirection.LowerLeftDiagonal;
                case 6: return SwipeDirection.Down;
                default: return SwipeDirection.LowerRightDiagonal;
            }
        }

        void Report(int phase, Vector2 total, Vector2 position)
        {
            if (Dragged == null)
                return;
            DragGesture drag = new DragGesture();
            drag.Phase = phase;
            drag.TotalMove = total;
            drag.Position = position;
            Dragged(drag);
        }
    }

    // Feeds the first finger's touches to a tracker every frame and sends its gestures to the
    // scripts of its own object as the messages "OnDrag" and "OnSwipe".
    public class GestureRecognizer : MonoBehaviour
    {
        readonly GestureTracker m_Tracker = new GestureTracker();
        int m_Finger = -1;

        void Awake()
        {
            m_Tracker.Dragged += drag => gameObject.SendMessage("OnDrag", drag, SendMessageOptions.DontRequireReceiver);
            m_Tracker.Swiped += swipe => gameObject.SendMessage("OnSwipe", swipe, SendMessageOptions.DontRequireReceiver);
        }

        void Update()
        {
            float now = Time.time;
            for (int i = 0; i < Input.touchCount; ++i)
            {
                Touch touch = Input.GetTouch(i);
                if (m_Finger < 0 && touch.phase == TouchPhase.Began)
                {
                    m_Finger = touch.fingerId;
                    m_Tracker.Press(touch.position, now);
                }
                else if (touch.fingerId != m_Finger)
                    continue;
                else if (touch.phase == TouchPhase.Moved)
                    m_Tracker.Move(touch.position, now);
                else if (touch.phase == TouchPhase.Ended || touch.phase == TouchPhase.Canceled)
                {
                    m_Tracker.Release(touch.position, now);
                    m_Finger = -1;
                }
            }
        }
    }
}
