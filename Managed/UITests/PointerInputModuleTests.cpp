#include "Managed/UITests/InputModuleTestFixture.h"

using namespace UITest;

namespace
{
struct DirectionCase
{
    float x, y, deadZone;
    const char* expected;
};
} // namespace

TEST_F(InputModuleTest, MoveDirectionIsTheDominantAxisOutsideTheDeadZone)
{
    const DirectionCase cases[] = {
        {0.5f, 0.5f, 0.6f, "Up"}, // squared length 0.5 is not below 0.36; a tie goes to the vertical
        {-0.5f, -0.5f, 0.6f, "Down"},
        {0.3f, 0.4f, 0.6f, "None"}, // squared length 0.25
        {-0.7f, 0.2f, 0.6f, "Left"},
        {0.7f, -0.2f, 0.6f, "Right"},
        {0.0f, -1.0f, 0.6f, "Down"},
        {0.2f, 0.7f, 0.6f, "Up"},
        {0.59f, 0.0f, 0.6f, "None"},
        {0.61f, 0.0f, 0.6f, "Right"},
        {0.2f, -0.1f, 0.0f, "Right"},
    };
    for (const DirectionCase& c : cases)
    {
        float x = c.x, y = c.y, deadZone = c.deadZone;
        EXPECT_EQ(CallText("InputModuleScenarios", "Direction", {&x, &y, &deadZone}), c.expected) << "(" << c.x << ", " << c.y << ") dead zone " << c.deadZone;
    }
    // The two-argument form's dead zone is 0.6.
    float x = 0.3f, y = 0.4f;
    EXPECT_EQ(CallText("InputModuleScenarios", "DefaultDirection", {&x, &y}), "None");
    x = 0.5f;
    y = -0.5f;
    EXPECT_EQ(CallText("InputModuleScenarios", "DefaultDirection", {&x, &y}), "Down");
}

TEST_F(InputModuleTest, CommonRootIsTheLowestSharedAncestor)
{
    // Root { A { A1, A2 { A2a } }, B }, and Other apart.
    GameObject* root = Target("Root", {});
    GameObject* a = Target("A", {});
    GameObject* a1 = Target("A1", {});
    GameObject* a2 = Target("A2", {});
    GameObject* a2a = Target("A2a", {});
    GameObject* b = Target("B", {});
    GameObject* other = Target("Other", {});
    Parent(a, root);
    Parent(b, root);
    Parent(a1, a);
    Parent(a2, a);
    Parent(a2a, a2);

    struct
    {
        GameObject* first;
        GameObject* second;
        const char* expected;
    } const cases[] = {
        {a1, a2, "A"},     {a2a, a1, "A"}, {a1, a1, "A1"},  {a, a2a, "A"},         {a2a, a, "A"},
        {a2a, b, "Root"}, {a1, other, "null"}, {nullptr, a, "null"}, {a, nullptr, "null"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CallText("InputModuleScenarios", "CommonRoot", {Wrap(c.first), Wrap(c.second)}), c.expected)
            << (c.first ? c.first->GetName() : "null") << " and " << (c.second ? c.second->GetName() : "null");
    }
}
