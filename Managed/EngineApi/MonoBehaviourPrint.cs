namespace ZolvaEngine
{
    public partial class MonoBehaviour
    {
        // A plain log message, as Debug.Log writes it.
        public static void print(object message)
        {
            Debug.Log(message);
        }
    }
}
