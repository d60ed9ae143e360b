using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A colour at a time of a gradient. The engine reads it by address: colour, then time (20 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct GradientColorKey
    {
        public Color color;
        public float time;

        public GradientColorKey(Color col, float time)
        {
            color = col;
            this.time = time;
        }
    }

    // An alpha value at a time of a gradient: alpha, then time (8 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct GradientAlphaKey
    {
        public float alpha;
        public float time;

        public GradientAlphaKey(float alpha, float time)
        {
            this.alpha = alpha;
            this.time = time;
        }
    }
}
