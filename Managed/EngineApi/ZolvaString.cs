using System.Globalization;

namespace ZolvaEngine
{
    // Text forms of the engine's value types: composite formatting under the invariant culture, so a
    // machine locale with a decimal comma never changes what scripts print or log.
    public sealed class ZolvaString
    {
        public static string Format(string fmt, params object[] args)
        {
            return string.Format(CultureInfo.InvariantCulture, fmt, args);
        }
    }
}
