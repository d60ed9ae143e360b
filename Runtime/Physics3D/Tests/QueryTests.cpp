/*
 * Builds a small 3D scene for each test and checks what ray and capsule queries report in it, both
 * straight from the physics manager and through script calls. The fixture places boxes whose faces
 * lie at round coordinates, so an expected distance can be worked out by hand from the start of
 * the query. Tables of cases drive several of the tests, and helpers turn an answer into a short
 * text such as "Crate 4", so that one comparison covers both collider and distance. The script
 * tests find the methods of the class Rays by name and argument count, so its signatures and the
 * calls here have to change together.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <map>
#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

namespace
{
// The expected distances rest on a new box being a unit cube: a crate centred at y = 0.5 has its
// top at y = 1, so a ray down from y = 5 meets it after 4. Moving or resizing anything in SetUp
// shifts the numbers in the tables below.
class QueryTest : public Physics3DSceneTest
{
protected:
    // A ground box whose top is at y = 0, a crate resting on it at x = 0, a trigger zone at x = 3
    // and a crate on layer 8 at x = -3.
    void SetUp() override
    {
        m_Ground = AddBox(*MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f)));
        m_Ground->SetSize(Vector3f(20.0f, 1.0f, 20.0f));
        GameObject* crate = MakeObject("Crate", Vector3f(0.0f, 0.5f, 0.0f));
        m_Crate = AddBox(*crate);
        // Of the four objects only the crate gets a body; the script test further down takes its
        // Rigidbody from here.
        AddBody(*crate);
        m_Zone = AddBox(*MakeObject("Zone", Vector3f(3.0f, 0.5f, 0.0f)));
        m_Zone->SetIsTrigger(true);
        GameObject* layered = MakeObject("Layered", Vector3f(-3.0f, 0.5f, 0.0f));
        layered->SetLayer(8);
        m_Layered = AddBox(*layered);
    }

    // SetUp fills these pointers before a test body runs, so a table that names them has to be
    // built inside the test.
    BoxCollider* m_Ground = nullptr;
    BoxCollider* m_Crate = nullptr;
    BoxCollider* m_Zone = nullptr;
    BoxCollider* m_Layered = nullptr;
};

TEST_F(QueryTest, RaycastsReportTheNearestColliderOfTheMaskBeyondTheStart)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const int everything = -1;
    // Bit n of a mask admits layer n. Clearing bit 8 alone hides the layered crate, so the ray at
    // x = -3 goes on from y = 5 to the ground at y = 0, a distance of 5 instead of 4.
    const int notLayer8 = ~(1 << 8);
    struct Case
    {
        const char* name;
        Vector3f origin;
        Vector3f direction;
        float distance;
        int mask;
        Collider* expected;
        float expectedDistance;
    };
    const Case cases[] = {
        {"down onto the crate", {0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, infinity, everything, m_Crate, 4.0f},
        {"too short", {0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 3.0f, everything, nullptr, 0.0f},
        {"from inside the crate", {0.0f, 0.5f, 0.0f}, {0.0f, -1.0f, 0.0f}, infinity, everything, m_Ground, 0.5f},
        {"the trigger is hit", {3.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, infinity, everything, m_Zone, 4.0f},
        {"layer 8", {-3.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, infinity, everything, m_Layered, 4.0f},
        {"layer 8 left out", {-3.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, infinity, notLayer8, m_Ground, 5.0f},
        {"mask 0", {0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, infinity, 0, nullptr, 0.0f},
        {"sideways past everything", {-10.0f, 5.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, infinity, everything, nullptr, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaycastHit hit{};
        const bool found = GetPhysicsManager()->Raycast(Ray(c.origin, c.direction), hit, c.distance, c.mask);
        // A mismatch ends the whole test, not just this row, because the checks below would read a
        // hit that was never filled.
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found)
            continue;
        EXPECT_EQ(hit.collider, c.expected);
        EXPECT_NEAR(hit.distance, c.expectedDistance, 1e-3f);
        // Origin plus direction times distance gives the hit point only because the directions in
        // the table have unit length.
        ExpectNear(c.origin + c.direction * c.expectedDistance, hit.point, 1e-3f);
        // The rays run along an axis and meet box faces head on, so the normal is the reversed
        // direction. A slanted ray would need an expected normal of its own in the table.
        ExpectNear(-c.direction, hit.normal, 1e-3f);
        EXPECT_EQ(hit.faceID, 0xFFFFFFFFu);
    }
}

// Physics.Raycast as a script calls it, answering the script's "<collider> <distance>" or "none".
std::string ScriptCast(Vector3f origin, Vector3f direction, int layerMask)
{
    // The ASSERT macros need a function returning void, so this helper records failures with
    // EXPECT and guards against null by hand. A missing class or method then gives an empty
    // string, which matches no row.
    ScriptingClass* klass = GetScriptingClassByName("", "Physics3DTests", "Rays");
    EXPECT_NE(nullptr, klass);
    ScriptingMethod* method = klass != nullptr ? ScriptingClassFindMethod(klass, "Cast", 3) : nullptr;
    EXPECT_NE(nullptr, method);
    if (method == nullptr)
        return "";
    // The call takes pointers to the values, so the parameters themselves serve as storage and
    // stay alive until it returns.
    void* arguments[] = {&origin, &direction, &layerMask};
    ScriptingException* exception = nullptr;
    ScriptingObject* text = ScriptingMethodInvoke(method, nullptr, arguments, &exception);
    EXPECT_EQ(nullptr, exception);
    return text != nullptr ? ScriptingStringToStdString(static_cast<ScriptingString*>(text)) : "";
}

TEST_F(QueryTest, ScriptRaycastsReportTheColliderWrapperAndRefuseShortDirections)
{
    struct Case
    {
        Vector3f origin;
        Vector3f direction;
        int mask;
        const char* expected;
    };
    const Case cases[] = {
        {{0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, -1, "Crate 4"},
        // Directions are normalised.
        {{-3.0f, 5.0f, 0.0f}, {0.0f, -0.5f, 0.0f}, -1, "Layered 4"},
        {{-3.0f, 5.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, ~(1 << 8), "Ground 5"},
        // However long: a length past the float range is no reason to find nothing.
        {{0.0f, 5.0f, 0.0f}, {0.0f, -1e20f, 0.0f}, -1, "Crate 4"},
        {{-10.0f, 0.5f, 0.0f}, {1e20f, 0.0f, 0.0f}, -1, "Layered 6.5"},
        {{-10.0f, 0.5f, 0.0f}, {3.4e38f, 0.0f, -1e-30f}, -1, "Layered 6.5"},
        // Too short to be a direction: nothing is queried.
        {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, -1e-6f}, -1, "none"},
        {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, -1, "none"},
        {{0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0, "none"},
    };
    // The distance is part of the text, so a direction of length 0.5 or 2 that was not normalised
    // first would show up as a wrong number.
    for (const Case& c : cases)
        EXPECT_EQ(ScriptCast(c.origin, c.direction, c.mask), c.expected);
}

// Which query of a table row runs.
enum class Query
{
    kRaycast,
    kRaycastAll,
    kCapsuleCast
};

const char* QueryName(Query query)
{
    return query == Query::kRaycast ? "raycast" : query == Query::kRaycastAll ? "all hits"
                                                                              : "capsule cast";
}

// The nearest hit of the query as "<collider> <distance>", "none" without one; a capsule cast sweeps
// a sphere of radius 0.1.
std::string Nearest(Query query, const Vector3f& origin, const Vector3f& direction, int mask)
{
    PhysicsManager& manager = *GetPhysicsManager();
    RaycastHit hit{};
    // Each branch sets this flag, so the code after the branches need not know which query ran.
    bool found = false;
    if (query == Query::kRaycast)
        found = manager.Raycast(Ray(origin, direction), hit, std::numeric_limits<float>::infinity(), mask);
    else if (query == Query::kCapsuleCast)
        found = manager.CapsuleCast(origin, origin, 0.1f, direction, std::numeric_limits<float>::infinity(), hit, mask);
    else
    {
        for (const RaycastHit& each : manager.RaycastAll(Ray(origin, direction), std::numeric_limits<float>::infinity(), mask))
        {
            // The list is not taken to be sorted by distance, so the whole of it is scanned. The
            // first hit is accepted through the flag, since the zeroed distance of the empty hit
            // would otherwise beat every real one.
            if (!found || each.distance < hit.distance)
                hit = each;
            found = true;
        }
    }
    if (!found)
        return "none";
    char distance[32];
    // Two decimals hide the float error of a sweep, so the table can hold exact strings.
    std::snprintf(distance, sizeof(distance), "%.2f", hit.distance);
    return hit.collider->GetGameObject().GetName() + std::string(" ") + distance;
}

TEST_F(QueryTest, EveryQuerySkipsItsStartTriggersByTheSettingAndMaskZero)
{
    const Vector3f down(0.0f, -1.0f, 0.0f);
    struct Case
    {
        const char* name;
        Vector3f origin;
        bool hitTriggers;
        int mask;
        // The raycasts' answer, then the 0.1 sphere's.
        const char* ray;
        const char* sphere;
    };
    const Case cases[] = {
        {"from inside the crate", {0.0f, 0.5f, 0.0f}, true, -1, "Ground 0.50", "Ground 0.40"},
        {"onto the trigger", {3.0f, 5.0f, 0.0f}, true, -1, "Zone 4.00", "Zone 3.90"},
        {"through the trigger", {3.0f, 5.0f, 0.0f}, false, -1, "Ground 5.00", "Ground 4.90"},
        {"mask 0", {0.0f, 5.0f, 0.0f}, true, 0, "none", "none"},
    };
    PhysicsManager& manager = *GetPhysicsManager();
    for (const Case& c : cases)
    {
        // The setting lives in the manager and not in the single query, so it has to be set before
        // the three queries of a row.
        manager.SetRaycastsHitTriggers(c.hitTriggers);
        for (Query query : {Query::kRaycast, Query::kRaycastAll, Query::kCapsuleCast})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << QueryName(query));
            EXPECT_EQ(Nearest(query, c.origin, down, c.mask), query == Query::kCapsuleCast ? c.sphere : c.ray);
        }
    }
    // Leaves the setting at true whatever value the last row of the table used.
    manager.SetRaycastsHitTriggers(true);
}

TEST_F(QueryTest, AllHitsComeInTheKitsOrderTwoOnOneBody)
{
    // A body at x = 6 with a second box on a child above it, and a lid above both.
    GameObject* stack = MakeObject("Stack", Vector3f(6.0f, 0.5f, 0.0f));
    AddBody(*stack);
    AddBox(*stack);
    // The child's position counts in world space although it has a parent: its top is at y = 2,
    // which gives the distance of 8 expected below.
    AddBox(*MakeObject("Top", Vector3f(6.0f, 1.5f, 0.0f), stack->GetTransform()));
    AddBox(*MakeObject("Lid", Vector3f(6.0f, 3.0f, 0.0f)));
    const Ray ray(Vector3f(6.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    const std::vector<RaycastHit> hits = GetPhysicsManager()->RaycastAll(ray, std::numeric_limits<float>::infinity(), -1);

    // The kit's own order of the same shapes.
    struct Recorder final : PhysicsKit::RaycastBuffer
    {
        // The room for four touches equals the number of boxes under the ray: lid, top, stack and
        // ground.
        Recorder() : RaycastBuffer(buffer, 4) {}
        bool processTouches(const PhysicsKit::RaycastHit* touches, uint32_t count) override
        {
            for (uint32_t i = 0; i < count; ++i)
                colliders.push_back(static_cast<Collider*>(touches[i].shape->userData));
            return true;
        }
        PhysicsKit::RaycastHit buffer[4];
        std::vector<Collider*> colliders;
    } recorder;
    // Goes to the kit's scene directly, around the manager, so the two orders come from separate
    // calls.
    GetDynamicsScene()->raycastAll(ToKit(ray.origin), ToKit(ray.direction), 1e30f, recorder, PhysicsKit::QueryFilterData(), nullptr);
    // Both sizes must be right before the loop, which indexes the two lists together.
    ASSERT_EQ(hits.size(), 4u);
    ASSERT_EQ(recorder.colliders.size(), 4u);
    std::map<std::string, float> distances;
    int onTheBody = 0;
    for (size_t i = 0; i < hits.size(); ++i)
    {
        // Compares position by position, because the order itself is under test; the distances go
        // into a map by name since nothing is said about them being sorted.
        EXPECT_EQ(hits[i].collider, recorder.colliders[i]) << i;
        distances[hits[i].collider->GetGameObject().GetName()] = hits[i].distance;
        // Adds 1 for a collider whose body sits on the stack object. The stack's own box and its
        // child's box count; the lid and the ground have no body.
        onTheBody += hits[i].collider->GetRigidbody() != nullptr && hits[i].collider->GetRigidbody()->GetGameObjectPtr() == stack;
    }
    // One body gives two hits here, so hits are reported per collider and not merged per body.
    EXPECT_EQ(onTheBody, 2);
    EXPECT_NEAR(distances["Lid"], 6.5f, 1e-3f);
    EXPECT_NEAR(distances["Top"], 8.0f, 1e-3f);
    EXPECT_NEAR(distances["Stack"], 9.0f, 1e-3f);
    EXPECT_NEAR(distances["Ground"], 10.0f, 1e-3f);
}

// With a radius of 0.2 the underside of a segment at y = 3 is at y = 2.8, which is 1.8 above the
// crate and 2.8 above the ground.
TEST_F(QueryTest, CapsuleCastsTurnTheKitsCapsuleOntoTheirSegment)
{
    // Segments whose capsule reaches over the crate (x up to 0.5) only when it lies along them.
    struct Case
    {
        const char* name;
        Vector3f point1;
        Vector3f point2;
        float expected;
    };
    const Case cases[] = {
        {"along +x", {0.4f, 3.0f, 0.0f}, {1.6f, 3.0f, 0.0f}, 1.8f},
        {"along -x", {1.6f, 3.0f, 0.0f}, {0.4f, 3.0f, 0.0f}, 1.8f},
        {"along y", {0.0f, 3.0f, 0.0f}, {0.0f, 3.6f, 0.0f}, 1.8f},
        {"along y past the crate", {1.0f, 3.0f, 0.0f}, {1.0f, 3.6f, 0.0f}, 2.8f},
        {"equal points: a sphere", {0.0f, 3.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, 1.8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaycastHit hit{};
        ASSERT_TRUE(GetPhysicsManager()->CapsuleCast(c.point1, c.point2, 0.2f, Vector3f(0.0f, -1.0f, 0.0f),
                                                     std::numeric_limits<float>::infinity(), hit, -1));
        EXPECT_NEAR(hit.distance, c.expected, 2e-3f);
        EXPECT_EQ(hit.faceID, 0xFFFFFFFFu);
        EXPECT_EQ(hit.textureCoord.x, 0.0f);
    }
}

// Calls a static method of the script class Rays with any number of arguments. Values go in as
// pointers to the caller's variables, while script objects go in as their own pointer, as the
// OwnCast and SetKinematic calls show.
ScriptingObject* InvokeRays(const char* name, std::vector<void*> arguments)
{
    ScriptingClass* klass = GetScriptingClassByName("", "Physics3DTests", "Rays");
    ScriptingMethod* method = klass != nullptr ? ScriptingClassFindMethod(klass, name, int(arguments.size())) : nullptr;
    EXPECT_NE(nullptr, method) << name;
    if (method == nullptr)
        return nullptr;
    ScriptingException* exception = nullptr;
    ScriptingObject* result = ScriptingMethodInvoke(method, nullptr, arguments.data(), &exception);
    EXPECT_EQ(nullptr, exception) << name;
    return result;
}

std::string InvokeRaysText(const char* name, std::vector<void*> arguments)
{
    ScriptingObject* text = InvokeRays(name, std::move(arguments));
    return text != nullptr ? ScriptingStringToStdString(static_cast<ScriptingString*>(text)) : "";
}

TEST_F(QueryTest, ScriptQueriesAnswerEmptyArraysOwnHitsAndNullReferences)
{
    Vector3f origin(0.0f, 5.0f, 0.0f), down(0.0f, -1.0f, 0.0f), zero(0.0f, 0.0f, 0.0f);
    // A direction of length zero gives an empty array, not null, so a script can loop over the
    // result without a check.
    EXPECT_EQ(InvokeRaysText("CastAll", {&origin, &zero}), "[]");
    const std::string all = InvokeRaysText("CastAll", {&origin, &down});
    EXPECT_NE(all.find("Crate 4"), std::string::npos) << all;
    EXPECT_NE(all.find("Ground 5"), std::string::npos) << all;
    float radius = 0.2f;
    // The sphere touches the crate's top 0.2 before its centre would: 4 - 0.2 = 3.8.
    EXPECT_EQ(InvokeRaysText("SphereCast", {&origin, &down, &radius}), "Crate 3.8");
    // The ground's own raycast, through the crate above it.
    EXPECT_EQ(InvokeRaysText("OwnCast", {GetOrCreateScriptingWrapper(m_Ground), &origin, &down}), "called");
    Vector3f aside(10.0f, 5.0f, 30.0f);
    // The ray comes down at x = 10, z = 30, far from the crate, so asking that one collider finds
    // nothing.
    EXPECT_EQ(InvokeRaysText("OwnCast", {GetOrCreateScriptingWrapper(m_Crate), &aside, &down}), "none");

    Rigidbody* body = m_Crate->GetRigidbody();
    // The wrapper is fetched while the body still exists, because the last call needs a wrapper
    // that has outlived its native object.
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(body);
    EXPECT_EQ(InvokeRaysText("SetKinematic", {wrapper}), "set");
    EXPECT_TRUE(body->IsKinematic());
    DestroyObjectImmediately(body, false);
    // The pointer to the body is dead by now and only the wrapper is used. The script sees a null
    // reference instead of reaching freed memory.
    EXPECT_EQ(InvokeRaysText("SetKinematic", {wrapper}), "null reference");
}
} // namespace
