#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/StackAllocator.h"
#include "Runtime/CoreServices/Memory/TLSAllocator.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// A memory device that runs a test's action whenever the world matrix is set, which a line draw
// does while its scratch points are alive.
class LineDevice : public MemoryGfxDevice
{
public:
    void SetWorldMatrix(const Matrix4x4f& matrix) override
    {
        MemoryGfxDevice::SetWorldMatrix(matrix);
        if (onSetWorldMatrix)
            onSetWorldMatrix();
    }

    std::function<void()> onSetWorldMatrix;
    size_t tempBytesDuringDraw = 0;
};

inline void ExpectNear(const Vector3f& expected, const Vector3f& actual, int what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

// The world-to-camera matrix of an unrotated camera at position, looking along +z: camera space
// has z pointing back.
inline Matrix4x4f CameraAt(const Vector3f& position)
{
    Matrix4x4f result;
    result.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    result.Translate(-position);
    return result;
}

// Lines and trails on game objects in a recording renderer scene, drawn into a memory device;
// the camera is the identity until a test sets it.
class LineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        scene.worldToCamera.SetIdentity();
        scene.cameraToWorld.SetIdentity();
    }
    void TearDown() override
    {
        for (InstanceID id : m_GameObjects)
            if (Object* object = Object::IDToPointer(id, 0))
                DestroyObjectImmediately(object, false);
        Renderer::ProcessPendingUpdates();
        SetGfxDevice(nullptr);
    }

    GameObject& MakeObject(const char* name)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    template<class T>
    T& AddRenderer(GameObject& gameObject, int classID)
    {
        std::string error;
        auto* renderer = static_cast<T*>(AddComponent(gameObject, classID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        return *renderer;
    }

    LineRenderer& MakeLine(const std::vector<Vector3f>& points, bool worldSpace = true)
    {
        LineRenderer& line = AddRenderer<LineRenderer>(MakeObject("Line"), kLineRendererClassID);
        line.SetUseWorldSpace(worldSpace);
        line.GetPositionsForEditing().assign(points.data(), points.data() + points.size());
        return line;
    }

    static std::vector<LineStripVertex> Vertices(const MemoryGfxDevice::Draw& draw)
    {
        std::vector<LineStripVertex> vertices(draw.range.vertexCount);
        memcpy(vertices.data(), draw.vertices.data() + size_t(draw.range.firstVertex) * sizeof(LineStripVertex),
               vertices.size() * sizeof(LineStripVertex));
        return vertices;
    }

    static size_t TempBytes() { return GetMemoryManager().GetThreadTempAllocator()->GetAllocatedMemorySize(); }

    // Reads line back from its own bytes through a stored layout that names "m_UseWorldSpace" by
    // its older name "m_WorldSpace"; true when the layout was usable.
    static bool ReadsOlderWorldSpaceName(LineRenderer& line)
    {
        TypeTree tree;
        TypeTreeBuilder builder(0, tree, &line, sizeof(LineRenderer));
        builder.BeginTransfer("Base", "LineRenderer", &line, 0);
        line.TransferTypeTree(builder);
        builder.EndTransfer();
        const TypeTreeIterator field = tree.Root().FindChildByPath("m_UseWorldSpace");
        if (field.IsNull())
            return false;
        tree.SetNodeName(field, "m_WorldSpace");
        line.SetUseWorldSpace(false);
        std::vector<uint8_t> bytes = WriteObject(line);
        const size_t length = bytes.size();
        line.SetUseWorldSpace(true);
        bytes.resize(length + 16, 0);
        uint8_t* blocks[] = {bytes.data()};
        MemoryCacherReadBlocks cacher(blocks, length, bytes.size());
        CheckedReader reader(tree.Root(), 0, length, 0, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, length);
        reader.BeginTransfer("Base", "LineRenderer", nullptr, true);
        line.TransferChecked(reader);
        reader.EndTransfer();
        return true;
    }

    LineDevice device;
    RecordingScene scene;

private:
    std::vector<InstanceID> m_GameObjects;
};
