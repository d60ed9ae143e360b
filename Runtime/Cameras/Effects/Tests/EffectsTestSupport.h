#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Modules/IRaycast.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/Tests/CheckedReadSupport.h"

// A ray service whose rays hit whatever lies on the blocking layers, wherever they go; it records
// every ray. Registered for its lifetime.
class FakeRayService : public IRaycast
{
public:
    FakeRayService() { SetIRaycast(this); }
    ~FakeRayService() { SetIRaycast(nullptr); }

    struct Cast
    {
        Ray ray;
        float distance;
        int layerMask;
    };

    bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit& hit) override
    {
        casts.push_back(Cast{ray, distance, layerMask});
        hit = RaycastHit();
        return (uint32_t(layerMask) & blockingLayers) != 0;
    }
    GameObject* GetHitObject(const RaycastHit&) override { return nullptr; }
    int BatchIntersect(const SegmentRecord*, size_t, SegmentHit*, int, bool) override { return 0; }

    uint32_t blockingLayers = 0;
    std::vector<Cast> casts;
};

// The field names, type names and meta flags of an object's type tree, in order.
struct StoredField
{
    std::string name;
    std::string type;
    uint32_t metaFlags;
};

template<class T>
std::vector<StoredField> StoredFieldsOf(T& object, const char* typeName, const char* path = nullptr)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &object, sizeof(object));
    builder.BeginTransfer("Base", typeName, &object, 0);
    object.Transfer(builder);
    builder.EndTransfer();
    std::vector<StoredField> fields;
    TypeTreeIterator parent = path != nullptr ? tree.Root().FindChildByPath(path) : tree.Root();
    for (TypeTreeIterator child = parent.FirstChild(); !child.IsNull(); child = child.NextSibling())
        fields.push_back(StoredField{child.GetName(), child.GetTypeName(), child.GetNode()->m_MetaFlag});
    return fields;
}

// What a test makes, destroyed by DestroyObjects, last made first: game objects with their
// components, anything else alone.
class TestObjects
{
public:
    void Keep(Object& object) { m_Objects.push_back(object.GetInstanceID()); }

    GameObject& MakeObject(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Effect");
        Keep(*gameObject);
        gameObject->GetTransform()->SetPosition(position);
        return *gameObject;
    }

    Component* Add(GameObject& gameObject, int classID)
    {
        std::string error;
        Component* component = AddComponent(gameObject, classID, nullptr, &error);
        EXPECT_NE(nullptr, component) << error;
        return component;
    }

    void DestroyObjects()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it, 0))
            {
                if (object->GetClassID() == kGameObjectClassID)
                    DestroyObjectImmediately(object, false);
                else
                    DestroySingleObject(object);
            }
        }
        m_Objects.clear();
    }

private:
    std::vector<InstanceID> m_Objects;
};

// Game objects and assets made per test and destroyed after it; a square 100 x 100 window.
class EffectsTest : public testing::Test, protected TestObjects
{
protected:
    void SetUp() override { GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 100.0f, 100.0f)); }

    void TearDown() override
    {
        DestroyObjects();
        SetIsPlayMode(false);
    }

    template<class T>
    T& Add(GameObject& gameObject, int classID)
    {
        return *static_cast<T*>(TestObjects::Add(gameObject, classID));
    }

    template<class T>
    T& Make(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        object->SetDefaults();
        Keep(*object);
        return *static_cast<T*>(object);
    }

    // An orthographic camera of size 1 at the origin looking along +z, near 0.5, far 50: a point
    // (x, y, z) is at viewport ((x + 1) / 2, (y + 1) / 2) and depth z.
    Camera& MakeCamera()
    {
        Camera& camera = Add<Camera>(MakeObject(), Camera::kClassID);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(1.0f);
        camera.SetNear(0.5f);
        camera.SetFar(50.0f);
        return camera;
    }
};
