using System;

namespace ZolvaEngine
{
    // Marks a non-public field as serialized; the engine's serializer looks the class up by name.
    public sealed class SerializeField : Attribute
    {
    }

    // Marks a class whose non-public fields are serialized; looked up by name like SerializeField.
    public sealed class SerializePrivateVariables : Attribute
    {
    }

    // Called by the engine around the transfer of an object's serialized fields: before they are
    // written and after they are read.
    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }
}
