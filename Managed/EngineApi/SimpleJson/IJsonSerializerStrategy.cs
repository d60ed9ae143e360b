namespace SimpleJson
{
    // Turns an object the writer does not know into a value it does.
    public interface IJsonSerializerStrategy
    {
        bool TryConvertNonPrimitive(object input, out object output);
    }
}
