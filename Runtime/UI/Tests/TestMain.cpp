/*
 * Runs the tests between one start and one stop of the UI classes.
 */
#include <gtest/gtest.h>

#include "Runtime/UI/Tests/UITestSupport.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    StartUIClasses();
    const int result = RUN_ALL_TESTS();
    StopUIClasses();
    return result;
}
