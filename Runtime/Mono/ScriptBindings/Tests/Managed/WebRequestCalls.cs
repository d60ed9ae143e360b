using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.Serialization;
using System.Text;
using ZolvaEngine;

namespace BindingsTests
{
    // Downloads as scripts start and read them.
    public static class WebRequestCalls
    {
        // A download started through InitWWW itself: body null for a GET; header names and
        // values in pairs, as the engine receives them.
        public static WWW Start(string url, string body, string[] headerPairs)
        {
            WWW download = (WWW)FormatterServices.GetUninitializedObject(typeof(WWW));
            MethodInfo init = typeof(WWW).GetMethod("InitWWW", BindingFlags.NonPublic | BindingFlags.Instance);
            init.Invoke(download, new object[] { url, body != null ? Encoding.UTF8.GetBytes(body) : null, headerPairs });
            return download;
        }

        public static WWW PostForm(string url)
        {
            WWWForm form = new WWWForm();
            form.AddField("a", 1);
            form.AddField("b c", "x&y");
            return new WWW(url, form);
        }

        public static bool IsDone(WWW download)
        {
            return download.isDone;
        }

        public static string Error(WWW download)
        {
            return download.error ?? "(null)";
        }

        public static int ByteCount(WWW download)
        {
            return download.bytes.Length;
        }

        public static string Text(WWW download)
        {
            try
            {
                return download.text;
            }
            catch (Exception exception)
            {
                return "raised " + exception.GetType().Name;
            }
        }

        // Every header as "NAME=value", one a line in name order, then whether a name given in
        // lower case is found.
        public static string Headers(WWW download)
        {
            try
            {
                Dictionary<string, string> headers = download.responseHeaders;
                List<string> names = new List<string>(headers.Keys);
                names.Sort(StringComparer.Ordinal);
                StringBuilder text = new StringBuilder();
                foreach (string name in names)
                    text.Append(name).Append('=').Append(headers[name]).Append('\n');
                return text.Append("lower-case lookup: ").Append(headers.ContainsKey("content-type")).ToString();
            }
            catch (Exception exception)
            {
                return "raised " + exception.GetType().Name;
            }
        }

        // Disposes the download, then reads isDone: the exception's type and message.
        public static string DisposeThenRead(WWW download)
        {
            download.Dispose();
            try
            {
                return "not raised " + download.isDone;
            }
            catch (Exception exception)
            {
                return exception.GetType().Name + ": " + exception.Message;
            }
        }
    }
}
