#pragma once

#include <box2d/box2d.h>

#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/ContactFilter2D.h"

class IPhysics2D;
class Physics2DManager;

// The process's one Box2D world with its static ground body, on which the fixtures of colliders
// without a rigid body live. Created by the class initialisation of Physics2DSettings, after the
// module's initialise callback registered the IPhysics2D (the record copies that pointer), which
// also puts the two hooks below into the player loop's 2D slots; destroyed, and the slots
// emptied, by its class clean-up. Main thread only.
// Clears the pointer of a joint component whose Box2D joint the library destroys with a body.
class JointDestructionListener2D : public b2DestructionListener
{
public:
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}
};

struct Physics2DWorld
{
    IPhysics2D* manager = nullptr;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    CollisionListener2D listener;
    ContactFilter2D filter;
    JointDestructionListener2D destructionListener;

    static void Create();
    // Destroys the ground body, the world and the record; nothing when there is none.
    static void Destroy();
    // After a scene unload: a world left with nothing but an empty ground body is replaced by a
    // new one with the settings' gravity; otherwise the world is kept. Nothing without a world.
    static void ResetIfEmpty();
    // Replaces world and ground body by new ones with the given gravity.
    void CreateBox2DWorld(const b2Vec2& gravity);
    void DestroyBox2DWorld();
};

// Null while there is no world.
Physics2DWorld* GetPhysics2DWorldRecord();
b2World* GetPhysics2DWorld();
b2Body* GetPhysics2DGroundBody();
CollisionListener2D* GetPhysics2DCollisionListener();
// The module object the record holds; null without a world or module.
Physics2DManager* GetPhysics2DManager();

// The player-loop slots of 2D physics: the fixed update (inside the fixed-step loop, after the 3D
// simulation) and the interpolation (once per frame after the fixed-step loop). Both do nothing
// without a world or module.
void Physics2DFixedUpdateHook();
void Physics2DInterpolateHook();
