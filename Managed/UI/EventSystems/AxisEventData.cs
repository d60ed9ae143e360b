namespace ZolvaEngine.EventSystems
{
    public enum MoveDirection
    {
        Left = 0,
        Up = 1,
        Right = 2,
        Down = 3,
        None = 4
    }

    // The data of navigation moves: the raw axis input and the direction taken from it.
    public class AxisEventData : BaseEventData
    {
        Vector2 m_MoveVector;
        MoveDirection m_MoveDir = MoveDirection.None;

        public AxisEventData(EventSystem eventSystem) : base(eventSystem)
        {
        }

        public Vector2 moveVector
        {
            get { return m_MoveVector; }
            set { m_MoveVector = value; }
        }

        public MoveDirection moveDir
        {
            get { return m_MoveDir; }
            set { m_MoveDir = value; }
        }
    }
}
