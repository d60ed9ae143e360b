using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A flat element of the legacy screen-space GUI, drawn over a camera's image by its GUILayer.
    [StructLayout(LayoutKind.Sequential)]
    public class GUIElement : Behaviour
    {
    }
}
