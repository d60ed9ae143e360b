/*
 * Keeps one static record that holds the Box2D world, its ground body and the objects Box2D calls
 * back. Create allocates the record, builds the world inside it and then fills the player-loop
 * slots; Destroy empties the slots first, so that no hook reaches a dying world. ResetIfEmpty
 * swaps only the world and its ground body, while the record and its listeners stay. The accessors
 * and hooks all start from the same pointer, which is null before Create and after Destroy.
 */
#include "Runtime/Physics2D/Physics2DWorld.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
Physics2DWorld* s_World = nullptr;

const b2Vec2 kInitialGravity(0.0f, -9.81f);
} // namespace

void Physics2DWorld::Create()
{
    if (s_World != nullptr)
        return;
    s_World = ZOLVA_NEW(Physics2DWorld, kMemPhysics2D)();
    s_World->manager = GetIPhysics2D();
    s_World->CreateBox2DWorld(kInitialGravity);
    // The callbacks are read, changed in two places and written back whole, so the slots of other
    // systems keep their values.
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    loop.physics2DFixedUpdate = &Physics2DFixedUpdateHook;
    loop.physics2DInterpolate = &Physics2DInterpolateHook;
    SetPlayerLoopCallbacks(loop);
}

void Physics2DWorld::Destroy()
{
    if (s_World == nullptr)
        return;
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    loop.physics2DFixedUpdate = nullptr;
    loop.physics2DInterpolate = nullptr;
    SetPlayerLoopCallbacks(loop);
    s_World->DestroyBox2DWorld();
    s_World->manager = nullptr;
    ZOLVA_DELETE(s_World, kMemPhysics2D);
    s_World = nullptr;
}

void Physics2DWorld::ResetIfEmpty()
{
    if (s_World == nullptr || s_World->world == nullptr)
        return;
    b2World* world = s_World->world;
    b2Body* ground = s_World->groundBody;
    // Box2D counts the ground body too, so a count of 1 means no other body. Colliders without a
    // rigid body show up only as fixtures on the ground, hence the separate check.
    if (world->GetBodyCount() > 1 || world->GetJointCount() != 0 || ground->GetFixtureList() != nullptr ||
        ground->GetJointList() != nullptr)
        return;
    Physics2DSettings* settings = GetPhysics2DSettings();
    Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(kInitialGravity.x, kInitialGravity.y);
    s_World->DestroyBox2DWorld();
    s_World->CreateBox2DWorld(b2Vec2(gravity.x, gravity.y));
}

void Physics2DWorld::CreateBox2DWorld(const b2Vec2& gravity)
{
    world = ZOLVA_NEW(b2World, kMemPhysics2D)(gravity);
    // Box2D stores these as plain pointers into the record, so the record must outlive the world.
    world->SetContactListener(&listener);
    world->SetContactFilter(&filter);
    world->SetDestructionListener(&destructionListener);
    // A default definition gives a static body at the origin without rotation, so ground-local and
    // world coordinates are the same.
    b2BodyDef groundDefinition;
    groundBody = world->CreateBody(&groundDefinition);
}

void Physics2DWorld::DestroyBox2DWorld()
{
    if (world == nullptr)
        return;
    // Destroying the ground body explicitly reports the joints still attached to it to the
    // destruction listener; deleting the world makes no such calls.
    world->DestroyBody(groundBody);
    groundBody = nullptr;
    ZOLVA_DELETE(world, kMemPhysics2D);
    world = nullptr;
}

void JointDestructionListener2D::SayGoodbye(b2Joint* joint)
{
    // Box2D frees the joint right after this call, so the component has to drop its pointer now.
    if (Joint2D* component = GetJointComponent(joint))
        component->ForgetDestroyedJoint();
}

Physics2DWorld* GetPhysics2DWorldRecord()
{
    return s_World;
}

b2World* GetPhysics2DWorld()
{
    return s_World != nullptr ? s_World->world : nullptr;
}

b2Body* GetPhysics2DGroundBody()
{
    return s_World != nullptr ? s_World->groundBody : nullptr;
}

CollisionListener2D* GetPhysics2DCollisionListener()
{
    return s_World != nullptr ? &s_World->listener : nullptr;
}

Physics2DManager* GetPhysics2DManager()
{
    // The module registers no other implementation of its interface.
    return s_World != nullptr ? static_cast<Physics2DManager*>(s_World->manager) : nullptr;
}

void Physics2DFixedUpdateHook()
{
    if (IPhysics2D* manager = s_World != nullptr ? s_World->manager : nullptr)
        manager->FixedUpdate();
}

void Physics2DInterpolateHook()
{
    if (IPhysics2D* manager = s_World != nullptr ? s_World->manager : nullptr)
        manager->Interpolate();
}
