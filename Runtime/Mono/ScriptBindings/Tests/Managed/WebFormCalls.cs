using System.Reflection;
using System.Text;
using ZolvaEngine;

namespace BindingsTests
{
    // Form bodies and the transcoder as the matchmaking client builds them.
    public static class WebFormCalls
    {
        static string Ascii(byte[] bytes)
        {
            return Encoding.ASCII.GetString(bytes);
        }

        public static string ExampleBody()
        {
            WWWForm form = new WWWForm();
            form.AddField("a", 1);
            form.AddField("b c", "x&y");
            return Ascii(form.data);
        }

        // A field whose name and value leave ASCII, a value in another encoding, and an empty form.
        public static string OtherBodies()
        {
            WWWForm form = new WWWForm();
            form.AddField("n\u00e9", "\u00e9=+%");
            form.AddField("l", "\u00e9", Encoding.GetEncoding("iso-8859-1"));
            return Ascii(form.data) + "|" + new WWWForm().data.Length + "|" + form.headers["Content-Type"] + "|" + form.headers.Count;
        }

        // The bytes given as hex digits, escaped.
        public static string Encode(string hex)
        {
            byte[] bytes = new byte[hex.Length / 2];
            for (int i = 0; i < bytes.Length; ++i)
                bytes[i] = System.Convert.ToByte(hex.Substring(2 * i, 2), 16);
            return Ascii(WWWTranscoder.UrlEncode(bytes));
        }

        // Two forms in a row; the first one's boundary.
        public static string TwoForms()
        {
            WWWForm first = new WWWForm();
            new WWWForm();
            FieldInfo boundary = typeof(WWWForm).GetField("boundary", BindingFlags.NonPublic | BindingFlags.Instance);
            return Ascii((byte[])boundary.GetValue(first));
        }
    }
}
