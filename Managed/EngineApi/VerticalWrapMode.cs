namespace ZolvaEngine
{
    // Whether a text stops at the height of its box or runs past it.
    public enum VerticalWrapMode
    {
        Bounded = 0,
        Overflow = 1
    }
}
