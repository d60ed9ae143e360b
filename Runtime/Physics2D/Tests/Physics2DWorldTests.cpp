/*
 * Checks the life of the shared 2D world: what exists after start-up, how a step carries poses
 * from bodies to transforms, how bodies are filed by depth, and when the world is replaced. Bodies
 * are listed by the depth of their object in the hierarchy, and a step writes the transforms along
 * those lists so that a parent's pose is in place before its child's. The record with the manager,
 * world and ground body pointers is process-wide, as are the settings. A test that clears those
 * pointers or changes the settings' gravity therefore restores them before it ends.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
using WorldTest = Physics2DTest;

TEST_F(WorldTest, StartUpRegistersTheModuleAndCreatesTheWorldWithAnEmptyStaticGroundBody)
{
    // Three routes have to lead to the same manager: the module getter, the pointer in the world
    // record and the concrete getter.
    ASSERT_NE(nullptr, GetIPhysics2D());
    EXPECT_EQ(GetIPhysics2D(), GetPhysics2DWorldRecord()->manager);
    EXPECT_EQ(static_cast<IPhysics2D*>(GetPhysics2DManager()), GetIPhysics2D());
    b2Body* ground = GetPhysics2DGroundBody();
    ASSERT_NE(nullptr, ground);
    EXPECT_EQ(b2_staticBody, ground->GetType());
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), ground->GetPosition());
    EXPECT_EQ(nullptr, ground->GetFixtureList());
    EXPECT_EQ(0u, ground->GetUserData().pointer);
    // Holds in whatever order the tests run, because the fixture resets the world's gravity at
    // teardown.
    EXPECT_EQ(b2Vec2(0.0f, -9.81f), GetPhysics2DWorld()->GetGravity());
    // The player loop steps and interpolates the world through its 2D slots.
    EXPECT_EQ(&Physics2DFixedUpdateHook, GetPlayerLoopCallbacks().physics2DFixedUpdate);
    EXPECT_EQ(&Physics2DInterpolateHook, GetPlayerLoopCallbacks().physics2DInterpolate);
}

TEST_F(WorldTest, AStepSimulatesThenWritesTheNewPoseWithTransformMessagesRestored)
{
    // The depth of 3 has no counterpart in the flat simulation, so the check on z at the end shows
    // that the write-back leaves it alone.
    Rigidbody2D* body = AddBody(*MakeObject("Falling", Vector3f(1.0f, 5.0f, 3.0f)));
    body->SetInterpolation(Rigidbody2D::kInterpolate);
    Step();
    // The first step files the body into the rebuilt interpolation list; the second keeps the
    // pose written by the first as the previous one.
    ASSERT_EQ(std::vector<Rigidbody2D*>{body}, Manager().GetInterpolationList());
    // Kept as a copy, since the next step overwrites the transform.
    const Vector3f afterFirst = PositionOf(*body);
    Step();
    const Physics2DInterpolationRecord& record = body->GetInterpolationRecord();
    EXPECT_TRUE(record.previousValid);
    EXPECT_EQ(afterFirst.y, record.previousPosition.y);
    const Vector3f afterSecond = PositionOf(*body);
    EXPECT_LT(afterSecond.y, afterFirst.y);
    EXPECT_EQ(body->GetBody()->GetPosition().y, afterSecond.y);
    EXPECT_EQ(afterSecond.y, record.currentPosition.y);
    EXPECT_EQ(3.0f, afterSecond.z);
    // Both the manager's flag and the message table are checked. If either stayed off after a
    // step, later transform changes would no longer reach the bodies.
    EXPECT_TRUE(Manager().GetTransformMessagesEnabled());
    EXPECT_TRUE(GetMessageHandler()->HandlesMessage(kRigidbody2DClassID, kTransformChanged.messageID));
}

TEST_F(WorldTest, ParentsAreWrittenBeforeTheirDescendantsWhateverTheCreationOrder)
{
    GameObject* parent = MakeObject("Parent", Vector3f(0.0f, 10.0f, 0.0f));
    GameObject* child = MakeObject("Child", Vector3f(3.0f, 10.0f, 0.0f), parent->GetTransform());
    // The child's body exists first and sideways speed moves it apart from its parent.
    Rigidbody2D* childBody = AddBody(*child);
    Rigidbody2D* parentBody = AddBody(*parent);
    childBody->SetVelocity(Vector2f(4.0f, 0.0f));
    // A root has depth 0 and its child depth 1. The lists follow that depth although the child's
    // body was added first.
    EXPECT_EQ(std::vector<Rigidbody2D*>{parentBody}, Manager().GetDepthList(0));
    EXPECT_EQ(std::vector<Rigidbody2D*>{childBody}, Manager().GetDepthList(1));

    // Three steps of 0.02 s at 4 units per second move the child by about 0.24, from 3 to 3.24,
    // which clears the limit of 3.1 below.
    Step(3);
    // Written after its parent, the child's transform shows its own simulated pose.
    const b2Vec2 simulated = childBody->GetBody()->GetPosition();
    EXPECT_NEAR(simulated.x, PositionOf(*childBody).x, 1e-5f);
    EXPECT_NEAR(simulated.y, PositionOf(*childBody).y, 1e-5f);
    EXPECT_GT(simulated.x, 3.1f);
}

TEST_F(WorldTest, BodiesAtDepth63AndDeeperShareTheLastListInFilingOrder)
{
    // Builds 66 nested objects in which the index in chain equals the depth.
    std::vector<GameObject*> chain{MakeObject("Depth0", Vector3f(0.0f, 0.0f, 0.0f))};
    for (int depth = 1; depth <= 65; ++depth)
        chain.push_back(MakeObject("Deeper", Vector3f(0.0f, 0.0f, 0.0f), chain.back()->GetTransform()));
    Rigidbody2D* at63 = AddBody(*chain[63]);
    Rigidbody2D* at65 = AddBody(*chain[65]);
    Rigidbody2D* at64 = AddBody(*chain[64]);
    Rigidbody2D* at62 = AddBody(*chain[62]);
    // Depths 63, 65 and 64 come back in the order their bodies were added, so the last list is not
    // sorted by depth. Depth 62 still has its own list, which shows that the sharing starts at 63.
    EXPECT_EQ((std::vector<Rigidbody2D*>{at63, at65, at64}), Manager().GetDepthList(63));
    EXPECT_EQ(std::vector<Rigidbody2D*>{at62}, Manager().GetDepthList(62));
}

TEST_F(WorldTest, AnUnloadThatLeftNothingRecreatesTheWorldWithTheSettingsGravity)
{
    Physics2DSettings& settings = *GetPhysics2DSettings();
    settings.SetGravity(Vector2f(1.0f, -3.0f));

    Rigidbody2D* body = AddBody(*MakeObject("Survivor", Vector3f(0.0f, 0.0f, 0.0f)));
    b2World* before = GetPhysics2DWorld();
    // The world now holds two bodies, the ground and this one, so the reset has to leave it in
    // place.
    Physics2DWorld::ResetIfEmpty();
    EXPECT_EQ(before, GetPhysics2DWorld()) << "a world with a body left is kept";
    // Destroys the component alone. Its game object stays until teardown, but the world is back to
    // the ground body and may be replaced.
    DestroyObjectImmediately(body, false);

    Physics2DWorld::ResetIfEmpty();
    // A new world can be given the address of the old one, so the rebuild is recognised by its
    // gravity and not by comparing pointers.
    b2World* after = GetPhysics2DWorld();
    EXPECT_EQ(1, after->GetBodyCount());
    EXPECT_EQ(b2Vec2(1.0f, -3.0f), after->GetGravity());
    EXPECT_EQ(GetPhysics2DGroundBody(), after->GetBodyList());
    // The fixture resets the world's gravity but not the settings', so the running settings are
    // restored here.
    settings.SetGravity(Vector2f(0.0f, -9.81f));
}

TEST_F(WorldTest, HooksAndResetDoNothingWithoutAModuleOrAWorld)
{
    Physics2DWorld& record = *GetPhysics2DWorldRecord();
    IPhysics2D* manager = record.manager;
    // Without a manager the two hooks have nothing to call. Returning without a crash is the whole
    // result, so no expectation follows.
    record.manager = nullptr;
    Physics2DFixedUpdateHook();
    Physics2DInterpolateHook();
    record.manager = manager;

    b2World* world = record.world;
    b2Body* ground = record.groundBody;
    // World and ground body are cleared together, since the body belongs to the world.
    record.world = nullptr;
    record.groundBody = nullptr;
    Physics2DWorld::ResetIfEmpty();
    Manager().Simulate(kStep);
    // The reset must not create a world where there was none. A new one would be lost when the
    // saved pointers go back.
    EXPECT_EQ(nullptr, GetPhysics2DWorld());
    record.world = world;
    record.groundBody = ground;
}

TEST_F(WorldTest, TheFixedUpdateHookStepsWithTheTimeManagersFixedTimestep)
{
    Rigidbody2D* body = AddBody(*MakeObject("Hooked", Vector3f(0.0f, 0.0f, 0.0f)));
    // Step hands kStep to the manager, whereas the hook has to fetch the timestep itself. Another
    // value would show up as another speed.
    Physics2DFixedUpdateHook();
    // One step of 0.02 s under gravity: v = -9.81 * 0.02.
    EXPECT_NEAR(-9.81f * 0.02f, body->GetVelocity().y, 1e-5f);
}
} // namespace
