/*
 * Checks the managed physics calls from two sides: the arguments recorded at the internal engine
 * call show which defaults the managed code fills in, and the text returned by PhysicsCalls shows
 * what a script gets back. The recorder is cleared before each recorded query, so exactly one call
 * is expected.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptBindings/Tests/CallRecorders.h"

using namespace BindingsTest;

// This build has no 3D physics module: queries find nothing and bodies and colliders cannot exist.

TEST(PhysicsBindings, RaycastOfARaySearchesToInfinityOnEveryLayerButTwo)
{
    ClearRecordedCalls();
    float origin = 1.0f, dx = 0.0f, dz = 2.0f;
    EXPECT_EQ(ToString(CallOk("PhysicsCalls", "RaycastRay", {&origin, &dx, &dz})),
              "miss collider=null point=0,0,0 distance=0");
    const std::vector<RecordedCall>& calls = RecordedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "ZolvaEngine.Physics::INTERNAL_CALL_Internal_Raycast");
    // The ray's own unit direction, an unbounded distance and the default layers.
    EXPECT_EQ(calls[0].arguments, (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, INFINITY, -5.0f}));
}

TEST(PhysicsBindings, SphereCastIsACapsuleWithBothEndsAtTheOrigin)
{
    ClearRecordedCalls();
    float origin = 3.0f, dx = 1.0f, dz = 0.0f, radius = 0.5f;
    EXPECT_EQ(ToString(CallOk("PhysicsCalls", "SphereCast", {&origin, &dx, &dz, &radius})),
              "miss collider=null point=0,0,0 distance=0");
    const std::vector<RecordedCall>& calls = RecordedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "ZolvaEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast");
    // Both capsule ends are (3, 0, 0), followed by radius, direction, distance and mask.
    EXPECT_EQ(calls[0].arguments,
              (std::vector<float>{3.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, INFINITY, -5.0f}));
}

TEST(PhysicsBindings, QueriesFindNothingWithoutAPhysicsModule)
{
    struct Case
    {
        float dx, dz, maxDistance;
        // The second and third rows have a zero and a nearly zero direction, which must also end
        // in a plain miss and not in an error.
        int layerMask;
    } cases[] = {{0.0f, 1.0f, 100.0f, -1}, {0.0f, 0.0f, 100.0f, -1}, {0.0f, 1e-6f, INFINITY, 1}};
    for (Case row : cases)
    {
        float origin = 0.0f;
        EXPECT_EQ(ToString(CallOk("PhysicsCalls", "Raycast", {&origin, &row.dx, &row.dz, &row.maxDistance, &row.layerMask})),
                  "miss collider=null point=0,0,0 distance=0")
            << row.dz;
        EXPECT_EQ(ToString(CallOk("PhysicsCalls", "RaycastAll", {&origin, &row.dx, &row.dz})), "0,0") << row.dz;
    }
}

TEST(PhysicsBindings, BodyAndColliderMembersRaiseTheNullReferenceError)
{
    const std::string raised = "NullReferenceException";
    std::string expected;
    // Eleven outcomes joined by single spaces; a member that did not raise would change the
    // string.
    for (int i = 0; i < 11; ++i)
        expected += (i > 0 ? " " : "") + raised;
    EXPECT_EQ(ToString(CallOk("PhysicsCalls", "Bodies", {})), expected);
}
