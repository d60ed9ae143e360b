/*
 * Checks which hits the UI library's raycasters report and in what order. Tests build cameras,
 * colliders and raycasters natively, then call managed RaycasterScenarios methods and compare the
 * results. For 3D, the suite swaps the engine's all-hits query for a recorder: a test fills
 * s_ScriptedHits, the query returns them, and s_Queries keeps the arguments it received. The 2D
 * test uses real box colliders instead. Both lists are shared by the whole file, so TearDown
 * empties them between tests, while the swapped call stays bound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/ManagedRaycastHit.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

using namespace UITest;

namespace
{
// One hit for the scripted 3D query to return. The object is not owned and must still be alive
// when the query runs, because its transform is read then.
struct ScriptedHit
{
    GameObject* object;
    float distance;
};

// Origin and direction are stored by value: the query receives them by pointer, and a test reads
// them after the call has returned.
struct RecordedQuery
{
    Vector3f origin;
    Vector3f direction;
    float maxDistance;
    int layerMask;
};

// These live at file scope because the replacement query is a plain function and has no fixture to
// reach them through.
std::vector<ScriptedHit> s_ScriptedHits;
std::vector<RecordedQuery> s_Queries;

// This build has no 3D collider class: a Collider wrapper over the hit object's transform answers
// the hit's game object as a collider's would.
ScriptingObject* StandInCollider(GameObject& gameObject)
{
    ScriptingObject* wrapper = ScriptingObjectNew(ScriptingClassFromName(EngineImage(), "ZolvaEngine", "Collider"));
    Transform* transform = gameObject.GetTransform();
    // The instance ID and the cached pointer must name the same object, here the transform, so
    // that a lookup by either one ends at the same game object.
    ScriptingObjectSetInstanceID(wrapper, int32_t(transform->GetInstanceID()));
    ScriptingObjectSetCachedPtr(wrapper, transform);
    return wrapper;
}

// In place of the 3D all-hits query: records the query and answers the scripted hits in their order.
ScriptingArray* RaycastAllRecorder(Vector3f* origin, Vector3f* direction, float maxDistance, int layerMask)
{
    s_Queries.push_back({*origin, *direction, maxDistance, layerMask});
    // The element size must match the one used to address the elements below, or the writes would
    // land at wrong offsets. With no scripted hits the array is empty and the loop does not run.
    ScriptingArray* hits = ScriptingArrayNew(GetCommonScriptingClassesPtr()->raycastHit, sizeof(ManagedRaycastHit), int(s_ScriptedHits.size()));
    for (size_t i = 0; i < s_ScriptedHits.size(); ++i)
    {
        auto* hit = static_cast<ManagedRaycastHit*>(ScriptingArrayElementAddress(hits, int(i), sizeof(ManagedRaycastHit)));
        *hit = ManagedRaycastHit();
        // The point's z repeats the distance, which lets a test tell from the printed position
        // which hit it is looking at.
        hit->point = Vector3f(0.0f, 0.0f, s_ScriptedHits[i].distance);
        hit->normal = Vector3f(0.0f, 0.0f, -1.0f);
        hit->distance = s_ScriptedHits[i].distance;
        hit->collider = StandInCollider(*s_ScriptedHits[i].object);
    }
    return hits;
}

class RaycasterTest : public testing::Test
{
protected:
    // Bound before any raycaster of these tests asks for 3D hits, and kept: without scripted hits
    // it answers as the engine's own query does, with none.
    static void SetUpTestSuite()
    {
        ScriptingReplaceInternalCall("ZolvaEngine.Physics::INTERNAL_CALL_RaycastAll", reinterpret_cast<const void*>(&RaycastAllRecorder));
    }

    void TearDown() override
    {
        s_ScriptedHits.clear();
        s_Queries.clear();
    }

    Camera* MakeCamera(const char* name, float depth)
    {
        GameObject* holder = m_Scene.Make(name);
        auto* camera = static_cast<Camera*>(AddComponentByName(*holder, "Camera", nullptr));
        camera->SetDepth(depth);
        return camera;
    }

    // The main camera is found among active objects by tag, which activation records.
    Camera* MakeMainCamera(const char* name, float depth)
    {
        Camera* camera = MakeCamera(name, depth);
        GameObject& holder = camera->GetGameObject();
        // The tag is changed while the object is inactive, so that the activation two lines down
        // runs with the new tag in place.
        holder.SetActive(false);
        holder.SetTag(uint32_t(GetTagManager()->StringToTag("MainCamera")));
        holder.SetActive(true);
        return camera;
    }

    // The new object has no camera, so the raycaster depends on the main camera unless the test
    // adds one to the same object.
    GameObject* AddRaycaster(const char* name, int eventMask, bool twoDimensional)
    {
        GameObject* holder = m_Scene.Make(name);
        CallOk("RaycasterScenarios", "AddPhysicsRaycaster", {Wrap(holder), &eventMask, &twoDimensional});
        return holder;
    }

    // The middle of the camera's target, where its ray runs along its forward axis.
    static Vector2f Middle(const Camera& camera)
    {
        const Rectf rect = camera.GetRenderTargetRect(true);
        return Vector2f(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f);
    }

    // Returns one entry for each hit, joined by " | ", or "-" when there are none.
    static std::string Raycast(GameObject* holder, float x, float y)
    {
        return CallText("RaycasterScenarios", "Raycast", {Wrap(holder), &x, &y});
    }

    static std::string RaycastAll(GameObject* eventSystem, float x, float y)
    {
        return CallText("RaycasterScenarios", "RaycastAll", {Wrap(eventSystem), &x, &y});
    }

    // Sorting is set only by loading: the renderer's stored fields end with the layer ID and the
    // order, then two bytes of alignment.
    static void SetSorting(Renderer& renderer, int32_t layerID, int16_t order)
    {
        // Writes the renderer's fields to bytes, patches the tail and reads them back. The call is
        // qualified with Renderer:: so that just the base fields are streamed; fields of a derived
        // renderer would follow them and shift the offsets counted from the end.
        std::vector<uint8_t> bytes = WriteWith(0, [&](NativeStreamWriter& writer) { renderer.Renderer::Transfer(writer); });
        // The last eight bytes are four for the layer ID, two for the order and two of padding,
        // hence the offsets 8 and 4.
        memcpy(&bytes[bytes.size() - 8], &layerID, sizeof(layerID));
        memcpy(&bytes[bytes.size() - 4], &order, sizeof(order));
        ReadWith<NativeStreamReader>(bytes, 0, [&](NativeStreamReader& reader) { renderer.Renderer::Transfer(reader); });
    }

    // The x and y stay 0, so the colliders overlap as seen along z, and z alone decides the
    // distance a camera reports.
    GameObject* MakeCollider2D(const char* name, float z)
    {
        GameObject* holder = m_Scene.Make(name);
        holder->GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, z));
        AddComponentByName(*holder, "BoxCollider2D", nullptr);
        return holder;
    }

    SceneFixture m_Scene;
};

// The sort keys of one hit, declared in the order in which they are compared, so a table row reads
// from the strongest key to the weakest. The module is the number of a keyed raycaster, not a
// priority in itself. The index is a float, which lets a row use NaN there too.
struct HitKeys
{
    int module;
    int sortingLayer;
    int sortingOrder;
    int depth;
    float distance;
    float index;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

// Raycasters 0 and 1 see through cameras of depth 0 and 1, 2 has no camera and sort order 5, 3 sort
// order 5 and render order 7, 4 the depth-0 camera and sort order 9, 5 and 6 the base's priorities.
TEST_F(RaycasterTest, TheHitOrderFollowsItsKeysInTurn)
{
    Camera* depth0 = MakeCamera("Depth0", 0.0f);
    Camera* depth1 = MakeCamera("Depth1", 1.0f);
    GameObject* holder = m_Scene.Make("Raycasters");
    CallOk("RaycasterScenarios", "SetUpKeyedRaycasters", {Wrap(holder), Wrap(depth0), Wrap(depth1)});

    // A result of -1 puts the left hit first, 1 the right one, and 0 means a tie. Rows often give
    // the weaker keys the opposite preference, so that a comparison in the wrong order changes the
    // sign. In the first row, for instance, the right hit wins on layer, order, depth and
    // distance, yet camera depth 1 against 0 decides for the left.
    const struct
    {
        const char* name;
        HitKeys lhs;
        HitKeys rhs;
        int expected;
    } cases[] = {
        {"the deeper camera first whatever the sorting layer", {1, 0, 0, 0, 9, 0}, {0, 9, 9, 9, 1, 1}, -1},
        {"the shallower camera after", {0, 9, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 1}, 1},
        {"equal camera depths: greater sort order first", {0, 0, 0, 0, 1, 0}, {4, 0, 0, 0, 1, 1}, 1},
        {"one without a camera: sort order decides", {2, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 1}, -1},
        {"equal sort orders: greater render order first", {2, 0, 0, 0, 1, 0}, {3, 0, 0, 0, 1, 1}, 1},
        {"base priorities compare equal", {5, 1, 0, 0, 1, 0}, {6, 2, 0, 0, 1, 1}, 1},
        {"greater sorting layer first", {0, 2, 0, 0, 9, 1}, {0, 1, 9, 9, 1, 0}, -1},
        {"greater sorting order first", {0, 0, 1, 9, 1, 0}, {0, 0, 3, 0, 9, 1}, 1},
        {"greater depth first", {0, 0, 0, 4, 9, 1}, {0, 0, 0, 2, 1, 0}, -1},
        {"nearer first", {0, 0, 0, 0, 2, 1}, {0, 0, 0, 0, 5, 0}, -1},
        {"NaN distance before a number", {0, 0, 0, 0, kNaN, 1}, {0, 0, 0, 0, -1e30f, 0}, -1},
        {"a number after a NaN distance", {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, kNaN, 1}, 1},
        {"two NaN distances: the lower index first", {0, 0, 0, 0, kNaN, 1}, {0, 0, 0, 0, kNaN, 0}, 1},
        {"equal distances: the lower index first", {0, 0, 0, 0, -0.0f, 0}, {0, 0, 0, 0, 0.0f, 1}, -1},
        {"a NaN index before a number", {0, 0, 0, 0, 1, kNaN}, {0, 0, 0, 0, 1, 0}, -1},
        {"the same hit", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, 0},
    };
    for (const auto& row : cases)
    {
        // The rows are const, while the call takes the addresses of plain values, so it works on
        // copies.
        HitKeys l = row.lhs;
        HitKeys r = row.rhs;
        // The arguments are positional: the six left keys, then the six right keys, in the order
        // of HitKeys.
        const int result = Unbox<int>(CallOk("RaycasterScenarios", "Compare",
                                             {&l.module, &l.sortingLayer, &l.sortingOrder, &l.depth, &l.distance, &l.index, &r.module,
                                              &r.sortingLayer, &r.sortingOrder, &r.depth, &r.distance, &r.index}));
        EXPECT_EQ(result, row.expected) << row.name;
    }
}

// Raycasters are asked in turn and their hits sorted together; a registered raycaster that is not
// active is skipped, and enabling one twice registers it once.
TEST_F(RaycasterTest, RaycastAllSortsTheHitsOfTheActiveRaycasters)
{
    Camera* depth0 = MakeCamera("Depth0", 0.0f);
    Camera* depth1 = MakeCamera("Depth1", 1.0f);
    GameObject* eventSystem = m_Scene.Make("EventSystem");
    CallOk("EventSystemScenarios", "AddEventSystem", {Wrap(eventSystem)});
    GameObject* a = m_Scene.Make("A");
    GameObject* b = m_Scene.Make("B");
    GameObject* c = m_Scene.Make("C");
    GameObject* d = m_Scene.Make("D");
    GameObject* first = m_Scene.Make("First");
    GameObject* second = m_Scene.Make("Second");
    GameObject* inactive = m_Scene.Make("Inactive");
    int layer0 = 0;
    int layer2 = 2;
    // A gets key 0 and B key 2 from the same raycaster, so B must overtake A although it is passed
    // second.
    CallOk("RaycasterScenarios", "AddTestRaycaster", {Wrap(first), Wrap(depth0), Wrap(a), &layer0, Wrap(b), &layer2});
    // A null second object leaves this raycaster with C as its one hit.
    CallOk("RaycasterScenarios", "AddTestRaycaster", {Wrap(second), Wrap(depth1), Wrap(c), &layer0, nullptr, &layer0});
    // If this raycaster were asked, D would show up in the result: it has the deeper camera and
    // key 2, which would even put it before C.
    CallOk("RaycasterScenarios", "AddTestRaycaster", {Wrap(inactive), Wrap(depth1), Wrap(d), &layer2, nullptr, &layer0});
    CallOk("RaycasterScenarios", "DisableButRegister", {Wrap(inactive)});
    CallOk("RaycasterScenarios", "EnableAgain", {Wrap(first)});

    // C comes first because its camera has depth 1 against 0; B precedes A because 2 is greater
    // than 0.
    EXPECT_EQ(RaycastAll(eventSystem, 0.0f, 0.0f), "C B A");
    // The count is 1 after one RaycastAll although the raycaster was enabled twice; a double
    // registration would have asked it twice.
    EXPECT_EQ(Unbox<int>(CallOk("RaycasterScenarios", "Raycasts", {Wrap(first)})), 1);
    EXPECT_EQ(Unbox<int>(CallOk("RaycasterScenarios", "Raycasts", {Wrap(inactive)})), 0);

    // Destroying the object has to take its raycaster off the list as well, which removes C and
    // leaves the order of the others unchanged.
    DestroyObjectImmediately(second, false);
    EXPECT_EQ(RaycastAll(eventSystem, 0.0f, 0.0f), "B A");
}

TEST_F(RaycasterTest, WithoutACameraOfItsOwnTheMainCameraServesAndWithoutOneNothingIsHit)
{
    GameObject* raycaster = AddRaycaster("Raycaster", 0x6, false);
    EXPECT_EQ(CallText("RaycasterScenarios", "EventCamera", {Wrap(raycaster)}), "camera=null depth=16777215 mask=-1");
    // With a hit ready to be returned, an empty result shows that the missing camera stopped the
    // raycast. The empty query list confirms that the query was not even made.
    s_ScriptedHits.push_back({raycaster, 1.0f});
    EXPECT_EQ(Raycast(raycaster, 1.0f, 1.0f), "-");
    EXPECT_TRUE(s_Queries.empty());

    Camera* main = MakeMainCamera("Main", 3.0f);
    // The reported mask is the camera's culling mask combined with the raycaster's event mask: 0xC
    // & 0x6 = 0x4.
    main->SetCullingMask(0xC);
    EXPECT_EQ(CallText("RaycasterScenarios", "EventCamera", {Wrap(raycaster)}), "camera=Main depth=3 mask=4");

    // A camera of its own is preferred.
    GameObject* own = AddRaycaster("Own", -1, false);
    Camera* ownCamera = static_cast<Camera*>(AddComponentByName(*own, "Camera", nullptr));
    ownCamera->SetDepth(-2.0f);
    EXPECT_EQ(CallText("RaycasterScenarios", "EventCamera", {Wrap(own)}), "camera=Own depth=-2 mask=-1");
}

TEST_F(RaycasterTest, ThreeDimensionalHitsAreAppendedNearestFirstWithTheListLengthAsIndex)
{
    Camera* camera = MakeMainCamera("Camera", 0.0f);
    // The planes at 1 and 101 give the ray a length of 101 - 1 = 100, checked below as
    // maxDistance.
    camera->SetNear(1.0f);
    camera->SetFar(101.0f);
    camera->SetCullingMask(0xFF);
    // The event mask has bits outside the culling mask and the other way round, so neither alone
    // gives the expected layer mask: 0x30F & 0xFF = 0xF.
    GameObject* raycaster = AddRaycaster("Raycaster", 0x30F, false);
    GameObject* far = m_Scene.Make("Far");
    GameObject* near = m_Scene.Make("Near");
    // The farther hit is scripted first, so the expected order can come only from sorting. Near
    // therefore receives index 1 and Far index 2.
    s_ScriptedHits = {{far, 5.0f}, {near, 2.0f}};

    const Vector2f middle = Middle(*camera);
    EXPECT_EQ(Raycast(raycaster, middle.x, middle.y),
              "Near module=True distance=2 index=1 layer=0 order=0 depth=0 at=(0.0, 0.0, 2.0) normal=(0.0, 0.0, -1.0) | "
              "Far module=True distance=5 index=2 layer=0 order=0 depth=0 at=(0.0, 0.0, 5.0) normal=(0.0, 0.0, -1.0)");
    ASSERT_EQ(s_Queries.size(), 1u);
    EXPECT_FLOAT_EQ(s_Queries[0].maxDistance, 100.0f);
    EXPECT_EQ(s_Queries[0].layerMask, 0xF);
    // The camera is not rotated and the pointer is at the middle of its target, so the ray runs
    // along +z.
    EXPECT_NEAR(s_Queries[0].direction.z, 1.0f, 1e-5f);
}

// Both colliders lie under the pointer; the query answers them in its own order, unsorted.
TEST_F(RaycasterTest, TwoDimensionalHitsCarryTheSpriteRenderersSortingLayerAndOrder)
{
    Camera* camera = MakeMainCamera("Camera", 0.0f);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    // From z = -10 the objects at z = 0 and z = 2 are 10 and 12 away. The printed hit points both
    // have z = 0, so the distance can't be read from them.
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    MakeCollider2D("Plain", 0.0f);
    GameObject* sprite = MakeCollider2D("Sprite", 2.0f);
    // Layer 7 and order 3 must reappear in the sprite's hit, while Plain has no renderer and
    // reports 0 for both.
    SetSorting(*static_cast<Renderer*>(AddComponentByName(*sprite, "SpriteRenderer", nullptr)), 7, 3);
    GameObject* raycaster = AddRaycaster("Raycaster", -1, true);

    const Vector2f middle = Middle(*camera);
    EXPECT_EQ(Raycast(raycaster, middle.x, middle.y),
              "Plain module=True distance=10 index=1 layer=0 order=0 depth=0 at=(0.0, 0.0, 0.0) normal=(0.0, 0.0, 0.0) | "
              "Sprite module=True distance=12 index=2 layer=7 order=3 depth=0 at=(0.0, 0.0, 0.0) normal=(0.0, 0.0, 0.0)");
    // A pointer near the corner of the target misses both colliders.
    EXPECT_EQ(Raycast(raycaster, 1.0f, 1.0f), "-");

    // The event system puts the sprite's layer in front of the nearer hit.
    GameObject* eventSystem = m_Scene.Make("EventSystem");
    CallOk("EventSystemScenarios", "AddEventSystem", {Wrap(eventSystem)});
    // Layer 7 against 0 outranks the distance, 12 against 10.
    EXPECT_EQ(RaycastAll(eventSystem, middle.x, middle.y), "Sprite Plain");
}
