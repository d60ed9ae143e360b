#include <gtest/gtest.h>

#include "Managed/UITests/UILibraryTestSupport.h"

using namespace UITest;

// Each scenario prints the set in index order and "ok" when every element maps to its own index.
TEST(IndexedSet, RemovalSwapsInTheLastElementAndTheMapFollowsEveryChange)
{
    const struct
    {
        const char* scenario;
        const char* expected;
    } cases[] = {
        {"AddIgnoresDuplicates", "a,b ok count=2"},
        {"RemoveFirstOfThree", "c,b ok removed=True again=False indexOfA=-1"},
        {"RemoveLast", "a,b ok"},
        {"ReplaceByIndex", "a,x,c ok containsB=False"},
        // m1 goes and m2 moves into index 0, is tested there and goes too; d takes its place.
        {"RemoveAllFirstAndLast", "d,b,c ok"},
        {"SortKeepsTheMap", "a,b,c,d ok"},
        {"ClearEmptiesBoth", "count=0 containsA=False indexOfA=-1 readOnly=False"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallText("IndexedSetScenarios", c.scenario), c.expected) << c.scenario;
}

TEST(IndexedSet, InsertionAndEnumerationRaiseAndLeaveTheSet)
{
    EXPECT_EQ(CallText("IndexedSetScenarios", "UnsupportedOperations"),
              "insert=NotSupportedException typed=NotImplementedException untyped=NotImplementedException | a,b ok");
}
