namespace ZolvaEngine
{
    // What the value types' hashes and boxed equality share.
    internal static class FloatBits
    {
        // The float's 32 bits as a signed integer: +0 and -0 hash apart, and no boxing.
        public static unsafe int Hash(float f)
        {
            return *(int*)&f;
        }

        // Exact comparison that counts NaN as equal to NaN (and +0 as equal to -0).
        public static bool Same(float a, float b)
        {
            return a == b || (float.IsNaN(a) && float.IsNaN(b));
        }
    }
}
