namespace ZolvaEngine
{
    // Whether a text's lines wrap at the width of its box or run past it.
    public enum HorizontalWrapMode
    {
        Wrap = 0,
        Overflow = 1
    }
}
