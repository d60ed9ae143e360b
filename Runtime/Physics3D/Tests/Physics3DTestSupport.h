/*
 * Gives the physics tests their common tools: a log recorder, helpers that stream an object and
 * read it back, small test components and a fixture for scene tests. The streaming helpers build
 * on each other: CheckedReadFrom takes a type tree from BuildTypeTree and bytes from
 * StreamedBytes, then feeds both to the checked reader. The component classes have to be
 * registered under their IDs before one can be added to a game object. Physics3DSceneTest
 * remembers the root objects a test makes and destroys them afterwards, because the dynamics scene
 * is shared between tests.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/KitServices.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// Every message logged while it lives, with its mode and file.
class LogRecorder
{
public:
    struct Entry
    {
        std::string message;
        int mode;
        std::string file;
    };

    // s_Current is set before the hook goes in and cleared after it comes out, so Record finds a
    // recorder whenever it runs. There is one hook and one s_Current, so recorders must not
    // overlap: the end of one would also stop the other.
    LogRecorder()
    {
        s_Current = this;
        SetPostLogHook(&Record);
    }
    ~LogRecorder()
    {
        SetPostLogHook(nullptr);
        s_Current = nullptr;
    }
    // Counts entries, not occurrences: a message that contains text twice adds one.
    int Count(const char* text) const
    {
        int count = 0;
        for (const Entry& entry : entries)
            count += entry.message.find(text) != std::string::npos;
        return count;
    }

    std::vector<Entry> entries;

private:
    static void Record(const char* text, int, const char* file, int, int mode, int, int, void*)
    {
        // A null file is recorded as an empty string, so tests can compare it without a null
        // check.
        s_Current->entries.push_back({text, mode, file != nullptr ? file : ""});
    }
    static inline LogRecorder* s_Current = nullptr;
};

// The bytes source's Transfer writes.
template<class Source>
std::vector<uint8_t> StreamedBytes(Source& source)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    source.Transfer(writer);
    writer.GetCacheWriter().CompleteWriting();
    const size_t length = memory.GetFileLength();
    // Only the first cache block is copied, so source has to stream to no more than kBlockSize
    // bytes.
    const uint8_t* first = memory.GetCacheBlocks()[0];
    return std::vector<uint8_t>(first, first + length);
}

template<class Source>
void BuildTypeTree(Source& source, const char* className, TypeTree& tree)
{
    TypeTreeBuilder builder(0, tree, &source, sizeof(Source));
    builder.BeginTransfer("Base", className, &source, 0);
    source.Transfer(builder);
    builder.EndTransfer();
}

// Reads target through the checked reader from the bytes and type tree that source's Transfer
// produces, as a file stored in source's layout would be read.
template<class Source>
void CheckedReadFrom(Source& source, Object& target)
{
    TypeTree tree;
    // The tree's root carries target's class name, not source's, to agree with the BeginTransfer
    // call on the reader below.
    BuildTypeTree(source, target.GetClassName(), tree);
    std::vector<uint8_t> bytes = StreamedBytes(source);
    const size_t length = bytes.size();
    // A failed assertion returns from this helper only; the calling test goes on with target
    // unread.
    ASSERT_LE(length, size_t(BlockMemoryCacheWriter::kBlockSize));
    // The block handed to the reader has full size, while length keeps the count from before the
    // padding and so marks where the data ends.
    bytes.resize(BlockMemoryCacheWriter::kBlockSize, 0);
    uint8_t* blocks[] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, length, bytes.size());
    CheckedReader reader(tree.Root(), 0, length, 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    reader.BeginTransfer("Base", target.GetClassName(), nullptr, true);
    target.TransferChecked(reader);
    reader.EndTransfer();
}

template<class T>
T* ProduceObject(int classID)
{
    // The cast is unchecked: classID must belong to T or to a class derived from it.
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

// A mesh of two points spanning the box from minimum to maximum: renderer bounds without faces.
inline Mesh* MakeSpanMesh(const Vector3f& minimum, const Vector3f& maximum)
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f corners[2] = {minimum, maximum};
    mesh->ResizeVertices(2, 1u << kShaderChannelVertex);
    for (uint32_t i = 0; i < 2; ++i)
        mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(i) = corners[i];
    mesh->SetChannelsDirty(1u << kShaderChannelVertex, false);
    mesh->SetSubMeshCount(1, false);
    const uint16_t points[2] = {0, 1};
    mesh->SetIndices16(points, 2, 0, kPrimitivePoints);
    mesh->RecalculateBounds();
    return mesh;
}

enum
{
    kMessageMaskClassID = 298,
    kMaterialFreeColliderClassID = 297
};

// A test component that tells its game object it handles the messages of mask.
class MessageMask : public Component
{
public:
    explicit MessageMask(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kMessageMaskClassID; }
    uint32_t GetSupportedMessages() override { return mask; }

    uint32_t mask = 0;

    static void RegisterClass()
    {
        Object::RegisterClass(kMessageMaskClassID, kComponentClassID, "MessageMask", sizeof(MessageMask),
                              &Object::ProduceHelper<MessageMask>, false);
    }
};

// A unit box collider whose class takes no material.
class MaterialFreeCollider : public Collider
{
public:
    explicit MaterialFreeCollider(MemLabelId label) : Collider(label) {}
    int GetClassIDVirtual() const override { return kMaterialFreeColliderClassID; }
    bool SupportsMaterial() const override { return false; }
    void Create(Rigidbody* ignored) override
    {
        // Drops the earlier shape first, so repeated calls leave the collider with one shape.
        // Despite its name, ignored is passed on to CreateShape.
        if (m_Shape != nullptr)
            ReleaseShape();
        CreateShape(PhysicsKit::Geometry::Box({0.5f, 0.5f, 0.5f}), ignored);
    }
    void ScaleChanged() override {}

    static void RegisterClass()
    {
        Object::RegisterClass(kMaterialFreeColliderClassID, kColliderClassID, "MaterialFreeCollider",
                              sizeof(MaterialFreeCollider), &Object::ProduceHelper<MaterialFreeCollider>, false);
    }
};

enum
{
    kHitCounterClassID = 296
};

// Counts the hits its game object's controller reports; once, it moves the controller again from
// inside the message.
class HitCounter : public Component
{
public:
    explicit HitCounter(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kHitCounterClassID; }

    int hits = 0;
    // -1 until the nested move starts, -2 while it runs, then the flags Move returned.
    int nestedFlags = -1;
    // Only x switches the nested move on: with x at 0 the hits are just counted, whatever y and z
    // hold.
    Vector3f nestedMove{0.0f, 0.0f, 0.0f};

    static void OnHit(Object* receiver, int, MessageArgument&)
    {
        auto& counter = *static_cast<HitCounter*>(receiver);
        ++counter.hits;
        if (counter.nestedFlags != -1 || counter.nestedMove.x == 0.0f)
            return;
        // Set before Move because the nested move can report hits of its own and enter OnHit
        // again. Those calls see -2, count themselves and return. With one outer hit and two
        // nested ones, hits ends at 3 and Move is called here once.
        counter.nestedFlags = -2;
        auto* controller = static_cast<CharacterController*>(counter.GetGameObject().QueryComponentExactType(kCharacterControllerClassID));
        counter.nestedFlags = controller->Move(counter.nestedMove);
    }

    static void RegisterClass()
    {
        Object::RegisterClass(kHitCounterClassID, kComponentClassID, "HitCounter", sizeof(HitCounter), &Object::ProduceHelper<HitCounter>,
                              false);
    }
    static void InitializeClass()
    {
        RegisterMessageCallback(kHitCounterClassID, kControllerColliderHit, &HitCounter::OnHit, kMessageParameterScriptingObject);
    }
};

// Seconds per step, so 50 steps make one simulated second.
constexpr float kStep = 0.02f;

// Game objects in the running dynamics scene, destroyed with their hierarchies at the end of the
// test; the scene then holds no actor again.
class Physics3DSceneTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Newest root first. The lookup goes by instance ID, so a root the test has already
        // destroyed comes back null and is skipped.
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        {
            if (Object* root = Object::IDToPointer(*it, 0))
                DestroyObjectImmediately(root, false);
        }
        ASSERT_EQ(0u, GetDynamicsScene()->getNbKitActors()) << "a test left actors in the scene";
    }

    // An active game object at a world position, under parent when given.
    GameObject* MakeObject(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        Transform& transform = *gameObject->GetTransform();
        if (parent != nullptr)
            transform.SetParent(parent, kWorldPositionStays);
        else
            m_Roots.push_back(gameObject->GetInstanceID());
        // Set after the parenting, so the object ends at this world position wherever its parent
        // stands.
        transform.SetPosition(position);
        return gameObject;
    }

    template<class T>
    T* Add(GameObject& gameObject, int classID)
    {
        // The expectation does not stop the test, so a failed add is reported with its error and
        // null is returned.
        std::string error;
        auto* component = static_cast<T*>(AddComponent(gameObject, classID, nullptr, &error));
        EXPECT_NE(nullptr, component) << error;
        return component;
    }

    Rigidbody* AddBody(GameObject& gameObject) { return Add<Rigidbody>(gameObject, kRigidbodyClassID); }
    BoxCollider* AddBox(GameObject& gameObject) { return Add<BoxCollider>(gameObject, kBoxColliderClassID); }

    // Steps the kit scene alone (no pose write-back, no messages).
    void StepScene(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(SimulateSceneStep(*GetDynamicsScene(), kStep));
    }

private:
    std::vector<InstanceID> m_Roots;
};

inline void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
