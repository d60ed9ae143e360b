using System.IO;
using System.Text;

namespace ZolvaEngine
{
    // Escapes bytes for a URL-encoded form body: "%" and two lower-case hex digits, "+" for a space.
    public sealed class WWWTranscoder
    {
        static byte[] ucHexChars = Encoding.ASCII.GetBytes("0123456789abcdef");
        static byte urlEscapeChar = (byte)'%';
        static byte urlSpace = (byte)'+';
        // Every character that separates or escapes something in a form body or a URL.
        static byte[] urlForbidden = Encoding.ASCII.GetBytes("@&;:<>=?\"'/\\!#%+$,{}|^[]`");

        public static byte[] UrlEncode(byte[] toEncode)
        {
            return Encode(toEncode, urlEscapeChar, urlSpace, urlForbidden);
        }

        // Printable ASCII outside the escaped set passes; everything else is escaped.
        public static byte[] Encode(byte[] input, byte escapeChar, byte space, byte[] forbidden)
        {
            using (MemoryStream stream = new MemoryStream(input.Length * 2))
            {
                foreach (byte b in input)
                {
                    if (b == 0x20)
                    {
                        stream.WriteByte(space);
                    }
                    else if (b < 0x21 || b > 0x7E || ByteArrayContains(forbidden, b))
                    {
                        stream.WriteByte(escapeChar);
                        stream.Write(ByteToHex(b, ucHexChars), 0, 2);
                    }
                    else
                    {
                        stream.WriteByte(b);
                    }
                }
                return stream.ToArray();
            }
        }

        public static byte[] ByteToHex(byte b, byte[] hexChars)
        {
            return new byte[] { hexChars[b >> 4], hexChars[b & 15] };
        }

        public static bool ByteArrayContains(byte[] array, byte b)
        {
            foreach (byte member in array)
            {
                if (member == b)
                    return true;
            }
            return false;
        }
    }
}
