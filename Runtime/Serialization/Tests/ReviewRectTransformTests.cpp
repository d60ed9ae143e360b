/*
 * Writes rect transform fields under an older field name and reads them back through the stored
 * type tree, to show that the value still arrives.
 */
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

namespace
{
// The rect transform's placement fields as older files store them: the anchored position still
// under the plain position's name.
struct OlderRectPlacement
{
    Vector2f m_AnchorMin = Vector2f(0.25f, 0.75f);
    Vector2f m_Position = Vector2f(12.0f, -3.5f);
    static const char* GetTypeString() { return "RectTransform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AnchorMin, "m_AnchorMin");
        transfer.Transfer(m_Position, "m_Position");
    }
};

struct RectPlacement
{
    // Both structs report the same type string, so the one difference the reader has to bridge is
    // m_Position against m_AnchoredPosition.
    Vector2f m_AnchorMin;
    Vector2f m_AnchoredPosition;
    static const char* GetTypeString() { return "RectTransform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AnchorMin, "m_AnchorMin");
        transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    }
};

TEST(ReviewRectTransform, OlderFilesNamingTheAnchoredPositionMPositionStillLoadIt)
{
    OlderRectPlacement older;
    TypeTree tree = BuildTree(older, OlderRectPlacement::GetTypeString());
    std::vector<uint8_t> bytes = WriteFields(older);

    RectPlacement read;
    // Starts as true so that the check below passes only if the read itself sets it to false.
    bool outOfBounds = true;
    CheckedRead(tree, bytes, read, 0, 16, &outOfBounds);
    EXPECT_FALSE(outOfBounds);
    EXPECT_EQ(read.m_AnchorMin, older.m_AnchorMin);
    EXPECT_EQ(read.m_AnchoredPosition, older.m_Position);
}
} // namespace
