#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationModule/AnimationModule.h"
#include "Runtime/ObjectModel/Modules/IAnimation.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

TEST(AnimationModuleTests, TheModulePublishesTheInterfaceAndCleanupRemovesIt)
{
    // The engine's start-up ran the module's initialisation.
    ASSERT_NE(GetIAnimation(), nullptr);
    // The module has no skeletons yet: nothing binds to a pose.
    EXPECT_EQ(GetIAnimation()->GetSkinningPoseJob(), nullptr);
    int marker = 0;
    EXPECT_EQ(AnimationModule_Cleanup(&marker), &marker);
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(AnimationModule_Initialize(&marker), &marker);
    EXPECT_NE(GetIAnimation(), nullptr);
}

TEST(AnimationModuleTests, TheModuleRegistersItsClassesAndItsCallbacks)
{
    for (const char* name : {"Animation", "AnimationClip", "Motion"})
        EXPECT_GE(Object::StringToClassID(name), 0) << name;
    EXPECT_EQ(111, Object::StringToClassID("Animation"));
    // The legacy component's class start-up made the network provider.
    EXPECT_NE(nullptr, GetIAnimationStateNetworkProvider());
}
