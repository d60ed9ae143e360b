namespace ZolvaEngine
{
    // A colour of four bytes in the engine's ColorRGBA32 layout: r is the lowest byte of the word.
    public struct Color32
    {
        public byte r;
        public byte g;
        public byte b;
        public byte a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public override string ToString()
        {
            return ZolvaString.Format("RGBA({0}, {1}, {2}, {3})", r, g, b, a);
        }

        // Truncates (0.5 gives 127); out-of-range channels clamp and NaN gives 0, which a plain
        // cast would leave to the processor.
        static byte ToByte(float channel)
        {
            if (channel < 0f || float.IsNaN(channel))
                return 0;
            if (channel > 1f)
                return 255;
            return (byte)(channel * 255f);
        }

        public static implicit operator Color32(Color c)
        {
            return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        }

        public static implicit operator Color(Color32 c)
        {
            return new Color(c.r / 255f, c.g / 255f, c.b / 255f, c.a / 255f);
        }
    }
}
