/*
 * Checks that the animation module is wired into the engine through its published interface, its
 * class IDs and its start-up and clean-up callbacks. Both tests rely on engine start-up having
 * initialised the module already. The first one takes the interface down and must put it back,
 * because later tests in the same process share that global state.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Animation/AnimationModule/AnimationModule.h"
#include "Runtime/Animation/AnimationModule/TorvaneAnimation.h"
#include "Runtime/ObjectModel/Modules/IAnimation.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"

TEST(AnimationModuleTests, TheModulePublishesTheInterfaceAndCleanupRemovesIt)
{
    // The engine's start-up ran the module's initialisation.
    ASSERT_NE(GetIAnimation(), nullptr);
    // Skinned meshes below optimized animators skin from the module's pose job.
    EXPECT_EQ(GetIAnimation()->GetSkinningPoseJob(), &SkinningPoseJob);
    // Only the address matters: both callbacks must hand back the very pointer they were given.
    int marker = 0;
    EXPECT_EQ(AnimationModule_Cleanup(&marker), &marker);
    EXPECT_EQ(GetIAnimation(), nullptr);
    // Besides being checked, this call restores the interface for whatever runs next.
    EXPECT_EQ(AnimationModule_Initialize(&marker), &marker);
    EXPECT_NE(GetIAnimation(), nullptr);
}

TEST(AnimationModuleTests, TheModuleRegistersItsClassesAndItsCallbacks)
{
    // Names paired with the numeric class IDs they must resolve to; a failure prints the name.
    const std::pair<const char*, int> classes[] = {{"Animation", 111},
                                                   {"AnimationClip", 74},
                                                   {"RuntimeAnimatorController", 93},
                                                   {"AnimatorController", 91},
                                                   {"Animator", 95},
                                                   {"Avatar", 90},
                                                   {"Motion", 207},
                                                   {"AnimatorOverrideController", 221}};
    for (const auto& [name, classID] : classes)
        EXPECT_EQ(classID, Object::StringToClassID(name)) << name;
    // The start-up and clean-up tables hold one entry each of the module's.
    const ModuleCallbackTables& tables = GetModuleCallbackTables();
    // One past the last slot, so the count covers the whole table wherever the module's entry
    // sits.
    const auto* initializeEnd = tables.initialize + ModuleCallbackTables::kEntryCount;
    const auto* cleanupEnd = tables.cleanup + ModuleCallbackTables::kEntryCount;
    // Exactly one is required: 0 would mean the callback was not registered, 2 that it was
    // registered twice.
    EXPECT_EQ(1, std::count(tables.initialize, initializeEnd, &AnimationModule_Initialize));
    EXPECT_EQ(1, std::count(tables.cleanup, cleanupEnd, &AnimationModule_Cleanup));
    // The legacy component's class start-up made the network provider.
    EXPECT_NE(nullptr, GetIAnimationStateNetworkProvider());
}
