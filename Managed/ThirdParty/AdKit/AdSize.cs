namespace AdKit
{
    // A banner's size in points.
    public class AdSize
    {
        // The kit's standard banner.
        public static readonly AdSize Banner = new AdSize(320, 50);

        public AdSize(int width, int height)
        {
            Width = width;
            Height = height;
        }

        public int Width { get; private set; }
        public int Height { get; private set; }
    }

    // Where a banner sits: centred horizontally at the top or the bottom edge of the view.
    public enum AdPosition
    {
        Top = 0,
        Bottom = 1,
    }
}
