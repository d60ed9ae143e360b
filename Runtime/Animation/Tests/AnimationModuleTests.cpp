#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationModule/AnimationModule.h"
#include "Runtime/ObjectModel/Modules/IAnimation.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

TEST(AnimationModuleTests, InitializePublishesTheInterfaceAndCleanupRemovesIt)
{
    int marker = 0;
    EXPECT_EQ(AnimationModule_Initialize(&marker), &marker);
    IAnimation* animation = GetIAnimation();
    ASSERT_NE(animation, nullptr);
    // The module has no skeletons yet: nothing binds to a pose.
    EXPECT_EQ(animation->GetSkinningPoseJob(), nullptr);
    EXPECT_EQ(AnimationModule_Cleanup(&marker), &marker);
    EXPECT_EQ(GetIAnimation(), nullptr);
}
