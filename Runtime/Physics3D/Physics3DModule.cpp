/*
 * Connects the 3D physics classes to the object model in two steps.
 * RegisterModuleCallbacks_Physics only stores three function pointers in the engine's slot for
 * this module; RegisterModuleClasses_Physics, one of the three, later names the static functions
 * that register, initialise and clean up each class. The kit itself comes to life through the
 * physics manager's class callbacks, not here.
 */
#include "Runtime/Physics3D/Physics3DModule.h"

#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Physics3D/CharacterJoint.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/ConfigurableJoint.h"
#include "Runtime/Physics3D/ConstantForce.h"
#include "Runtime/Physics3D/HingeJoint.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/WheelCollider.h"

// In the order of class IDs.
void RegisterModuleClasses_Physics()
{
    // After the class ID come the register function, then the initialise function, or null for a
    // class that passes none; the last argument is the cleanup function.
    Object::RegisterClassCallbacks(kRigidbodyClassID, &Rigidbody::RegisterClass, &Rigidbody::InitializeClass, nullptr, nullptr);
    // The one entry here with a cleanup: its InitializeClass creates the kit, the scene and the
    // player loop hooks, and CleanupClass takes them down again.
    Object::RegisterClassCallbacks(kPhysicsManagerClassID, &PhysicsManager::RegisterClass, &PhysicsManager::InitializeClass,
                                   nullptr, &PhysicsManager::CleanupClass);
    Object::RegisterClassCallbacks(kColliderClassID, &Collider::RegisterClass, &Collider::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(kJointClassID, &Joint::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kHingeJointClassID, &HingeJoint::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kMeshColliderClassID, &MeshCollider::RegisterClass, &MeshCollider::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(kBoxColliderClassID, &BoxCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kConstantForceClassID, &ConstantForce::RegisterClass, nullptr, nullptr, nullptr);
    // InitializeClass is passed here for the renamed bounciness field; without it, data stored
    // under the old name would not be mapped.
    Object::RegisterClassCallbacks(kPhysicMaterialClassID, &PhysicMaterial::RegisterClass, &PhysicMaterial::InitializeClass,
                                   nullptr, nullptr);
    Object::RegisterClassCallbacks(kSphereColliderClassID, &SphereCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kCapsuleColliderClassID, &CapsuleCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kFixedJointClassID, &FixedJoint::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kCharacterControllerClassID, &CharacterController::RegisterClass, &CharacterController::InitializeClass,
                                   nullptr, nullptr);
    Object::RegisterClassCallbacks(kCharacterJointClassID, &CharacterJoint::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kSpringJointClassID, &SpringJoint::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kWheelColliderClassID, &WheelCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kConfigurableJointClassID, &ConfigurableJoint::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kClothClassID, &Cloth::RegisterClass, nullptr, nullptr, nullptr);
}

// Makes no class known by itself: the functions are handed over as pointers, so this can run
// before there is anything to register with.
void RegisterModuleCallbacks_Physics()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_Physics;
    registration.initialize = &PhysicsModule_Initialize;
    registration.cleanup = &PhysicsModule_Cleanup;
    // The slot constant ties these callbacks to the physics module, so another module's constant
    // here would put them in the wrong slot.
    SetEngineModuleRegistration(kEngineModulePhysics, registration);
}
