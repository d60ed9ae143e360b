#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Terrain/TerrainData.h"

// The type tree of source's fields, stored under className.
template<class Source>
TypeTree StoredTreeOf(Source& source, const char* className)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &source, sizeof(Source));
    builder.BeginTransfer("Base", className, &source, 0);
    if constexpr (std::is_base_of_v<Object, Source>)
        source.TransferTypeTree(builder);
    else
        source.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

// Reads bytes of the stored tree into target through the checked reader.
template<class Target>
void ReadCheckedInto(Target& target, const std::vector<uint8_t>& bytes, const TypeTree& tree, const char* className,
                     uint32_t flags = 0)
{
    std::vector<uint8_t> block(bytes);
    block.resize(bytes.size() + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    CheckedReader reader(tree.Root(), 0, bytes.size(), flags, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", className, nullptr, true);
    target.TransferChecked(reader);
    reader.EndTransfer();
}

// What the tests' fakes saw, in order ("OnTerrainChanged 8", "CreateHeightField", ...).
inline std::vector<std::string>& TerrainEvents()
{
    static std::vector<std::string> events;
    return events;
}

// Reaches into a heightmap to set what no stored file could hold.
struct HeightmapTestAccess
{
    static int32_t& Width(Heightmap& map) { return map.m_Width; }
    static int32_t& Height(Heightmap& map) { return map.m_Height; }
    static int32_t& Levels(Heightmap& map) { return map.m_Levels; }
    static float& Thickness(Heightmap& map) { return map.m_Thickness; }
    static dynamic_array<int16_t>& Heights(Heightmap& map) { return map.m_Heights; }
    static dynamic_array<float>& Errors(Heightmap& map) { return map.m_PrecomputedError; }
    static dynamic_array<float>& MinMax(Heightmap& map) { return map.m_MinMaxPatchHeights; }
};

// A physics module that keeps every height-field description it is given (samples copied) and
// answers each with a distinct non-null handle.
class HeightFieldPhysics final : public IPhysics
{
public:
    struct Call
    {
        PhysicsHeightFieldDesc desc;
        std::vector<uint32_t> samples;
    };

    HeightFieldPhysics() { SetIPhysics(this); }
    ~HeightFieldPhysics() { SetIPhysics(nullptr); }

    Vector3f GetRigidbodyVelocity(const Component&) override { return Vector3f(0, 0, 0); }
    Vector3f GetGravity() override { return Vector3f(0, 0, 0); }
    void* CreateHeightField(const PhysicsHeightFieldDesc& desc) override
    {
        TerrainEvents().push_back("CreateHeightField");
        const uint32_t* words = static_cast<const uint32_t*>(desc.samples);
        calls.push_back({desc, std::vector<uint32_t>(words, words + size_t(desc.rows) * desc.columns)});
        return &handles[(calls.size() - 1) % 8];
    }
    void ReleaseHeightField(void*) override { ++released; }

    std::vector<Call> calls;
    int handles[8] = {};
    int released = 0;
};

enum
{
    kTerrainUserProbeClassID = 297
};

// A component that records the "OnTerrainChanged" flags its game object receives.
class TerrainUserProbe : public Component
{
public:
    explicit TerrainUserProbe(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kTerrainUserProbeClassID; }

    static void InstallClassCallbacks()
    {
        Object::RegisterClassCallbacks(kTerrainUserProbeClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }

private:
    static void RegisterClass()
    {
        Object::RegisterClass(kTerrainUserProbeClassID, kComponentClassID, "TerrainUserProbe", sizeof(TerrainUserProbe),
                              &Object::ProduceHelper<TerrainUserProbe>, false);
    }
    static void InitializeClass()
    {
        RegisterMessageCallback(kTerrainUserProbeClassID, kTerrainChanged, &Record, kMessageParameterInt);
    }
    static void Record(Object*, int, MessageArgument& argument)
    {
        TerrainEvents().push_back("OnTerrainChanged " + std::to_string(argument.intValue));
    }
};

// A (16 * 2^levels + 1)-square grid with heights from height(x, z), errors from the patch index
// and min/max heights 0.25 and 0.75.
template<class Height>
void FillGrid(Heightmap& map, int levels, const Vector3f& scale, Height&& height)
{
    const int samples = 16 * (1 << levels) + 1;
    std::vector<int16_t> heights(size_t(samples) * size_t(samples));
    for (int x = 0; x < samples; ++x)
        for (int z = 0; z < samples; ++z)
            heights[size_t(x) * size_t(samples) + size_t(z)] = int16_t(height(x, z));
    const size_t patches = size_t(Heightmap::GetTotalPatchCount(levels));
    std::vector<float> errors(patches), minMax(2 * patches);
    for (size_t i = 0; i < patches; ++i)
    {
        errors[i] = float(i);
        minMax[2 * i] = 0.25f;
        minMax[2 * i + 1] = 0.75f;
    }
    map.SetGrid(samples, samples, levels, scale, heights.data(), errors.data(), minMax.data());
}

// Objects a test makes, destroyed at its end, the event list emptied, and a memory device current.
class TerrainTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TerrainEvents().clear();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        DestroyKeptObjects();
        TerrainEvents().clear();
        SetGfxDevice(nullptr);
    }

    // Destroyed at the end of the test.
    void Keep(Object* object) { m_Objects.push_back(object->GetInstanceID()); }
    // Destroys them now, newest first; a test whose device goes before its end calls it first.
    void DestroyKeptObjects()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it, 0))
                DestroyObjectImmediately(object, true);
        }
        m_Objects.clear();
    }
    template<class T>
    T* Make(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    TerrainData* MakeData(const char* name = "ground")
    {
        TerrainData* data = Make<TerrainData>(kTerrainDataClassID);
        data->SetName(name);
        return data;
    }
    GameObject* MakeUser(const char* name = "user")
    {
        GameObject* object = CreateGameObject(name, "Transform", "TerrainUserProbe", nullptr);
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

private:
    MemoryGfxDevice m_Device;
    std::vector<InstanceID> m_Objects;
};
