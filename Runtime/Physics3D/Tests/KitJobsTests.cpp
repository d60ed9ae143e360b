#include <cstdlib>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

using KitJobsTest = Physics3DSceneTest;

// Run once as it is and once confined to one processor (no job-queue worker).
TEST_F(KitJobsTest, StepsThroughTheEnginesJobQueueFinish)
{
    if (std::getenv("ZOLVA_TEST_ONE_CPU") != nullptr)
        EXPECT_EQ(0u, GetJobQueueThreadCount());
    ASSERT_NE(nullptr, GetJobQueue());
    GameObject* gameObject = MakeObject("Falling", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = AddBody(*gameObject);
    AddBox(*gameObject);
    StepScene(5);
    EXPECT_NEAR(-9.81f * kStep * 5.0f, body->GetVelocity().y, 1e-4f);
}
