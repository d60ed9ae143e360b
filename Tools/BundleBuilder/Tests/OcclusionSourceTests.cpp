/*
 * Runs small occlusion sources through the parser and the reader that turns them into the kit's
 * binary data. Each entry must parse as a document, so refusals come from ReadOcclusionSource. The
 * good entry is validated by the kit and then read back through its header and offsets.
 */
#include <gtest/gtest.h>

#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Tools/BundleBuilder/OcclusionSource.h"

namespace
{
// Two unit boxes that meet at x = 1; the gates below are flat boxes on that shared face. With
// cells 0 and 1 present, cell = 2 is the first index out of range.
const char kRooms[] = "cell\n  box = (0, 0, 0, 1, 1, 1)\nend\n"
                      "cell\n  box = (1, 0, 0, 2, 1, 1)\nend\n";
} // namespace

// Cells, objects and gates become the kit's data; malformed blocks are refused with their line.
TEST(OcclusionSource, CellsObjectsAndGatesAreWrittenAndChecked)
{
    const struct
    {
        std::string text;
        // Part of the expected message, or null when the source must be accepted.
        const char* error;
    } cases[] = {
        {std::string(kRooms) + "object\n  box = (0.2, 0.2, 0.2, 0.4, 0.4, 0.4)\n  cell = 1\n  user = 0\nend\n"
                               "gate\n  cells = (0, 1)\n  box = (1, 0, 0, 1, 1, 1)\n  user = 1\nend\n",
         nullptr},
        {std::string(kRooms) + "object\n  box = (0, 0, 0, 1, 1, 1)\n  cell = 2\n  user = 0\nend\n", "names one of the 2 cells"},
        {std::string(kRooms) + "gate\n  cells = (0, 1)\n  box = (1, 0, 0, 1, 1, 1)\nend\n", "its user id"},
        {std::string(kRooms) + "object\n  box = (0, 0, 0, 1, 1)\n  cell = 0\n  user = 0\nend\n", "'box'"},
        {std::string(kRooms) + "object\n  box = (1, 0, 0, 0, 1, 1)\n  cell = 0\n  user = 0\nend\n", "at most its maximum"},
        {std::string(kRooms) + "object\n  box = (0, 0, 0, 1, 1, 1)\n  cell = 0\n  user = -1\nend\n", "'user' takes"},
        {std::string(kRooms) + "wall\n  box = (0, 0, 0, 1, 1, 1)\nend\n", "unknown block 'wall'"},
        {"cell\n  size = 3\nend\n", "no field 'size'"},
    };
    for (const auto& entry : cases)
    {
        SourceDocument document;
        std::string error;
        ASSERT_TRUE(ParseSourceDocument("Occlusion/rooms.occlusion", entry.text, document, error)) << error;
        std::vector<uint8_t> data;
        const bool read = ReadOcclusionSource(document, data, error);
        if (entry.error != nullptr)
        {
            EXPECT_FALSE(read) << entry.text;
            EXPECT_NE(std::string::npos, error.find(entry.error)) << entry.text << ": " << error;
            // A position of 0 means the message starts with the file's name.
            EXPECT_EQ(0u, error.find("Occlusion/rooms.occlusion:")) << error;
            continue;
        }
        ASSERT_TRUE(read) << error;
        // Validated first, because the casts below trust the counts and offsets in the data.
        ASSERT_EQ(kOcclusionKitLoaded, OcclusionKitValidate(data.data(), data.size()));
        const auto* header = reinterpret_cast<const OcclusionKitHeader*>(data.data());
        EXPECT_EQ(2u, header->cellCount);
        EXPECT_EQ(1u, header->objectCount);
        EXPECT_EQ(1u, header->gateCount);
        // Offsets in the header count bytes from the start of the data.
        const auto* object = reinterpret_cast<const OcclusionKitObject*>(data.data() + header->objectOffset);
        EXPECT_EQ(1, object->cell);
        EXPECT_EQ(0.4f, object->box.max[2]);
    }
}
