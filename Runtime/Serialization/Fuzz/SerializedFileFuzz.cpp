// Feeds arbitrary bytes to the serialized-file header, metadata and type-tree readers, then reads
// every object the file accepts twice: as a plain record through the stream pass of the file's
// byte order, and as a produced FuzzObject through SerializedFile::ReadObject, which compares the
// stored tree with the class layout and takes the checked read and its type converters when
// they differ. Rejected inputs print nothing.
#include <cstddef>
#include <cstdint>

#include "Runtime/Serialization/Fuzz/FuzzObject.h"
#include "Runtime/Serialization/Fuzz/FuzzSerializedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSerialized::StartRuntimeOnce(kFuzzObjectClassID, &FuzzObject::RegisterClass);
    FuzzSerialized::Input input(data, size);
    SerializedFile* file = input.Open();
    if (file == nullptr)
        return 0;
    for (const auto& entry : file->GetObjects())
    {
        FuzzElement record;
        file->ReadObjectData(entry.first, record, kMemBaseObject, "FuzzElement");
        Object* object = Object::Produce(kFuzzObjectClassID, 0, kMemBaseObject, kCreateObjectDefault);
        file->ReadObject(entry.first, 1, false, nullptr, nullptr, *object);
        DestroySingleObject(object);
    }
    file->Release();
    return 0;
}
