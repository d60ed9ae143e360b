namespace ZolvaEngine
{
    // Bit 0 bold, bit 1 italic, as the engine's fonts read it.
    public enum FontStyle
    {
        Normal = 0,
        Bold = 1,
        Italic = 2,
        BoldAndItalic = 3
    }
}
