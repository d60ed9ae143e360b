using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Base of every component wrapper.
    [StructLayout(LayoutKind.Sequential)]
    public partial class Component : Object
    {
    }

    // A component that can be switched on and off.
    [StructLayout(LayoutKind.Sequential)]
    public partial class Behaviour : Component
    {
    }

    // Base of the script components; the engine calls their message methods by name.
    [StructLayout(LayoutKind.Sequential)]
    public partial class MonoBehaviour : Behaviour
    {
    }

    // Base of script objects that live without a game object.
    [StructLayout(LayoutKind.Sequential)]
    public partial class ScriptableObject : Object
    {
    }
}
