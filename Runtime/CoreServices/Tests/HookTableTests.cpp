/*
 * Exercises HookTable, which wraps a struct of function pointers so that entries left null can
 * still be called. The tests fill a hooks struct, pass it to Set, call through Get and ask IsSet
 * or IsComplete what was really given. Notify adds to the shared s_Notified, so a test zeroes it
 * before counting.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Utilities/HookTable.h"

namespace
{
struct Shape
{
    int sides;
};

// The entries differ in return kind (void, number, bool, pointer, class) so that each needs its
// own empty value; the null defaults make a fresh struct an empty table.
struct SampleHooks
{
    void (*notify)(int value) = nullptr;
    int (*count)() = nullptr;
    bool (*accept)(const char* name) = nullptr;
    const Shape* (*shape)() = nullptr;
    std::string (*name)(int id) = nullptr;
    float (*scale)(float value, Shape& shape) = nullptr;
};

int s_Notified = 0;
void Notify(int value)
{
    s_Notified += value;
}
int CountSeven()
{
    return 7;
}
std::string NameOf(int id)
{
    return "name" + std::to_string(id);
}
} // namespace

TEST(HookTableTests, EveryEntryOfANewTableDoesNothingAndReturnsAnEmptyValue)
{
    HookTable<SampleHooks> table;
    const SampleHooks& hooks = table.Get();
    Shape shape{3};

    hooks.notify(5);
    EXPECT_EQ(hooks.count(), 0);
    EXPECT_FALSE(hooks.accept("any"));
    EXPECT_EQ(hooks.shape(), nullptr);
    EXPECT_EQ(hooks.name(4), "");
    EXPECT_EQ(hooks.scale(2.0f, shape), 0.0f);
    // The filled-in entry took the Shape by reference and left it unchanged.
    EXPECT_EQ(shape.sides, 3);
    EXPECT_FALSE(table.IsSet(&SampleHooks::notify));
    EXPECT_FALSE(table.IsSet(&SampleHooks::scale));
}

TEST(HookTableTests, SettingCopiesTheTableAndFillsOnlyItsEmptyEntries)
{
    HookTable<SampleHooks> table;
    SampleHooks given;
    given.notify = Notify;
    given.name = NameOf;
    table.Set(given);
    // The table is copied: changing the caller's table afterwards changes nothing.
    given.count = CountSeven;

    s_Notified = 0;
    table.Get().notify(4);
    EXPECT_EQ(s_Notified, 4);
    EXPECT_EQ(table.Get().name(2), "name2");
    EXPECT_EQ(table.Get().count(), 0);
    EXPECT_FALSE(table.Get().accept("any"));
    EXPECT_TRUE(table.IsSet(&SampleHooks::notify));
    EXPECT_TRUE(table.IsSet(&SampleHooks::name));
    EXPECT_FALSE(table.IsSet(&SampleHooks::count));
    EXPECT_FALSE(table.IsSet(&SampleHooks::accept));
}

TEST(HookTableTests, SettingAgainReplacesEveryEntryAndResetEmptiesThem)
{
    HookTable<SampleHooks> table;
    SampleHooks first;
    first.count = CountSeven;
    first.notify = Notify;
    table.Set(first);

    // A table read back and changed keeps what it held: its filled-in entries stay as they are.
    SampleHooks second = table.Get();
    // The copy's accept is now a non-null filler, yet IsSet must still report it as false after
    // Set, so a null check alone would not do.
    second.notify = nullptr;
    table.Set(second);
    EXPECT_EQ(table.Get().count(), 7);
    s_Notified = 0;
    table.Get().notify(3);
    EXPECT_EQ(s_Notified, 0);
    EXPECT_FALSE(table.IsSet(&SampleHooks::notify));
    EXPECT_FALSE(table.IsSet(&SampleHooks::accept));
    EXPECT_TRUE(table.IsSet(&SampleHooks::count));

    table.Reset();
    EXPECT_EQ(table.Get().count(), 0);
    EXPECT_FALSE(table.IsSet(&SampleHooks::count));
}

TEST(HookTableTests, ATableIsCompleteOnlyWhenEveryEntryWasFilled)
{
    HookTable<SampleHooks> table;
    EXPECT_FALSE(table.IsComplete());
    SampleHooks full;
    full.notify = Notify;
    full.count = CountSeven;
    full.accept = [](const char*) { return true; };
    // Returns null just as an empty entry would, but counts as filled because the pointer itself
    // was given.
    full.shape = []() -> const Shape* { return nullptr; };
    full.name = NameOf;
    full.scale = [](float value, Shape&) { return value; };
    table.Set(full);
    EXPECT_TRUE(table.IsComplete());

    // One null entry out of six is enough, and the shape set before does not survive the second
    // Set.
    full.shape = nullptr;
    table.Set(full);
    EXPECT_FALSE(table.IsComplete());
}

TEST(HookTableTests, AnEmptyEntryReturningAReferenceRefersToAnEmptyObject)
{
    struct ReferenceHooks
    {
        Shape& (*shapeOf)(int id) = nullptr;
    };
    HookTable<ReferenceHooks> table;
    EXPECT_EQ(table.Get().shapeOf(1).sides, 0);
    // Both ids yield the same address: the empty object is shared between calls, not made for each
    // one.
    EXPECT_EQ(&table.Get().shapeOf(1), &table.Get().shapeOf(2));
}
