using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The kinds of GUI event, numbered as the engine's event records store them.
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        DragUpdated = 9,
        DragPerform = 10,
        Ignore = 11,
        Used = 12,
        ValidateCommand = 13,
        ExecuteCommand = 14,
        DragExited = 15,
        ContextClick = 16
    }

    [Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        Numeric = 16,
        CapsLock = 32,
        FunctionKey = 64
    }

    // A GUI event kept in an engine event record; the engine holds its address in the first field.
    // The current event is the one master event the engine binds to its own current record.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
        internal IntPtr m_Ptr;

        static Event s_Current;
        static Event s_MasterEvent;

        public Event()
        {
            Init();
        }

        ~Event()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();

        // The stored type, whatever the GUI's clip and enabled flag make of it.
        public extern EventType rawType
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern EventType type
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public Vector2 mousePosition
        {
            get
            {
                Vector2 position;
                Internal_GetMousePosition(out position);
                return position;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_GetMousePosition(out Vector2 position);

        public extern EventModifiers modifiers
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern char character
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string commandName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern KeyCode keyCode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Null until the engine first makes the master event current.
        public static Event current
        {
            get { return s_Current; }
        }

        // Called by the engine by name before it dispatches an event.
        static void Internal_MakeMasterEventCurrent()
        {
            if (s_MasterEvent == null)
                s_MasterEvent = new Event();
            s_Current = s_MasterEvent;
            Internal_SetNativeEvent(s_MasterEvent.m_Ptr);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetNativeEvent(IntPtr ptr);

        // Copies the oldest queued GUI event into outEvent; false when the queue is empty.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool PopEvent(Event outEvent);

        public bool isKey
        {
            get
            {
                EventType t = type;
                return t == EventType.KeyDown || t == EventType.KeyUp;
            }
        }

        public bool isMouse
        {
            get
            {
                EventType t = type;
                return t == EventType.MouseMove || t == EventType.MouseDown || t == EventType.MouseUp || t == EventType.MouseDrag;
            }
        }

        public override int GetHashCode()
        {
            int hash = 1;
            if (isKey)
                hash = (ushort)keyCode;
            if (isMouse)
            {
                Vector2 position = mousePosition;
                hash = FloatBits.Hash(position.x) ^ (FloatBits.Hash(position.y) << 2);
            }
            return hash * 37 | (int)modifiers;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || (modifiers & ~EventModifiers.CapsLock) != (other.modifiers & ~EventModifiers.CapsLock))
                return false;
            if (isKey)
                return keyCode == other.keyCode;
            if (isMouse)
            {
                Vector2 a = mousePosition;
                Vector2 b = other.mousePosition;
                float dx = a.x - b.x;
                float dy = a.y - b.y;
                return dx * dx + dy * dy < 9.9999994e-11f;
            }
            return false;
        }

        public override string ToString()
        {
            if (isKey)
            {
                if (character == '\0')
                    return ZolvaString.Format("Event:{0}   Modifiers:{1}   KeyCode:{2}", type, modifiers, keyCode);
                return ZolvaString.Format("Event:{0}   Character:{1}   Modifiers:{2}   KeyCode:{3}", type, (int)character, modifiers, keyCode);
            }
            if (isMouse)
                return ZolvaString.Format("Event: {0}   Position: {1} Modifiers: {2}", type, mousePosition, modifiers);
            if (type == EventType.ValidateCommand || type == EventType.ExecuteCommand)
                return ZolvaString.Format("Event: {0}  \"{1}\"", type, commandName);
            return string.Empty + type;
        }
    }
}
