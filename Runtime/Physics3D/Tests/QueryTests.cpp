#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

namespace
{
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
        AddBody(*crate);
        m_Zone = AddBox(*MakeObject("Zone", Vector3f(3.0f, 0.5f, 0.0f)));
        m_Zone->SetIsTrigger(true);
        GameObject* layered = MakeObject("Layered", Vector3f(-3.0f, 0.5f, 0.0f));
        layered->SetLayer(8);
        m_Layered = AddBox(*layered);
    }

    BoxCollider* m_Ground = nullptr;
    BoxCollider* m_Crate = nullptr;
    BoxCollider* m_Zone = nullptr;
    BoxCollider* m_Layered = nullptr;
};

TEST_F(QueryTest, RaycastsReportTheNearestColliderOfTheMaskBeyondTheStart)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const int everything = -1;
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
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found)
            continue;
        EXPECT_EQ(hit.collider, c.expected);
        EXPECT_NEAR(hit.distance, c.expectedDistance, 1e-3f);
        ExpectNear(c.origin + c.direction * c.expectedDistance, hit.point, 1e-3f);
        ExpectNear(-c.direction, hit.normal, 1e-3f);
        EXPECT_EQ(hit.faceID, 0xFFFFFFFFu);
    }
}

// Physics.Raycast as a script calls it, answering the script's "<collider> <distance>" or "none".
std::string ScriptCast(Vector3f origin, Vector3f direction, int layerMask)
{
    ScriptingClass* klass = GetScriptingClassByName("", "Physics3DTests", "Rays");
    EXPECT_NE(nullptr, klass);
    ScriptingMethod* method = klass != nullptr ? ScriptingClassFindMethod(klass, "Cast", 3) : nullptr;
    EXPECT_NE(nullptr, method);
    if (method == nullptr)
        return "";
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
        // Too short to be a direction: nothing is queried.
        {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, -1e-6f}, -1, "none"},
        {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, -1, "none"},
        {{0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptCast(c.origin, c.direction, c.mask), c.expected);
}
} // namespace
