// Feeds arbitrary bytes to the serialized-file reader and reads every object the file accepts as
// an AnimationClip: through the stream pass when the stored tree is the clip's layout, else
// through the checked read (older versions, other byte orders). Each clip read is then walked as
// the players walk it: its range, its Motion queries, its write pass.
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Fuzz/FuzzSerializedInput.h"
#include "Runtime/Serialization/NativeStreamWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSerialized::StartRuntimeOnce(AnimationClip::kClassID, &AnimationClip::RegisterClass);
    FuzzSerialized::Input input(data, size);
    SerializedFile* file = input.Open();
    if (file == nullptr)
        return 0;
    for (const auto& entry : file->GetObjects())
    {
        auto* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        file->ReadObject(entry.first, 1, false, nullptr, nullptr, *clip);
        clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
        clip->GetRange();
        clip->GetEffectiveSpeed();
        clip->IsLooping();
        clip->HasHumanoidCurves();
        BlockMemoryCacheWriter memory(kMemSerialization);
        NativeStreamWriter writer(0);
        writer.GetCacheWriter().InitWrite(memory);
        clip->TransferWrite(writer);
        writer.GetCacheWriter().CompleteWriting();
        DestroySingleObject(clip);
    }
    file->Release();
    return 0;
}
