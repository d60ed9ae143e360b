/*
 * Common ground for the mesh tests: a fixture that runs each test on an in-memory graphics device
 * and cleans up the objects it makes, and a probe object that logs mesh messages. The fixture's
 * Make creates an object and records its instance ID, and teardown destroys what is still alive
 * before unsetting the device. A test links a probe to a mesh through its node and then compares
 * the logged names with the expected order.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/MessageHandler.h"

// An object that records the mesh messages it receives, by name, in order.
class MeshUserProbe : public Object
{
public:
    enum
    {
        kClassID = 296
    };

    explicit MeshUserProbe(MemLabelId label) : Object(label) {}
    int GetClassIDVirtual() const override { return kClassID; }

    std::vector<std::string> messages;
    // Pass this to Mesh::AddObjectUser to make the probe receive that mesh's messages.
    MeshUserNode node{this};

    // Hands the object system the two functions below: one describes how to produce a probe, the
    // other hooks up its messages. A probe can be produced by class ID only once it is registered.
    static void InstallClassCallbacks()
    {
        Object::RegisterClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }

private:
    static void RegisterClass()
    {
        Object::RegisterClass(kClassID, kObjectClassID, "MeshUserProbe", sizeof(MeshUserProbe),
                              &Object::ProduceHelper<MeshUserProbe>, false);
    }
    static void InitializeClass()
    {
        // One callback serves the three messages and tells them apart by ID.
        for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyMeshBounds, &kDidModifyMeshDelete})
            RegisterMessageCallback(kClassID, *message, &Record, 0);
    }
    static void Record(Object* receiver, int messageID, MessageArgument& argument)
    {
        // Only three messages are registered, so whatever matches neither of the first two is the
        // deletion.
        const char* name = messageID == kDidModifyMesh.messageID         ? "OnDidModifyMesh"
                           : messageID == kDidModifyMeshBounds.messageID ? "OnDidModifyMeshBounds"
                                                                         : "OnDidModifyMeshDelete";
        EXPECT_EQ(Mesh::kClassID, argument.parameterType);
        static_cast<MeshUserProbe*>(receiver)->messages.push_back(name);
    }
};

// A memory device as the current device, and the objects a test makes, destroyed at its end.
class MeshTest : public testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override
    {
        // Newest first, so an object goes before the older ones it may refer to. IDs are kept
        // instead of pointers because a test may have destroyed an object already.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it, 0))
                DestroySingleObject(object);
        }
        m_Objects.clear();
        // Comes last, since destroying a mesh may still release buffers on the device.
        SetGfxDevice(nullptr);
    }

    // The cast is unchecked, so classID has to be the class of T.
    template<class T>
    T* Make(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // A mesh of `positions` (channel 0 only), readable, with one sub-mesh of `indices`.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices = {},
                   int topology = kPrimitiveTriangles, uint32_t channels = 1)
    {
        Mesh* mesh = Make<Mesh>(Mesh::kClassID);
        // Sets the vertex count and layout, so it has to come before the channel pointer is taken.
        mesh->ResizeVertices(uint32_t(positions.size()), channels);
        StridedChannel<Vector3f> out = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        for (uint32_t v = 0; v < positions.size(); ++v)
            memcpy(&out.At(v), &positions[v], sizeof(Vector3f));
        // Without indices the mesh keeps its placeholder sub-mesh, which has no topology.
        if (!indices.empty())
            mesh->SetIndices16(indices.data(), uint32_t(indices.size()), 0, topology);
        // The positions were written straight into the channel, so the bounds have to be computed
        // explicitly.
        mesh->RecalculateBounds();
        return mesh;
    }

    MemoryGfxDevice device;

private:
    std::vector<InstanceID> m_Objects;
};
