#include <gtest/gtest.h>

#include "Managed/UITests/UILibraryTestSupport.h"

using namespace UITest;

// Whether each setter reports a change, and what the field holds afterwards ("old" and "new" name
// the stored and assigned references).
TEST(SetPropertyUtility, OnlyAChangeIsStoredAndReported)
{
    const struct
    {
        const char* scenario;
        const char* expected;
    } cases[] = {
        {"float same", "changed=False stored=1.5"},
        {"float changed", "changed=True stored=2"},
        {"float NaN over NaN", "changed=False stored=NaN"},
        {"float NaN over number", "changed=True stored=NaN"},
        {"float -0 over +0", "changed=False stored=+0"},
        {"colour same", "changed=False stored=0.1,0.2,0.3,1"},
        {"colour changed", "changed=True stored=0.1,0.2,0.3,0.5"},
        // Componentwise ==: a NaN component never compares equal.
        {"colour NaN over same NaN", "changed=True stored=0.1,NaN,0.3,1"},
        {"colour -0 over +0", "changed=False stored=+0,+0,+0,+0"},
        {"enum same number other name", "changed=False stored=0"},
        {"enum other number", "changed=True stored=1"},
        {"null over null", "changed=False stored=null"},
        {"object over null", "changed=True stored=new"},
        {"null over object", "changed=True stored=null"},
        {"equal string over string", "changed=False stored=old"},
        // A destroyed engine object equals null: no change, and the stale wrapper stays.
        {"null over destroyed engine object", "changed=False stored=old"},
        {"live engine object over destroyed one", "changed=True stored=new"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallText("SetPropertyScenarios", "Run", {Str(c.scenario)}), c.expected) << c.scenario;
}
