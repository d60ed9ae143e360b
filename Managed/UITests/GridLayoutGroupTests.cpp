/*
 * Builds grids of empty cells, lets a frame lay them out and compares cell positions and grid
 * sizes as text. The usual path is MakeGrid, Configure, Frame, then Positions, Placement or
 * Totals; reading earlier would show the state before layout. Settings cross to managed code as
 * pointers to plain numbers, so enum values and argument order have to agree with the managed
 * side.
 */
#include <gtest/gtest.h>

#include <string>

#include "Managed/UITests/LayoutTestFixture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/GameObject.h"

using namespace UITest;

namespace
{
enum Constraint
{
    // The count is still passed along but has no say here: cases below pass 2 and get three or
    // four columns.
    kNoConstraint = 0,
    kFixedColumns = 1,
    kFixedRows = 2
};

enum Corner
{
    kStartTopLeft = 0,
    kStartTopRight = 1,
    kStartBottomLeft = 2,
    kStartBottomRight = 3
};

enum Axis
{
    kFillRows = 0,
    kFillColumns = 1
};

struct GridSettings
{
    int constraint;
    int count;
    float cellWidth, cellHeight;
    float spacingX, spacingY;
    int paddingLeft, paddingRight;
};

// Positions are "x,y" from the grid's top-left corner, y downwards; totals are the grid's
// "min,preferred,flexible" width x height.
class GridLayoutGroupTest : public LayoutTest
{
protected:
    // A root grid of the given size with count empty children.
    RectTransform* MakeGrid(const char* scenario, float width, float height, int count, ScriptingObject** grid)
    {
        RectTransform* rect = MakeRect("grid");
        rect->SetSizeDelta(Vector2f(width, height));
        *grid = CallOk("LayoutGroupScenarios", scenario, {Wrap(&rect->GetGameObject())});
        for (int i = 0; i < count; i++)
            MakeRect("cell", rect);
        return rect;
    }

    static void Configure(ScriptingObject* grid, GridSettings s)
    {
        CallOk("LayoutGroupScenarios", "ConfigureGrid",
               {grid, &s.constraint, &s.count, &s.cellWidth, &s.cellHeight, &s.spacingX, &s.spacingY, &s.paddingLeft, &s.paddingRight});
    }

    static std::string Placement(RectTransform* rect) { return CallText("LayoutGroupScenarios", "Placement", {Wrap(rect)}); }
    static std::string Positions(RectTransform* rect) { return CallText("LayoutGroupScenarios", "Positions", {Wrap(rect)}); }
    static std::string Totals(ScriptingObject* grid) { return CallText("LayoutGroupScenarios", "Totals", {grid}); }
};
} // namespace

TEST_F(GridLayoutGroupTest, EachConstraintCountsColumnsAndRowsForTheTotalsAndThePlacement)
{
    // A width total is padding + columns * (cell + spacing) - spacing. At 330 across, (330 + 10) /
    // 110 places 3 columns, so five cells make 2 rows. The preferred width instead takes the
    // rounded-up square root of the child count: 3 columns for five (320), 4 for ten (400). For
    // the empty grid the minimum assumes one column, 20 + 105 - 5 = 120, and the preference none,
    // 20 + 0 - 5 = 15.
    const struct
    {
        const char* name;
        GridSettings settings;
        float width, height;
        int children;
        const char* positions;
        const char* totals;
    } cases[] = {
        {"five in two fixed columns", {kFixedColumns, 2, 100, 100, 0, 0, 0, 0}, 200, 300, 5, "0,0 100,0 0,100 100,100 0,200", "200,200,-1 x 300,300,-1"},
        {"six in three fixed rows", {kFixedRows, 3, 100, 100, 0, 0, 0, 0}, 200, 300, 6, "0,0 100,0 0,100 100,100 0,200 100,200", "200,200,-1 x 300,300,-1"},
        {"three cells fit 330 across", {kNoConstraint, 2, 100, 100, 10, 0, 0, 0}, 330, 300, 5, "0,0 110,0 220,0 0,100 110,100", "100,320,-1 x 200,200,-1"},
        {"ten prefer four columns", {kNoConstraint, 2, 100, 100, 0, 0, 0, 0}, 400, 300, 10, "0,0 100,0 200,0 300,0 0,100 100,100 200,100 300,100 0,200 100,200", "100,400,-1 x 300,300,-1"},
        {"an empty grid prefers less than a cell", {kNoConstraint, 2, 100, 100, 5, 0, 10, 10}, 300, 300, 0, "", "120,15,-1 x 0,0,-1"},
    };
    for (const auto& c : cases)
    {
        ScriptingObject* grid = nullptr;
        RectTransform* rect = MakeGrid("AddGrid", c.width, c.height, c.children, &grid);
        Configure(grid, c.settings);
        Frame();
        EXPECT_EQ(Positions(rect), c.positions) << c.name;
        EXPECT_EQ(Totals(grid), c.totals) << c.name;
    }
}

// Five children in three fixed columns: cells (column, row) filled from the start corner.
TEST_F(GridLayoutGroupTest, CellsFillFromTheStartCornerAlongTheStartAxis)
{
    // Five cells in three columns make 2 rows, which fill the 300x200 grid exactly. A right corner
    // mirrors the columns (x 0 becomes 200) and a bottom one the rows (y 0 becomes 100). Filling
    // along columns places two cells in a column before moving on, so the fifth stands alone in
    // the last one.
    const struct
    {
        int corner;
        int axis;
        const char* positions;
    } cases[] = {
        {kStartTopLeft, kFillRows, "0,0 100,0 200,0 0,100 100,100"},
        {kStartTopRight, kFillRows, "200,0 100,0 0,0 200,100 100,100"},
        {kStartBottomLeft, kFillRows, "0,100 100,100 200,100 0,0 100,0"},
        {kStartBottomRight, kFillRows, "200,100 100,100 0,100 200,0 100,0"},
        {kStartTopLeft, kFillColumns, "0,0 0,100 100,0 100,100 200,0"},
        {kStartTopRight, kFillColumns, "200,0 200,100 100,0 100,100 0,0"},
        {kStartBottomLeft, kFillColumns, "0,100 0,0 100,100 100,0 200,100"},
        {kStartBottomRight, kFillColumns, "200,100 200,0 100,100 100,0 0,100"},
    };
    for (const auto& c : cases)
    {
        ScriptingObject* grid = nullptr;
        RectTransform* rect = MakeGrid("AddGrid", 300, 200, 5, &grid);
        Configure(grid, {kFixedColumns, 3, 100, 100, 0, 0, 0, 0});
        int corner = c.corner;
        int axis = c.axis;
        CallOk("LayoutGroupScenarios", "SetFill", {grid, &corner, &axis});
        Frame();
        EXPECT_EQ(Positions(rect), c.positions) << "corner " << c.corner << " axis " << c.axis;
    }
}

// The parent column gives the grid its width in the horizontal passes; the grid's rows, and so
// the height the column gives it, follow that width and not the one it had before the rebuild.
TEST_F(GridLayoutGroupTest, AnUnconstrainedGridsRowsFollowTheWidthSetEarlierInTheSameRebuild)
{
    RectTransform* column = MakeRect("column");
    column->SetSizeDelta(Vector2f(220.0f, 1000.0f));
    bool vertical = true;
    ScriptingObject* stack = CallOk("LayoutGroupScenarios", "AddStack", {Wrap(&column->GetGameObject()), &vertical});
    int zero = 0;
    float noSpacing = 0;
    bool expandWidth = true;
    bool expandHeight = false;
    // Expanding the width hands the grid the column's full 220; not expanding the height leaves it
    // at what its rows ask for, not the column's 1000.
    CallOk("LayoutGroupScenarios", "ConfigureStack", {stack, &zero, &zero, &zero, &zero, &noSpacing, &zero, &expandWidth, &expandHeight});
    RectTransform* rect = MakeRect("grid", column);
    ScriptingObject* grid = CallOk("LayoutGroupScenarios", "AddGrid", {Wrap(&rect->GetGameObject())});
    Configure(grid, {kNoConstraint, 2, 100, 100, 10, 10, 0, 0});
    for (int i = 0; i < 6; i++)
        MakeRect("cell", rect);
    Frame();
    // (220 + 10) / 110 gives 2 columns, so six cells make 3 rows: 3 * 100 + 2 * 10 = 320.
    EXPECT_EQ(Size(rect), "220x320");

    // Now 3 columns fit and 2 rows need 210. Rows counted from the old width would still ask for
    // 320.
    column->SetSizeDelta(Vector2f(330.0f, 1000.0f));
    Frame();
    EXPECT_EQ(Size(rect), "330x210");
}

TEST_F(GridLayoutGroupTest, AConstraintCountBelowOneIsStoredAsOne)
{
    ScriptingObject* grid = nullptr;
    MakeGrid("AddGrid", 300, 300, 0, &grid);
    for (int count : {0, -5, 3})
    {
        const int stored = Unbox<int>(CallOk("LayoutGroupScenarios", "SetConstraintCount", {grid, &count}));
        EXPECT_EQ(stored, count < 1 ? 1 : count) << count;
    }
}

// Counts that would divide by zero use one cell per row or column instead; nothing raises.
TEST_F(GridLayoutGroupTest, DegenerateCountsLayOutWithoutAnException)
{
    // In the second case 3 children over 5000 rows round to 0 columns, so the width total is 0 and
    // the height 5000 * 100, yet the cells are placed one to a row. In the third, 10 + -10
    // advances by 0, so all cells share 0,0 in a single row, while the height total counts a row
    // for each: 300.
    const struct
    {
        const char* name;
        int storedCount;
        GridSettings settings;
        const char* placement;
        const char* totals;
    } cases[] = {
        {"a stored column count of 0", 0, {kFixedColumns, 0, 100, 100, 0, 0, 0, 0}, "0,0 100x100 0,100 100x100 0,200 100x100", "0,0,-1 x 300,300,-1"},
        {"a row count rounding the columns to 0", 5000, {kFixedRows, 5000, 100, 100, 0, 0, 0, 0}, "0,0 100x100 0,100 100x100 0,200 100x100", "0,0,-1 x 500000,500000,-1"},
        {"cells and spacing that take no width", 2, {kNoConstraint, 2, 10, 100, -10, 0, 0, 0}, "0,0 10x100 0,0 10x100 0,0 10x100", "10,10,-1 x 300,300,-1"},
    };
    LogRecorder recorder;
    for (const auto& c : cases)
    {
        ScriptingObject* grid = nullptr;
        RectTransform* rect = MakeGrid("AddRawCountGrid", 300, 300, 3, &grid);
        Configure(grid, c.settings);
        int storedCount = c.storedCount;
        // Done after Configure so that the layout reads the raw count; a setter that clamps, as in
        // the test above, would turn 0 into 1.
        CallOk("LayoutGroupScenarios", "StoreConstraintCount", {grid, &storedCount});
        Frame();
        EXPECT_EQ(Placement(rect), c.placement) << c.name;
        EXPECT_EQ(Totals(grid), c.totals) << c.name;
    }
    // One recorder covers all the cases. The streamed text is evaluated on failure alone, so
    // front() is not called on an empty list.
    EXPECT_TRUE(recorder.entries.empty()) << recorder.entries.front().text;
}
