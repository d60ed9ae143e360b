#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Mono/ScriptBindings/Tests/RenderingTestClasses.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Modules/IPhysics2D.h"
#include "Runtime/ObjectModel/Modules/IRaycast.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"

// The camera class joins the class table before the scripting manager builds its class map.
inline const bool g_CameraTestClassesRegistered = [] {
    Camera::InstallClassCallbacks();
    return true;
}();

// Stands in for the 3D and 2D physics modules: a ray meets the first listed object whose layer is
// in the query's mask and whose x range holds the ray's origin. Records every query.
class FakeRayTargets : public IRaycast, public IPhysics2D
{
public:
    struct Target
    {
        GameObject* gameObject;
        float minX, maxX;
    };
    struct Query
    {
        Ray ray;
        float distance;
        int layerMask;
    };

    std::vector<Target> targets3D, targets2D;
    std::vector<Query> queries;

    bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit& hit) override
    {
        hit = RaycastHit();
        return Find(targets3D, ray, distance, layerMask, hitObject3D);
    }
    GameObject* GetHitObject(const RaycastHit&) override { return hitObject3D; }
    // Cameras never cast segments.
    int BatchIntersect(const SegmentRecord*, size_t, SegmentHit*, int, bool) override { return 0; }

    bool GetRayIntersection(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) override
    {
        hit = RaycastHit2D();
        return Find(targets2D, ray, distance, layerMask, hitObject2D);
    }
    GameObject* GetHitGameObject(const RaycastHit2D&) override { return hitObject2D; }
    void FixedUpdate() override {}
    void Interpolate() override {}
    ScriptingObject* CreateScriptCollision2D(const Collision2DRecord&) override { return nullptr; }

private:
    bool Find(const std::vector<Target>& targets, const Ray& ray, float distance, int layerMask, GameObject*& found)
    {
        queries.push_back(Query{ray, distance, layerMask});
        found = nullptr;
        for (const Target& target : targets)
        {
            const bool inMask = (layerMask & (1 << target.gameObject->GetLayer())) != 0;
            if (inMask && ray.origin.x >= target.minX && ray.origin.x < target.maxX)
            {
                found = target.gameObject;
                return true;
            }
        }
        return false;
    }

    GameObject* hitObject3D = nullptr;
    GameObject* hitObject2D = nullptr;
};

// Cameras over a 200 x 100 window on a device that draws nothing, with the fake physics modules
// installed; everything made is destroyed after each test.
class CameraSceneTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RenderManager::InitializeClass();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
    }
    static void TearDownTestSuite() { RenderManager::CleanupClass(); }

    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        SetIRaycast(&m_Physics);
        SetIPhysics2D(&m_Physics);
    }

    void TearDown() override
    {
        SetIRaycast(nullptr);
        SetIPhysics2D(nullptr);
        DestroyMade();
        SetGfxDevice(nullptr);
    }

    // Everything made so far, newest first.
    void DestroyMade()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        {
            if (Object* object = FindLiveObject(*it))
                DestroyObjectImmediately(object, false);
        }
        m_Made.clear();
    }

    GameObject* MakeObject(const char* name, int layer = 0)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        gameObject->SetLayer(layer);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // An orthographic camera looking along +z from the origin, so a screen point's ray starts at
    // its world position.
    Camera& MakeCamera(const char* name, float depth, unsigned clearFlags = Camera::kSkybox)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", "Camera", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        auto& camera = *static_cast<Camera*>(gameObject->QueryComponentExactType(kCameraClassID));
        camera.SetOrthographic(true);
        camera.SetDepth(depth);
        camera.SetClearFlags(clearFlags);
        return camera;
    }

    RenderTexture* MakeTexture(int width, int height)
    {
        auto* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->SetWidth(width);
        texture->SetHeight(height);
        m_Made.push_back(texture->GetInstanceID());
        return texture;
    }

    TestGfxDevice m_Device;
    FakeRayTargets m_Physics;
    std::vector<InstanceID> m_Made;
};
