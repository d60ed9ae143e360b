using System;

namespace ZolvaEngine
{
    // The engine's own exception, raised by internal calls.
    [Serializable]
    public class ZolvaException : Exception
    {
        public ZolvaException() : base("A Zolva error has occurred.")
        {
        }

        public ZolvaException(string message) : base(message)
        {
        }

        public ZolvaException(string message, Exception innerException) : base(message, innerException)
        {
        }
    }
}
