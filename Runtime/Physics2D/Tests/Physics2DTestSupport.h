/*
 * Supplies the fixture and the read helper that the 2D physics tests share. The fixture builds
 * game objects with bodies, colliders and recorders in the running world, steps that world by a
 * fixed time, and afterwards destroys what it built so that the next test finds just the ground
 * body. The read helper stands apart from the fixture: it turns a source object into a type tree
 * and bytes and feeds both to the target's checked transfer. Tests that change other shared state,
 * such as the running settings, have to put it back themselves.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/ContactRecorder.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

constexpr float kStep = 0.02f;

// Creates game objects in the running 2D world and destroys them, with their hierarchies, at the
// end of the test; the world is then empty again.
class Physics2DTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Instance IDs are kept instead of pointers, so a root that the test already destroyed is
        // looked up as null and skipped, not destroyed twice.
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        {
            if (Object* root = Object::IDToPointer(*it, 0))
                DestroyObjectImmediately(root, false);
        }
        // The one body that may remain is the world's own static ground body.
        ASSERT_EQ(1, GetPhysics2DWorld()->GetBodyCount()) << "a test left bodies in the world";
        // Gravity belongs to the shared world and not to the objects destroyed above, so it needs
        // a reset of its own.
        GetPhysics2DWorld()->SetGravity(b2Vec2(0.0f, -9.81f));
    }

    // An active game object at a world position, under parent when given.
    GameObject* MakeObject(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        Transform& transform = *gameObject->GetTransform();
        // Parentless objects alone are recorded, since destroying a root takes its children with
        // it.
        if (parent != nullptr)
            transform.SetParent(parent, kWorldPositionStays);
        else
            m_Roots.push_back(gameObject->GetInstanceID());
        // Runs after parenting, so a child ends up at the requested place whatever pose its parent
        // has.
        transform.SetPosition(position);
        return gameObject;
    }

    Rigidbody2D* AddBody(GameObject& gameObject)
    {
        std::string error;
        auto* body = static_cast<Rigidbody2D*>(AddComponent(gameObject, kRigidbody2DClassID, nullptr, &error));
        // ASSERT_NE would return without a value, which a function with a result cannot do. The
        // expectation marks the test as failed but lets it run on with the null pointer.
        EXPECT_NE(nullptr, body) << error;
        return body;
    }

    // Collider has to be the class that classID stands for, because the cast below is not checked
    // at run time.
    template<class Collider>
    Collider* AddCollider(GameObject& gameObject, int classID)
    {
        std::string error;
        auto* collider = static_cast<Collider*>(AddComponent(gameObject, classID, nullptr, &error));
        EXPECT_NE(nullptr, collider) << error;
        return collider;
    }

    ContactRecorder* AddRecorder(GameObject& gameObject, const char* label)
    {
        auto* recorder = static_cast<ContactRecorder*>(AddComponent(gameObject, kContactRecorderClassID, nullptr, nullptr));
        recorder->m_Label = label;
        return recorder;
    }

    Physics2DManager& Manager() { return *GetPhysics2DManager(); }

    // Calls the manager directly and not through the fixed update hook, so the time manager's
    // timestep plays no part.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Manager().Simulate(kStep);
    }

    // Gives the transform's position, which interpolation can move away from the body's. For the
    // simulated position ask the b2Body.
    static Vector3f PositionOf(Component& component) { return component.GetGameObject().GetTransform()->GetPosition(); }

private:
    std::vector<InstanceID> m_Roots;
};

// Reads target through the checked reader from the bytes and type tree that source's Transfer
// produces, as a file stored in source's (older) layout would be read.
template<class Source>
void CheckedReadFrom(Source& source, Object& target)
{
    TypeTree tree;
    {
        TypeTreeBuilder builder(0, tree, &source, sizeof(Source));
        // The root gets the target's class name although source is another type, so that it agrees
        // with the name the reader opens below.
        builder.BeginTransfer("Base", target.GetClassName(), &source, 0);
        source.Transfer(builder);
        builder.EndTransfer();
    }
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    source.Transfer(writer);
    // Writing has to be completed before the length and the cache blocks are used.
    writer.GetCacheWriter().CompleteWriting();
    size_t length = memory.GetFileLength();
    // Just the first cache block is copied below, so the data has to fit into one.
    ASSERT_LE(length, size_t(BlockMemoryCacheWriter::kBlockSize));
    // The copy has the full block size, which the read cache is given as its block size, while
    // length marks where the real data ends. The rest stays zero.
    std::vector<uint8_t> block(BlockMemoryCacheWriter::kBlockSize, 0);
    memcpy(block.data(), memory.GetCacheBlocks()[0], length);

    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, length, block.size());
    CheckedReader reader(tree.Root(), 0, length, 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    reader.BeginTransfer("Base", target.GetClassName(), nullptr, true);
    target.TransferChecked(reader);
    reader.EndTransfer();
}
