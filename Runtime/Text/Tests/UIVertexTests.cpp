#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Text/UIVertex.h"

TEST(UIVertexTests, DefaultVertexIsWhiteFacingTheViewer)
{
    const UIVertex vertex;
    // Byte for byte, since the managed side and the canvas read the record as raw memory.
    const float expectedFloats[] = {0, 0, 0, 0, 0, -1};
    EXPECT_EQ(0, std::memcmp(&vertex, expectedFloats, sizeof(expectedFloats)));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&vertex);
    for (int i = 24; i < 28; ++i)
        EXPECT_EQ(255, bytes[i]) << "colour byte " << i - 24;
    const float expectedTail[] = {0, 0, 0, 0, 1, 0, 0, -1};
    EXPECT_EQ(0, std::memcmp(bytes + 28, expectedTail, sizeof(expectedTail)));
}
