#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// 3D physics is another module: class 54 stands in for its Rigidbody and this for its interface.
class FakePhysics : public IPhysics
{
public:
    Vector3f GetRigidbodyVelocity(const Component&) override { return velocity; }
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
};

// A source test with a time manager in its slot and helpers for listeners and positions.
class Audio3DTest : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->SetDefaults();
        m_Time->ResetTime(true);
        SetGameManagerAt(kGameManagerSlotTimeManager, m_Time);
    }

    void TearDown() override
    {
        SetIPhysics(nullptr);
        AudioSourceTest::TearDown();
        SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }

    AudioListener* MakeListener(const char* name = "Ears")
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_Objects.push_back(gameObject);
        std::string error;
        auto* listener = static_cast<AudioListener*>(AddComponent(*gameObject, AudioListener::kClassID, nullptr, &error));
        EXPECT_NE(listener, nullptr) << error;
        return listener;
    }

    static void MoveTo(Component& component, const Vector3f& position)
    {
        component.GetGameObject().GetTransform()->SetPosition(position);
    }

    // A source made fully 3D, with the pan level's single key at 1.
    AudioSource* Make3DSource(AudioClip* clip)
    {
        AudioSource* source = MakeSource(clip);
        source->GetPanLevelCurve().GetKeys()[0].value = 1.0f;
        source->GetPanLevelCurve().InvalidateCache();
        return source;
    }

    TimeManager* m_Time = nullptr;
};

// The argument text of every logged call of that name ("Channel::set3DPanLevel").
inline std::vector<std::string> CallArguments(const std::vector<std::string>& log, const std::string& call)
{
    std::vector<std::string> found;
    for (const std::string& entry : log)
        if (entry.rfind(call + "(", 0) == 0)
            found.push_back(entry.substr(call.size() + 1, entry.size() - call.size() - 2));
    return found;
}

// Writes an older stored layout (a struct with its own Transfer and version) and reads it back
// into the object through the checked reader, as loading a file of that layout does.
template<class Stored, class Target>
void ReadStored(Stored& stored, Target& target, const char* typeName)
{
    TypeTree tree;
    {
        TypeTreeBuilder builder(0, tree, &stored, sizeof(Stored));
        builder.BeginTransfer("Base", typeName, &stored, 0);
        stored.Transfer(builder);
        builder.EndTransfer();
    }
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    stored.Transfer(writer);
    writer.GetCacheWriter().CompleteWriting();
    size_t length = memory.GetFileLength();
    std::vector<uint8_t> block(BlockMemoryCacheWriter::kBlockSize, 0);
    std::memcpy(block.data(), memory.GetCacheBlocks()[0], length);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, length, block.size());
    CheckedReader reader(tree.Root(), 0, length, 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    reader.BeginTransfer("Base", typeName, nullptr, true);
    target.TransferChecked(reader);
    reader.EndTransfer();
}
