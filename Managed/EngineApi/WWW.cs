using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace ZolvaEngine
{
    // One HTTP request run by the engine: a form's body is POSTed with its headers. Yield it from a
    // coroutine to resume once it is done. Dispose cancels it; either way the engine's download is
    // released once, after which every member but Dispose raises.
    public sealed class WWW : IDisposable
    {
        const string k_StatusLinePrefix = "HTTP/";
        const string k_StatusKey = "STATUS";
        const string k_ContentTypeKey = "CONTENT-TYPE";
        const string k_CharsetParameter = "charset";
        const string k_NotDoneMessage = "WWW is not finished downloading yet";

        // The engine's download, written by InitWWW and cleared by DestroyWWW.
#pragma warning disable 169
        IntPtr m_Ptr;
#pragma warning restore 169

        public WWW(string url, WWWForm form)
        {
            if (form == null)
                throw new NullReferenceException();
            InitWWW(url, form.data, FlattenHeaders(form.headers));
        }

        // A POST of postData (a GET when null) with these request headers.
        public WWW(string url, byte[] postData, Dictionary<string, string> headers)
        {
            InitWWW(url, postData, FlattenHeaders(headers));
        }

        ~WWW()
        {
            DestroyWWW(false);
        }

        public void Dispose()
        {
            DestroyWWW(true);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitWWW(string url, byte[] postData, string[] iHeaders);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyWWW(bool cancel);

        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string error
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern byte[] bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string responseHeadersString
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Names in upper case; the status line under "STATUS"; a repeated name keeps its last value.
        public Dictionary<string, string> responseHeaders
        {
            get
            {
                if (!isDone)
                    throw new ZolvaException(k_NotDoneMessage);
                return ParseResponseHeaders(responseHeadersString);
            }
        }

        // The body decoded with the response's charset, UTF-8 when it names none or an unknown one.
        public string text
        {
            get
            {
                if (!isDone)
                    throw new ZolvaException(k_NotDoneMessage);
                byte[] body = bytes;
                return GetResponseTextEncoding().GetString(body, 0, body.Length);
            }
        }

        internal static Encoding AsciiEncoding
        {
            get { return Encoding.ASCII; }
        }

        internal static string[] FlattenHeaders(Dictionary<string, string> headers)
        {
            if (headers == null)
                return null;
            string[] flat = new string[headers.Count * 2];
            int i = 0;
            foreach (KeyValuePair<string, string> header in headers)
            {
                flat[i++] = header.Key.ToString();
                flat[i++] = header.Value.ToString();
            }
            return flat;
        }

        internal static Dictionary<string, string> ParseResponseHeaders(string text)
        {
            if (text == null)
                throw new ArgumentException("The response header text is null", "text");
            Dictionary<string, string> headers = new Dictionary<string, string>();
            using (StringReader reader = new StringReader(text))
            {
                bool first = true;
                string line;
                while ((line = reader.ReadLine()) != null)
                {
                    if (first && line.StartsWith(k_StatusLinePrefix))
                    {
                        headers[k_StatusKey] = line;
                        first = false;
                        continue;
                    }
                    first = false;
                    int separator = line.IndexOf(": ");
                    if (separator == -1)
                        continue;
                    headers[line.Substring(0, separator).ToUpper()] = line.Substring(separator + 2);
                }
            }
            return headers;
        }

        // The charset is cut at its first ";" before quotes are trimmed, so a quoted charset
        // followed by another parameter is still recognised.
        Encoding GetResponseTextEncoding()
        {
            Dictionary<string, string> headers = responseHeaders;
            string contentType;
            if (headers.TryGetValue(k_ContentTypeKey, out contentType))
            {
                int parameter = contentType.IndexOf(k_CharsetParameter, StringComparison.OrdinalIgnoreCase);
                int equals = parameter != -1 ? contentType.IndexOf('=', parameter) : -1;
                if (equals != -1)
                {
                    string name = contentType.Substring(equals + 1);
                    int end = name.IndexOf(';');
                    if (end != -1)
                        name = name.Substring(0, end);
                    name = name.Trim().Trim('\'', '"').Trim();
                    try
                    {
                        return Encoding.GetEncoding(name);
                    }
                    catch (Exception)
                    {
                        Debug.Log("Unsupported charset '" + name + "' in the response; the text is read as UTF-8");
                    }
                }
            }
            return Encoding.UTF8;
        }
    }
}
