/*
 * Connects 2D physics to the engine's start-up and shut-down. RegisterModuleCallbacks_Physics2D
 * merely hands over three function pointers for later calls. Class registration has to run before
 * the initialise callback, so that the manager's constructor can find the collider classes. The
 * manager lives from initialise to clean-up, while the 2D world belongs to the settings class's
 * callbacks and outlasts it.
 */
#include "Runtime/Physics2D/Physics2DModule.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Physics2D/AreaEffector2D.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PlatformEffector2D.h"
#include "Runtime/Physics2D/PointEffector2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Runtime/Physics2D/SurfaceEffector2D.h"
#include "Runtime/Physics2D/WheelJoint2D.h"

// The arguments after the class ID are the registration callback, the initialise callback, a slot
// left null throughout, and the clean-up callback; null marks a callback the class does not
// supply. A class added to the module needs an entry here, placed by its class ID.
void RegisterModuleClasses_Physics2D()
{
    // The settings also look after the 2D world: their InitializeClass creates it and their
    // CleanupClass destroys it, which is the one clean-up callback in this list.
    Object::RegisterClassCallbacks(kPhysics2DSettingsClassID, &Physics2DSettings::RegisterClass,
                                   &Physics2DSettings::InitializeClass, nullptr, &Physics2DSettings::CleanupClass);
    Object::RegisterClassCallbacks(kRigidbody2DClassID, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass,
                                   nullptr, nullptr);
    Object::RegisterClassCallbacks(kPhysicsMaterial2DClassID, &PhysicsMaterial2D::RegisterClass, nullptr, nullptr, nullptr);
    // The manager's constructor looks up the classes derived from this ID to learn whose transform
    // messages to mute.
    Object::RegisterClassCallbacks(kCollider2DClassID, &Collider2D::RegisterClass, &Collider2D::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(kCircleCollider2DClassID, &CircleCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kPolygonCollider2DClassID, &PolygonCollider2D::RegisterClass,
                                   &PolygonCollider2D::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(kBoxCollider2DClassID, &BoxCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kEdgeCollider2DClassID, &EdgeCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kJoint2DClassID, &Joint2D::RegisterClass, &Joint2D::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(kAnchoredJoint2DClassID, &AnchoredJoint2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kSpringJoint2DClassID, &SpringJoint2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kDistanceJoint2DClassID, &DistanceJoint2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kHingeJoint2DClassID, &HingeJoint2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kSliderJoint2DClassID, &SliderJoint2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kWheelJoint2DClassID, &WheelJoint2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kPhysicsUpdateBehaviour2DClassID, &PhysicsUpdateBehaviour2D::RegisterClass, nullptr,
                                   nullptr, nullptr);
    Object::RegisterClassCallbacks(kConstantForce2DClassID, &ConstantForce2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kEffector2DClassID, &Effector2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kAreaEffector2DClassID, &AreaEffector2D::RegisterClass, &AreaEffector2D::InitializeClass,
                                   nullptr, nullptr);
    Object::RegisterClassCallbacks(kPointEffector2DClassID, &PointEffector2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kPlatformEffector2DClassID, &PlatformEffector2D::RegisterClass,
                                   &PlatformEffector2D::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(kSurfaceEffector2DClassID, &SurfaceEffector2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterModuleCallbacks_Physics2D()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_Physics2D;
    registration.initialize = &Physics2DModule_Initialize;
    registration.cleanup = &Physics2DModule_Cleanup;
    SetEngineModuleRegistration(kEngineModulePhysics2D, registration);
}

// Runs after the classes are registered, because the manager collects the collider class IDs a
// single time, in its constructor.
void* Physics2DModule_Initialize(void* previous)
{
    SetIPhysics2D(ZOLVA_NEW(Physics2DManager, kMemPhysics2D)());
    return previous;
}

// Takes the manager out of reach before freeing it: first the registered pointer goes null, then
// the world's link, and the deletion comes last. The link is cleared just when it points at this
// manager, so a different one stays attached.
void* Physics2DModule_Cleanup(void* previous)
{
    IPhysics2D* manager = GetIPhysics2D();
    SetIPhysics2D(nullptr);
    // The world outlives the module until its class clean-up; its hooks must not reach the freed manager.
    if (Physics2DWorld* world = GetPhysics2DWorldRecord(); world != nullptr && world->manager == manager)
        world->manager = nullptr;
    // The memory label must match the one in Physics2DModule_Initialize. The destructor run here
    // unlinks the bodies and effectors still on the manager's lists.
    ZOLVA_DELETE(manager, kMemPhysics2D);
    return previous;
}
