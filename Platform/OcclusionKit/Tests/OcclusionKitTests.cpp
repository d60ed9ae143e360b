/*
 * Builds small room layouts with OcclusionKitBuilder and checks validation, enumeration, portal
 * queries and buffer merging against results worked out by hand. Most tests share one row of three
 * rooms and a camera at (5, 5, 5) in the first, with a single plane that makes it look along x.
 * KitQuery supplies the memory a query writes to, and the table-driven tests name the failing row
 * in their message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Platform/OcclusionKit/OcclusionKitBuilder.h"

namespace
{
OcclusionKitBox MakeBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return OcclusionKitBox{{x0, y0, z0}, {x1, y1, z1}};
}

// Two rooms side by side along x joined by a door at x = 10, a third room behind the second; one
// object in each room and a gate per doorway with user ids after the objects.
std::vector<uint8_t> ThreeRooms(uint32_t version = kOcclusionKitVersion)
{
    OcclusionKitBuilder builder;
    // AddCell returns 0, 1 and 2 here, and the expected lists below depend on that order.
    const int near = builder.AddCell(MakeBox(0, 0, 0, 10, 10, 10));
    const int far = builder.AddCell(MakeBox(10, 0, 0, 20, 10, 10));
    const int back = builder.AddCell(MakeBox(20, 0, 0, 30, 10, 10));
    builder.AddObject(MakeBox(4, 4, 4, 6, 6, 6), near, 0);
    builder.AddObject(MakeBox(14, 4, 4, 16, 6, 6), far, 1);
    builder.AddObject(MakeBox(24, 4, 4, 26, 6, 6), back, 2);
    // The portal is flat, with min and max x both 10, which validation accepts.
    builder.AddGate(near, far, MakeBox(10, 2, 2, 10, 8, 8), 3);
    builder.AddGate(far, back, MakeBox(20, 2, 2, 20, 8, 8), 4);
    return builder.Build(version);
}

// Owns the lists and the buffer of one query. The output member holds raw pointers into these
// vectors, so a copied KitQuery still points at the storage of the one it was copied from.
struct KitQuery
{
    explicit KitQuery(const OcclusionKitData* data)
        : objects(size_t(OcclusionKitGetObjectCount(data))),
          cells(size_t(OcclusionKitGetCellCount(data))),
          buffer(kOcclusionKitBufferSize)
    {
        output = OcclusionKitQueryOutput{objects.data(), 0, cells.data(), 0, buffer.data()};
    }
    // The vector is sized for every object, and only the first objectCount entries come from the
    // query.
    std::vector<int32_t> Objects() const { return std::vector<int32_t>(objects.begin(), objects.begin() + output.objectCount); }
    std::vector<int32_t> Cells() const { return std::vector<int32_t>(cells.begin(), cells.begin() + output.cellCount); }

    std::vector<int32_t> objects;
    std::vector<int32_t> cells;
    std::vector<uint8_t> buffer;
    OcclusionKitQueryOutput output;
};

// Looks from (5, 5, 5) along +x (or -x): the one plane through the camera.
OcclusionKitCamera RoomCamera(const float (*planes)[4], float maxDistance = 0.0f)
{
    // The camera keeps the pointer to the planes, so the array must outlive it; the constants
    // below do.
    return OcclusionKitCamera{planes, 1, {5.0f, 5.0f, 5.0f}, maxDistance};
}

// Counts in 32-bit header words: 1 is the version, 2 the total size, 3 to 5 the cell, object and
// gate counts, 6 to 8 their offsets.
void SetKitWord(std::vector<uint8_t>& bytes, size_t word, uint32_t value)
{
    std::memcpy(bytes.data() + word * 4, &value, 4);
}

// Inside means x - 5 >= 0 for the first plane and 5 - x >= 0 for the second. The door at x = 10
// gives 5 and -5, so it is seen only when looking along +x.
const float kLookPositiveX[1][4] = {{1.0f, 0.0f, 0.0f, -5.0f}};
const float kLookNegativeX[1][4] = {{-1.0f, 0.0f, 0.0f, 5.0f}};
} // namespace

TEST(OcclusionKitData, ValidationRefusesEveryDamagedBlock)
{
    const std::vector<uint8_t> good = ThreeRooms();
    struct Row
    {
        const char* name;
        // A plain function pointer, which the lambdas convert to because they capture nothing.
        void (*damage)(std::vector<uint8_t>& bytes);
        OcclusionKitLoadStatus expected;
    };
    // The intact block is 280 bytes, and several rows are chosen to get past the earlier checks.
    // Twelve bytes hold magic and version but not the header. 0x10000000 objects would wrap to a
    // size of 0 in 32 bits. Moving the gates to 272 keeps the offset aligned but leaves 8 bytes
    // for 72. Offset 41 lies past the header and its cells would still fit, so only alignment
    // refuses it.
    const Row rows[] = {
        {"intact", [](std::vector<uint8_t>&) {}, kOcclusionKitLoaded},
        {"older version", [](std::vector<uint8_t>& b) { SetKitWord(b, 1, 1); }, kOcclusionKitDeprecated},
        {"newer version", [](std::vector<uint8_t>& b) { SetKitWord(b, 1, 3); }, kOcclusionKitInvalid},
        {"bad magic", [](std::vector<uint8_t>& b) { b[0] ^= 0xFF; }, kOcclusionKitInvalid},
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 4); }, kOcclusionKitInvalid},
        {"header only part", [](std::vector<uint8_t>& b) { b.resize(12); }, kOcclusionKitInvalid},
        {"size word differs", [](std::vector<uint8_t>& b) { SetKitWord(b, 2, uint32_t(b.size()) + 4); }, kOcclusionKitInvalid},
        {"too many objects", [](std::vector<uint8_t>& b) { SetKitWord(b, 4, 0x10000000u); }, kOcclusionKitInvalid},
        {"gates past the end", [](std::vector<uint8_t>& b) { SetKitWord(b, 8, uint32_t(b.size()) - 8); }, kOcclusionKitInvalid},
        {"unaligned offset", [](std::vector<uint8_t>& b) { SetKitWord(b, 6, 41); }, kOcclusionKitInvalid},
        {"offset in header", [](std::vector<uint8_t>& b) { SetKitWord(b, 7, 0); }, kOcclusionKitInvalid},
        {"too many cells", [](std::vector<uint8_t>& b) { SetKitWord(b, 3, kOcclusionKitMaxCells + 1); }, kOcclusionKitInvalid},
        // Object 0's cell field follows its box (six floats) at the object offset.
        {"object outside the cells", [](std::vector<uint8_t>& b) {
             // The offset is read from header word 7, so the row does not depend on where the
             // builder puts the objects.
             uint32_t offset;
             std::memcpy(&offset, b.data() + 7 * 4, 4);
             // Only cells 0 to 2 exist.
             const int32_t cell = 7;
             std::memcpy(b.data() + offset + 24, &cell, 4);
         },
         kOcclusionKitInvalid},
        {"inverted cell box", [](std::vector<uint8_t>& b) {
             // Overwrites min x of cell 0, whose max x is 10.
             const float x = 50.0f;
             std::memcpy(b.data() + sizeof(OcclusionKitHeader), &x, 4);
         },
         kOcclusionKitInvalid},
    };
    for (const Row& row : rows)
    {
        // Each row damages a fresh copy, so the rows do not affect each other.
        std::vector<uint8_t> bytes = good;
        row.damage(bytes);
        EXPECT_EQ(OcclusionKitValidate(bytes.data(), bytes.size()), row.expected) << row.name;
    }
    EXPECT_EQ(OcclusionKitValidate(nullptr, 0), kOcclusionKitInvalid);
    // The builder writes the same layout under version 1, so the number alone causes the refusal.
    const std::vector<uint8_t> old = ThreeRooms(1);
    EXPECT_EQ(OcclusionKitValidate(old.data(), old.size()), kOcclusionKitDeprecated);
}

TEST(OcclusionKitData, EnumeratesObjectsAndGatesWithTheirUserIds)
{
    const std::vector<uint8_t> bytes = ThreeRooms();
    ASSERT_EQ(OcclusionKitValidate(bytes.data(), bytes.size()), kOcclusionKitLoaded);
    const OcclusionKitData* data = OcclusionKitAsData(bytes.data());
    EXPECT_EQ(OcclusionKitGetSize(data), bytes.size());
    EXPECT_EQ(OcclusionKitGetCellCount(data), 3);
    ASSERT_EQ(OcclusionKitGetObjectCount(data), 3);
    ASSERT_EQ(OcclusionKitGetGateCount(data), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(OcclusionKitGetObjectUserId(data, i), i);
    // Ids 0 to 2 belong to the objects, so the gates have 3 and 4.
    EXPECT_EQ(OcclusionKitGetGateUserId(data, 1), 4);
    EXPECT_EQ(OcclusionKitGetGateStateSize(data), 1u);
    uint8_t states = 0;
    OcclusionKitSetGateOpen(&states, 1, true);
    EXPECT_TRUE(OcclusionKitIsGateOpen(&states, 1));
    EXPECT_FALSE(OcclusionKitIsGateOpen(&states, 0));
    OcclusionKitSetGateOpen(&states, 1, false);
    // Closing must clear the bit again, and the whole byte is compared so a stray change to
    // another gate's bit would show.
    EXPECT_EQ(states, 0);
}

TEST(OcclusionKitQuery, TheWalkPassesOnlyOpenGatesTheCameraSeesWithinTheDistance)
{
    const std::vector<uint8_t> bytes = ThreeRooms();
    const OcclusionKitData* data = OcclusionKitAsData(bytes.data());
    struct Row
    {
        const char* name;
        const float (*planes)[4];
        // Bit 0 is the door between the first two rooms and bit 1 the one behind it, so 2 closes
        // the first and 1 closes the second.
        uint8_t gates;
        float maxDistance;
        std::vector<int32_t> objects;
    };
    // Looking away still shows object 0, because its box reaches back to x = 4, where 5 - 4 = 1 is
    // inside. With a limit of 12 the first door is 5 away and object 1 is 9 away, so both pass;
    // the second door is 15 away, so the walk stops before the last room.
    const Row rows[] = {
        {"both doors open", kLookPositiveX, 3, 0.0f, {0, 1, 2}},
        {"first door closed", kLookPositiveX, 2, 0.0f, {0}},
        {"second door closed", kLookPositiveX, 1, 0.0f, {0, 1}},
        {"looking away", kLookNegativeX, 3, 0.0f, {0}},
        {"distance stops at the second door", kLookPositiveX, 3, 12.0f, {0, 1}},
    };
    for (const Row& row : rows)
    {
        KitQuery query(data);
        const OcclusionKitCamera camera = RoomCamera(row.planes, row.maxDistance);
        // One byte holds the states of both gates, so the address of the row's field serves as the
        // state array.
        ASSERT_EQ(OcclusionKitQueryPortals(data, &row.gates, camera, kOcclusionKitQueryObjects, 0, 1, query.output),
                  kOcclusionKitOk)
            << row.name;
        EXPECT_EQ(query.Objects(), row.objects) << row.name;
        // The object behind the first door shows through the buffer exactly when its room was reached.
        const bool farReached = std::count(row.objects.begin(), row.objects.end(), 1) != 0;
        // The box spans x = 12 to 13, inside the second room and touching neither neighbour, so
        // the answer depends on that room's bit alone.
        EXPECT_EQ(OcclusionKitIsBoxVisible(query.buffer.data(), MakeBox(12, 1, 1, 13, 2, 2)), farReached) << row.name;
    }
}

TEST(OcclusionKitQuery, NoGateStatesOpenEveryGateAndWithoutTheObjectFlagOnlyCellsAreListed)
{
    const std::vector<uint8_t> bytes = ThreeRooms();
    const OcclusionKitData* data = OcclusionKitAsData(bytes.data());
    KitQuery query(data);
    // A flags value of 0 leaves out the object pass; the reached cells are listed either way.
    ASSERT_EQ(OcclusionKitQueryPortals(data, nullptr, RoomCamera(kLookPositiveX), 0, 0, 1, query.output), kOcclusionKitOk);
    EXPECT_EQ(query.output.objectCount, 0);
    EXPECT_EQ(query.Cells(), (std::vector<int32_t>{0, 1, 2}));
}

TEST(OcclusionKitQuery, ACameraOutsideEveryCellFailsWithCodeFive)
{
    const std::vector<uint8_t> bytes = ThreeRooms();
    const OcclusionKitData* data = OcclusionKitAsData(bytes.data());
    KitQuery query(data);
    OcclusionKitCamera camera = RoomCamera(kLookPositiveX);
    // The rooms span y from 0 to 10, so no cell holds this point.
    camera.position[1] = 50.0f;
    EXPECT_EQ(OcclusionKitQueryPortals(data, nullptr, camera, kOcclusionKitQueryObjects, 0, 1, query.output),
              kOcclusionKitOutsideCells);
    EXPECT_EQ(query.output.objectCount, 0);
    // The buffer can be tested after the failed query because the query prepares it before it
    // looks for the camera's cell. The box lies in the first room, which stays unmarked.
    EXPECT_FALSE(OcclusionKitIsBoxVisible(query.buffer.data(), MakeBox(4, 4, 4, 6, 6, 6)));
}

TEST(OcclusionKitQuery, JobSharesAndMergedBuffersMatchOneWholeQuery)
{
    // Many objects per room, so every job of six gets a share.
    OcclusionKitBuilder builder;
    const int near = builder.AddCell(MakeBox(0, 0, 0, 10, 10, 10));
    const int far = builder.AddCell(MakeBox(10, 0, 0, 20, 10, 10));
    // Object i spans x from i to i + 0.5, so the first ten lie in the near room and the rest in
    // the far one.
    for (int i = 0; i < 20; ++i)
        builder.AddObject(MakeBox(float(i), 1, 1, float(i) + 0.5f, 2, 2), i < 10 ? near : far, i);
    builder.AddGate(near, far, MakeBox(10, 2, 2, 10, 8, 8), 20);
    const std::vector<uint8_t> bytes = builder.Build();
    const OcclusionKitData* data = OcclusionKitAsData(bytes.data());

    KitQuery whole(data);
    ASSERT_EQ(OcclusionKitQueryPortals(data, nullptr, RoomCamera(kLookPositiveX), kOcclusionKitQueryObjects, 0, 1, whole.output),
              kOcclusionKitOk);
    std::vector<KitQuery> jobs(6, KitQuery(data));
    std::vector<int32_t> merged;
    for (int j = 0; j < 6; ++j)
    {
        // The vector was filled with copies whose output pointers still refer to the original's
        // storage, so each job is pointed at its own lists and buffer before it writes.
        jobs[j].output = OcclusionKitQueryOutput{jobs[j].objects.data(), 0, jobs[j].cells.data(), 0, jobs[j].buffer.data()};
        // Twenty objects over six jobs split at 3, 6, 10, 13, 16 and 20. Job 0 finds nothing,
        // since objects 0 to 2 lie behind the plane, and job 1 finds only object 5.
        ASSERT_EQ(OcclusionKitQueryPortals(data, nullptr, RoomCamera(kLookPositiveX), kOcclusionKitQueryObjects, j, 6,
                                           jobs[j].output),
                  kOcclusionKitOk);
        const std::vector<int32_t> share = jobs[j].Objects();
        merged.insert(merged.end(), share.begin(), share.end());
    }
    // The shares are ascending index ranges, so appending them in job order gives the order of the
    // whole query without sorting.
    EXPECT_EQ(merged, whole.Objects());
    // Object 4 ends at 4.5, which is outside, and object 5 ends at 5.5, which is inside, so 5 to
    // 19 remain.
    EXPECT_EQ(whole.Objects().size(), 15u) << "objects at x below 5 lie behind the camera's plane";

    KitQuery nearOnly(data);
    // The only gate is closed, so this query marks just the near room.
    const uint8_t closed = 0;
    ASSERT_EQ(OcclusionKitQueryPortals(data, &closed, RoomCamera(kLookPositiveX), 0, 0, 1, nearOnly.output), kOcclusionKitOk);
    const OcclusionKitBox inFar = MakeBox(15, 5, 5, 16, 6, 6);
    EXPECT_FALSE(OcclusionKitIsBoxVisible(nearOnly.buffer.data(), inFar));
    // Both buffers were made for the same data, so their bits stand for the same cells. The union
    // adds the far room, and the box that was hidden before becomes visible.
    OcclusionKitMergeBuffer(nearOnly.buffer.data(), whole.buffer.data());
    EXPECT_TRUE(OcclusionKitIsBoxVisible(nearOnly.buffer.data(), inFar));
}
