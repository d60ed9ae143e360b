// Feeds arbitrary bytes to a bundle's table of contents: every object the file accepts is read as
// an AssetBundle (the stream read when the stored tree matches the class, the checked read of the
// older versions otherwise), then every lookup a load makes is asked of what was read: each path
// name, its file name with and without extension, upper-cased and with back slashes, and the
// preload objects of each asset, whose stored runs may leave the preload table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/Fuzz/FuzzSerializedInput.h"

namespace
{
std::string Shouted(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c == '/')
            c = '\\';
    }
    return text;
}

void AskEveryLookup(const AssetBundle& bundle)
{
    std::vector<InstanceID> preload;
    for (const AssetBundle::Container::value_type& entry : bundle.m_Container)
    {
        const std::string fileName = GetLastPathNameComponent(entry.first);
        for (const std::string& request : {entry.first, fileName, DeletePathNameExtension(fileName), Shouted(entry.first)})
            bundle.GetPathRange(request);
        preload.clear();
        bundle.AppendPreloadObjectsOfAsset(entry.second.asset.GetInstanceID(), preload);
    }
    bundle.GetPathRange(std::string());
    bundle.AppendPreloadObjectsOfAsset(bundle.m_MainAsset.asset.GetInstanceID(), preload);
    bundle.GetDependencyNames();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSerialized::StartRuntimeOnce(AssetBundle::kClassID, &AssetBundle::RegisterClass);
    FuzzSerialized::Input input(data, size);
    SerializedFile* file = input.Open();
    if (file == nullptr)
        return 0;
    for (const auto& entry : file->GetObjects())
    {
        Object* object = Object::Produce(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        file->ReadObject(entry.first, 1, false, nullptr, nullptr, *object);
        AskEveryLookup(static_cast<const AssetBundle&>(*object));
        DestroySingleObject(object);
    }
    file->Release();
    return 0;
}
