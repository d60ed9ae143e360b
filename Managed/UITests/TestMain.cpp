#include <gtest/gtest.h>

#include "Managed/UITests/UILibraryTestSupport.h"

namespace
{
// The host boots once for the whole run and shuts down after the last test.
class UILibraryEnvironment : public testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(UITest::StartHost()); }
    void TearDown() override { UITest::StopHost(); }
};
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new UILibraryEnvironment);
    return RUN_ALL_TESTS();
}
