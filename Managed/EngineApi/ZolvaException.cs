using System;
using System.Runtime.Serialization;

namespace ZolvaEngine
{
    // The engine's own exception, raised by internal calls when the engine refuses an operation.
    [Serializable]
    public class ZolvaException : Exception
    {
        const int k_Result = unchecked((int)0x80004003);

        public ZolvaException() : base("A Zolva error has occurred.")
        {
            HResult = k_Result;
        }

        public ZolvaException(string message) : base(message)
        {
            HResult = k_Result;
        }

        public ZolvaException(string message, Exception innerException) : base(message, innerException)
        {
            HResult = k_Result;
        }

        protected ZolvaException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
            HResult = k_Result;
        }
    }
}
