/*
 * Casts screen points at canvases and checks which graphics are hit, in what order, and which ones
 * colliders hide. The engine's 2D and 3D ray queries are replaced for the whole suite by recorders
 * that answer from file-level variables and note each call's limits. A test builds a canvas with
 * graphics, adds a raycaster to the canvas's object and steps a frame, because a graphic that has
 * not been drawn cannot be hit. It then compares the hits as text, in full or as names from front
 * to back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/UITests/GraphicTestFixture.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/ManagedRaycastHit.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace UITest;

namespace
{
// The values are bits: kBlockAll is 2D and 3D together, so a test for one kind masks with &
// instead of comparing.
enum BlockingKind
{
    kBlockNone = 0,
    kBlock2D = 1,
    kBlock3D = 2,
    kBlockAll = 3
};

// ZolvaEngine.RaycastHit2D as the engine writes it.
struct Hit2D
{
    // The recorder writes this struct straight into memory laid out by the managed side, so the
    // order, types and sizes of the fields have to match there.
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    ScriptingObject* collider;
};

// What one ray query was asked with. Keeping it lets a test check that a query was made at all,
// and how many times.
struct BlockingQuery
{
    float maxDistance;
    int layerMask;
};

// The scripted blocking hits: a 3D distance and a 2D fraction, each only when set.
float s_Hit3D = -1.0f;
// A share of the ray's length, not a distance; negative means no hit. The caller divides: a hit at
// 7 units is 7 / reach.
float s_Fraction2D = -1.0f;
// Has to be set before s_Fraction2D becomes zero or more, because a reported hit names this
// collider.
Object* s_Collider2D = nullptr;
std::vector<BlockingQuery> s_Queries3D;
std::vector<BlockingQuery> s_Queries2D;

// Answers a 3D ray query from s_Hit3D. The result is cleared even on a miss, and only the distance
// is filled in on a hit.
ScriptingBool Raycast3DRecorder(Vector3f*, Vector3f*, ManagedRaycastHit* hit, float maxDistance, int layerMask)
{
    // Noted before the hit is decided, so a query that finds nothing is counted too.
    s_Queries3D.push_back({maxDistance, layerMask});
    *hit = ManagedRaycastHit();
    if (s_Hit3D < 0.0f)
        return 0;
    hit->distance = s_Hit3D;
    return 1;
}

// The 2D counterpart returns a number of hits, 0 or 1, and leaves *hit untouched when there is
// none.
int Raycast2DRecorder(Vector2f*, Vector2f*, float distance, int layerMask, float, float, Hit2D* hit)
{
    s_Queries2D.push_back({distance, layerMask});
    if (s_Fraction2D < 0.0f)
        return 0;
    *hit = Hit2D();
    hit->fraction = s_Fraction2D;
    // The managed struct holds a managed reference, so the native collider goes in as its wrapper.
    hit->collider = GetOrCreateScriptingWrapper(s_Collider2D);
    return 1;
}

Quaternionf AboutY(float degrees)
{
    // A quaternion takes half the angle, and degrees * pi / 360 is that half in radians. For 180
    // degrees this gives y = 1 and w close to 0; for 90 degrees both are about 0.707.
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
}

// Overlay canvases fill the 320 x 480 screen, so their centre is at (160, 240).
class GraphicRaycasterTest : public GraphicTest
{
protected:
    // Bound before any graphic raycaster asks for blocking hits, and kept: without scripted hits
    // they answer as the engine's own queries do here, with none.
    static void SetUpTestSuite()
    {
        ScriptingReplaceInternalCall("ZolvaEngine.Physics::INTERNAL_CALL_Internal_Raycast", reinterpret_cast<const void*>(&Raycast3DRecorder));
        ScriptingReplaceInternalCall("ZolvaEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", reinterpret_cast<const void*>(&Raycast2DRecorder));
    }

    // The replaced queries stay bound after a test, so the scripted hits are cleared here to keep
    // them from blocking graphics in the next one.
    void TearDown() override
    {
        s_Hit3D = -1.0f;
        s_Fraction2D = -1.0f;
        s_Collider2D = nullptr;
        s_Queries3D.clear();
        s_Queries2D.clear();
    }

    // The raycaster goes on the canvas's own object, which is returned because the other helpers
    // take it as their handle.
    GameObject* Raycaster(Canvas* canvas, bool ignoreReversed = true, int blocking = kBlockNone)
    {
        GameObject& holder = canvas->GetGameObject();
        CallOk("GraphicRaycasterScenarios", "Add", {Wrap(&holder), &ignoreReversed, &blocking});
        return &holder;
    }

    static void Configure(GameObject* holder, bool ignoreReversed, int blocking)
    {
        CallOk("GraphicRaycasterScenarios", "Configure", {Wrap(holder), &ignoreReversed, &blocking});
    }

    static std::string Raycast(GameObject* holder, float x, float y)
    {
        return CallText("GraphicRaycasterScenarios", "Raycast", {Wrap(holder), &x, &y});
    }

    // Hit names only, front first.
    static std::string Names(GameObject* holder, float x, float y)
    {
        std::string hits = Raycast(holder, x, y), names;
        if (hits == "-")
            return names;
        // Each hit starts with its name, ended by a space, and hits are split by " | ". "front
        // module=... | back module=..." thus becomes "front back". This works only for names
        // without spaces.
        for (size_t start = 0; start < hits.size();)
        {
            const size_t end = hits.find(' ', start);
            names += (names.empty() ? "" : " ") + hits.substr(start, end - start);
            // Searching for the whole separator matters, as the positions and normals inside a hit
            // contain spaces too. The 3 skips its length.
            const size_t next = hits.find(" | ", start);
            start = next == std::string::npos ? hits.size() : next + 3;
        }
        return names;
    }

    Camera* MakeCamera(const char* name)
    {
        GameObject* holder = m_Scene.Make(name);
        return static_cast<Camera*>(AddComponentByName(*holder, "Camera", nullptr));
    }

    // A world canvas z units in front of the camera (behind it when negative), seen by it, with a
    // far graphic in its plane and a near one five units closer to the camera.
    GameObject* WorldCanvas(Camera* camera, float z, int renderMode = 2)
    {
        Canvas* canvas = MakeCanvas("world", renderMode);
        canvas->SetCamera(camera);
        auto* rect = static_cast<RectTransform*>(canvas->GetGameObject().GetTransform());
        rect->SetSizeDelta(Vector2f(200.0f, 200.0f));
        rect->SetPosition(Vector3f(0.0f, 0.0f, z));
        MakeGraphic("far", rect);
        MadeGraphic nearGraphic = MakeGraphic("near", rect);
        // The position is relative to the canvas, so for z = 10 the near graphic is at depth 5 and
        // the far one at 10.
        nearGraphic.rect->SetLocalPosition(Vector3f(0.0f, 0.0f, -5.0f));
        return Raycaster(canvas);
    }

    static Vector2f Middle(const Camera& camera)
    {
        // The centre of the camera's target in pixels. A ray through it runs straight ahead and
        // meets the middle of both graphics; x and y are added because the rect need not start at
        // zero.
        const Rectf rect = camera.GetRenderTargetRect(true);
        return Vector2f(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f);
    }
};
} // namespace

TEST_F(GraphicRaycasterTest, AnOverlayCanvasHasNoCameraDistanceZeroAndItsOwnPriorities)
{
    Canvas* canvas = MakeCanvas("overlay");
    canvas->SetSortingOrder(3);
    MakeGraphic("back", canvas->GetGameObject().GetTransform());
    MakeGraphic("front", canvas->GetGameObject().GetTransform());
    // Blocking is switched on here so that the empty query lists below prove something.
    GameObject* holder = Raycaster(canvas, true, kBlockAll);
    Frame();

    EXPECT_EQ(CallText("GraphicRaycasterScenarios", "Priorities", {Wrap(holder)}), "camera=null sort=3 render=canvas");
    // The graphic made later is drawn on top, depth 1 against 0, and so comes first; the index
    // grows down the list.
    EXPECT_EQ(Raycast(holder, 160.0f, 240.0f), "front module=True distance=0 index=1 layer=0 order=3 depth=1 at=(0.0, 0.0, 0.0) normal=(0.0, 0.0, 0.0) | "
                                               "back module=True distance=0 index=2 layer=0 order=3 depth=0 at=(0.0, 0.0, 0.0) normal=(0.0, 0.0, 0.0)");
    EXPECT_TRUE(s_Queries3D.empty() && s_Queries2D.empty()) << "an overlay canvas is never blocked";
    EXPECT_EQ(Raycast(holder, 160.0f, 300.0f), "-") << "outside both rects";
}

TEST_F(GraphicRaycasterTest, UndrawnGraphicsPointsOffTheScreenAndAMissingCanvasGiveNoHits)
{
    Canvas* canvas = MakeCanvas("overlay");
    // Much larger than the screen, so the misses just past its edges below come from the screen's
    // bounds and not from the graphic's rect.
    MadeGraphic wide = MakeGraphic("wide", canvas->GetGameObject().GetTransform(), "TestGraphic", {}, 1000.0f, 1000.0f);
    GameObject* holder = Raycaster(canvas);
    // Depth -1 marks a graphic that has not been drawn; the same point hits once a frame has given
    // it a depth.
    EXPECT_EQ(wide.renderer->GetAbsoluteDepth(), -1);
    EXPECT_EQ(Names(holder, 160.0f, 240.0f), "") << "not drawn yet";
    Frame();
    const struct
    {
        float x, y;
        const char* hits;
    } points[] = {
        {160.0f, 240.0f, "wide"},
        {0.0f, 0.0f, "wide"},
        {320.0f, 480.0f, "wide"},
        {-0.5f, 240.0f, ""},
        {160.0f, 480.5f, ""},
    };
    // Points exactly on the edges, such as (320, 480), still count as on the screen; half a unit
    // beyond is off it.
    for (const auto& p : points)
        EXPECT_EQ(Names(holder, p.x, p.y), p.hits) << p.x << "," << p.y;

    // A raycaster on an object without a canvas answers with no hits instead of failing.
    GameObject* bare = m_Scene.Make("bare");
    bool ignore = true;
    int blocking = kBlockNone;
    CallOk("GraphicRaycasterScenarios", "Add", {Wrap(bare), &ignore, &blocking});
    EXPECT_EQ(Raycast(bare, 160.0f, 240.0f), "-");
}

TEST_F(GraphicRaycasterTest, AReversedGraphicIsSkippedUnlessAskedAndAnEdgeOnOneIsSkipped)
{
    Canvas* canvas = MakeCanvas("overlay");
    MadeGraphic g = MakeGraphic("g", canvas->GetGameObject().GetTransform());
    GameObject* holder = Raycaster(canvas);
    Frame();
    const struct
    {
        float degrees;
        bool ignoreReversed;
        const char* hits;
    } cases[] = {
        {0.0f, true, "g"},
        {180.0f, true, ""},
        {180.0f, false, "g"},
        {90.0f, true, ""},
    };
    for (const auto& c : cases)
    {
        g.rect->SetLocalRotation(AboutY(c.degrees));
        Configure(holder, c.ignoreReversed, kBlockNone);
        // At 90 degrees the graphic faces neither toward nor away from the viewer, and that counts
        // as reversed.
        EXPECT_EQ(Names(holder, 160.0f, 240.0f), c.hits) << c.degrees << " degrees, ignore reversed " << c.ignoreReversed;
    }
}

TEST_F(GraphicRaycasterTest, AWorldCanvasHitsAtItsDistanceInFrontOfTheCameraAndNotBehindIt)
{
    Camera* camera = MakeCamera("camera");
    GameObject* front = WorldCanvas(camera, 10.0f);
    Frame();
    const Vector2f middle = Middle(*camera);
    // Both priorities are the smallest int, where the overlay canvas gave its sorting order of 3.
    EXPECT_EQ(CallText("GraphicRaycasterScenarios", "Priorities", {Wrap(front)}),
              "camera=camera sort=-2147483648 render=-2147483648");
    const std::string hits = Raycast(front, middle.x, middle.y);
    // The distances are 0.3 short of the depths 5 and 10, which fits a ray that starts at the
    // camera's near plane and not at the camera itself.
    EXPECT_NE(hits.find("near module=True distance=4.7"), std::string::npos) << hits;
    EXPECT_NE(hits.find("far module=True distance=9.7"), std::string::npos) << hits;

    // Both graphics move along with the canvas and end up behind the camera, at -15 and -10.
    front->GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    Frame();
    EXPECT_EQ(Raycast(front, middle.x, middle.y), "-");
}

// The 3D test runs first; with both kinds, a 2D hit replaces its limit.
TEST_F(GraphicRaycasterTest, CollidersBlockOnlyFartherGraphicsAndA2DHitDecidesWithAllColliders)
{
    Camera* camera = MakeCamera("camera");
    GameObject* holder = WorldCanvas(camera, 10.0f);
    GameObject* collider = m_Scene.Make("collider2D");
    s_Collider2D = AddComponentByName(*collider, "BoxCollider2D", nullptr);
    ASSERT_NE(s_Collider2D, nullptr);
    Frame();
    const Vector2f middle = Middle(*camera);
    // The length of the ray between the near and far planes. It turns the distances in the table
    // into 2D fractions and is also the limit expected of the 3D query.
    const float reach = camera->GetFar() - camera->GetNear();

    const struct
    {
        int blocking;
        float hit3D;
        float distance2D; // -1: no 2D hit
        const char* hits;
    } cases[] = {
        {kBlockNone, 7.0f, 7.0f, "near far"},
        {kBlock3D, 7.0f, -1.0f, "near"},
        {kBlock3D, 3.0f, -1.0f, ""},
        {kBlock3D, -1.0f, -1.0f, "near far"},
        {kBlock2D, 7.0f, -1.0f, "near far"},
        {kBlock2D, -1.0f, 7.0f, "near"},
        {kBlockAll, 7.0f, 12.0f, "near far"},
        {kBlockAll, 12.0f, 7.0f, "near"},
        {kBlockAll, 7.0f, -1.0f, "near"},
    };
    // The graphics lie at about 4.7 and 9.7. A 3D hit at 7 hides only far, and one at 3 hides
    // both. With both kinds, 3D at 7 alone would hide far, but a 2D hit at 12 replaces that limit
    // and both stay; 3D at 12 with 2D at 7 leaves only near.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "blocking " << c.blocking << ", 3D hit " << c.hit3D << ", 2D hit " << c.distance2D);
        s_Hit3D = c.hit3D;
        s_Fraction2D = c.distance2D < 0.0f ? -1.0f : c.distance2D / reach;
        // Cleared for each case, as the counts below are for a single raycast.
        s_Queries3D.clear();
        s_Queries2D.clear();
        Configure(holder, true, c.blocking);
        EXPECT_EQ(Names(holder, middle.x, middle.y), c.hits);
        // A query is made only when its bit is set. In the first case both hits are scripted, yet
        // nothing asks for them.
        EXPECT_EQ(s_Queries3D.size(), (c.blocking & kBlock3D) != 0 ? 1u : 0u);
        EXPECT_EQ(s_Queries2D.size(), (c.blocking & kBlock2D) != 0 ? 1u : 0u);
        // A mask of -1 has all bits set, so no layer is left out.
        for (const BlockingQuery& q : s_Queries3D)
            EXPECT_EQ(q.layerMask, -1);
        for (const BlockingQuery& q : s_Queries3D)
            EXPECT_FLOAT_EQ(q.maxDistance, reach);
    }
}

// Without an event camera there is no ray to block with: the test is skipped instead of raising.
TEST_F(GraphicRaycasterTest, AWorldCanvasWithBlockingButNoEventCameraSkipsTheBlockingTest)
{
    Canvas* canvas = MakeCanvas("world", 2);
    MakeGraphic("g", canvas->GetGameObject().GetTransform());
    GameObject* holder = Raycaster(canvas, true, kBlockAll);
    Frame();
    EXPECT_EQ(CallText("GraphicRaycasterScenarios", "Priorities", {Wrap(holder)}), "camera=null sort=-2147483648 render=-2147483648");
    EXPECT_EQ(Names(holder, 0.0f, 0.0f), "g") << "without a camera the canvas's units are screen pixels";
    EXPECT_TRUE(s_Queries3D.empty() && s_Queries2D.empty());
}

TEST_F(GraphicRaycasterTest, AFilterThatDestroysAGraphicAtOnceLeavesTheOtherGraphicsTested)
{
    // The canvas's set holds back, middle and front in that order; back's filter destroys a graphic.
    const struct
    {
        const char* destroyed;
        const char* hits;
    } cases[] = {{"back", "front middle"}, {"front", "middle back"}, {"middle", "front back"}};
    for (const auto& test : cases)
    {
        // Each case gets its own canvas because the raycast destroys one of its graphics. Canvases
        // of earlier cases stay in the scene, but their graphics do not show up in this
        // raycaster's hits.
        Canvas* canvas = MakeCanvas("overlay");
        Transform* parent = canvas->GetGameObject().GetTransform();
        MadeGraphic back = MakeGraphic("back", parent, "TestGraphic", {"WreckingFilter"});
        MadeGraphic middle = MakeGraphic("middle", parent);
        MadeGraphic front = MakeGraphic("front", parent);
        GameObject* holder = Raycaster(canvas);
        Frame();
        GameObject* destroyed = std::string(test.destroyed) == "back"    ? back.gameObject
                                : std::string(test.destroyed) == "front" ? front.gameObject
                                                                         : middle.gameObject;
        // Set only after the frame, so all three graphics are drawn and could be hit when the
        // raycast starts. The filter sits on back and destroys its target while the graphics are
        // being tested.
        CallOk("HostileHandlerScenarios", "SetFilterTarget", {Wrap(back.gameObject), Wrap(destroyed)});
        LogRecorder log;
        // The destroyed graphic is missing wherever it stood in the set, even when it is the one
        // whose filter is running, and the other two keep their front-to-back order.
        EXPECT_EQ(Names(holder, 160.0f, 240.0f), test.hits) << test.destroyed;
        EXPECT_TRUE(log.entries.empty()) << test.destroyed << ": " << log.entries.front().text;
    }
}
