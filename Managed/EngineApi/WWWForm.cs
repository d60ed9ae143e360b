using System.Collections.Generic;
using System.IO;
using System.Text;

namespace ZolvaEngine
{
    // Named fields for a request body, sent URL-encoded ("application/x-www-form-urlencoded").
    public sealed class WWWForm
    {
        List<byte[]> formData = new List<byte[]>();
        List<string> fieldNames = new List<string>();
        byte[] boundary = new byte[40];

        // Draws 40 numbers from the engine's shared generator for the boundary's letters and digits.
        public WWWForm()
        {
            for (int i = 0; i < boundary.Length; ++i)
            {
                int r = Random.Range(48, 110);
                int a = r < 58 ? r : r + 7;
                boundary[i] = (byte)(a <= 90 ? a : a + 6);
            }
        }

        public void AddField(string fieldName, string value)
        {
            AddField(fieldName, value, Encoding.UTF8);
        }

        public void AddField(string fieldName, string value, Encoding e)
        {
            fieldNames.Add(fieldName);
            formData.Add(e.GetBytes(value));
        }

        public void AddField(string fieldName, int i)
        {
            AddField(fieldName, i.ToString());
        }

        public Dictionary<string, string> headers
        {
            get
            {
                Dictionary<string, string> result = new Dictionary<string, string>();
                result["Content-Type"] = "application/x-www-form-urlencoded";
                return result;
            }
        }

        // Names are always UTF-8; each value keeps the encoding it was added with.
        public byte[] data
        {
            get
            {
                using (MemoryStream stream = new MemoryStream(1024))
                {
                    for (int i = 0; i < formData.Count; ++i)
                    {
                        byte[] name = WWWTranscoder.UrlEncode(Encoding.UTF8.GetBytes(fieldNames[i]));
                        byte[] value = WWWTranscoder.UrlEncode(formData[i]);
                        if (i > 0)
                            stream.WriteByte((byte)'&');
                        stream.Write(name, 0, name.Length);
                        stream.WriteByte((byte)'=');
                        stream.Write(value, 0, value.Length);
                    }
                    return stream.ToArray();
                }
            }
        }
    }
}
