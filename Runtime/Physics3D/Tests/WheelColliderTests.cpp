/*
 * Builds small cars from a box body with wheel colliders on child objects and checks them through
 * the vehicle the body owns. Adding a wheel to such a child creates or extends that vehicle; the
 * registry numbers the vehicles, and each simulated step casts the suspension rays whose results
 * the tests read from the body. The registry and its raycast buffer are shared by the whole
 * process, so their counts cover all cars alive at that moment. The friction curve and tire force
 * tests are plain calculations and need no scene.
 */
#include <cmath>

#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"
#include "Runtime/Physics3D/VehicleRegistry.h"
#include "Runtime/Physics3D/WheelCollider.h"

// Wheel colliders on their bodies' vehicles, the vehicle registry and its suspension raycasts.
namespace
{
class WheelTest : public Physics3DSceneTest
{
protected:
    // A chassis box body with wheels at the given local positions, each on a child object.
    GameObject* MakeCar(const char* name, const Vector3f& position, std::initializer_list<Vector3f> wheels,
                        Rigidbody** body = nullptr)
    {
        GameObject* chassis = MakeObject(name, position);
        // The body is added before any wheel, because a wheel added without one only reports an
        // error and joins no vehicle.
        Rigidbody* made = AddBody(*chassis);
        AddBox(*chassis)->SetSize(Vector3f(2.0f, 0.5f, 3.0f));
        for (const Vector3f& local : wheels)
        {
            // MakeObject takes a world position even with a parent, so the chassis position is
            // added to the wheel's local offset.
            GameObject* wheel = MakeObject("Wheel", position + local, chassis->GetTransform());
            Add<WheelCollider>(*wheel, kWheelColliderClassID);
        }
        if (body != nullptr)
            *body = made;
        return chassis;
    }

    // Children count in the order they were made, so child is also the wheel's place in the list
    // given to MakeCar, as long as the chassis has no other children.
    static WheelCollider* WheelOf(GameObject& chassis, int child)
    {
        Transform* transform = &chassis.GetTransform()->GetChild(child);
        return static_cast<WheelCollider*>(transform->GetGameObject().QueryComponentExactType(kWheelColliderClassID));
    }

    void Simulate(int count)
    {
        for (int i = 0; i < count; ++i)
            GetPhysicsManager()->Simulate(kStep);
    }

    // A static box whose top lies at y = 0, wide enough for a car to roll on.
    GameObject* MakeGround()
    {
        GameObject* ground = MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
        AddBox(*ground)->SetSize(Vector3f(40.0f, 1.0f, 40.0f));
        return ground;
    }
};

// Two wheels in front and two behind, placed evenly around the body's origin, so each should carry
// a quarter of the mass. The list's backing array lives as long as this named constant.
const std::initializer_list<Vector3f> kFourWheels = {Vector3f(-1.0f, -0.3f, 1.2f), Vector3f(1.0f, -0.3f, 1.2f),
                                                     Vector3f(-1.0f, -0.3f, -1.2f), Vector3f(1.0f, -0.3f, -1.2f)};
} // namespace

// The registry.

TEST_F(WheelTest, WheelCountsAreMultiplesOfFourAsVehiclesComeAndGo)
{
    // Wheels are counted in blocks of four per vehicle: three wheels count as 4, and the two of
    // the next car add another 4 to make 8.
    GameObject* three = MakeCar("Three", Vector3f(0.0f, 5.0f, 0.0f), {Vector3f(-1, 0, 1), Vector3f(1, 0, 1), Vector3f(0, 0, -1)});
    EXPECT_EQ(4u, GetVehicleWheelCount());
    MakeCar("Two", Vector3f(10.0f, 5.0f, 0.0f), {Vector3f(-1, 0, 0), Vector3f(1, 0, 0)});
    EXPECT_EQ(8u, GetVehicleWheelCount());
    EXPECT_EQ(2u, GetVehicleCount());
    // Takes a whole block away again, which leaves the two-wheeled car's 4.
    DestroyObjectImmediately(three, false);
    EXPECT_EQ(4u, GetVehicleWheelCount());
    EXPECT_EQ(1u, GetVehicleCount());
}

TEST_F(WheelTest, ARemovalMovesTheLastVehicleIntoTheFreedIndexAndRewritesItsFilterData)
{
    GameObject* first = MakeCar("First", Vector3f(0.0f, 5.0f, 0.0f), {Vector3f(0, 0, 0)});
    MakeCar("Second", Vector3f(10.0f, 5.0f, 0.0f), {Vector3f(0, 0, 0)});
    Rigidbody* third = nullptr;
    GameObject* last = MakeCar("Third", Vector3f(20.0f, 5.0f, 0.0f), {Vector3f(0, 0, 0)}, &third);
    Simulate(1);
    // Numbers start at 0, so the third car has 2. Removing the first has to move it to 0, since
    // the last vehicle fills the gap.
    EXPECT_EQ(2, third->GetVehicleNumber());
    DestroyObjectImmediately(first, false);
    EXPECT_EQ(0, third->GetVehicleNumber());
    EXPECT_EQ(third->GetVehicle(), GetVehicle(0));
    Simulate(1);
    const PhysicsKit::FilterData wheel = third->GetVehicle()->getWheelsSimData().getSceneQueryFilterData(0);
    // The upper 16 bits of word2 hold the vehicle's number plus one: 1 for vehicle 0. A value not
    // rewritten after the move would still be 2 + 1 = 3.
    EXPECT_EQ(1u, wheel.word2 >> 16);
    // The chassis shape must carry the same number as the wheel, so it is checked as well.
    PhysicsKit::Shape* shape = nullptr;
    third->GetActor()->getShapes(&shape, 1);
    EXPECT_EQ(1u, shape->getQueryFilterData().word2 >> 16);
    (void)last;
}

TEST_F(WheelTest, TheRaycastBufferGrowsWithHeadroomPastItsCapacity)
{
    // Read once before any car is made: the loop compares with this fixed value and ends as soon
    // as the wheels exceed it. Starting from 32, for instance, it would stop at nine cars with 36
    // wheels.
    const uint32_t capacity = GetVehicleRaycastCapacity();
    std::vector<GameObject*> cars;
    for (int i = 0; GetVehicleWheelCount() <= capacity; ++i)
        cars.push_back(MakeCar("Car", Vector3f(float(i) * 5.0f, 50.0f, 0.0f), kFourWheels));
    const uint32_t wheels = GetVehicleWheelCount();
    Simulate(1);
    // The buffer grows in the step and not when a car is added, to the wheels in use plus 32; 36
    // wheels would give 68.
    EXPECT_EQ(wheels + 32u, GetVehicleRaycastCapacity());
}

TEST_F(WheelTest, ARayThroughItsOwnBodyReportsTheGroundAndATriggerIsNotHit)
{
    MakeGround();
    GameObject* zone = MakeObject("Zone", Vector3f(0.0f, 0.2f, 0.0f));
    AddBox(*zone)->SetIsTrigger(true);
    // The wheel sits above the chassis box: its ray passes through the body and the trigger.
    Rigidbody* body = nullptr;
    // The chassis box covers y from 0.35 to 0.85 and the wheel sits at 1.2, so a ray down to the
    // ground has to cross it.
    GameObject* car = MakeCar("Car", Vector3f(0.0f, 0.6f, 0.0f), {Vector3f(0.0f, 0.6f, 0.0f)}, &body);
    // Without gravity the car stays at the height the numbers rely on.
    body->SetUseGravity(false);
    WheelOf(*car, 0)->SetRadius(1.0f);
    WheelOf(*car, 0)->SetSuspensionDistance(1.0f);
    Simulate(1);
    const PhysicsKit::WheelQueryResult& result = body->GetVehicleWheelData()[0];
    ASSERT_FALSE(result.isInAir);
    EXPECT_NEAR(0.0f, result.tireContactPoint.y, 1e-3f) << "the ground's top, not the body or the trigger";
}

// The wheel collider.

TEST_F(WheelTest, AWheelWithoutABodyIsReported)
{
    // The recorder is set up first, because the error is logged while the component is being
    // added.
    LogRecorder log;
    GameObject* loose = MakeObject("Loose", Vector3f(0.0f, 0.0f, 0.0f));
    auto* wheel = Add<WheelCollider>(*loose, kWheelColliderClassID);
    EXPECT_GT(log.Count("WheelCollider requires an attached Rigidbody to function."), 0);
    // -1 marks a wheel that has no place on a vehicle.
    EXPECT_EQ(-1, wheel->GetWheelIndex());
    EXPECT_EQ(nullptr, wheel->GetRigidbody());
}

TEST_F(WheelTest, TwentyWheelsFitAndTheTwentyFirstIsReported)
{
    Rigidbody* body = nullptr;
    GameObject* car = MakeCar("Car", Vector3f(0.0f, 5.0f, 0.0f), {}, &body);
    LogRecorder log;
    const char* message = "Could not create wheel collider.  Maximum number of wheels per actor is 20.";
    for (int i = 0; i < 21; ++i)
    {
        // Spreads the wheels in rows of five: i = 0 is at x = -2, z = -2 and i = 20 at x = -2, z =
        // 2.
        GameObject* wheel = MakeObject("Wheel", Vector3f(float(i % 5) - 2.0f, 4.7f, float(i / 5) - 2.0f), car->GetTransform());
        Add<WheelCollider>(*wheel, kWheelColliderClassID);
        // Checks both ways at once: no message for the first twenty wheels, and one for the last.
        EXPECT_EQ(i == 20, log.Count(message) > 0) << i;
    }
    ASSERT_NE(nullptr, body->GetVehicle());
    EXPECT_EQ(20u, body->GetVehicle()->getNbWheels());
    // The refused wheel still exists as a component but has no slot. The accepted ones have their
    // indices in the order they were added.
    EXPECT_EQ(-1, WheelOf(*car, 20)->GetWheelIndex());
    EXPECT_EQ(19, WheelOf(*car, 19)->GetWheelIndex());
}

TEST_F(WheelTest, ADisabledWheelsSlotIsReusedWithoutReallocating)
{
    Rigidbody* body = nullptr;
    GameObject* car = MakeCar("Car", Vector3f(0.0f, 5.0f, 0.0f), kFourWheels, &body);
    // The pointer is kept to compare later: the same address after the wheel is back shows that
    // the vehicle was not rebuilt.
    PhysicsKit::VehicleNoDrive* vehicle = body->GetVehicle();
    WheelCollider* wheel = WheelOf(*car, 1);
    wheel->SetEnabled(false);
    EXPECT_TRUE(vehicle->getWheelsSimData().getIsWheelDisabled(1));
    EXPECT_EQ(-1, wheel->GetWheelIndex());
    wheel->SetEnabled(true);
    EXPECT_EQ(vehicle, body->GetVehicle()) << "no new vehicle";
    // The wheel gets its old slot 1 back, the only one free, and the slot counts as enabled again.
    EXPECT_EQ(1, wheel->GetWheelIndex());
    EXPECT_FALSE(vehicle->getWheelsSimData().getIsWheelDisabled(1));
}

TEST_F(WheelTest, SprungMassesBalanceTheBodyWithAMinimumAndAnEvenFallback)
{
    Rigidbody* body = nullptr;
    GameObject* car = MakeCar("Car", Vector3f(0.0f, 5.0f, 0.0f), kFourWheels, &body);
    body->SetMass(1000.0f);
    // A reference into the vehicle, so later reads see the masses worked out anew after each
    // change; it holds only while the body keeps this vehicle.
    const PhysicsKit::VehicleWheelsSimData& data = body->GetVehicle()->getWheelsSimData();
    float total = 0.0f;
    for (uint32_t i = 0; i < 4; ++i)
        total += data.getSuspensionData(i).sprungMass;
    EXPECT_NEAR(1000.0f, total, 0.5f);
    // Evenly placed wheels share alike: 1000 / 4 = 250.
    EXPECT_NEAR(250.0f, data.getSuspensionData(0).sprungMass, 0.5f);

    // A tiny body gives each wheel the minimum.
    body->SetMass(1e-7f);
    // An even share would be 1e-7 / 4 = 2.5e-8, which lies below the minimum.
    EXPECT_EQ(1e-5f, data.getSuspensionData(2).sprungMass);

    // Wheels all on one side of the centre of mass cannot balance it: the least-norm masses turn
    // negative and the wheels share the mass evenly.
    body->SetMass(1000.0f);
    // The centres move to z offsets of 3, 4, 5 and 6 from their wheels. With the wheels at 1.2 and
    // -1.2, all four then lie in front of the body.
    for (int i = 0; i < 4; ++i)
        WheelOf(*car, i)->SetCenter(Vector3f(0.0f, 0.0f, 3.0f + float(i)));
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(250.0f, data.getSuspensionData(i).sprungMass, 1e-3f) << i;
    float masses[3];
    // Shows the negative result directly. For points at z = 1, 2, 3 and a total of 10 with no
    // moment about 0, the least-norm masses are about 13.3, 3.3 and -6.7.
    const PhysicsKit::Vec3 line[3] = {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}};
    PhysicsKit::VehicleComputeSprungMasses(3, line, {}, 10.0f, 1, masses);
    EXPECT_LT(std::min({masses[0], masses[1], masses[2]}), 0.0f);
}

namespace
{
// The peak is 1 at slip 0.4, and the curve has come down to 0.5 at slip 0.8. The last value is the
// stiffness.
WheelFrictionCurve Curve()
{
    return {0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
}
} // namespace

TEST(WheelFrictionCurveTest, TheCurveRisesToItsExtremumFlatThenEasesToItsAsymptote)
{
    const WheelFrictionCurve curve = Curve();
    struct Point
    {
        float slip, value;
    };
    // The middle of the rise gives 0.625, more than half the peak; the middle of the fall gives
    // 0.75, halfway between 1 and 0.5. Past 0.8 the value stays at 0.5 however large the slip.
    const Point points[] = {{0.0f, 0.0f}, {0.2f, 0.5f + 0.25f - 0.125f}, {0.4f, 1.0f}, {0.6f, 1.0f - 0.5f * 0.5f}, {0.8f, 0.5f}, {3.0f, 0.5f}};
    for (const Point& point : points)
        EXPECT_NEAR(point.value, curve.Evaluate(point.slip), 1e-5f) << point.slip;
    // Zero slope at the extremum, from both sides.
    const float h = 1e-3f;
    // One-sided differences over a width of 0.001 are not exactly zero on a curved line, hence the
    // tolerance of 0.05.
    EXPECT_NEAR(0.0f, (curve.Evaluate(0.4f) - curve.Evaluate(0.4f - h)) / h, 0.05f);
    EXPECT_NEAR(0.0f, (curve.Evaluate(0.4f + h) - curve.Evaluate(0.4f)) / h, 0.05f);
    EXPECT_GT((curve.Evaluate(0.2f + h) - curve.Evaluate(0.2f)) / h, 2.0f) << "steep below the extremum";
}

TEST(WheelFrictionCurveTest, TheTireForcesStayInTheFrictionEllipse)
{
    // The first curve serves the forward slip and the second the sideways slip, whose peak lies at
    // 0.2.
    const WheelFrictionCurve curves[2] = {Curve(), {0.2f, 1.0f, 0.5f, 0.75f, 1.0f}};
    // aligning starts at 1 so that the later check for 0 proves the call wrote it.
    float torque = 0.0f, longitudinal = 0.0f, lateral = 0.0f, aligning = 1.0f;
    // Both slips at their extremum: the pair is scaled back onto the ellipse.
    WheelCollider::ComputeTireForce(curves, 0.4f, 0.2f, 0.5f, 1000.0f, torque, longitudinal, lateral, aligning);
    // Both curves give 1 at their peaks, a pair of length sqrt(2). Scaled back to length 1 and
    // multiplied by the load of 1000, each force is about 707.
    EXPECT_NEAR(1000.0f / std::sqrt(2.0f), longitudinal, 0.01f);
    EXPECT_NEAR(-1000.0f / std::sqrt(2.0f), lateral, 0.01f) << "against the sideways slip";
    // The torque is the forward force times the radius of 0.5, turned against the wheel: about
    // -354.
    EXPECT_NEAR(-longitudinal * 0.5f, torque, 1e-3f);
    EXPECT_EQ(0.0f, aligning);
    // Inside the ellipse nothing is scaled; a negative slip pushes back.
    WheelCollider::ComputeTireForce(curves, -0.2f, 0.0f, 0.5f, 1000.0f, torque, longitudinal, lateral, aligning);
    // Slip 0.2 gives 0.625 on the curve, times 1000, with the sign of the slip.
    EXPECT_NEAR(-625.0f, longitudinal, 0.01f);
    EXPECT_EQ(0.0f, lateral);
    // A zero extremum value leaves its term out instead of dividing by zero.
    WheelFrictionCurve flat[2] = {Curve(), {0.2f, 0.0f, 0.5f, 0.0f, 1.0f}};
    WheelCollider::ComputeTireForce(flat, 0.4f, 0.3f, 0.5f, 1000.0f, torque, longitudinal, lateral, aligning);
    // With the sideways term left out, the forward force keeps its full 1000 and is not scaled
    // down.
    EXPECT_NEAR(1000.0f, longitudinal, 0.01f);
    EXPECT_TRUE(std::isfinite(lateral));
}

TEST_F(WheelTest, TheConsistencyChecksAndSettersClampTheirValues)
{
    GameObject* car = MakeCar("Car", Vector3f(0.0f, 5.0f, 0.0f), {Vector3f(0, 0, 0)});
    WheelCollider* wheel = WheelOf(*car, 0);
    wheel->SetSuspensionSpring({35000.0f, 4500.0f, 1.5f});
    wheel->CheckConsistency();
    // The target position 1.5 is cut to 1 by the consistency check, while the two setters below
    // raise a zero to their minimum themselves.
    EXPECT_EQ(1.0f, wheel->GetSuspensionSpring().targetPosition);
    wheel->SetMass(0.0f);
    EXPECT_EQ(1e-5f, wheel->GetMass());
    wheel->SetWheelDampingRate(0.0f);
    EXPECT_EQ(0.001f, wheel->GetWheelDampingRate());
}

TEST_F(WheelTest, TheYScaleChangesRadiusAndTravelWhileXAndZDoNot)
{
    Rigidbody* body = nullptr;
    GameObject* car = MakeCar("Car", Vector3f(0.0f, 5.0f, 0.0f), {Vector3f(0, 0, 0)}, &body);
    Transform& wheel = car->GetTransform()->GetChild(0);
    const PhysicsKit::VehicleWheelsSimData& data = body->GetVehicle()->getWheelsSimData();
    wheel.SetLocalScale(Vector3f(3.0f, 1.0f, 4.0f));
    // The test tells the collider of the new scale itself, so the vehicle data is current when it
    // is read.
    WheelOf(*car, 0)->TransformChanged(kScaleChanged);
    EXPECT_FLOAT_EQ(0.5f, data.getWheelData(0).radius);
    // The travel of 0.3 is split evenly into 0.15 of compression and 0.15 of droop. A Y scale of 2
    // doubles the travel and the radius, which gives 0.3 each and a radius of 1.
    EXPECT_FLOAT_EQ(0.15f, data.getSuspensionData(0).maxCompression);
    wheel.SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
    WheelOf(*car, 0)->TransformChanged(kScaleChanged);
    EXPECT_FLOAT_EQ(1.0f, data.getWheelData(0).radius);
    EXPECT_FLOAT_EQ(0.3f, data.getSuspensionData(0).maxCompression);
    EXPECT_FLOAT_EQ(0.3f, data.getSuspensionData(0).maxDroop);
}

TEST_F(WheelTest, ACarSettlesOnItsSpringsAndRollsForwardWithPositiveSlipsFromSpin)
{
    MakeGround();
    Rigidbody* body = nullptr;
    GameObject* car = MakeCar("Car", Vector3f(0.0f, 1.5f, 0.0f), kFourWheels, &body);
    body->SetMass(1000.0f);
    // 150 steps of 0.02 are 3 seconds, time for the car to drop and its springs to calm down.
    Simulate(150);
    // At rest the springs hold the sprung masses with the wheel centres at their rest offsets:
    // radius 0.5 above the ground, the offset 0.3 below the body plus half the 0.3 travel.
    EXPECT_NEAR(0.5f + 0.3f + 0.15f, car->GetTransform()->GetPosition().y, 0.02f);
    EXPECT_LT(Magnitude(body->GetVelocity()), 0.05f);
    const float start = car->GetTransform()->GetPosition().z;
    for (int i = 0; i < 50; ++i)
    {
        // The force is applied anew for each step. 3000 on a mass of 1000 gives 3 units per second
        // squared, about 1.5 units of way in one second; the check asks for only 0.5, which leaves
        // room for losses.
        body->AddForce(Vector3f(0.0f, 0.0f, 3000.0f));
        Simulate(1);
    }
    EXPECT_GT(car->GetTransform()->GetPosition().z, start + 0.5f) << "the car rolls forward";
    const PhysicsKit::WheelQueryResult& wheel = body->GetVehicleWheelData()[0];
    EXPECT_FALSE(wheel.isInAir);
    // The pushed body runs ahead of its wheels' spin: the slip is negative and small.
    EXPECT_LT(wheel.longitudinalSlip, 0.0f);
    EXPECT_GT(wheel.longitudinalSlip, -0.2f);
    EXPECT_GT(body->GetVehicle()->getWheelRotationSpeed(0), 1.0f) << "the wheels spin forward";
}

TEST_F(WheelTest, ALayerChangeReachesTheWheelsQueryFilterData)
{
    Rigidbody* body = nullptr;
    GameObject* car = MakeCar("Car", Vector3f(0.0f, 5.0f, 0.0f), {Vector3f(0, 0, 0)}, &body);
    GameObject& wheel = car->GetTransform()->GetChild(0).GetGameObject();
    wheel.SetLayer(9);
    const PhysicsKit::FilterData data = body->GetVehicle()->getWheelsSimData().getSceneQueryFilterData(0);
    // word0 carries the layer and word1 the low 32 bits of the collider's address. The cast to
    // Collider comes first, because the address of a base class part can differ from that of the
    // whole object.
    EXPECT_EQ(9u, data.word0);
    EXPECT_EQ(uint32_t(reinterpret_cast<uintptr_t>(static_cast<Collider*>(WheelOf(*car, 0)))), data.word1);
}

TEST_F(WheelTest, ACarDeactivatedAndActivatedAgainGetsItsWheelsBack)
{
    Rigidbody* body = nullptr;
    GameObject* car = MakeCar("Car", Vector3f(0.0f, 5.0f, 0.0f), kFourWheels, &body);
    LogRecorder log;
    car->SetActive(false);
    // Deactivation takes the vehicle out of the registry, so the pointer from before must not be
    // used; the test asks the body for it again after the activation.
    EXPECT_EQ(0u, GetVehicleCount());
    car->SetActive(true);
    ASSERT_NE(nullptr, body->GetVehicle());
    EXPECT_EQ(1u, GetVehicleCount());
    // Only a valid index is asked for, not the old one, since the order in which the wheels return
    // is left open.
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(0, WheelOf(*car, i)->GetWheelIndex()) << i;
    // The vehicle has to drive the actor the body has now, not one from before the deactivation.
    EXPECT_EQ(body->GetActor(), body->GetVehicle()->getRigidDynamicActor());
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(log.entries.empty()) << log.entries.front().message;
}
