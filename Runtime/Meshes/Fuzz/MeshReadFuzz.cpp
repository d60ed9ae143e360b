// Feeds arbitrary bytes to the serialized-file reader and reads every object the file accepts as
// a Mesh: through the stream pass when the stored tree is the mesh's layout, else through the
// checked read (older versions, other byte orders). Each mesh read is then walked as drawing
// and writing walk it: its triangles, its bounds and its write pass.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Fuzz/FuzzSerializedInput.h"
#include "Runtime/Serialization/NativeStreamWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSerialized::StartRuntimeOnce(Mesh::kClassID, &Mesh::RegisterClass);
    FuzzSerialized::Input input(data, size);
    SerializedFile* file = input.Open();
    if (file == nullptr)
        return 0;
    for (const auto& entry : file->GetObjects())
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        file->ReadObject(entry.first, 1, false, nullptr, nullptr, *mesh);
        std::vector<int32_t> triangles;
        mesh->GetAllTriangles(triangles);
        mesh->RecalculateBounds();
        BlockMemoryCacheWriter memory(kMemSerialization);
        NativeStreamWriter writer(0);
        writer.GetCacheWriter().InitWrite(memory);
        mesh->TransferWrite(writer);
        writer.GetCacheWriter().CompleteWriting();
        DestroySingleObject(mesh);
    }
    file->Release();
    return 0;
}
